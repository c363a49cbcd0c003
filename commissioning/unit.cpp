#include "commissioning/unit.h"

#include <algorithm>

#include "commissioning/write_record.h"

namespace velkorin::commissioning {
namespace {

// Passes only the exchanges' ends on: a unit's values are printed once, at its end.
class ResultsOnly : public ExchangeView {
 public:
  explicit ResultsOnly(ExchangeView& inner) : inner_(inner) {}
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override {}
  void ShowSerial(const GatewaySettings&) override {}
  void ShowResult(const ExchangeResult& result) override { inner_.ShowResult(result); }

 private:
  ExchangeView& inner_;
};

// The write commands' view: opens the record before ":Y" goes (a record that cannot be written
// stops the write there, with nothing sent), closes it as soon as the save is accepted, and tells
// the hooks which commands the gateway took.
class WriteCourse : public ResultsOnly {
 public:
  WriteCourse(ExchangeView& inner, WriteRecord& record, const std::string& mac, UnitHooks* hooks,
              std::string& accepted)
      : ResultsOnly(inner), record_(record), mac_(mac), hooks_(hooks), accepted_(accepted) {}
  bool Proceed(char letter) override {
    if (letter != 'Y')
      return true;
    refused_ = !record_.Open(mac_);
    return !refused_;
  }
  void Accepted(char letter) override {
    if (letter == 'S')
      record_.Close(ExchangeResult{});
    accepted_ += letter;
    if (hooks_ != nullptr)
      hooks_->Accepted(letter);
  }
  bool Refused() const { return refused_; }

 private:
  WriteRecord& record_;
  const std::string& mac_;
  UnitHooks* hooks_;
  std::string& accepted_;
  bool refused_ = false;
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
  void PurgeInput() override { inner_.PurgeInput(); }

 private:
  Link& inner_;
  std::string port_;
  bool ok_ = true;
};

// The findings on the values the unit would hold, split into those the write brings and those
// of values it already holds (found the same on what was read).
void FindAddresses(UnitReport& report) {
  const std::vector<AddressFinding> held = CheckAddresses(report.before);
  for (const AddressFinding& f : CheckAddresses(report.wanted)) {
    const bool own = std::find(held.begin(), held.end(), f) != held.end();
    (own ? report.ownFindings : report.findings).push_back(f);
  }
}

// The write commands, the save and the read back, once the unit that was read is the one that
// answers. The hooks bracket all of it: a first interrupt lets the unit be checked too.
void WriteUnit(Link& held, const std::string& port, const UnitOptions& options, ExchangeView& view,
               UnitHooks* hooks, const std::string& mac, GatewaySettings echoed,
               UnitReport& report) {
  if (hooks != nullptr && !hooks->WriteStarting(report.wanted)) {
    report.status = Outcome::Skipped;
    return;
  }
  struct EndOfWrite {
    UnitHooks* hooks;
    ~EndOfWrite() {
      if (hooks != nullptr)
        hooks->WriteEnded();
    }
  } endOfWrite{hooks};

  WriteRecord record(options.record, port);
  WriteCourse course(view, record, mac, hooks, report.accepted);
  ExchangeResult r = RunExchangeSteps(held, port, echoed, course, WriteExchangeSteps().subspan(1),
                                      ExchangeKind::Write);
  if (course.Refused()) {
    report.status = Outcome::RecordFailed;
    report.recordError = record.Error();
    return;
  }
  record.Close(r);
  report.recordError = record.Error();
  if (r.outcome != ExchangeOutcome::Done) {
    report.failure = r;
    report.status = WriteMayHaveLanded(r) ? Outcome::PartlyWritten : Outcome::Failed;
    return;
  }
  report.after = echoed;
  if (options.readBack) {
    // The MAC was read twice already; the values are what needs checking.
    GatewaySettings readBack = echoed;
    ResultsOnly results(view);
    r = RunExchangeSteps(held, port, readBack, results, ReadExchangeSteps().subspan(1));
    if (r.outcome != ExchangeOutcome::Done) {
      // Written and saved, but not confirmed: the values are live and unchecked.
      report.failure = r;
      report.status = Outcome::PartlyWritten;
      return;
    }
    report.after = readBack;
  }
  report.mismatches = DiffSettings(report.wanted, report.after);
  report.status = report.mismatches.empty() ? Outcome::Done : Outcome::Mismatch;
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
  ResultsOnly results(view);
  GatewaySettings current;
  ExchangeResult r = RunExchangeSteps(held, port, current, results, ReadExchangeSteps());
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
    report.status = Outcome::OtherUnit;
    return report;
  }
  const std::string mac = FormatMac(current);
  if (hooks != nullptr) {
    if (const auto refused = hooks->Identified(mac, report.refusal)) {
      report.status = *refused;
      return report;
    }
  }
  report.finishedEarlierWrite = WriteRecord(options.record, port).EarlierUnfinished(mac);
  if (report.changes.empty() && !options.force && !report.finishedEarlierWrite) {
    report.status = Outcome::Unchanged;
    return report;
  }
  FindAddresses(report);
  if (options.refuseOddAddresses && !report.findings.empty()) {
    report.status = Outcome::OddAddresses;
    return report;
  }
  if (options.check) {
    report.after = report.wanted;
    report.status = Outcome::WouldChange;
    return report;
  }

  // The write exchange as the window sends it: ":O", then the write commands. The ":O" is run
  // on its own, so nothing counts as a write in flight until the first write command goes.
  GatewaySettings echoed = report.wanted;
  r = RunExchangeSteps(held, port, echoed, results, WriteExchangeSteps().first(1));
  if (r.outcome != ExchangeOutcome::Done) {
    report.failure = r;
    return report;
  }
  if (FormatMac(echoed) != mac) {
    // Another unit answers now: the one read is gone.
    report.before = echoed;
    report.status = Outcome::OtherUnit;
    return report;
  }
  WriteUnit(held, port, options, view, hooks, mac, echoed, report);
  return report;
}

}  // namespace velkorin::commissioning
