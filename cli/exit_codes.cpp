/*
 * Turns an exchange's outcome, or a commissioning unit's report, into the process exit code by
 * searching two constant tables in order; the first match wins. A unit whose entry holds code 0
 * takes the code of the exchange recorded in its report instead. Any outcome the exchange table
 * lacks ends as kExitReceiveFailed.
 */
#include "cli/exit_codes.h"

namespace velkorin::cli {
namespace {

using commissioning::Outcome;

struct ExchangeCode {
  ExchangeOutcome outcome;
  int code;
};
constexpr ExchangeCode kExchangeCodes[] = {
    {ExchangeOutcome::Done, kExitDone},
    {ExchangeOutcome::OpenFailed, kExitOpenFailed},
    {ExchangeOutcome::SendFailed, kExitSendFailed},
    {ExchangeOutcome::ReceiveFailed, kExitReceiveFailed},
    {ExchangeOutcome::BadData, kExitBadChecksum},
    {ExchangeOutcome::HungUp, kExitHungUp},
    // The command line's views stop an exchange only when its record could not be kept.
    {ExchangeOutcome::Stopped, kExitRecordFailed},
};

// 0 for a unit that failed in an exchange: the exchange's code is its.
struct UnitCode {
  Outcome outcome;
  int code;
};
constexpr UnitCode kUnitCodes[] = {
    {Outcome::Done, kExitDone},
    {Outcome::Unchanged, kExitDone},
    {Outcome::OtherUnit, kExitOtherUnit},
    {Outcome::Failed, 0},
    {Outcome::PartlyWritten, kExitPartlyWritten},
    {Outcome::Unverified, kExitPartlyWritten},
    {Outcome::Mismatch, kExitEchoDiffers},
    {Outcome::RecordFailed, kExitRecordFailed},
    {Outcome::OddAddresses, kExitRowsFailed},
    {Outcome::Skipped, kExitInterrupted},
    {Outcome::Interrupted, kExitPartlyWritten},
    {Outcome::NoRow, kExitRowsFailed},
    {Outcome::Started, kExitPartlyWritten},
    {Outcome::PassedOver, kExitDone},
    {Outcome::AddressHeld, kExitRowsFailed},
    {Outcome::Checked, kExitDone},
    {Outcome::Released, kExitDone},
    {Outcome::WouldChange, kExitDiffers},
};

}  // namespace

int ExitCodeOfExchange(ExchangeOutcome outcome, LinkFault fault) {
  // Checked before the table, where OpenFailed alone gives kExitOpenFailed: a port name that names
  // nothing is a usage error.
  if (outcome == ExchangeOutcome::OpenFailed && fault == LinkFault::InvalidName)
    return kExitUsage;
  for (const ExchangeCode& c : kExchangeCodes) {
    if (c.outcome == outcome)
      return c.code;
  }
  return kExitReceiveFailed;
}

int ExitCodeOfUnit(const commissioning::UnitReport& report) {
  for (const UnitCode& c : kUnitCodes) {
    // kExitDone is also 0, so the Done, Unchanged, PassedOver, Checked and Released rows never end
    // the search either; they too are settled by report.failure. For example, a Done unit whose
    // failure outcome is Done gives 0.
    if (c.outcome == report.status && c.code != 0)
      return c.code;
  }
  return ExitCodeOfExchange(report.failure.outcome, report.failure.linkError.fault);
}

}  // namespace velkorin::cli
