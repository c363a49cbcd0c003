/*
 * Turns discovered port names into list entries, and appends command-line ports that discovery
 * missed; records added that way yield no friendly-name note.
 */
#include "window/port_entries.h"

#include <algorithm>

namespace velkorin {

std::vector<PortEntry> MakePortEntries(
    const PortNameList& list, const std::function<PortDetails(const std::string&)>& describe) {
  std::vector<PortEntry> entries;
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    PortEntry entry{list.names[i], {}, false};
    // ports runs parallel to names by index and may be shorter; without a record, only describe
    // can fill the note.
    const SerialPortInfo* port = i < list.ports.size() ? &list.ports[i] : nullptr;
    const std::string& portName =
        port != nullptr && !port->portName.empty() ? port->portName : list.names[i];
    if (port != nullptr && port->friendlyName != list.names[i])
      entry.note = port->friendlyName;
    const PortDetails details = describe(portName);
    if (!details.byIdLink.empty())
      entry.note += (entry.note.empty() ? "" : "\n") + details.byIdLink;
    entry.console = details.isConsole;
    entries.push_back(std::move(entry));
  }
  return entries;
}

PortNameList WithRequestedPorts(PortNameList found, const std::vector<std::string>& requested) {
  for (const std::string& name : requested) {
    if (std::find(found.names.begin(), found.names.end(), name) != found.names.end())
      continue;
    found.names.push_back(name);
    // Every field is the name, so no friendly-name note follows; a repeated request is then found
    // in names and skipped.
    found.ports.push_back({name, name, name});
  }
  return found;
}

}  // namespace velkorin
