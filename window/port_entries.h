#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ports/port_details.h"
#include "ports/port_list.h"

namespace velkorin {

// One entry of the port list: the name is what is shown, stored and opened; the note says what
// the port is ("FT232R USB UART (ttyUSB0)", its by-id link) and goes beside it or in its tooltip.
struct PortEntry {
  std::string name;
  std::string note;
  bool console = false;  // the kernel console: listed, but never chosen for the person
  friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

// The list's entries for discovered ports: the friendly name and the by-id link as the note, the
// console marked, as `describe` tells about each port.
std::vector<PortEntry> MakePortEntries(
    const PortNameList& list, const std::function<PortDetails(const std::string&)>& describe);

// `found` (what discovery found) and, after it, each port in `requested` (the ports named on the
// command line) that it lacks, in the order given and once, each with a record naming itself.
PortNameList WithRequestedPorts(PortNameList found, const std::vector<std::string>& requested);

}  // namespace velkorin
