/*
 * Turns gateway settings into labelled lines for people, in the language asked for, and into a
 * JSON text through the settings serializer.
 */
#include "cli/settings_text.h"

#include <algorithm>
#include <array>

#include "commissioning/json_text.h"
#include "gateway/settings_json.h"
#include "gateway/values.h"

namespace velkorin::cli {

using commissioning::Dump;

// Returns eleven lines, always in the same order, each built as a translated label followed by the
// formatted value. The unit suffixes " BPS" and " msec" are literal and stay the same in every
// language.
std::vector<std::string> SettingsLines(const GatewaySettings& s, Language language) {
  const auto label = [language](TextId id) { return std::string(Text(id, language)) + ": "; };
  static constexpr std::array<TextId, 3> kParityNames{TextId::CliParityNone, TextId::CliParityEven,
                                                      TextId::CliParityOdd};
  const auto number = [](auto value) { return std::to_string(value); };
  // The window keeps some of its labels in English in both languages; the command line says all
  // of them in the language asked for.
  return {
      label(TextId::CliMacLabel) + FormatMac(s),
      label(TextId::CliIpLabel) + FormatDottedQuad(s.ipAddress),
      label(TextId::CliSubnetLabel) + FormatDottedQuad(s.subnetMask),
      label(TextId::CliGatewayLabel) + FormatDottedQuad(s.gatewayAddress),
      label(TextId::CliServerIpLabel) + FormatDottedQuad(s.serverIpAddress),
      label(TextId::CliServerPortLabel) + number(s.serverPort),
      label(TextId::MbtAduIdLabel) + number(s.mbtAduId),
      label(TextId::BaudRateLabel) + number(s.baudRate) + " BPS",
      label(TextId::ParityLabel) +
          std::string(Text(kParityNames[std::min<std::size_t>(s.parity, 2)], language)),
      label(TextId::TimeoutLabel) + number(s.timeoutMs) + " msec",
      label(TextId::Rs485IdLabel) + number(s.rs485Id),
  };
}

// The same settings as SettingsToJson maps them, dumped to one string.
std::string SettingsJson(const GatewaySettings& s) {
  return Dump(SettingsToJson(s));
}

}  // namespace velkorin::cli
