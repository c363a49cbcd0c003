#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/interruption.h"
#include "commissioning/profile.h"
#include "commissioning/unit.h"
#include "protocol/link.h"

namespace velkorin::commissioning {

// A link for one port; each worker makes its own.
using LinkFactory = std::function<std::unique_ptr<Link>(const std::string& port)>;

// What became of a plan row or a station unit, as the JSON, the report and the log name it.
enum class RowResult {
  Done,
  Unchanged,
  OtherUnit,
  Failed,
  PartlyWritten,
  Mismatch,
  RecordFailed,
  Skipped,      // apply: not started, after Ctrl+C
  Interrupted,  // station: the write was cut off (or the station stopped) before it was saved
  NoRow,        // station: no row was left for the unit
  Started,      // station: the line written before a unit's write begins
  PassedOver,   // station: a last line torn by a crash, ended and passed over on the next start
};
std::string_view ResultName(RowResult result);
std::optional<RowResult> ResultFromName(std::string_view name);
RowResult ResultOf(const UnitReport& report);
// Whether the row failed and so carries what went wrong: failed, partly written, or its record
// of unfinished writes could not be written.
bool IsFailedRow(RowResult result);
// Whether a write command of the unit reached the gateway (its values may have changed).
bool WroteSomething(const UnitReport& report);

struct RowOutcome {
  const Profile* row = nullptr;
  std::string port;
  RowResult result = RowResult::Failed;
  UnitReport report;
};

class PlanObserver {
 public:
  virtual ~PlanObserver() = default;
  // Around the write commands of a row, for the report of a stop at once.
  virtual void RowWriting(int /*row*/, const std::string& /*port*/) {}
  virtual void RowWriteEnded(int /*row*/) {}
  // Called one at a time. False when the row could not be recorded: no new row is started.
  virtual bool RowFinished(const RowOutcome& outcome) = 0;
};

struct PlanRunOptions {
  int jobs = 4;
  bool force = false;
};

struct PlanSummary {
  std::map<RowResult, int> counts;
  int rows = 0;
  int failed = 0;             // rows whose result is neither done, unchanged nor skipped
  bool wroteSomething = false;  // a write command of some row reached a gateway
};

// Runs the plan: one worker per port (at most `jobs` at once), a port's rows in plan order, each
// row read, compared, written where it differs (or where its unit has an unfinished write), read
// back and checked.
PlanSummary RunPlan(const std::vector<Profile>& plan, const PlanRunOptions& options,
                    const LinkFactory& links, UnfinishedWrites* record, Interruption& interruption,
                    PlanObserver& observer);

}  // namespace velkorin::commissioning
