#pragma once

#include <string_view>

#include "protocol/exchange.h"
#include "text/text_catalog.h"

namespace velkorin::cli {

// The exit code of a failed (or finished) exchange, from its outcome and the link's fault: a port
// name that names nothing is the caller's mistake, a usage error, wherever it is found.
int ExitCodeFor(ExchangeOutcome outcome, LinkFault fault);

// What a person can do about a fault on this system, or nothing. Each system has its own file:
// a Linux hint on Windows only misleads.
std::string_view FaultHint(LinkFault fault, Language language = Language::English);

}  // namespace velkorin::cli
