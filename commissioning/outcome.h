#pragma once

#include <optional>
#include <string_view>

#include "text/text_catalog.h"

namespace velkorin::commissioning {

// What became of one unit, as the engine decides it and every record names it: a single write, a
// plan row, a station unit, a line of the station's log. One table below gives each its spelling
// (JSON, report, log) and its words; the command line alone gives it an exit code.
enum class Outcome {
  Done,           // written, saved, read back and checked
  Unchanged,      // the gateway already held every value; nothing was written
  OtherUnit,      // the MAC is not the one expected; nothing was written
  Failed,         // failed before any value was sent: nothing changed
  PartlyWritten,  // failed after a write command reached the gateway: new values may be live
  Unverified,     // written and saved, stopped before the values were read back
  Mismatch,       // written, but the echo or the read-back differs from what was sent
  RecordFailed,   // the record of unfinished writes could not be written: nothing was sent
  OddAddresses,   // the values the unit would hold carry address findings: nothing was sent
  Skipped,        // not started: a stop came before its write
  Interrupted,    // station: the write was cut off (or the station stopped) before it was saved
  NoRow,          // station: no row was left for the unit
  Started,        // station: the line written before a unit's write begins
  PassedOver,     // station: a last line torn by a crash, ended and passed over on the next start
  AddressHeld,    // the ledger gives the row's address to another unit, or the unit another
                  // address: nothing was sent
  Checked,        // ledger: a unit read (read --log); it is given no address
  Released,       // ledger: a unit's address freed (a unit replaced or removed)
  WouldChange,    // a check: the unit differs from its values (or has an unfinished write) and
                  // a write would be sent; nothing was
};

struct OutcomeInfo {
  Outcome outcome;
  std::string_view name;        // in JSON, reports and the station's log
  std::optional<TextId> words;  // how a person reads it; none for the log's own lines
  bool failed;                  // the unit failed and its record says what went wrong
  bool wrote;                   // a write command reached the gateway: its values may have changed
  bool settled;                 // the unit holds its row's values, checked
  bool sentNothing;             // ended before any write command left the program: the unit got
                                // nothing from its row, which a ledger then frees
};

const OutcomeInfo& InfoOf(Outcome outcome);
std::string_view OutcomeName(Outcome outcome);
std::optional<Outcome> OutcomeFromName(std::string_view name);
inline bool IsFailed(Outcome outcome) {
  return InfoOf(outcome).failed;
}
inline bool Wrote(Outcome outcome) {
  return InfoOf(outcome).wrote;
}
inline bool Settled(Outcome outcome) {
  return InfoOf(outcome).settled;
}
inline bool SentNothing(Outcome outcome) {
  return InfoOf(outcome).sentNothing;
}

}  // namespace velkorin::commissioning
