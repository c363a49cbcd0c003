/*
 * Checks ExitCodeOfExchange against a table of exchange outcomes paired with link faults and the
 * exit code each pair must give. Mostly the outcome alone decides the code; the one pair where the
 * fault changes it is an open that failed on an invalid name, which gives the usage code.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/exit_codes.h"

namespace velkorin::cli {
namespace {

TEST(ExitCodes, AnExchangesComesFromItsOutcomeAndTheFault) {
  const struct {
    ExchangeOutcome outcome;
    LinkFault fault;
    int code;
  } cases[] = {
      {ExchangeOutcome::Done, LinkFault::None, kExitDone},
      {ExchangeOutcome::OpenFailed, LinkFault::InvalidName, kExitUsage},
      {ExchangeOutcome::OpenFailed, LinkFault::NotFound, kExitOpenFailed},
      {ExchangeOutcome::OpenFailed, LinkFault::PermissionDenied, kExitOpenFailed},
      {ExchangeOutcome::OpenFailed, LinkFault::NotASerialPort, kExitOpenFailed},
      {ExchangeOutcome::SendFailed, LinkFault::TimedOut, kExitSendFailed},
      {ExchangeOutcome::ReceiveFailed, LinkFault::TimedOut, kExitReceiveFailed},
      {ExchangeOutcome::HungUp, LinkFault::HungUp, kExitHungUp},
      {ExchangeOutcome::BadData, LinkFault::None, kExitBadChecksum},
      {ExchangeOutcome::Stopped, LinkFault::None, kExitRecordFailed},
  };
  for (const auto& c : cases) {
    // Labels a failure with the outcome's value times 100 plus the fault's, so outcome 2 with
    // fault 3 reads 203 and names the failing row.
    SCOPED_TRACE(static_cast<int>(c.outcome) * 100 + static_cast<int>(c.fault));
    EXPECT_EQ(ExitCodeOfExchange(c.outcome, c.fault), c.code);
  }
}

}  // namespace
}  // namespace velkorin::cli
