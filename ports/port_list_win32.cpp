/*
 * Puts the Win32 sources under the platform-neutral discovery. Each call makes its own sources,
 * which live only for that call. Port details and console ports are always empty here.
 */
#include "ports/port_details.h"
#include "ports/port_list.h"

#include "ports/discovery.h"
#include "ports/win32_sources.h"

namespace velkorin {

void DiscoverPorts(int osFamily, PortInfoList& list) {
  // PortSources holds references, so these owners must stay alive until discovery returns.
  const auto interfaces = MakeSetupApiInterfaceSource();
  const auto registry = MakeWin32RegistryReader();
  const auto probe = MakeCreateFileProbe();
  PortSources sources{*interfaces, *registry, *probe};
  DiscoverPorts(osFamily, sources, list);
}

PortNameList BuildPortNameList(int osFamily) {
  try {
    const auto interfaces = MakeSetupApiInterfaceSource();
    const auto registry = MakeWin32RegistryReader();
    const auto probe = MakeCreateFileProbe();
    const auto comNames = MakeSystemComNameSource();
    PortSources sources{*interfaces, *registry, *probe, comNames.get()};
    return BuildComPortNameList(osFamily, sources, IsAnsiLeadByte);
  } catch (const std::exception& e) {
    // A source that cannot be made still leaves a usable list: the COM1 to COM255 fallback, with
    // the exception's message.
    return FailedPortNameList(MakeComPortNameList({}), e.what());
  }
}

// Windows has no kernel console on a COM port, and no USB details are read here yet.
PortDetails DescribePort(const std::string& /*portName*/) {
  return {};
}

std::vector<std::string> ConsolePortNames() {
  return {};
}

}  // namespace velkorin
