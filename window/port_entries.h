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

// The same over this system's discovery.
std::vector<PortEntry> DiscoverPortEntries(int osFamily);

}  // namespace velkorin
