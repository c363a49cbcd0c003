#pragma once

#include "gateway/gateway_settings.h"

namespace velkorin::testing {

// A record that differs from the defaults in every field, with the widest values a field holds
// (a server address and port of all ones, station 255, a MAC ending in 0xFF), so a value that is
// cut, swapped or dropped on its way shows.
inline GatewaySettings SampleSettings() {
  GatewaySettings s;
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
  s.ipAddress = 0x0A000001;        // 10.0.0.1
  s.subnetMask = 0xFFFF0000;       // 255.255.0.0
  s.gatewayAddress = 0x0A0000FE;   // 10.0.0.254
  s.serverIpAddress = 0xFFFFFFFF;  // 255.255.255.255
  s.serverPort = 65535;
  s.mbtAduId = 1;
  s.baudRate = 115200;
  s.timeoutMs = 1000;
  s.parity = 1;
  s.rs485Id = 255;
  return s;
}

// The sample as a unit on a network that works holds it: its server off the broadcast address,
// which the address checks rightly ask about, so a window or the engine writes it without a
// question or a finding. Every other value is the sample's.
inline GatewaySettings SampleUnit() {
  GatewaySettings s = SampleSettings();
  s.serverIpAddress = 0xDFFFFFFE;  // 223.255.255.254
  return s;
}

}  // namespace velkorin::testing
