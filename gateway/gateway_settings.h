#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velkorin {

// Every value of the gateway's configuration that the window shows and the frames carry.
// IPv4 addresses hold the first octet in the most significant byte (192.168.0.100 is 0xC0A80064).
struct GatewaySettings {
  std::array<std::uint8_t, 6> mac{};  // byte 0 leftmost; read only, never sent to the gateway
  std::uint32_t ipAddress = 0;
  std::uint32_t subnetMask = 0;
  std::uint32_t gatewayAddress = 0;
  std::uint32_t serverIpAddress = 0;
  std::uint16_t serverPort = 0;
  std::uint8_t mbtAduId = 0;   // MODBUS TCP unit identifier
  std::uint32_t baudRate = 0;  // RS422/485 line speed, bit/s
  std::uint16_t timeoutMs = 0;
  std::uint8_t parity = 0;   // 0 none, 1 even, 2 odd
  std::uint8_t rs485Id = 0;  // RS485 station number

  friend bool operator==(const GatewaySettings&, const GatewaySettings&) = default;
};

// The record as it stands when nothing is stored and as a gateway leaves the factory (MAC all
// zero): the settings store falls back to it, the simulated gateway starts from it.
constexpr GatewaySettings DefaultSettings() {
  GatewaySettings settings;
  settings.ipAddress = 0xC0A80064;        // 192.168.0.100
  settings.subnetMask = 0xFFFFFF00;       // 255.255.255.0
  settings.gatewayAddress = 0;            // 0.0.0.0
  settings.serverIpAddress = 0xC0A800C8;  // 192.168.0.200
  settings.serverPort = 502;
  settings.mbtAduId = 255;
  settings.baudRate = 38400;
  settings.timeoutMs = 300;
  settings.parity = 0;
  settings.rs485Id = 1;
  return settings;
}

enum class Parity : std::uint8_t { None = 0, Even = 1, Odd = 2 };

// The MAC as people and records write it: "00-1A-2B-3C-4D-5E".
inline std::string FormatMac(const std::array<std::uint8_t, 6>& mac) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i > 0)
      text += '-';
    text += kHex[mac[i] >> 4];
    text += kHex[mac[i] & 0xF];
  }
  return text;
}
inline std::string FormatMac(const GatewaySettings& settings) {
  return FormatMac(settings.mac);
}

}  // namespace velkorin
