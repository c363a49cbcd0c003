#pragma once

#include <string_view>

#include "protocol/exchange.h"

namespace velkorin::cli {

// The exit code of a failed (or finished) exchange, from its outcome and the link's fault: a port
// name that names nothing is the caller's mistake, a usage error, wherever it is found.
int ExitCodeFor(ExchangeOutcome outcome, LinkFault fault);

}  // namespace velkorin::cli
