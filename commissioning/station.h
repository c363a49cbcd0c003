#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/ledger.h"
#include "commissioning/plan.h"
#include "commissioning/record_file.h"

namespace velkorin::commissioning {

// What the station tells a person, and how it words a failure for the log.
class StationObserver {
 public:
  virtual ~StationObserver() = default;
  // Around a unit's write commands, for the report of a stop at once; `started` is the unit's
  // "started" entry, on disk.
  virtual void UnitWriting(const StationEntry& /*started*/) {}
  // The unit's save was accepted; its values are being read back.
  virtual void UnitSaved(const StationEntry& /*started*/) {}
  virtual void UnitWriteEnded() {}
  // The entry just logged for a unit (never "started"); `recheck`: the unit had its row before.
  virtual void UnitLogged(const StationEntry& entry, bool recheck, const UnitReport* report) = 0;
  // The log's detail for a failed or cut-off unit, and for a unit given no row (`heldKey`: the
  // key of the row the ledger gives it, which this plan does not have; empty: no row was left).
  virtual std::string Detail(const UnitReport& report) = 0;
  virtual std::string NoRowDetail(const std::string& heldKey) = 0;
};

struct StationSetup {
  std::string port;
  std::string plan;  // the plan file's absolute path, as the ledger names it
  int pollMs = 500;
  bool allowOddAddresses = false;    // write units whose values carry address findings
  std::function<std::string()> now;  // ISO 8601 with the local offset
  std::function<void(int)> sleepMs;  // the pause between two polls of the port
};

enum class StationEnd {
  Stopped,       // interrupted between units, or while the port stayed empty
  LogFailed,     // a line of the log could not be written
  RecordFailed,  // the record of unfinished writes could not be written: the unit got nothing
};

struct StationOutcome {
  StationEnd end = StationEnd::Stopped;
  int doneUnits = 0;  // units whose last result is done or unchanged
  std::string error;  // what the system said, for RecordFailed
};

// The ledger's key of each row of `plan` (the plan file's absolute path), in the plan's order.
std::vector<std::string> StationRowKeys(
    const std::vector<Profile>& plan, std::string_view planPath,
    const std::function<std::string(const Profile&)>& rowValuesJson);

// How many of the rows with these keys the ledger already gives a unit.
int RowsGiven(const StationMemory& memory, const std::vector<std::string>& keys);

// Before the station takes a unit: the log's own repairs, appended, never rewritten. A torn last
// line is ended and marked passed over; each "started" with no outcome gets an "interrupted"
// line (that unit is finished when it comes back). False when a line could not be written.
bool RepairStationLog(StationMemory& memory, bool endsInFragment, RecordFile& log,
                      const std::function<std::string()>& now, const std::string& detail,
                      std::string& error);

// Waits for units on `setup.port` until an interrupt, holding the port (`link`, opened by the
// caller so a port that cannot be had is refused at once) for the whole run: each is identified by
// its MAC, given its row (the one the ledger gives it, else the first naming its MAC, else the next
// row the ledger gives no unit), written, read back, and logged. "started" is on disk before
// anything is sent to a unit; its outcome after.
StationOutcome RunStation(const std::vector<Profile>& plan, StationMemory& memory, RecordFile& log,
                          Link& link, UnfinishedWrites* record, Interruption& interruption,
                          StationObserver& observer, const StationSetup& setup,
                          const std::function<std::string(const Profile&)>& rowValuesJson);

}  // namespace velkorin::commissioning
