#pragma once

#include <string>
#include <vector>

#include "gateway/gateway_settings.h"
#include "text/text_catalog.h"

namespace velkorin::cli {

// One "label: value" line per setting, with the window's labels (in `language`) and formats.
std::vector<std::string> SettingsLines(const GatewaySettings& settings,
                                       Language language = Language::Korean);
std::string SettingsJson(const GatewaySettings& settings);

}  // namespace velkorin::cli
