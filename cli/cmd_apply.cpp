// apply: a plan's rows, several ports at once.
#include <iostream>
#include <map>
#include <mutex>

#include "cli/command.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/site_ledger.h"
#include "commissioning/json_text.h"
#include "commissioning/ledger.h"
#include "settings/unfinished_writes.h"

namespace velkorin::cli {
namespace {

struct ApplyRequest {
  std::string planPath, reportPath, logPath;
  CLI::Option* report = nullptr;
  CLI::Option* log = nullptr;
  int jobs = 4;
  bool force = false, allowOdd = false, check = false;
};

// Prints each row as it ends, records it in the report, and keeps the stop report current with
// the rows whose write is on the wire.
class ApplyObserver : public PlanObserver {
 public:
  ApplyObserver(bool json, RecordFile* report, PlanLedger* ledger, std::string ledgerPath)
      : json_(json), report_(report), ledger_(ledger), ledgerPath_(std::move(ledgerPath)) {
    Publish();
  }
  // With a ledger, its promise decides whether the unit may have the row; "started" is on disk
  // before anything is sent to it.
  std::optional<Outcome> RowIdentified(const Profile& row, const std::string&,
                                       const std::string& mac, std::string& refusal) override {
    if (ledger_ == nullptr)
      return std::nullopt;
    const auto refused = ledger_->Start(row, Dump(ProfileValuesJson(row.values)), mac, refusal);
    if (refused == Outcome::RecordFailed)
      refusal = Say(TextId::LedgerWriteRefused, {ledgerPath_, ledger_->Error()});
    return refused;
  }
  void RowWriting(int row, const std::string& port) override {
    inFlight_[row] = {port, false};
    Publish();
  }
  void RowAccepted(int row, char letter) override {
    if (letter == 'S' && inFlight_.count(row) > 0) {
      inFlight_[row].saved = true;
      Publish();
    }
  }
  // The row stays in flight until its outcome is out: a stop in between still says it was
  // being written.
  void RowWriteEnded(int) override {}
  bool RowFinished(const RowOutcome& outcome) override {
    const int row = outcome.row->line;
    inFlight_.erase(row);
    OJson j = {{"row", row}, {"port", outcome.port}};
    if (outcome.result == Outcome::Skipped) {
      j["result"] = std::string(OutcomeName(Outcome::Skipped));
      j["exitCode"] = kExitInterrupted;
    } else
      j.update(UnitJson(outcome.report, outcome.result, outcome.port));
    if (Wrote(outcome.result)) {
      written_ += "\n  " + Say(TextId::RowOnPort, {std::to_string(row), outcome.port});
      if (outcome.report.haveBefore)
        written_ += " " + FormatMac(outcome.report.before);
      anyWritten_ = true;
    }
    Publish();
    if (json_) {
      std::cout << Dump(j) << '\n' << std::flush;
    } else {
      std::cout << Say(TextId::RowLine,
                       {std::to_string(row), outcome.port,
                        outcome.result == Outcome::Skipped
                            ? T(TextId::RowSkipped)
                            : UnitText(outcome.report, outcome.result, outcome.port)})
                << '\n'
                << std::flush;
    }
    if (report_ != nullptr && !reportFailed_ && !report_->Append(Dump(j) + "\n")) {
      reportFailed_ = true;
      reportError_ = report_->LastError();
      return false;
    }
    return LogRow(outcome);
  }
  bool LedgerFailed() const { return ledger_ != nullptr && ledger_->Failed(); }
  bool ReportFailed() const { return reportFailed_; }
  const std::string& ReportError() const { return reportError_; }
  // The rows whose write reached a gateway, one per line.
  const std::string& Written() const { return written_; }

