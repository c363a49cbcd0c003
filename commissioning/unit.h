#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commissioning/fields.h"
#include "commissioning/outcome.h"
#include "gateway/address_checks.h"
#include "protocol/exchange.h"
#include "settings/unfinished_writes.h"

namespace velkorin::commissioning {

// What became of one unit: read, compare, write what differs, save, read back, check.
struct UnitReport {
  Outcome status = Outcome::Failed;
  bool haveBefore = false;
  GatewaySettings before;               // as read first (when haveBefore)
  GatewaySettings wanted;               // before, with the profile's values
  GatewaySettings after;                // the echo, or the read-back when asked for
  std::vector<FieldChange> changes;     // what the write was to change
  std::vector<FieldChange> mismatches;  // after against wanted, when Mismatch
  std::string accepted;                 // letters of the write steps the gateway took: "YZS"
  ExchangeResult failure;               // the failed exchange, for Failed and PartlyWritten
  // An earlier write to this unit was cut off before its save: every command was sent again,
  // whether or not the values differed.
  bool finishedEarlierWrite = false;
  std::string recordError;  // what the record of unfinished writes said when it failed
  // Why the unit was refused before anything was sent to it, worded by the hooks that refused it
  // (a ledger that gives its row to another unit).
  std::string refusal;
  // The address findings on the values the unit would hold once written: those the write would
  // bring, and those of values the unit already holds and the write leaves alone (its own).
  std::vector<AddressFinding> findings;
  std::vector<AddressFinding> ownFindings;
};

struct UnitOptions {
  bool force = false;                    // write even when nothing differs
  bool readBack = false;                 // read the values again after the write and compare
  std::optional<std::string> expectMac;  // normalised
  // A write that would bring address findings is refused (OddAddresses) with nothing sent;
  // otherwise they are only reported.
  bool refuseOddAddresses = false;
  // A check: the unit is read and compared, and nothing is sent after the read. A unit that a
  // write would change ends WouldChange, `after` holding what it would hold.
  bool check = false;
  // Written before the first write command and cleared after the accepted save; a unit it names
  // is written whole. Null: no record is kept (tests of other things).
  UnfinishedWrites* record = nullptr;
};

// Told of the write's course, so a front end can let a write finish when it is interrupted and
// say what the gateway took if it has to stop at once. The write lasts from WriteStarting to
// WriteEnded, which comes after the read-back: a unit is not done until its values are checked.
class UnitHooks {
 public:
  virtual ~UnitHooks() = default;
  // `wanted` is what is about to be sent. False stops the unit before anything is sent (an
  // interrupt came while the unit was being read).
  virtual bool WriteStarting(const GatewaySettings& /*wanted*/) { return true; }
  // The unit that answers is `mac` (the one expected, when one is): nullopt lets the unit go on;
  // an outcome ends it there, with nothing sent, and `refusal` saying why.
  virtual std::optional<Outcome> Identified(const std::string& /*mac*/, std::string& /*refusal*/) {
    return std::nullopt;
  }
  // A write command the gateway took: 'Y', 'Z', then 'S' (saved; the read-back follows).
  virtual void Accepted(char /*letter*/) {}
  virtual void WriteEnded() {}
};

// Runs one unit on `port`. Messages of the exchanges go to `view`; decoded blocks are not shown.
UnitReport RunUnit(Link& link, const std::string& port, const WriteValues& values,
                   const UnitOptions& options, ExchangeView& view, UnitHooks* hooks = nullptr);

// The commands of the accepted letters, for people and JSON: ":Y", ":Z", ":S".
std::vector<std::string> AcceptedCommands(const std::string& accepted);

}  // namespace velkorin::commissioning
