/*
 * Maps an exchange outcome and a link fault to an exit code with a switch. A port name that names
 * nothing is a usage error, and an outcome the switch does not name falls to kExitReceiveFailed.
 */
#include "cli/fault_report.h"

#include "cli/exit_codes.h"
#include "commissioning/fields.h"

namespace velkorin::cli {

int ExitCodeFor(ExchangeOutcome outcome, LinkFault fault) {
  switch (outcome) {
    case ExchangeOutcome::Done:
      return kExitDone;
    case ExchangeOutcome::OpenFailed:
      return fault == LinkFault::InvalidName ? kExitUsage : kExitOpenFailed;
    case ExchangeOutcome::SendFailed:
      return kExitSendFailed;
    case ExchangeOutcome::ReceiveFailed:
      return kExitReceiveFailed;
    case ExchangeOutcome::BadData:
      return kExitBadChecksum;
    case ExchangeOutcome::HungUp:
      return kExitHungUp;
  }
  return kExitReceiveFailed;
}

}  // namespace velkorin::cli
