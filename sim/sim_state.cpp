/*
 * Converts a GatewaySettings to and from the simulator's JSON state. Writing uses SettingsToJson,
 * indented by two spaces and ending in a newline. Reading parses without exceptions and fills a
 * copy of the settings: first the MAC, then the four addresses, then parity in its name and code
 * forms, then the numeric fields. The copy replaces the caller's settings only once every key
 * present has passed.
 */
#include "sim/sim_state.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <nlohmann/json.hpp>

#include "gateway/settings_json.h"
#include "gateway/values.h"

namespace velkorin {
namespace {

using nlohmann::json;

// The four addresses, each a dotted quad where present.
bool ReadAddresses(const nlohmann::json& j, GatewaySettings& s, std::string& error,
                   Language language) {
  struct Address {
    const char* key;
    std::uint32_t* field;
  };
  for (const Address& a : {Address{"ipAddress", &s.ipAddress}, Address{"subnetMask", &s.subnetMask},
                           Address{"gatewayAddress", &s.gatewayAddress},
                           Address{"serverIpAddress", &s.serverIpAddress}}) {
    const auto it = j.find(a.key);
    // A missing address keeps whatever the copy already holds.
    if (it == j.end())
      continue;
    // A value that is not a string, such as the number 5, takes the same error path as a malformed
    // quad.
    const auto address = it->is_string() ? ParseDottedQuad(it->get<std::string>()) : std::nullopt;
    if (!address) {
      error = FormatText(Text(TextId::StateBadAddress, language), {a.key});
      return false;
    }
    *a.field = *address;
  }
  return true;
}

}  // namespace

std::string SimStateToJson(const GatewaySettings& s) {
  return SettingsToJson(s).dump(2) + "\n";
}

bool SimStateFromJson(std::string_view text, GatewaySettings& settings, std::string& error,
                      Language language) {
  // With exceptions off, malformed text yields a discarded value, which is checked next.
  const json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    error = Text(TextId::StateNotJson, language);
    return false;
  }
  if (!j.is_object()) {
    error = Text(TextId::StateNotObject, language);
    return false;
  }
  // Every check below works on this copy, so an early return leaves the caller's settings as they
  // were.
  GatewaySettings s = settings;
  if (const auto it = j.find("mac"); it != j.end()) {
    const auto mac = it->is_string() ? ParseMac(it->get<std::string>()) : std::nullopt;
    if (!mac) {
      error = Text(TextId::StateBadMac, language);
      return false;
    }
    s.mac = *mac;
  }
  if (!ReadAddresses(j, s, error, language))
    return false;
  struct Number {
    const char* key;
    std::uint32_t max;
    std::uint32_t value;
    bool present;
  };
  // Parity as a profile names it (with "parityCode" beside it for a code past odd), or as a
  // code.
  std::optional<std::uint8_t> namedParity, parityCode;
  if (const auto it = j.find("parity"); it != j.end() && it->is_string()) {
    namedParity = ParityFromName(it->get<std::string>());
    if (!namedParity) {
      error = std::string(Text(TextId::StateBadParity, language));
      return false;
    }
  }
  if (const auto it = j.find("parityCode"); it != j.end()) {
    // Negative, fractional and too large codes are all refused; 256 fails, 255 passes.
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFF) {
      error = FormatText(Text(TextId::StateBadNumber, language), {"parityCode", "255"});
      return false;
    }
    parityCode = static_cast<std::uint8_t>(it->get<std::uint64_t>());
    // When both forms are given, they must name the same parity, or the file is refused rather
    // than one being picked silently.
    if (namedParity && ParityName(*parityCode) != kParityNames[*namedParity]) {
      error = FormatText(Text(TextId::ParityCodeDisagrees, language),
                         {"parity", kParityNames[*namedParity], std::to_string(*parityCode),
                          ParityName(*parityCode)});
      return false;
    }
  }
  Number numbers[] = {{"serverPort", 0xFFFF, 0, false},   {"mbtAduId", 0xFF, 0, false},
                      {"baudRate", 0xFFFFFFFF, 0, false}, {"timeoutMs", 0xFFFF, 0, false},
                      {"parity", 0xFF, 0, false},         {"rs485Id", 0xFF, 0, false}};
  for (Number& n : numbers) {
    const auto it = j.find(n.key);
    // A string "parity" was already handled above, so only a numeric one is read here.
    if (it == j.end() || (namedParity && std::string_view(n.key) == "parity"))
      continue;
    // For example, a serverPort of 70000 is above 0xFFFF, and the message names 65535 as the
    // limit.
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > n.max) {
      error = FormatText(Text(TextId::StateBadNumber, language), {n.key, std::to_string(n.max)});
      return false;
    }
    n.value = static_cast<std::uint32_t>(it->get<std::uint64_t>());
    n.present = true;
  }
  // These indexes follow the order of the numbers array, so both must change together.
  if (numbers[0].present)
    s.serverPort = static_cast<std::uint16_t>(numbers[0].value);
  if (numbers[1].present)
    s.mbtAduId = static_cast<std::uint8_t>(numbers[1].value);
  if (numbers[2].present)
    s.baudRate = numbers[2].value;
  if (numbers[3].present)
    s.timeoutMs = static_cast<std::uint16_t>(numbers[3].value);
  // The later assignments win: {"parity":3,"parityCode":7} leaves parity at 7.
  if (numbers[4].present)
    s.parity = static_cast<std::uint8_t>(numbers[4].value);
  if (namedParity)
    s.parity = *namedParity;
  if (parityCode)
    s.parity = *parityCode;
  if (numbers[5].present)
    s.rs485Id = static_cast<std::uint8_t>(numbers[5].value);
  settings = s;
  return true;
}

}  // namespace velkorin
