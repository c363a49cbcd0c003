#pragma once

#include "commissioning/outcome.h"
#include "commissioning/unit.h"
#include "protocol/exchange.h"

namespace velkorin::cli {

// Exit codes: scripts rely on them.
enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 2,          // usage error or a value out of range; nothing was opened or sent
  kExitOpenFailed = 3,     // the port could not be opened
  kExitSendFailed = 4,     // a command could not be sent
  kExitReceiveFailed = 5,  // a reply was missing, short or malformed
  kExitBadChecksum = 6,    // a reply's checksum did not match
  kExitEchoDiffers = 7,    // the write completed, but the gateway echoed other values
  kExitPartlyWritten =
      8,                // a write stopped after the gateway took part of it: new values may be live
  kExitRowsFailed = 9,  // apply: one or more plan rows failed
  kExitOtherUnit = 10,  // the gateway's MAC is not the one expected; nothing was written
  // A report, the station's log, the record of unfinished writes or the output could not be
  // written, or is held by another run.
  kExitRecordFailed = 11,
  kExitHungUp = 12,  // the device hung up or went away during the exchange (an adapter pulled out)
  kExitInterrupted = 130,  // Ctrl+C or SIGTERM before anything was written
};
// diff: 0 when the gateway holds every value, 1 when a write would change something.
inline constexpr int kExitDiffers = 1;
// scan: 1 when no gateway answered on any port.
inline constexpr int kExitNoGateway = 1;

// The exit codes, each from one table: of an exchange (its outcome and the link's fault: a port
// name that names nothing is the caller's mistake, a usage error, wherever it is found), and of a
// unit (its outcome; a unit that failed in an exchange takes that exchange's code).
int ExitCodeOfExchange(ExchangeOutcome outcome, LinkFault fault);
int ExitCodeOfUnit(const commissioning::UnitReport& report);

}  // namespace velkorin::cli
