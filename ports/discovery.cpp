#include "ports/discovery.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "ports/enumerators.h"

namespace velkorin {

void DiscoverPorts(int osFamily, PortSources& sources, PortInfoList& list) {
  list.clear();
  // Compared unsigned, so a family start-up could not classify counts as the newest.
  const auto family = static_cast<unsigned>(osFamily);
  if (family <= 2)
    WalkLegacyEnumTree(sources.registry, list);
  else if (family == 3)
    ListCandidatePorts(list);
  else
    CollectInterfacePorts(sources.interfaces, list);

  for (std::size_t i = 0; i < list.size();) {
    // NT 4 has no list of its ports: a candidate counts when it opens. A port another program holds
    // open is dropped too, since it could not be used anyway. The record moving up into place i is
    // probed on the next pass.
    if (family == 3 && !sources.probe.CanOpen(list[i].devicePath)) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (list[i].friendlyName.empty())
      list[i].friendlyName = list[i].portName;
    ++i;
  }
}

std::optional<std::string> ComPortNameFromFriendlyName(std::string_view friendlyName,
                                                       LeadBytePredicate isLeadByte) {
  constexpr std::string_view kCom = "COM";
  std::size_t at = 0;
  while (at + kCom.size() <= friendlyName.size()) {
    if (friendlyName.substr(at, kCom.size()) == kCom) {
      std::size_t end = at + kCom.size();
      while (end < friendlyName.size() && friendlyName[end] >= '0' && friendlyName[end] <= '9')
        ++end;
      return std::string(friendlyName.substr(at, end - at));
    }
    // The second byte of a two-byte character may well be a 'C'; step over the pair.
    const bool lead =
        isLeadByte != nullptr && isLeadByte(static_cast<unsigned char>(friendlyName[at]));
    at += lead ? 2 : 1;
  }
  return std::nullopt;
}

std::vector<std::string> FallbackComPortNames() {
  std::vector<std::string> names;
  names.reserve(255);
  for (int n = 1; n <= 255; ++n)
    names.push_back("COM" + std::to_string(n));
  return names;
}

PortNameList MakeComPortNameList(const PortInfoList& ports, LeadBytePredicate isLeadByte) {
  PortNameList result;
  for (const SerialPortInfo& port : ports) {
    // Two ports whose names come out the same are both offered: the user sees what the system has.
    if (auto name = ComPortNameFromFriendlyName(port.friendlyName, isLeadByte)) {
      result.names.push_back(std::move(*name));
      result.ports.push_back(port);
    }
  }
  if (result.names.empty()) {
    result.names = FallbackComPortNames();
    result.ports.assign(result.names.size(), SerialPortInfo{});
  }
  return result;
}

PortNameList FailedPortNameList(PortNameList fallback, std::string message) {
  fallback.failure = message.empty() ? "port discovery failed" : std::move(message);
  return fallback;
}

namespace {

// The COM names the system keeps and those that open, as records, ordered by number.
PortInfoList SystemComPorts(PortSources& sources) {
  PortInfoList ports;
  if (sources.comNames == nullptr)
    return ports;
  std::vector<std::pair<unsigned long, std::string>> numbered;
  std::vector<std::string> names = sources.comNames->Names();
  // A port the system does not list but that opens is there all the same (a link of Wine's
  // dosdevices folder).
  for (int n = 1; n <= 255; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (std::find(names.begin(), names.end(), name) == names.end() &&
        sources.probe.CanOpen("\\\\.\\" + name))
      names.push_back(name);
  }
  for (const std::string& name : names) {
    if (name.size() < 4 || name.size() > 8 || name.compare(0, 3, "COM") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos || name[3] == '0')
      continue;
    numbered.emplace_back(std::stoul(name.substr(3)), name);
  }
  std::sort(numbered.begin(), numbered.end());
  numbered.erase(std::unique(numbered.begin(), numbered.end()), numbered.end());
  for (const auto& [number, name] : numbered)
    ports.push_back({"\\\\.\\" + name, name, name});
  return ports;
}

}  // namespace

PortNameList BuildComPortNameList(int osFamily, PortSources& sources,
                                  LeadBytePredicate isLeadByte) {
  PortInfoList ports;
  std::optional<std::string> failure;
  try {
    DiscoverPorts(osFamily, sources, ports);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = std::string();
  }
  PortNameList list = MakeComPortNameList(failure ? PortInfoList() : ports, isLeadByte);
  // Nothing named: the system's own COM names where it keeps any, else the blind fallback,
  // which still lets the user pick a port by hand.
  const bool fellBack = !list.ports.empty() && list.ports.front() == SerialPortInfo{};
  if (failure || fellBack) {
    if (const PortInfoList system = SystemComPorts(sources); !system.empty())
      list = MakeComPortNameList(system, isLeadByte);
  }
  // Without a port list the program could not be used at all; the front end says what went
  // wrong.
  return failure ? FailedPortNameList(std::move(list), *failure) : list;
}

}  // namespace velkorin
