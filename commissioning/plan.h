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

struct RowOutcome {
  const Profile* row = nullptr;
  std::string port;
  Outcome result = Outcome::Failed;  // the report's, or Skipped for a row never started
  UnitReport report;
};

class PlanObserver {
 public:
  virtual ~PlanObserver() = default;
  // The unit on the row's port answered as `mac`, before anything is sent to it: nullopt lets
  // the row go on; an outcome ends it with nothing sent, `refusal` saying why.
  virtual std::optional<Outcome> RowIdentified(const Profile& /*row*/, const std::string& /*port*/,
                                               const std::string& /*mac*/,
                                               std::string& /*refusal*/) {
    return std::nullopt;
  }
  // Around the write commands of a row, for the report of a stop at once.
  virtual void RowWriting(int /*row*/, const std::string& /*port*/) {}
  // A write command the row's unit took; after 'S' the row is saved and being read back.
  virtual void RowAccepted(int /*row*/, char /*letter*/) {}
  virtual void RowWriteEnded(int /*row*/) {}
  // Called one at a time. False when the row could not be recorded: no new row is started.
  virtual bool RowFinished(const RowOutcome& outcome) = 0;
};

struct PlanRunOptions {
  int jobs = 4;
  bool force = false;
  // Rows whose merged values carry address findings are written all the same.
  bool allowOddAddresses = false;
  // Rows are read and compared only: nothing is sent after a unit's read (UnitOptions::check).
  bool check = false;
};

struct PlanSummary {
  std::map<Outcome, int> counts;
  int rows = 0;
  int failed = 0;               // rows that failed (their records say what went wrong)
  bool wroteSomething = false;  // a write command of some row reached a gateway
};

// Runs the plan: one worker per port (at most `jobs` at once), a port's rows in plan order, each
// row read, compared, written where it differs (or where its unit has an unfinished write), read
// back and checked.
PlanSummary RunPlan(const std::vector<Profile>& plan, const PlanRunOptions& options,
                    const LinkFactory& links, UnfinishedWrites* record, Interruption& interruption,
                    PlanObserver& observer);

}  // namespace velkorin::commissioning
