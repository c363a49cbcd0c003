#include "ports/port_details.h"
#include "ports/port_list.h"

#include "ports/sysfs_ports_linux.h"

namespace velkorin {

// The family code names Windows releases; Linux has one way to find its ports.
void DiscoverPorts(int /*osFamily*/, PortInfoList& list) {
  list.clear();
  list = EnumerateSysfsPorts("/sys");
}

PortNameList BuildPortNameList(int /*osFamily*/) {
  return BuildSysfsPortNameList("/sys", "/dev");
}

PortDetails DescribePort(const std::string& portName) {
  return ReadSysfsPortDetails(portName, "/sys", "/dev");
}

std::vector<std::string> ConsolePortNames() {
  return ReadConsoleNames("/sys");
}

}  // namespace velkorin
