/*
 * Runs a plan's rows across ports in parallel: rows are grouped by port, and worker threads each
 * claim whole ports from a shared counter, opening one link per port and running its rows in plan
 * order through RunUnit. RowHooks relays each unit's milestones to the observer under one mutex
 * shared with the finishing step. The Interruption gates each write's start, and a failed record
 * stops new rows everywhere. Once all threads join, the per-outcome counts give the number of
 * failed rows.
 */
#include "commissioning/plan.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace velkorin::commissioning {
namespace {

// After a first Ctrl+C, rows whose write is yet to start are left alone: the interrupt lets the
// writes already on the line finish, it does not start new ones.
class RowHooks : public UnitHooks {
 public:
  // Keeps references only: the row and the port string belong to the caller's loop iteration and
  // outlive each unit run.
  RowHooks(Interruption& interruption, PlanObserver& observer, std::mutex& lock, const Profile& row,
           const std::string& port)
      : interruption_(interruption),
        observer_(observer),
        lock_(lock),
        profile_(row),
        row_(row.line),
        port_(port) {}
  std::optional<Outcome> Identified(const std::string& mac, std::string& refusal) override {
    const std::lock_guard guard(lock_);
    return observer_.RowIdentified(profile_, port_, mac, refusal);
  }
  // A false return means the interruption refused a new write, so the unit sends nothing;
  // RowWriting is told only once the write may begin.
  bool WriteStarting(const GatewaySettings&) override {
    if (!interruption_.BeginWrite())
      return false;
    const std::lock_guard guard(lock_);
    observer_.RowWriting(row_, port_);
    return true;
  }
  void Accepted(char letter) override {
    const std::lock_guard guard(lock_);
    observer_.RowAccepted(row_, letter);
  }
  // The observer hears of the end under the lock, and the lock is released before the write is
  // handed back to the interruption.
  void WriteEnded() override {
    {
      const std::lock_guard guard(lock_);
      observer_.RowWriteEnded(row_);
    }
    interruption_.LeaveWrite();
  }

 private:
  Interruption& interruption_;
  PlanObserver& observer_;
  std::mutex& lock_;
  const Profile& profile_;
  int row_;
  const std::string& port_;
};

}  // namespace

PlanSummary RunPlan(const std::vector<Profile>& plan, const PlanRunOptions& options,
                    const LinkFactory& links, UnfinishedWrites* record, Interruption& interruption,
                    PlanObserver& observer) {
  // Ports keep the order of their first row; rows with no port share the port "".
  std::vector<std::string> ports;
  std::map<std::string, std::vector<const Profile*>> rowsOfPort;
  for (const Profile& p : plan) {
    const std::string port = p.port.value_or("");
    if (rowsOfPort.find(port) == rowsOfPort.end())
      ports.push_back(port);
    rowsOfPort[port].push_back(&p);
  }
  PlanSummary summary;
  summary.rows = static_cast<int>(plan.size());
  std::mutex lock;
  // Each worker's increment yields a distinct index, so every port, and its link, belongs to
  // exactly one thread.
  std::atomic<std::size_t> nextPort{0};
  // Set once any RowFinished returns false; every later row, on any port, is then Skipped rather
  // than run.
  std::atomic<bool> recordFailed{false};
  auto worker = [&] {
    NoReports view;
    for (;;) {
      const std::size_t index = nextPort++;
      if (index >= ports.size())
        return;
      const std::string& port = ports[index];
      const std::unique_ptr<Link> link = links(port);
      for (const Profile* row : rowsOfPort[port]) {
        RowOutcome outcome;
        outcome.row = row;
        outcome.port = port;
        // A row reached after a stop request or a failed record is never started, yet it is still
        // counted and reported through RowFinished.
        if (interruption.Requested() || recordFailed) {
          outcome.result = Outcome::Skipped;
        } else {
          RowHooks hooks(interruption, observer, lock, *row, port);
          UnitOptions unitOptions;
          unitOptions.force = options.force;
          unitOptions.readBack = true;
          unitOptions.expectMac = row->mac;
          unitOptions.record = record;
          unitOptions.refuseOddAddresses = !options.allowOddAddresses;
          unitOptions.check = options.check;
          outcome.report = RunUnit(*link, port, row->values, unitOptions, view, &hooks);
          outcome.result = outcome.report.status;
          // A read cut short by the interrupt is not the row's failure: it was not started.
          if (outcome.result == Outcome::Failed && interruption.Requested() &&
              !outcome.report.haveBefore)
            outcome.result = Outcome::Skipped;
        }
        // One lock guards the summary and serialises RowFinished, as the observer's contract
        // requires.
        const std::lock_guard guard(lock);
        ++summary.counts[outcome.result];
        summary.wroteSomething = summary.wroteSomething || Wrote(outcome.result);
        if (!observer.RowFinished(outcome))
          recordFailed = true;
      }
    }
  };
  // Example: with jobs 4 and two ports, two threads start; jobs 0 still gives one; an empty plan
  // starts none.
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), ports.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i)
    threads.emplace_back(worker);
  for (std::thread& t : threads)
    t.join();
  // Example: counts {Done 3, PartlyWritten 1, Skipped 2, Unverified 1} give failed 1.
  for (const auto& [result, count] : summary.counts) {
    // A row stopped after its save is the stop's, not a failure of the row; a checked row that
    // would change is the check's answer.
    if (!Settled(result) && result != Outcome::Skipped && result != Outcome::Unverified &&
        result != Outcome::WouldChange)
      summary.failed += count;
  }
  return summary;
}

}  // namespace velkorin::commissioning
