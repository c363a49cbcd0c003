#pragma once

// Finding the gateway: one ":O" per port, nothing else, and only when a person asks for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/exchange.h"

namespace velkorin {

enum class ProbeStatus {
  Gateway,     // a whole, well-formed MAC block came back
  NoAnswer,    // not a byte within the limit
  OtherReply,  // bytes came back, but not a gateway's reply
  OpenFailed,  // the port could not be opened (held by another program, gone, refused)
  SendFailed,
  HungUp,      // the device hung up or went away while it was asked
};

struct ProbeResult {
  std::string portName;
  ProbeStatus status = ProbeStatus::NoAnswer;
  GatewaySettings settings;  // the MAC, when a gateway answered
  LinkError linkError;       // what the system said, when it failed
};

// A gateway answers ":O" within a few milliseconds; a short wait keeps a scan of many ports quick.
inline constexpr std::uint32_t kProbeFirstByteLimitMs = 300;

// Sends one ":O" on `portName` and waits for the reply.
ProbeResult ProbeGateway(Link& link, const std::string& portName,
                         std::uint32_t firstByteLimitMs = kProbeFirstByteLimitMs);

// ProbeGateway on every port, up to `parallel` at a time, each over its own link from `makeLink`;
// the results in the order of `portNames`.
std::vector<ProbeResult> ProbeGateways(const std::vector<std::string>& portNames,
                                       const std::function<std::unique_ptr<Link>()>& makeLink,
                                       std::size_t parallel = 8,
                                       std::uint32_t firstByteLimitMs = kProbeFirstByteLimitMs);

}  // namespace velkorin