 private:
  // The row's outcome in the ledger, for every unit that answered: what it holds now, and
  // whether it keeps the row's address.
  bool LogRow(const RowOutcome& outcome) {
    if (ledger_ == nullptr)
      return true;
    std::string detail;
    if (outcome.result == Outcome::OtherUnit || outcome.result == Outcome::Mismatch)
      detail = UnitText(outcome.report, outcome.result, outcome.port);
    else if (IsFailed(outcome.result))
      detail = UnitDetail(outcome.report, outcome.port);
    return ledger_->Finish(*outcome.row, Dump(ProfileValuesJson(outcome.row->values)),
                           outcome.report, outcome.result, detail);
  }
  void Publish() {
    std::string rows;
    for (const auto& [row, flight] : inFlight_) {
      const std::string name = Say(TextId::RowOnPort, {std::to_string(row), flight.port});
      rows += " " + (flight.saved ? Say(TextId::RowSavedNotChecked, {name}) : name);
    }
    const std::string text = inFlight_.empty()
                                 ? (anyWritten_ ? T(TextId::StopRowsWritten) : T(TextId::StopNoRow))
                                 : Say(TextId::StopRows, {rows});
    const int code = inFlight_.empty() && !anyWritten_ ? kExitInterrupted : kExitPartlyWritten;
    std::string json;
    if (json_) {
      OJson rowsJson = OJson::array();
      for (const auto& [row, flight] : inFlight_) {
        OJson r = {{"row", row}, {"port", flight.port}};
        if (flight.saved)
          r["result"] = std::string(OutcomeName(Outcome::Unverified));
        rowsJson.push_back(r);
      }
      Failure stop{code, text};
      stop.extra = {{"written", anyWritten_ || !inFlight_.empty()}, {"inFlight", rowsJson}};
      json = Dump(stop.Json()) + "\n";
    }
    SetStopReport("velkorin-cli: " + text + "\n", code, json);
  }
  bool json_;
  RecordFile* report_;
  PlanLedger* ledger_;
  std::string ledgerPath_;
  struct Flight {
    std::string port;
    bool saved = false;  // its save was accepted: it is being read back
  };
  std::map<int, Flight> inFlight_;
  bool anyWritten_ = false;
  bool reportFailed_ = false;
  std::string reportError_;
  std::string written_;
};

int RunApply(CommandContext& context, const ApplyRequest& request) {
  const bool json = context.json;
  if (request.planPath.empty())
    return UsageError(Say(TextId::EmptyPath, {"--plan"}), json);
  if (request.report->count() > 0 && request.reportPath.empty())
    return UsageError(Say(TextId::EmptyPath, {"--report"}), json);
  if (request.log->count() > 0 && request.logPath.empty())
    return UsageError(Say(TextId::EmptyPath, {"--log"}), json);
  if (request.check && !request.logPath.empty())
    return UsageError(T(TextId::CheckTakesNoLedger), json);
  if (const auto same = SameFileRefusal({{"--plan", &request.planPath},
                                         {"--report", &request.reportPath},
                                         {"--log", &request.logPath}}))
    return UsageError(*same, json);
  std::vector<Profile> plan;
  std::string refusal;
  if (!LoadPlan(request.planPath, request.allowOdd, true, plan, refusal))
    return UsageError(refusal, json);
  // The site's ledger, locked for the whole run: no station or other apply gives a row meanwhile.
  const std::string planPath = LedgerPlanPath(request.planPath);
  SiteLedger ledger;
  if (!request.logPath.empty()) {
    if (const auto refused = OpenSiteLedger(request.logPath, planPath, json, ledger))
      return *refused;
  }

  OpenedRecord report;
  // A report is emptied when it is opened: a station's log given by mistake would lose its
  // ledger.
  if (!request.reportPath.empty() && IsStationLogLine(FirstLineOf(request.reportPath)))
    return UsageError(Say(TextId::ReportIsStationLog, {request.reportPath}), json);
  if (!request.reportPath.empty()) {
    report = OpenRecordFile(request.reportPath, false, TextLanguage());
    if (!report.file)
      return RecordError(report.error, json);
    // A report is this run's alone (a station's log, which appends, is the other kind).
    if (report.replaced)
      Complain(Say(TextId::ReportReplaced, {request.reportPath}));
  }

  std::optional<PlanLedger> planLedger;
  if (!request.logPath.empty()) {
    planLedger.emplace(ledger.memory, *ledger.record.file, planPath, LocalNowText,
                       [&](const std::string& mac, const std::string& key,
                           const LedgerConflict& conflict) {
                         return DescribeLedgerConflict(mac, key, conflict, request.logPath);
                       });
  }
  ApplyObserver observer(json, report.file.get(), planLedger ? &*planLedger : nullptr,
                         request.logPath);
  PlanRunOptions options;
  options.jobs = request.jobs;
  options.force = request.force;
  options.allowOddAddresses = request.allowOdd;
  options.check = request.check;
  HoldFirstInterrupt(
      std::string("velkorin-cli: ").append(T(TextId::StopStartingRows)).append("\n"));
  const PlanSummary summary = RunPlan(
      plan, options, [&](const std::string&) { return context.makeLink(false); }, context.record,
      ProcessInterruption(), observer);
  ReleaseFirstInterrupt();

  context.written = observer.Written();
  if (json) {
    OJson counts = {{"rows", summary.rows}, {"failed", summary.failed}};
    for (const auto& [result, count] : summary.counts)
      counts[std::string(OutcomeName(result))] = count;
    OJson j{{"summary", counts}};
    if (observer.ReportFailed()) {
      j["error"] = kExitRecordFailed;
      j["message"] = Say(TextId::RecordLineFailed, {request.reportPath, observer.ReportError()});
    }
    std::cout << Dump(j) << '\n';
  } else {
    std::string tally;
    for (const auto& [result, count] : summary.counts) {
      tally += (tally.empty() ? "" : ", ") +
               Say(TextId::ApplyCount, {std::to_string(count), ResultText(result)});
    }
    std::cout << Say(summary.rows == 1 ? TextId::ApplySummaryOne : TextId::ApplySummary,
                     {std::to_string(summary.rows), tally})
              << '\n';
  }
  if (observer.LedgerFailed()) {
    Complain(Say(TextId::RecordLineFailed, {request.logPath, planLedger->Error()}));
    if (!observer.Written().empty())
      Complain(T(TextId::UnitsAlreadyWritten) + observer.Written());
    return kExitRecordFailed;
  }
  if (observer.ReportFailed()) {
    // Nothing written may drop out of sight with the report.
    Complain(Say(TextId::RecordLineFailed, {request.reportPath, observer.ReportError()}));
    if (!observer.Written().empty())
      Complain(T(TextId::UnitsAlreadyWritten) + observer.Written());
    return kExitRecordFailed;
  }
  // A row whose record of unfinished writes could not be kept stops the plan: that is the run's
  // failure more than the row's.
  if (summary.counts.count(Outcome::RecordFailed))
    return kExitRecordFailed;
  if (summary.failed > 0)
    return kExitRowsFailed;
  if (summary.counts.count(Outcome::Skipped))
    return summary.wroteSomething ? kExitPartlyWritten : kExitInterrupted;
  // A check that failed nowhere says, as diff does, whether a write would change anything.
  if (summary.counts.count(Outcome::WouldChange))
    return kExitDiffers;
  return kExitDone;
}

}  // namespace

std::function<int()> DefineApply(CLI::App& command, CommandContext& context) {
  auto request = std::make_shared<ApplyRequest>();
  command.add_option("--plan", request->planPath, T(TextId::CliPlanOption))->required();
  command.add_option("--jobs", request->jobs, T(TextId::CliJobsOption))->check(CLI::Range(1, 64));
  request->report = command.add_option("--report", request->reportPath, T(TextId::CliReportOption));
  request->log = command.add_option("--log", request->logPath, T(TextId::CliLedgerOption));
  command.add_flag("--json", context.json, T(TextId::CliJsonLinesFlag));
  command.add_flag("--force", request->force, T(TextId::CliForceRowsFlag));
  command.add_flag("--allow-odd-addresses", request->allowOdd, T(TextId::CliAllowOddFlag));
  command.add_flag("--check", request->check, T(TextId::CliCheckPlanFlag));
  return [&context, request] { return RunApply(context, *request); };
}

}  // namespace velkorin::cli
