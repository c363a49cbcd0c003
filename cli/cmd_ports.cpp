// ports: the serial ports of this machine.
#include <algorithm>
#include <iostream>

#include "app/startup.h"
#include "cli/command.h"
#include "commissioning/json_text.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "protocol/probe.h"
#include "serial/serial_link.h"

namespace velkorin::cli {
namespace {

// Lists the ports the platform reports. Each one is described by its own port name when set, else
// by its listed name. It always returns kExitDone: a discovery failure is only complained about,
// and the ports that were found are still listed.
int RunPorts(bool json, bool verbose) {
  const PortNameList list = BuildPortNameList(DetectOsFamily());
  if (!list.failure.empty())
    Complain(Say(TextId::PortDiscoveryFailed, {list.failure}));
  // `details` is filled at the same index as list.names, so details[i], list.ports[i] and
  // list.names[i] describe one port. Every loop below relies on list.ports having an entry for
  // each name.
  std::vector<PortDetails> details;
  for (std::size_t i = 0; i < list.names.size(); ++i)
    details.push_back(
        DescribePort(list.ports[i].portName.empty() ? list.names[i] : list.ports[i].portName));
  if (json) {
    OJson array = OJson::array();
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      OJson port = {{"name", list.names[i]},
                    {"devicePath", list.ports[i].devicePath},
                    {"friendlyName", list.ports[i].friendlyName},
                    {"console", details[i].isConsole}};
      // Without -v each object carries four keys. With it the four USB keys are added even when
      // empty, so every object has the same shape.
      if (verbose) {
        port["usbVendorId"] = details[i].usbVendorId;
        port["usbProductId"] = details[i].usbProductId;
        port["serialNumber"] = details[i].serialNumber;
        port["byIdLink"] = details[i].byIdLink;
      }
      array.push_back(std::move(port));
    }
    std::cout << Dump(array) << '\n';
    return kExitDone;
  }
  // In text mode the fields are tab-separated and empty ones are skipped, so a column's position
  // can differ between lines.
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    std::cout << list.names[i];
    if (!list.ports[i].devicePath.empty())
      std::cout << '\t' << list.ports[i].devicePath;
    if (!list.ports[i].friendlyName.empty())
      std::cout << '\t' << list.ports[i].friendlyName;
    if (details[i].isConsole)
      std::cout << '\t' << T(TextId::PortConsole);
    std::cout << '\n';
    if (!verbose)
      continue;
    // The USB line appears only when a vendor id is known. It shows vendor and product joined by a
    // colon, plus the serial number when there is one.
    if (!details[i].usbVendorId.empty()) {
      std::cout << "  usb " << details[i].usbVendorId << ':' << details[i].usbProductId;
      if (!details[i].serialNumber.empty())
        std::cout << ' ' << Say(TextId::PortSerialNumber, {details[i].serialNumber});
      std::cout << '\n';
    }
    if (!details[i].byIdLink.empty())
      std::cout << "  by-id " << details[i].byIdLink << '\n';
  }
  return kExitDone;
}

}  // namespace

std::function<int()> DefinePorts(CLI::App& command, CommandContext& context) {
  // The program's -v, listed here too: for this command it means the USB details.
  command.add_flag("-v,--verbose", context.verbose, T(TextId::CliPortsVerboseFlag));
  command.add_flag("--json", context.json, T(TextId::CliJsonArrayFlag));
  // The flags are read when the lambda runs, after parsing has set them in the context.
  return [&context] { return RunPorts(context.json, context.verbose); };
}

}  // namespace velkorin::cli
