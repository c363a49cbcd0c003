/*
 * Turns one unit's settings into an ordered JSON object, writing the MAC and the four addresses as
 * text and leaving the other numbers as they are.
 */
#include "gateway/settings_json.h"

#include <string>

#include "gateway/values.h"

namespace velkorin {

nlohmann::ordered_json SettingsToJson(const GatewaySettings& s) {
  nlohmann::ordered_json j = {
      {"mac", FormatMac(s)},
      {"ipAddress", FormatDottedQuad(s.ipAddress)},
      {"subnetMask", FormatDottedQuad(s.subnetMask)},
      {"gatewayAddress", FormatDottedQuad(s.gatewayAddress)},
      {"serverIpAddress", FormatDottedQuad(s.serverIpAddress)},
      {"serverPort", s.serverPort},
      {"mbtAduId", s.mbtAduId},
      {"baudRate", s.baudRate},
      {"timeoutMs", s.timeoutMs},
      {"rs485Id", s.rs485Id},
  };
  j["parity"] = std::string(ParityName(s.parity));
  // A code of 3 or more is named odd, so the code itself is kept beside the name.
  if (s.parity >= kParityNames.size())
    j["parityCode"] = s.parity;
  return j;
}

}  // namespace velkorin
