/*
 * Runs CheckAddresses over a table of unit settings, each setting an IP, mask, gateway and server,
 * and compares the whole list of findings it returns with the expected one. Each finding carries
 * its kind, the address it concerns and the unit's mask, so the table fixes both which checks fire
 * and the order they are reported in. The cases cover an ordinary /24, edge masks (zero, all ones,
 * /31, non-contiguous), special address ranges, and where the gateway and server sit against the
 * subnet.
 */
#include "gateway/address_checks.h"

#include <gtest/gtest.h>

namespace velkorin {
namespace {

using Kind = AddressFindingKind;

TEST(AddressChecks, Table) {
  struct Case {
    const char* what;
    // Addresses are written the way ParseDottedQuad reads a dotted quad, first byte highest:
    // 0xC0A80064 is 192.168.0.100.
    std::uint32_t ip, mask, gateway, server;
    // Expected findings in reported order, empty when the settings pass; each holds the kind, the
    // address it is about (the mask itself for a mask finding) and the unit's mask.
    std::vector<AddressFinding> findings;
  };
  // A /24: with IP 0xC0A80064 the network address is 0xC0A80000 and the broadcast 0xC0A800FF, the
  // two IPs the network and broadcast cases use.
  const std::uint32_t m24 = 0xFFFFFF00;
  // Some rows show one check holding back another: a /31 has no network or broadcast address, so
  // 0xC0A80000 draws nothing there; a non-contiguous mask draws no gateway or server subnet
  // finding even for 0x0A000001 against 0xC0A80064; and an unusable server is not also called
  // unreachable. Rows with several findings, such as a /32 with a gateway, list
  // GatewayOutsideSubnet before MaskAllOnes.
  const Case cases[] = {
      {"ordinary unit", 0xC0A80064, m24, 0xC0A80001, 0xC0A800C8, {}},
      {"no gateway", 0xC0A80064, m24, 0, 0xC0A800C8, {}},
      {"non-contiguous mask",
       0xC0A80064,
       0xFF00FF00,
       0x0A000001,
       0xC0A800C8,
       {{Kind::NonContiguousMask, 0xFF00FF00, 0xFF00FF00}}},
      {"IP is the network address",
       0xC0A80000,
       m24,
       0,
       0xC0A800C8,
       {{Kind::IpIsNetworkAddress, 0xC0A80000, m24}}},
      {"IP is the broadcast address",
       0xC0A800FF,
       m24,
       0,
       0xC0A800C8,
       {{Kind::IpIsBroadcastAddress, 0xC0A800FF, m24}}},
      {"a /31 has neither", 0xC0A80000, 0xFFFFFFFE, 0, 0xC0A80001, {}},
      {"gateway outside the subnet",
       0xC0A80064,
       m24,
       0xC0A80101,
       0xC0A800C8,
       {{Kind::GatewayOutsideSubnet, 0xC0A80101, m24}}},
      {"server at the unit's own IP",
       0xC0A80064,
       m24,
       0,
       0xC0A80064,
       {{Kind::ServerAtOwnIp, 0xC0A80064, m24}}},
      {"several at once",
       0x0A0000FF,
       m24,
       0x0B000001,
       0x0A0000FF,
       {{Kind::IpIsBroadcastAddress, 0x0A0000FF, m24},
        {Kind::GatewayOutsideSubnet, 0x0B000001, m24},
        {Kind::ServerAtOwnIp, 0x0A0000FF, m24}}},
      // Addresses a unit can hold but no network can use.
      {"loopback IP",
       0x7F000001,
       0xFF000000,
       0,
       0xC0A800C8,
       {{Kind::IpNotUsable, 0x7F000001, 0xFF000000}}},
      {"multicast IP", 0xE0000001, m24, 0, 0xC0A800C8, {{Kind::IpNotUsable, 0xE0000001, m24}}},
      {"IP 0.0.0.0",
       0,
       m24,
       0,
       0xC0A800C8,
       {{Kind::IpIsNetworkAddress, 0, m24}, {Kind::IpNotUsable, 0, m24}}},
      {"limited broadcast IP",
       0xFFFFFFFF,
       m24,
       0,
       0xC0A800C8,
       {{Kind::IpIsBroadcastAddress, 0xFFFFFFFF, m24}, {Kind::IpNotUsable, 0xFFFFFFFF, m24}}},
      {"mask 0.0.0.0", 0xC0A80064, 0, 0, 0xC0A800C8, {{Kind::MaskZero, 0, 0}}},
      {"server 0.0.0.0", 0xC0A80064, m24, 0, 0, {{Kind::ServerNotUsable, 0, m24}}},
      {"server 255.255.255.255",
       0xC0A80064,
       m24,
       0,
       0xFFFFFFFF,
       {{Kind::ServerNotUsable, 0xFFFFFFFF, m24}}},
      {"server on loopback",
       0xC0A80064,
       m24,
       0,
       0x7F000001,
       {{Kind::ServerNotUsable, 0x7F000001, m24}}},
      {"gateway is the unit itself",
       0xC0A80064,
       m24,
       0xC0A80064,
       0xC0A800C8,
       {{Kind::GatewayIsOwnIp, 0xC0A80064, m24}}},
      {"the last usable address before multicast is fine", 0xDFFFFF01, m24, 0, 0xDFFFFFC8, {}},
      // 240.0.0.0/4 is reserved: no network routes it, whatever the unit's mask.
      {"reserved IP, first", 0xF0000001, m24, 0, 0xC0A800C8, {{Kind::IpReserved, 0xF0000001, m24}}},
      {"reserved IP, last before the limited broadcast",
       0xFFFFFFFE,
       0xFFFFFFFC,
       0,
       0xC0A800C8,
       {{Kind::IpReserved, 0xFFFFFFFE, 0xFFFFFFFC}}},
      {"the last multicast address is not reserved",
       0xEFFFFF01,
       m24,
       0,
       0xC0A800C8,
       {{Kind::IpNotUsable, 0xEFFFFF01, m24}}},
      // A /32 leaves the unit alone: nothing else, its gateway included, is on its subnet.
      {"mask 255.255.255.255",
       0xC0A80064,
       0xFFFFFFFF,
       0,
       0xC0A800C8,
       {{Kind::MaskAllOnes, 0xFFFFFFFF, 0xFFFFFFFF}}},
      {"mask 255.255.255.255 with a gateway",
       0xC0A80064,
       0xFFFFFFFF,
       0xC0A80001,
       0xC0A800C8,
       {{Kind::GatewayOutsideSubnet, 0xC0A80001, 0xFFFFFFFF},
        {Kind::MaskAllOnes, 0xFFFFFFFF, 0xFFFFFFFF}}},
      // With no gateway the unit reaches its own subnet only.
      {"server outside the subnet, no gateway",
       0xC0A80064,
       m24,
       0,
       0x0A000005,
       {{Kind::ServerUnreachable, 0x0A000005, m24}}},
      {"server outside the subnet through a gateway", 0xC0A80064, m24, 0xC0A80001, 0x0A000005, {}},
      {"server beyond a /31 peer, no gateway",
       0xC0A80000,
       0xFFFFFFFE,
       0,
       0xC0A80002,
       {{Kind::ServerUnreachable, 0xC0A80002, 0xFFFFFFFE}}},
      {"an unusable server is not also unreachable",
       0xC0A80064,
       m24,
       0,
       0x7F000001,
       {{Kind::ServerNotUsable, 0x7F000001, m24}}},
      {"mask 0.0.0.0 puts every server on the link",
       0xC0A80064,
       0,
       0,
       0x0A000005,
       {{Kind::MaskZero, 0, 0}}},
      {"a non-contiguous mask has no subnet to be outside of",
       0xC0A80064,
       0xFF00FF00,
       0,
       0x0A000005,
       {{Kind::NonContiguousMask, 0xFF00FF00, 0xFF00FF00}}},
  };
  for (const Case& c : cases) {
    // A fresh GatewaySettings for each row, so no address from an earlier row carries over.
    GatewaySettings s;
    s.ipAddress = c.ip;
    s.subnetMask = c.mask;
    s.gatewayAddress = c.gateway;
    s.serverIpAddress = c.server;
    // Vector equality, so an extra, missing or reordered finding fails the row; the streamed text
    // names which row.
    EXPECT_EQ(CheckAddresses(s), c.findings) << c.what;
  }
}

}  // namespace
}  // namespace velkorin
