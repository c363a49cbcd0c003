// station: a bench where units are plugged in one after another, each given its plan row.
#include <chrono>
#include <iostream>
#include <thread>

#include "cli/command.h"
#include "cli/console.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/site_ledger.h"
#include "cli/value_options.h"
#include "commissioning/json_text.h"
#include "commissioning/station.h"
#include "settings/unfinished_writes.h"

namespace velkorin::cli {
namespace {

struct StationRequest {
  std::string port, planPath, logPath;
  int pollMs = 500;
  bool allowOdd = false;
};

class ConsoleStation : public StationObserver {
 public:
  ConsoleStation(std::string port, bool bell, std::shared_ptr<PortHolders> holders,
                 std::intptr_t logHandle)
      : port_(std::move(port)), bell_(bell), holders_(std::move(holders)), logHandle_(logHandle) {
    Idle();
  }
  // A stop at once still closes the unit's "started" line in the log: interrupted while it is
  // written, unverified once its save was accepted (its values are live and kept, unchecked).
  void UnitWriting(const StationEntry& started) override {
    StopWith(started, TextId::StopWhileSettingUp, Outcome::Interrupted,
             TextId::StoppedDuringUnitWrite);
  }
  void UnitSaved(const StationEntry& started) override {
    StopWith(started, TextId::StopWhileReadingBack, Outcome::Unverified,
             TextId::StoppedDuringReadBack);
    written_ +=
        "\n  " + started.mac + " " + Say(TextId::RowOnPort, {std::to_string(started.row), port_});
  }
  void UnitWriteEnded() override {
    SetStopRecord(-1, {});
    Idle();
  }
  void UnitLogged(const StationEntry& entry, bool recheck, const UnitReport*) override {
    std::string line;
    if (entry.row == 0) {
      line = Say(TextId::NoRowLeftUnplug, {entry.mac});
    } else {
      line = Say(TextId::StationUnitLine,
                 {entry.mac, std::to_string(entry.row), ResultText(entry.result)}) +
             (recheck ? " " + T(TextId::CheckedAgain) : "") + " " + entry.values;
      if (!entry.detail.empty())
        line += ": " + entry.detail;
    }
    std::cout << line << (bell_ ? "\a" : "") << std::endl;
    // The next unit is another arrival: who holds the port is looked at afresh for it.
    if (holders_)
      holders_->Refresh();
  }
  std::string Detail(const UnitReport& report) override { return UnitDetail(report, port_); }
  // The units whose save was accepted, one per line.
  const std::string& Written() const { return written_; }
  std::string NoRowDetail(const std::string& heldKey) override {
    return heldKey.empty() ? T(TextId::NoRowLeftForUnit)
                           : Say(TextId::LedgerHoldsNotInPlan, {DescribeRowKey(heldKey)});
  }

 private:
  void StopWith(const StationEntry& started, TextId said, Outcome outcome, TextId detail) {
    SetStopReport("velkorin-cli: " + Say(said, {started.mac, std::to_string(started.row)}) + "\n",
                  kExitPartlyWritten);
    StationEntry closing = started;
    closing.result = outcome;
    closing.detail = T(detail);
    SetStopRecord(logHandle_, StationEntryJson(closing) + "\n");
  }
  void Idle() { SetStopReport("velkorin-cli: " + T(TextId::StationStopped) + "\n", kExitDone); }
  std::string port_;
  bool bell_;
  std::shared_ptr<PortHolders> holders_;
  std::intptr_t logHandle_;
  std::string written_;
};

int RunStationCommand(CommandContext& context, const StationRequest& request) {
  if (request.planPath.empty())
    return UsageError(Say(TextId::EmptyPath, {"--plan"}), false);
  if (request.logPath.empty())
    return UsageError(Say(TextId::EmptyPath, {"--log"}), false);
  if (request.port.empty())
    return UsageError(T(TextId::PortNameEmpty), false);
  if (const auto same =
          SameFileRefusal({{"--plan", &request.planPath}, {"--log", &request.logPath}}))
    return UsageError(*same, false);
  std::vector<Profile> plan;
  std::string refusal;
  if (!LoadPlan(request.planPath, request.allowOdd, false, plan, refusal))
    return UsageError(refusal, false);

  // The port is the station's for its whole run, taken before anything else: a port that cannot
  // be had (not a serial port, another program's, not this user's) is refused at once. One that
  // is not there yet comes with the first unit (a gateway with its own USB adapter).
  const auto link = context.makeLink(false);
  if (!link->Open(request.port, kLineSpeed) && link->LastError().fault != LinkFault::NotFound) {
    const ExchangeResult failed{
        ExchangeKind::Steps, ExchangeOutcome::OpenFailed, 0, link->LastError(), {}};
    return Tell(ExchangeFailure(failed, request.port), false);
  }

  // One ledger, one writer at a time: the lock is held for the station's life, and the ledger is
  // read through it, so no apply or other station can give a row between this read and this
  // station's lines.
  const std::string planPath = LedgerPlanPath(request.planPath);
  SiteLedger ledger;
  if (const auto refused = OpenSiteLedger(request.logPath, planPath, false, ledger))
    return *refused;
  StationMemory& memory = ledger.memory;
  const auto rowValuesJson = [](const Profile& row) { return Dump(ProfileValuesJson(row.values)); };
  const int given = RowsGiven(memory, StationRowKeys(plan, planPath, rowValuesJson));

  ConsoleStation observer(request.port, IsTerminal(stdout), context.holders,
                          ledger.record.file->NativeHandle());
  std::cout << Say(plan.size() == 1 ? TextId::StationWaitingOne : TextId::StationWaiting,
                   {request.port, std::to_string(plan.size()), std::to_string(given)})
            << std::endl;
  StationSetup setup;
  setup.port = request.port;
  setup.plan = planPath;
  setup.pollMs = request.pollMs;
  setup.allowOddAddresses = request.allowOdd;
  setup.now = LocalNowText;
  setup.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const StationOutcome outcome =
      RunStation(plan, memory, *ledger.record.file, *link, context.record, ProcessInterruption(),
                 observer, setup, rowValuesJson);
  context.written = observer.Written();
  switch (outcome.end) {
    case StationEnd::LogFailed:
      Complain(Say(TextId::RecordLineFailed, {request.logPath, outcome.error}));
      return kExitRecordFailed;
    case StationEnd::RecordFailed:
      Complain(Say(TextId::RecordNotWrittenNothingSent, {outcome.error}));
      return kExitRecordFailed;
    case StationEnd::Stopped:
      break;
  }
  std::cout << Say(TextId::StationDone, {std::to_string(outcome.doneUnits)}) << std::endl;
  return kExitDone;
}

}  // namespace

std::function<int()> DefineStation(CLI::App& command, CommandContext& context) {
  auto request = std::make_shared<StationRequest>();
  command.add_option("--port", request->port, T(TextId::CliPortOption))
      ->required()
      ->check(PortNameCheck());
  command.add_option("--plan", request->planPath, T(TextId::CliPlanOption))->required();
  command.add_option("--log", request->logPath, T(TextId::CliLogOption))->required();
  command.add_option("--poll-ms", request->pollMs, T(TextId::CliPollMsOption))
      ->check(CLI::Range(10, 60000));
  command.add_flag("--allow-odd-addresses", request->allowOdd, T(TextId::CliAllowOddFlag));
  return [&context, request] { return RunStationCommand(context, *request); };
}

}  // namespace velkorin::cli
