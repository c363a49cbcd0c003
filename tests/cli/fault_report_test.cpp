/*
 * Checks that ExitCodeFor turns outcome and fault into an exit code, and that FaultHint advises
 * only where a fault has advice for this platform.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_values.h"
#include "cli/fault_report.h"

namespace velkorin::cli {
namespace {

// Only an invalid name on open becomes a usage exit; a hang-up while receiving still gives the
// receive-failure code, not one of its own.
TEST(ExitCodeFor, ComesFromTheOutcomeAndTheFault) {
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
      {ExchangeOutcome::ReceiveFailed, LinkFault::HungUp, kExitReceiveFailed},
      {ExchangeOutcome::BadData, LinkFault::None, kExitBadChecksum},
  };
  for (const auto& c : cases) {
    // The trace is the outcome's value times 100 plus the fault's, naming the row that failed.
    SCOPED_TRACE(static_cast<int>(c.outcome) * 100 + static_cast<int>(c.fault));
    EXPECT_EQ(ExitCodeFor(c.outcome, c.fault), c.code);
  }
}

TEST(FaultHint, SpeaksOfThisSystemOnly) {
  const std::string denied(FaultHint(LinkFault::PermissionDenied));
  EXPECT_FALSE(denied.empty());
#ifdef _WIN32
  // On Windows the permission hint must not mention dialout; on other systems it must.
  EXPECT_EQ(denied.find("dialout"), std::string::npos);
#else
  EXPECT_NE(denied.find("dialout"), std::string::npos);
#endif
  // These faults have nothing to advise, so their hint is empty text.
  for (LinkFault f : {LinkFault::None, LinkFault::TimedOut, LinkFault::Other, LinkFault::HungUp})
    EXPECT_TRUE(FaultHint(f).empty());
}

}  // namespace
}  // namespace velkorin::cli
