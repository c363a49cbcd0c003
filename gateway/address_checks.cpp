#include "gateway/address_checks.h"

namespace velkorin {

namespace {

bool IsLoopback(std::uint32_t a) {
  return (a >> 24) == 127;
}
bool IsMulticast(std::uint32_t a) {
  return (a >> 28) == 0xE;
}
// 240.0.0.0/4, reserved for future use; 255.255.255.255 in it is the limited broadcast.
bool IsReserved(std::uint32_t a) {
  return (a >> 28) == 0xF && a != 0xFFFFFFFF;
}

}  // namespace

std::vector<AddressFinding> CheckAddresses(const GatewaySettings& s) {
  std::vector<AddressFinding> findings;
  const std::uint32_t mask = s.subnetMask;
  // Contiguous: the inverted mask plus one is a power of two (or the whole space wraps to 0).
  const std::uint32_t hosts = ~mask;
  const bool contiguous = (hosts & (hosts + 1)) == 0;
  if (!contiguous) {
    findings.push_back({AddressFindingKind::NonContiguousMask, mask, mask});
  } else {
    if (hosts >= 3) {
      if ((s.ipAddress & hosts) == 0)
        findings.push_back({AddressFindingKind::IpIsNetworkAddress, s.ipAddress, mask});
      else if ((s.ipAddress & hosts) == hosts)
        findings.push_back({AddressFindingKind::IpIsBroadcastAddress, s.ipAddress, mask});
    }
    if (s.gatewayAddress != 0 && (s.gatewayAddress & mask) != (s.ipAddress & mask))
      findings.push_back({AddressFindingKind::GatewayOutsideSubnet, s.gatewayAddress, mask});
  }
  const std::uint32_t server = s.serverIpAddress;
  const bool serverUsable = server != 0 && server != 0xFFFFFFFF && !IsLoopback(server);
  if (s.serverIpAddress == s.ipAddress)
    findings.push_back({AddressFindingKind::ServerAtOwnIp, s.serverIpAddress, mask});
  const std::uint32_t ip = s.ipAddress;
  const bool ipNotUsable = ip == 0 || ip == 0xFFFFFFFF || IsLoopback(ip) || IsMulticast(ip);
  if (ipNotUsable)
    findings.push_back({AddressFindingKind::IpNotUsable, ip, mask});
  if (IsReserved(ip))
    findings.push_back({AddressFindingKind::IpReserved, ip, mask});
  if (mask == 0)
    findings.push_back({AddressFindingKind::MaskZero, mask, mask});
  if (mask == 0xFFFFFFFF)
    findings.push_back({AddressFindingKind::MaskAllOnes, mask, mask});
  if (!serverUsable)
    findings.push_back({AddressFindingKind::ServerNotUsable, server, mask});
  if (s.gatewayAddress != 0 && s.gatewayAddress == ip)
    findings.push_back({AddressFindingKind::GatewayIsOwnIp, s.gatewayAddress, mask});
  // Without a gateway the unit reaches only its own subnet. Left out where a finding above says
  // more: a non-contiguous or all-ones mask, an IP no network can use, an unusable server.
  if (contiguous && mask != 0xFFFFFFFF && !ipNotUsable && !IsReserved(ip) && serverUsable &&
      s.gatewayAddress == 0 && (server & mask) != (ip & mask))
    findings.push_back({AddressFindingKind::ServerUnreachable, server, mask});
  return findings;
}

}  // namespace velkorin
