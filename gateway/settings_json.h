#pragma once

#include <nlohmann/json.hpp>

#include "gateway/gateway_settings.h"

namespace velkorin {

// A unit's values as one JSON object, the form `read --json` prints, a profile takes and the
// simulator keeps its state in: "mac" as "00-1A-2B-3C-4D-5E", the four addresses as dotted quads,
// parity by name ("none", "even", "odd"), the rest as numbers. A parity code past odd reads as
// "odd", and "parityCode" beside it gives the code itself, so a profile made from it writes back
// what the unit holds.
nlohmann::ordered_json SettingsToJson(const GatewaySettings& settings);

}  // namespace velkorin
