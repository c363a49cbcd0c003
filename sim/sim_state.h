#pragma once

#include <string>
#include <string_view>

#include "gateway/gateway_settings.h"
#include "text/text_catalog.h"

namespace velkorin {

// The simulated gateway's configuration as a JSON object, in the form `read --json` prints: "mac"
// as "00-1A-2B-3C-4D-5E", the four addresses as dotted quads, parity by name with "parityCode"
// for a code past odd, the other values as numbers. Reading also takes parity as a bare code.
std::string SimStateToJson(const GatewaySettings& settings);

// Reads a configuration written by SimStateToJson. A key that is missing keeps the value that
// `settings` holds; a key of the wrong type or out of its field's range fails, leaving
// `settings` untouched and saying why in `error`, in `language`.
bool SimStateFromJson(std::string_view text, GatewaySettings& settings, std::string& error,
                      Language language = Language::English);

}  // namespace velkorin
