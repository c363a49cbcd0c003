#include "commissioning/station.h"

namespace velkorin::commissioning {
namespace {

// Brackets the unit's write commands, so a first Ctrl+C lets them finish.
class UnitWriteHooks : public UnitHooks {
 public:
  UnitWriteHooks(Interruption& interruption, StationObserver& observer, StationEntry started)
      : interruption_(interruption), observer_(observer), started_(std::move(started)) {}
  bool WriteStarting(const GatewaySettings&) override {
    if (!interruption_.BeginWrite())
      return false;
    observer_.UnitWriting(started_);
    return true;
  }
  void Accepted(char letter) override {
    if (letter == 'S')
      observer_.UnitSaved(started_);
  }
  void WriteEnded() override {
    observer_.UnitWriteEnded();
    interruption_.LeaveWrite();
  }

 private:
  Interruption& interruption_;
  StationObserver& observer_;
  StationEntry started_;
};

// The station's hold on its port, for its whole run: an open while the port is held is a no-op
// and a close keeps it, so no other program (an apply, a window, a second station) can take the
// port between two units or two polls. Each command still starts on an empty line: the link
// drops what came in before it writes. Only a device that went away is let go, to be opened
// afresh when it is back.
class KeptLink : public Link {
 public:
  explicit KeptLink(Link& inner) : inner_(inner) {}
  bool Open(const std::string& portName, std::uint32_t speed) override {
    if (inner_.IsOpen())
      return true;
    return inner_.Open(portName, speed);
  }
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) override {
    return inner_.Write(data, length, drainLimitMs);
  }
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) override {
    return inner_.Read(buffer, count, firstByteLimitMs);
  }
  void Close() override {
    const LinkFault fault = inner_.LastError().fault;
    if (fault == LinkFault::HungUp || fault == LinkFault::NotFound)
      inner_.Close();
  }
  bool IsOpen() const override { return inner_.IsOpen(); }
  void PurgeInput() override { inner_.PurgeInput(); }
  LinkError LastError() const override { return inner_.LastError(); }

 private:
  Link& inner_;
};

bool Append(RecordFile& log, const StationEntry& entry, std::string& error) {
  if (log.Append(StationEntryJson(entry) + "\n"))
    return true;
  error = log.LastError();
  return false;
}

// The row for `mac`: the one the ledger gives it (none, with `heldKey` set, when this plan does
// not have it), else the first row naming it, else the first row naming no MAC; never a row the
// ledger gives another MAC.
const Profile* RowFor(const std::vector<Profile>& plan, const std::vector<std::string>& keys,
                      const StationMemory& memory, const std::string& mac, std::string& heldKey) {
  if (const auto it = memory.keyOfMac.find(mac); it != memory.keyOfMac.end()) {
    for (std::size_t i = 0; i < plan.size(); ++i) {
      if (keys[i] == it->second)
        return &plan[i];
    }
    heldKey = it->second;
    return nullptr;
  }
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].mac == mac && !memory.macOfKey.count(keys[i]))
      return &plan[i];
  }
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (!plan[i].mac && !memory.macOfKey.count(keys[i]))
      return &plan[i];
  }
  return nullptr;
}

}  // namespace

bool RepairStationLog(StationMemory& memory, bool endsInFragment, RecordFile& log,
                      const std::function<std::string()>& now, const std::string& detail,
                      std::string& error) {
  if (endsInFragment || memory.tornLine != 0) {
    // One append: the fragment's line end and the entry that passes it over. Cut short in turn,
    // it only makes the torn tail longer, which the next start passes over the same way.
    std::string mend = endsInFragment ? "\n" : "";
    if (memory.tornLine != 0)
      mend += StationEntryJson(PassedOverEntry(now(), memory.tornLine, memory.tornLines)) + "\n";
    if (!log.Append(mend)) {
      error = log.LastError();
      return false;
    }
  }
  for (auto it = memory.openStarts.begin(); it != memory.openStarts.end();) {
    StationEntry entry = it->second;
    entry.time = now();
    entry.result = Outcome::Interrupted;
    entry.detail = detail;
    if (!Append(log, entry, error))
      return false;
    it = memory.openStarts.erase(it);
    Remember(memory, entry);
  }
  return true;
}

