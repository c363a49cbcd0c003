#pragma once

#include <cstdint>
#include <vector>

#include "gateway/gateway_settings.h"

namespace velkorin {

// Addresses that the gateway takes without complaint but that cannot work on a network. Found as
// data; text/address_words.h words them for every front end.
enum class AddressFindingKind {
  NonContiguousMask,     // `mask`: ones are not all on the left
  IpIsNetworkAddress,    // `address` (the IP) is its subnet's network address
  IpIsBroadcastAddress,  // `address` (the IP) is its subnet's broadcast address
  GatewayOutsideSubnet,  // `address` (the gateway) is not in the IP's subnet `mask`
  ServerAtOwnIp,         // `address`: the server IP is the unit's own IP
  IpNotUsable,           // `address` (the IP): 0.0.0.0, loopback, multicast or 255.255.255.255
  IpReserved,            // `address` (the IP) is in 240.0.0.0/4, reserved (bar 255.255.255.255)
  MaskZero,              // the mask is 0.0.0.0: no network at all
  MaskAllOnes,           // the mask is 255.255.255.255: no other address on the unit's subnet
  ServerNotUsable,       // `address` (the server): 0.0.0.0, 255.255.255.255 or loopback
  GatewayIsOwnIp,        // `address` (the gateway) is the unit's own IP
  ServerUnreachable,     // `address` (the server) is outside the IP's subnet `mask`, no gateway
};

struct AddressFinding {
  AddressFindingKind kind;
  std::uint32_t address = 0;
  std::uint32_t mask = 0;
  friend bool operator==(const AddressFinding&, const AddressFinding&) = default;
};

// The findings for one unit's settings, in the order of the kinds above. A gateway of 0.0.0.0
// means "none" and is never outside the subnet; with no gateway, a server outside the subnet
// cannot be reached. The network and broadcast tests are left out for
// a mask with fewer than two host bits (point-to-point links have neither) and, like the gateway
// test, for a non-contiguous mask, whose subnet has no clear meaning.
std::vector<AddressFinding> CheckAddresses(const GatewaySettings& settings);

}  // namespace velkorin
