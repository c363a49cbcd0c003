#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ports/port_details.h"
#include "ports/port_list.h"
#include "window/port_list_rules.h"

namespace velkorin {

// The list's entries for discovered ports: the friendly name and the by-id link as the note, the
// console marked, as `describe` tells about each port.
std::vector<PortEntry> MakePortEntries(
    const PortNameList& list, const std::function<PortDetails(const std::string&)>& describe);

// `found` (what discovery found) and, after it, each port in `requested` (the ports named on the
// command line) that it lacks, in the order given and once, each with a record naming itself.
PortNameList WithRequestedPorts(PortNameList found, const std::vector<std::string>& requested);

}  // namespace velkorin
