#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkorin {

// The values a unit takes and the forms they are written in, once for the window, the command
// line, profiles and plans, and the simulated gateway's state file.

// An inclusive range of whole numbers, in steps from its low end.
struct ValueRange {
  long long low, high, step;
  constexpr bool Holds(long long value) const {
    return value >= low && value <= high && (value - low) % step == 0;
  }
};
inline constexpr ValueRange kServerPortRange{1, 65535, 1};
inline constexpr ValueRange kUnitIdRange{1, 255, 1};   // MODBUS TCP unit identifier
inline constexpr ValueRange kStationRange{1, 255, 1};  // RS485 station number
inline constexpr ValueRange kTimeoutRange{100, 1000, 100};
inline constexpr std::array<std::uint32_t, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};
inline constexpr std::array<std::uint16_t, 10> kTimeouts{100, 200, 300, 400, 500,
                                                         600, 700, 800, 900, 1000};
constexpr bool IsBaudRate(long long value) {
  for (std::uint32_t rate : kBaudRates) {
    if (value == rate)
      return true;
  }
  return false;
}

// "A.B.C.D" with four decimal numbers 0-255 (one to three digits each, nothing else).
std::optional<std::uint32_t> ParseDottedQuad(std::string_view text);
std::string FormatDottedQuad(std::uint32_t address);

// A parity code by name: 0 "none", 1 "even", 2 "odd"; a code above 2 reads as odd, as the
// gateway takes it.
inline constexpr std::array<std::string_view, 3> kParityNames{"none", "even", "odd"};
// The parity a code shows as where only those three are shown (the window's list, the names):
// a code of 3 or more is odd. The frames and the engine keep the code itself, so a write that
// leaves parity alone sends back what the unit holds.
constexpr std::uint8_t ShownParity(std::uint8_t code) {
  return code < kParityNames.size() ? code : static_cast<std::uint8_t>(kParityNames.size() - 1);
}
std::string_view ParityName(std::uint8_t parity);
std::optional<std::uint8_t> ParityFromName(std::string_view name);

// A MAC as "00-1A-2B-3C-4D-5E" or with colons, either case, into its six bytes.
std::optional<std::array<std::uint8_t, 6>> ParseMac(std::string_view text);
// The same text normalised to upper case with dashes.
std::optional<std::string> NormaliseMac(std::string_view text);

}  // namespace velkorin
