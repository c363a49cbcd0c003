#include "commissioning/unit.h"

namespace velkorin::commissioning {
namespace {

// Passes the messages on and tells the hooks which write steps the gateway echoed.
class WriteWatcher : public ExchangeView {
 public:
  WriteWatcher(ExchangeView& inner, UnitHooks* hooks, std::string& accepted)
      : inner_(inner), hooks_(hooks), accepted_(accepted) {}
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override { Take('Y'); }
  void ShowSerial(const GatewaySettings&) override { Take('Z'); }
  void ShowResult(const ExchangeResult& result) override {
    if (result.outcome == ExchangeOutcome::Done)
      Take('S');
    inner_.ShowResult(result);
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
  void ShowResult(const ExchangeResult& result) override { inner_.ShowResult(result); }

 private:
  ExchangeView& inner_;
};

// Keeps the port open across the unit's exchanges: an open while it is held is a no-op, a close
// waits for the end of the unit. A failed exchange still closes at once, as the exchanges do.
class HeldLink : public Link {
 public:
  explicit HeldLink(Link& inner) : inner_(inner) {}
  ~HeldLink() override { inner_.Close(); }
  bool Open(const std::string& portName, std::uint32_t speed) override {
    if (inner_.IsOpen() && portName == port_)
      return true;
    port_ = portName;
    return inner_.Open(portName, speed);
  }
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) override {
    ok_ = inner_.Write(data, length, drainLimitMs);
    return ok_;
  }
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) override {
    ok_ = inner_.Read(buffer, count, firstByteLimitMs);
    return ok_;
  }
  // After a failed step the line may still carry a late reply: the next exchange starts afresh.
  void Close() override {
    if (!ok_)
      inner_.Close();
  }
  bool IsOpen() const override { return inner_.IsOpen(); }
  LinkError LastError() const override { return inner_.LastError(); }

 private:
  Link& inner_;
  std::string port_;
  bool ok_ = true;
};

// The write commands, the save and the read back, once the unit that was read is the one that
// answers: the record of unfinished writes opened before and closed after, the hooks told.
void WriteUnit(Link& held, const std::string& port, const UnitOptions& options,
               ExchangeView& watcher, ExchangeView& quiet, UnitHooks* hooks,
               const std::string& mac, GatewaySettings echoed, UnitReport& report) {
  if (hooks != nullptr && !hooks->WriteStarting(report.wanted)) {
    report.stopped = true;
    return;
  }
  if (options.record != nullptr && !options.record->Begin(mac, port)) {
    if (hooks != nullptr)
      hooks->WriteEnded();
    report.status = UnitStatus::RecordFailed;
    report.recordError = options.record->LastError();
    return;
  }
  ExchangeResult r = RunExchangeSteps(held, port, echoed, watcher,
                                      WriteExchangeSteps().subspan(1), ExchangeKind::Write);
  const bool saved = r.outcome == ExchangeOutcome::Done;
  // Cleared once saved; also when nothing can have landed, unless an earlier write is still
  // unfinished.
  if (options.record != nullptr &&
      (saved || (!WriteMayHaveLanded(r) && !report.finishedEarlierWrite))) {
    if (!options.record->Finish(mac))
      report.recordError = options.record->LastError();
  }
  if (hooks != nullptr)
    hooks->WriteEnded();
  if (!saved) {
    report.failure = r;
    report.status = WriteMayHaveLanded(r) ? UnitStatus::PartlyWritten : UnitStatus::Failed;
    return;
  }
  report.after = echoed;
  if (options.readBack) {
    // The MAC was read twice already; the values are what needs checking.
    GatewaySettings readBack = echoed;
    r = RunExchangeSteps(held, port, readBack, quiet, ReadExchangeSteps().subspan(1));
    if (r.outcome != ExchangeOutcome::Done) {
      // Written and saved, but not confirmed: the values are live and unchecked.
      report.failure = r;
      report.status = UnitStatus::PartlyWritten;
      return;
    }
    report.after = readBack;
  }
  report.mismatches = DiffSettings(report.wanted, report.after);
  report.status = report.mismatches.empty() ? UnitStatus::Done : UnitStatus::Mismatch;
  return;
}

}  // namespace

std::vector<std::string> AcceptedCommands(const std::string& accepted) {
  std::vector<std::string> commands;
  for (char letter : accepted)
    commands.push_back(std::string(":") + letter);
  return commands;
}

UnitReport RunUnit(Link& link, const std::string& port, const WriteValues& values,
                   const UnitOptions& options, ExchangeView& view, UnitHooks* hooks) {
  // One open for the unit's read, write and read back: the exchanges close the link after
  // themselves, which here only ends with the unit.
  HeldLink held(link);
  UnitReport report;
  Quiet quiet(view);
  GatewaySettings current;
  ExchangeResult r = RunExchangeSteps(held, port, current, quiet, ReadExchangeSteps());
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
  const std::string mac = FormatMac(current);
  report.finishedEarlierWrite = options.record != nullptr && options.record->IsUnfinished(mac);
  if (report.changes.empty() && !options.force && !report.finishedEarlierWrite) {
    report.status = UnitStatus::Unchanged;
    return report;
  }

  // The write exchange as the window sends it: ":O", then the write commands. The ":O" is run
  // on its own, so nothing counts as a write in flight until the first write command goes.
  GatewaySettings echoed = report.wanted;
  WriteWatcher watcher(view, hooks, report.accepted);
  r = RunExchangeSteps(held, port, echoed, watcher, WriteExchangeSteps().first(1));
  if (r.outcome != ExchangeOutcome::Done) {
    report.failure = r;
    return report;
  }
  if (FormatMac(echoed) != mac) {
    // Another unit answers now: the one read is gone.
    report.before = echoed;
    report.status = UnitStatus::OtherUnit;
    return report;
  }
  WriteUnit(held, port, options, watcher, quiet, hooks, mac, echoed, report);
  return report;
}

}  // namespace velkorin::commissioning