namespace {

// A unit's result as the station logs it. Stopped before its write began: nothing reached the
// unit, which is set up when it comes back. Cut off after a write command: partly written, as
// apply says, and finished when it comes back.
Outcome StationResult(const UnitReport& report) {
  return report.status == Outcome::Skipped ? Outcome::Interrupted : report.status;
}

// The log gives the detail of a failed unit, and of one the station stopped.
bool HasDetail(Outcome result) {
  return IsFailed(result) || result == Outcome::Interrupted;
}

}  // namespace

std::vector<std::string> StationRowKeys(
    const std::vector<Profile>& plan, std::string_view planPath,
    const std::function<std::string(const Profile&)>& rowValuesJson) {
  std::vector<std::string> keys;
  keys.reserve(plan.size());
  for (const Profile& p : plan)
    keys.push_back(RowKey(planPath, p.line, rowValuesJson(p)));
  return keys;
}

int RowsGiven(const StationMemory& memory, const std::vector<std::string>& keys) {
  int given = 0;
  for (const std::string& key : keys)
    given += static_cast<int>(memory.macOfKey.count(key));
  return given;
}

StationOutcome RunStation(const std::vector<Profile>& plan, StationMemory& memory, RecordFile& log,
                          Link& portLink, UnfinishedWrites* record, Interruption& interruption,
                          StationObserver& observer, const StationSetup& setup,
                          const std::function<std::string(const Profile&)>& rowValuesJson) {
  StationOutcome outcome;
  NoReports view;
  KeptLink kept(portLink);
  Link& link = kept;
  const auto macStep = ReadExchangeSteps().first(1);
  auto probe = [&]() -> std::optional<std::string> {
    GatewaySettings s;
    if (RunExchangeSteps(link, setup.port, s, view, macStep).outcome != ExchangeOutcome::Done)
      return std::nullopt;
    return FormatMac(s);
  };
  auto fail = [&](std::string error, StationEnd end = StationEnd::LogFailed) {
    outcome.end = end;
    outcome.error = std::move(error);
    outcome.doneUnits = static_cast<int>(memory.doneMacs.size());
    return outcome;
  };

  const std::vector<std::string> keys = StationRowKeys(plan, setup.plan, rowValuesJson);
  while (!interruption.Requested()) {
    const auto mac = probe();
    if (!mac) {
      setup.sleepMs(setup.pollMs);
      continue;
    }
    std::string heldKey;
    const Profile* row = RowFor(plan, keys, memory, *mac, heldKey);
    StationEntry entry{setup.now(), *mac, 0, Outcome::Started, "", "", "", ""};
    std::string error;
    if (row == nullptr) {
      entry.result = Outcome::NoRow;
      entry.detail = observer.NoRowDetail(heldKey);
      if (!Append(log, entry, error))
        return fail(error);
      Remember(memory, entry);
      observer.UnitLogged(entry, false, nullptr);
    } else {
      entry.row = row->line;
      entry.plan = setup.plan;
      entry.values = rowValuesJson(*row);
      const bool recheck = memory.keyOfMac.count(*mac) > 0;
      // The row is the MAC's from here on, even if the station dies mid-write: the "started"
      // line is on disk before anything is sent.
      entry.result = Outcome::Started;
      if (!Append(log, entry, error))
        return fail(error);
      Remember(memory, entry);
      UnitOptions options;
      options.readBack = true;
      options.expectMac = *mac;
      options.record = record;
      options.refuseOddAddresses = !setup.allowOddAddresses;
      UnitWriteHooks hooks(interruption, observer, entry);
      const UnitReport report = RunUnit(link, setup.port, row->values, options, view, &hooks);
      const Outcome result = StationResult(report);
      entry.result = result;
      entry.time = setup.now();
      entry.detail = HasDetail(result) ? observer.Detail(report) : "";
      entry.held = HeldValuesJson(report, result);
      if (!Append(log, entry, error))
        return fail(error);
      Remember(memory, entry);
      observer.UnitLogged(entry, recheck, &report);
      if (result == Outcome::RecordFailed)
        return fail(report.recordError, StationEnd::RecordFailed);
    }
    // Wait until this unit is unplugged (or another one answers in its place).
    while (!interruption.Requested()) {
      const auto now = probe();
      if (!now || *now != *mac)
        break;
      setup.sleepMs(setup.pollMs);
    }
  }
  outcome.doneUnits = static_cast<int>(memory.doneMacs.size());
  portLink.Close();
  return outcome;
}

}  // namespace velkorin::commissioning
