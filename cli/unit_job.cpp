#include "cli/unit_job.h"

namespace velkorin::cli {
namespace {

// Passes the messages on and tells the hooks which write steps the gateway echoed.
class WriteWatcher : public ExchangeView {
 public:
  WriteWatcher(ExchangeView& inner, UnitHooks* hooks, std::string& accepted)
      : inner_(inner), hooks_(hooks), accepted_(accepted) {}
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override { Take('Y'); }
  void ShowSerial(const GatewaySettings&) override { Take('Z'); }
  void ShowMessage(const ExchangeMessage& message) override {
    if (message.outcome == ExchangeOutcome::Done)
      Take('S');
    inner_.ShowMessage(message);
  }

 private:
  void Take(char letter) {
    accepted_ += letter;
    if (hooks_ != nullptr)
      hooks_->Accepted(letter);
  }
  ExchangeView& inner_;
  UnitHooks* hooks_;
  std::string& accepted_;
};

// Keeps the decoded blocks to itself: a unit's values are printed once, at its end.
class Quiet : public ExchangeView {
 public:
  explicit Quiet(ExchangeView& inner) : inner_(inner) {}
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override {}
  void ShowSerial(const GatewaySettings&) override {}
  void ShowMessage(const ExchangeMessage& message) override { inner_.ShowMessage(message); }

 private:
  ExchangeView& inner_;
};

}  // namespace

bool WriteMayHaveLanded(const ExchangeResult& failure) {
  switch (failure.command) {
    case 'Z':
    case 'S':
      return true;
    case 'Y':
      // ":Y" was sent whole when its reply was awaited; the gateway may have taken it.
      return failure.outcome != ExchangeOutcome::SendFailed;
    default:
      return false;
  }
}

std::vector<std::string> AcceptedCommands(const std::string& accepted) {
  std::vector<std::string> commands;
  for (char letter : accepted)
    commands.push_back(std::string(":") + letter);
  return commands;
}

UnitReport RunUnit(Link& link, const std::string& port, const WriteValues& values,
                   const UnitOptions& options, ExchangeView& view, UnitHooks* hooks) {
  UnitReport report;
  Quiet quiet(view);
  GatewaySettings current;
  ExchangeResult r = RunExchangeSteps(link, port, current, quiet, ReadExchangeSteps(), {});
  if (r.outcome != ExchangeOutcome::Done) {
    report.failure = r;
    return report;
  }
  report.haveBefore = true;
  report.before = current;
  report.wanted = current;
  // The values were checked when they were given; a refusal here cannot happen.
  ApplyWriteValues(values, report.wanted);
  report.changes = DiffSettings(report.before, report.wanted);
  report.after = report.before;
  if (options.expectMac && FormatMac(current) != *options.expectMac) {
    report.status = UnitStatus::OtherUnit;
    return report;
  }
  if (report.changes.empty() && !options.force) {
    report.status = UnitStatus::Unchanged;
    return report;
  }

  GatewaySettings echoed = report.wanted;
  WriteWatcher watcher(view, hooks, report.accepted);
  if (hooks != nullptr && !hooks->WriteStarting(report.wanted)) {
    report.stopped = true;
    return report;
  }
  r = RunExchangeSteps(link, port, echoed, watcher, WriteExchangeSteps(), kMsgWriteDone);
  if (hooks != nullptr)
    hooks->WriteEnded();
  if (r.outcome != ExchangeOutcome::Done) {
    report.failure = r;
    report.status = WriteMayHaveLanded(r) ? UnitStatus::PartlyWritten : UnitStatus::Failed;
    return report;
  }
  report.after = echoed;
  if (options.readBack) {
    // The MAC was read twice already; the values are what needs checking.
    GatewaySettings readBack = echoed;
    r = RunExchangeSteps(link, port, readBack, quiet, ReadExchangeSteps().subspan(1), {});
    if (r.outcome != ExchangeOutcome::Done) {
      // Written and saved, but not confirmed: the values are live and unchecked.
      report.failure = r;
      report.status = UnitStatus::PartlyWritten;
      return report;
    }
    report.after = readBack;
  }
  report.mismatches = DiffSettings(report.wanted, report.after);
  report.status = report.mismatches.empty() ? UnitStatus::Done : UnitStatus::Mismatch;
  return report;
}

}  // namespace velkorin::cli
