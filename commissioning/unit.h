#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commissioning/fields.h"
#include "protocol/exchange.h"
#include "settings/unfinished_writes.h"

namespace velkorin::commissioning {

// What became of one unit: read, compare, write what differs, check.
enum class UnitStatus {
  Done,           // written and checked
  Unchanged,      // the gateway already held every value; nothing was written
  OtherUnit,      // the MAC is not the one expected; nothing was written
  Failed,         // failed before any value was sent: nothing changed
  PartlyWritten,  // failed after a write step reached the gateway: new values may be live
  Mismatch,       // written, but the echo or the read-back differs from what was sent
  RecordFailed,   // the record of unfinished writes could not be written: nothing was sent
};

struct UnitReport {
  UnitStatus status = UnitStatus::Failed;
  bool haveBefore = false;
  GatewaySettings before;               // as read first (when haveBefore)
  GatewaySettings wanted;               // before, with the profile's values
  GatewaySettings after;                // the echo, or the read-back when asked for
  std::vector<FieldChange> changes;     // what the write was to change
  std::vector<FieldChange> mismatches;  // after against wanted, when Mismatch
  std::string accepted;                 // letters of the write steps the gateway took: "YZS"
  ExchangeResult failure;               // the failed exchange, for Failed and PartlyWritten
  bool stopped = false;  // Failed because the hooks stopped it before the write: nothing sent
  // An earlier write to this unit was cut off before its save: every command was sent again,
  // whether or not the values differed.
  bool finishedEarlierWrite = false;
  std::string recordError;  // what the record of unfinished writes said when it failed
};

struct UnitOptions {
  bool force = false;                    // write even when nothing differs
  bool readBack = false;                 // read the values again after the write and compare
  std::optional<std::string> expectMac;  // normalised
  // Written before the first write command and cleared after the accepted save; a unit it names
  // is written whole. Null: no record is kept (tests of other things).
  UnfinishedWrites* record = nullptr;
};

// Told of the write's course, so a front end can let a write finish when it is interrupted and
// say what the gateway took if it has to stop at once.
class UnitHooks {
 public:
  virtual ~UnitHooks() = default;
  // `wanted` is what is about to be sent. False stops the unit before anything is sent (an
  // interrupt came while the unit was being read).
  virtual bool WriteStarting(const GatewaySettings& /*wanted*/) { return true; }
  virtual void Accepted(char /*letter*/) {}
  virtual void WriteEnded() {}
};

// Shows nothing: for many units at once, whose outcomes are told a line each instead.
class SilentView : public ExchangeView {
 public:
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override {}
  void ShowSerial(const GatewaySettings&) override {}
  void ShowResult(const ExchangeResult&) override {}
};

// Runs one unit on `port`. Messages of the exchanges go to `view`; decoded blocks are not shown.
UnitReport RunUnit(Link& link, const std::string& port, const WriteValues& values,
                   const UnitOptions& options, ExchangeView& view, UnitHooks* hooks = nullptr);

// The commands of the accepted letters, for people and JSON: ":Y", ":Z", ":S".
std::vector<std::string> AcceptedCommands(const std::string& accepted);

}  // namespace velkorin::commissioning
