// The plan runner and the station stopped dead at every step, then run again: the Nth call of
// the wire, of the log or of the record of unfinished writes is the last that takes effect, as if
// the program had been killed there. Whatever the step, the second run leaves every unit saved
// with its own row, gives no row twice, and leaves records that say what happened.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "commissioning/plan.h"
#include "commissioning/station.h"
#include "sim/gateway_model.h"

namespace velkorin::commissioning {
namespace {

// Counts every step that could leave a trace; after the chosen one nothing more takes effect.
struct World {
  int deathAt = -1;  // -1: never
  int steps = 0;
  bool Step() {
    ++steps;
    return deathAt < 0 || steps < deathAt;
  }
  bool Dead() const { return deathAt >= 0 && steps >= deathAt; }
};

// A gateway on a line: what it has saved survives; what it took since is live until a save.
struct Gateway {
  explicit Gateway(std::uint8_t last) : model(Make(last)), saved(model.Settings()) {}
  static GatewaySettings Make(std::uint8_t last) {
    GatewaySettings s = DefaultSimSettings();
    s.mac[5] = last;
    return s;
  }
  std::string Mac() const { return FormatMac(model.Settings()); }
  GatewayModel model;
  GatewaySettings saved;
};

class ModelLink : public Link {
 public:
  ModelLink(World& world, std::function<Gateway*()> plugged) : world_(world), plugged_(plugged) {}
  bool Open(const std::string&, std::uint32_t) override {
    if (!world_.Step())
      return Fail();
    open_ = true;
    pending_.clear();
    return true;
  }
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t) override {
    Gateway* unit = plugged_();
    if (!world_.Step() || unit == nullptr)
      return Fail();
    for (const SimReply& reply : unit->model.Feed(
             std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)))) {
      const std::string bytes = reply.Bytes();
      pending_.insert(pending_.end(), bytes.begin(), bytes.end());
      if (reply.saved)
        unit->saved = unit->model.Settings();
    }
    return true;
  }
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t) override {
    if (!world_.Step() || pending_.size() < static_cast<std::size_t>(count))
      return Fail();
    for (std::int32_t i = 0; i < count; ++i) {
      buffer[i] = static_cast<std::uint8_t>(pending_.front());
      pending_.pop_front();
    }
    return true;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  LinkError LastError() const override { return {0, "no reply", LinkFault::TimedOut}; }

 private:
  bool Fail() {
    pending_.clear();
    return false;
  }
  World& world_;
  std::function<Gateway*()> plugged_;
  std::deque<char> pending_;
  bool open_ = false;
};

// A log or report on a disk that dies with the program: the line being written when it died is
// left half written.
class DiskRecord : public RecordFile {
 public:
  DiskRecord(World& world, std::string& text) : world_(world), text_(text) {}
  bool Append(std::string_view line) override {
    if (world_.Dead())
      return false;
    if (!world_.Step()) {
      text_ += line.substr(0, line.size() / 2);
      return false;
    }
    text_ += line;
    return true;
  }
  std::string LastError() const override { return "the program died"; }

 private:
  World& world_;
  std::string& text_;
};

class DiskUnfinished : public UnfinishedWrites {
 public:
  DiskUnfinished(World& world, std::set<std::string>& macs) : world_(world), macs_(macs) {}
  bool Begin(const std::string& mac, const std::string&) override {
    if (!world_.Step())
      return false;
    macs_.insert(mac);
    return true;
  }
  bool Finish(const std::string& mac) override {
    if (!world_.Step())
      return false;
    macs_.erase(mac);
    return true;
  }
  bool IsUnfinished(const std::string& mac) const override { return macs_.count(mac) > 0; }
  std::string LastError() const override { return "the program died"; }

 private:
  World& world_;
  std::set<std::string>& macs_;
};

class Bracket : public Interruption {
 public:
  bool Requested() const override { return stop || (world != nullptr && world->steps >= stopAt); }
  void EnterWrite() override {}
  void LeaveWrite() override {}
  bool stop = false;
  // Ctrl+C at a step of the world: from there on the interrupt is seen.
  const World* world = nullptr;
  int stopAt = 0;
};

Profile Row(int line, const std::string& port, const std::string& ip) {
  Profile p;
  p.line = line;
  p.port = port;
  p.values.SetText(Field::Ip, ip);
  // The site's server sits in each row's subnet, so the unit can reach it without a gateway.
  p.values.SetText(Field::ServerIp, ip.substr(0, ip.rfind('.')) + ".200");
  p.values.SetText(Field::ServerPort, std::to_string(5000 + line));
  return p;
}

std::string Ip(const GatewaySettings& s) {
  return FieldText(Field::Ip, s);
}

// ---- the plan runner ---------------------------------------------------------------------

class CountingObserver : public PlanObserver {
 public:
  explicit CountingObserver(RecordFile& report) : report_(report) {}
  bool RowFinished(const RowOutcome& o) override {
    results[o.row->line] = o.result;
    order.push_back(o.row->line);
    return report_.Append(std::string(OutcomeName(o.result)) + "\n");
  }
  std::map<int, Outcome> results;
  std::vector<int> order;  // the rows as they finished

 private:
  RecordFile& report_;
};

// One run of a plan on the world's disk: its report, and the record of unfinished writes in
// `unfinished` (none when null). What each row came to is left in `observer`.
PlanSummary RunOnDisk(const std::vector<Profile>& plan, World& world, int jobs,
                      const LinkFactory& links, std::set<std::string>* unfinished,
                      Interruption& interruption, std::map<int, Outcome>& results,
                      std::vector<int>* order = nullptr) {
  std::string report;
  DiskRecord reportFile(world, report);
  std::set<std::string> none;
  DiskUnfinished record(world, unfinished != nullptr ? *unfinished : none);
  CountingObserver observer(reportFile);
  PlanRunOptions options;
  options.jobs = jobs;
  const PlanSummary summary = RunPlan(
      plan, options, links, unfinished != nullptr ? &record : nullptr, interruption, observer);
  results = observer.results;
  if (order != nullptr)
    *order = observer.order;
  return summary;
}

// Links to the model's units, a port each.
LinkFactory ModelLinks(World& world, std::map<std::string, Gateway*>& units) {
  return [&world, &units](const std::string& port) -> std::unique_ptr<Link> {
    Gateway* unit = units[port];
    return std::make_unique<ModelLink>(world, [unit] { return unit; });
  };
}

TEST(CrashPoints, APlanStoppedAtAnyStepIsFinishedByTheNextRun) {
  // Two units, the second with two rows in order: the last row is what it must keep.
  const std::vector<Profile> plan = {Row(2, "A", "10.0.0.1"), Row(3, "B", "10.0.0.2"),
                                     Row(4, "B", "10.0.0.3")};
  bool completedWithoutDeath = false;
  for (int deathAt = 1; !completedWithoutDeath && deathAt < 500; ++deathAt) {
    Gateway a(1), b(2);
    std::set<std::string> unfinished;
    std::map<std::string, Gateway*> units = {{"A", &a}, {"B", &b}};
    auto run = [&](World& world, std::map<int, Outcome>& results) {
      Bracket interruption;
      return RunOnDisk(plan, world, 1, ModelLinks(world, units), &unfinished, interruption,
                       results);
    };
    World first{deathAt};
    std::map<int, Outcome> firstResults;
    run(first, firstResults);
    completedWithoutDeath = !first.Dead();

    World second;
    std::map<int, Outcome> results;
    const PlanSummary summary = run(second, results);
    SCOPED_TRACE("died at step " + std::to_string(deathAt));
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(Ip(a.saved), "10.0.0.1");
    EXPECT_EQ(Ip(b.saved), "10.0.0.3");
    EXPECT_EQ(FieldText(Field::ServerPort, b.saved), "5004");
    EXPECT_TRUE(unfinished.empty());
    // A row the first run left unsaved is written again, never reported unchanged.
    for (const auto& [line, result] : results)
      EXPECT_TRUE(result == Outcome::Done || result == Outcome::Unchanged) << line;
  }
  EXPECT_TRUE(completedWithoutDeath) << "the table never reached a run that completes";
}

// A plan keeping a site's ledger, killed at any step (an exchange, a line of the ledger, the record
// of unfinished writes) and run again: the ledger is never damaged, a line that says a unit is
// done or unchanged is true of what it saved, and no address is ever given to two units.
class LedgerObserver : public PlanObserver {
 public:
  LedgerObserver(PlanLedger& ledger, std::map<int, std::string> ips)
      : ledger_(ledger), ips_(std::move(ips)) {}
  std::string ValuesJson(const Profile& row) const {
    return R"({"ipAddress":")" + ips_.at(row.line) + "\"}";
  }
  std::optional<Outcome> RowIdentified(const Profile& row, const std::string&,
                                       const std::string& mac, std::string& refusal) override {
    return ledger_.Start(row, ValuesJson(row), mac, refusal);
  }
  bool RowFinished(const RowOutcome& o) override {
    results[o.row->line] = o.result;
    return ledger_.Finish(*o.row, ValuesJson(*o.row), o.report, o.result, "");
  }
  std::map<int, Outcome> results;

 private:
  PlanLedger& ledger_;
  std::map<int, std::string> ips_;
};

TEST(CrashPoints, APlanKeepingALedgerKilledAtAnyStepKeepsItTrue) {
  const std::vector<Profile> plan = {Row(2, "A", "10.0.0.1"), Row(3, "B", "10.0.0.2")};
  const std::map<int, std::string> ips = {{2, "10.0.0.1"}, {3, "10.0.0.2"}};
  bool completedWithoutDeath = false;
  for (int deathAt = 1; !completedWithoutDeath && deathAt < 500; ++deathAt) {
    SCOPED_TRACE("died at step " + std::to_string(deathAt));
    Gateway a(1), b(2);
    std::map<std::string, Gateway*> units = {{"A", &a}, {"B", &b}};
    std::set<std::string> unfinished;
    std::string log;
    int clock = 0;
    std::map<int, Outcome> results;
    auto run = [&](World& world) {
      StationMemory memory = ReadStationLog(log, "/p.csv");
      ASSERT_EQ(memory.damagedLine, 0) << log;
      DiskRecord logFile(world, log);
      DiskUnfinished record(world, unfinished);
      const auto now = [&] { return "t" + std::to_string(++clock); };
      std::string error;
      if (!RepairStationLog(memory, !log.empty() && log.back() != '\n', logFile, now, "stopped",
                            error))
        return;
      PlanLedger ledger(memory, logFile, "/p.csv", now,
                        [](const std::string&, const std::string&, const LedgerConflict&) {
                          return std::string("held");
                        });
      LedgerObserver observer(ledger, ips);
      Bracket interruption;
      // One worker: the world's steps and its disk are counted in one order.
      PlanRunOptions options;
      options.jobs = 1;
      RunPlan(plan, options, ModelLinks(world, units), &record, interruption, observer);
      results = observer.results;
    };
    // Every line that says a unit holds its row's values is true of what the unit saved, and an
    // address is given to one MAC at a time.
    auto check = [&] {
      std::map<std::string, Gateway*> unitOfMac = {{a.Mac(), &a}, {b.Mac(), &b}};
      std::map<std::string, std::string> holder;
      for (const LedgerLine& l : ReadLedgerLines(log)) {
        const StationEntry& e = l.entry;
        if (e.result == Outcome::Started) {
          const std::string ip = e.values.substr(14, e.values.size() - 16);
          const auto [it, fresh] = holder.emplace(ip, e.mac);
          EXPECT_EQ(it->second, e.mac) << ip << " given twice\n" << log;
        }
        if (Settled(e.result)) {
          EXPECT_EQ(R"({"ipAddress":")" + Ip(unitOfMac.at(e.mac)->saved) + "\"}", e.values)
              << log;
        }
      }
    };
    World first{deathAt};
    run(first);
    completedWithoutDeath = !first.Dead();
    check();
    World second;
    run(second);
    check();
    EXPECT_EQ(Ip(a.saved), "10.0.0.1");
    EXPECT_EQ(Ip(b.saved), "10.0.0.2");
    for (const auto& [line, result] : results)
      EXPECT_TRUE(result == Outcome::Done || result == Outcome::Unchanged) << line << "\n" << log;
    const StationMemory after = ReadStationLog(log);
    EXPECT_TRUE(after.openStarts.empty()) << log;
    const std::map<std::string, std::string> held = {{a.Mac(), "@10.0.0.1"},
                                                      {b.Mac(), "@10.0.0.2"}};
    EXPECT_EQ(after.keyOfMac, held) << log;
  }
  EXPECT_TRUE(completedWithoutDeath) << "the table never reached a run that completes";
}

// Ctrl+C at any step: what is on the wire finishes, nothing new starts, and every row's outcome
// is what its unit holds: a row done is saved with its values, a row skipped is untouched.
TEST(CrashPoints, APlanInterruptedAtAnyStepSaysTrulyWhatItDid) {
  const std::vector<Profile> plan = {Row(2, "A", "10.0.0.1"), Row(3, "B", "10.0.0.2")};
  bool sawEveryStep = false;
  for (int stopAt = 1; !sawEveryStep && stopAt < 500; ++stopAt) {
    SCOPED_TRACE("interrupted at step " + std::to_string(stopAt));
    Gateway a(1), b(2);
    const std::string untouched = Ip(a.saved);
    std::map<std::string, Gateway*> units = {{"A", &a}, {"B", &b}};
    std::set<std::string> unfinished;
    World world;
    Bracket interruption;
    interruption.world = &world;
    interruption.stopAt = stopAt;
    std::map<int, Outcome> results;
    const PlanSummary summary =
        RunOnDisk(plan, world, 1, ModelLinks(world, units), &unfinished, interruption, results);
    sawEveryStep = world.steps < stopAt;
    EXPECT_EQ(summary.failed, 0);
    EXPECT_TRUE(unfinished.empty());
    for (const auto& [line, unit] : {std::pair{2, &a}, std::pair{3, &b}}) {
      const Outcome result = results.at(line);
      ASSERT_TRUE(result == Outcome::Done || result == Outcome::Skipped) << OutcomeName(result);
      const std::string wanted = "10.0.0." + std::to_string(line - 1);
      EXPECT_EQ(Ip(unit->saved), result == Outcome::Done ? wanted : untouched) << line;
      EXPECT_EQ(unit->model.Settings(), unit->saved) << line;
    }
  }
  EXPECT_TRUE(sawEveryStep);
}

// More ports than jobs: no more links open at once than jobs, every port served (so a worker
// takes a second port), and a port's rows in plan order.
TEST(PlanRunner, MorePortsThanJobsShareTheWorkers) {
  std::vector<Profile> plan;
  for (int port = 0; port < 4; ++port) {
    for (int k = 0; k < 2; ++k) {
      const int line = 2 + port * 2 + k;
      plan.push_back(Row(line, std::string(1, static_cast<char>('A' + port)),
                         "10.0." + std::to_string(port) + "." + std::to_string(k + 1)));
    }
  }
  std::vector<std::unique_ptr<Gateway>> units;
  std::map<std::string, Gateway*> unitOf;
  for (int port = 0; port < 4; ++port) {
    units.push_back(std::make_unique<Gateway>(static_cast<std::uint8_t>(port + 1)));
    unitOf[std::string(1, static_cast<char>('A' + port))] = units.back().get();
  }
  // Counts the links alive at once: a worker keeps one per port it serves.
  struct Counting : ModelLink {
    Counting(World& world, std::function<Gateway*()> plugged, std::atomic<int>& alive,
             std::atomic<int>& most)
        : ModelLink(world, std::move(plugged)), alive_(alive) {
      const int now = ++alive_;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // Long enough for the other workers to be under way: without a limit, all four would be.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Counting() override { --alive_; }
    std::atomic<int>& alive_;
  };
  std::atomic<int> alive{0}, most{0};
  World world;
  Bracket interruption;
  std::map<int, Outcome> results;
  std::vector<int> order;
  const PlanSummary summary = RunOnDisk(
      plan, world, 2,
      [&](const std::string& port) {
        Gateway* unit = unitOf[port];
        return std::make_unique<Counting>(
            world, [unit] { return unit; }, alive, most);
      },
      nullptr, interruption, results, &order);
  EXPECT_EQ(summary.counts.at(Outcome::Done), 8);
  EXPECT_LE(most.load(), 2);  // never more links than jobs; four ports, so a worker took a second
  for (int port = 0; port < 4; ++port) {
    EXPECT_EQ(Ip(units[port]->saved), "10.0." + std::to_string(port) + ".2");
    const auto first = std::find(order.begin(), order.end(), 2 + port * 2);
    const auto second = std::find(order.begin(), order.end(), 3 + port * 2);
    EXPECT_LT(first, second) << "port " << port;
  }
}

// ---- the station --------------------------------------------------------------------------

// The bench: units plugged in one after another; each is unplugged once the station has logged
// it. When none is left, the operator presses Ctrl+C.
class Bench : public StationObserver {
 public:
  Bench(std::vector<Gateway*> queue, Bracket& interruption)
      : queue_(std::move(queue)), interruption_(interruption) {}
  Gateway* Plugged() { return queue_.empty() ? nullptr : queue_.front(); }
  void UnitLogged(const StationEntry&, bool, const UnitReport*) override {
    if (!queue_.empty())
      queue_.erase(queue_.begin());
  }
  std::string Detail(const UnitReport&) override { return "cut off"; }
  std::string NoRowDetail(const std::string&) override { return "no row"; }
  // Between two polls: with nothing left to plug, or the program dead, it is over.
  void Pause(const World& world) {
    if (queue_.empty() || world.Dead())
      interruption_.stop = true;
  }

 private:
  std::vector<Gateway*> queue_;
  Bracket& interruption_;
};

TEST(CrashPoints, AStationStoppedAtAnyStepGivesEachUnitItsOwnRowOnce) {
  std::vector<Profile> plan = {Row(2, "", "10.0.1.1"), Row(3, "", "10.0.1.2"),
                               Row(4, "", "10.0.1.3")};
  for (Profile& p : plan)
    p.port.reset();
  const auto valuesJson = [](const Profile& p) {
    GatewaySettings s;
    ApplyWriteValues(p.values, s);
    return "{\"ipAddress\":\"" + Ip(s) + "\"}";
  };
  bool completedWithoutDeath = false;
  for (int deathAt = 1; !completedWithoutDeath && deathAt < 500; ++deathAt) {
    SCOPED_TRACE("died at step " + std::to_string(deathAt));
    Gateway u1(1), u2(2), u3(3);
    std::string log;
    std::set<std::string> unfinished;
    int clock = 0;
    auto run = [&](World& world, std::vector<Gateway*> arrivals) {
      Bracket interruption;
      Bench bench(arrivals, interruption);
      DiskRecord logFile(world, log);
      DiskUnfinished record(world, unfinished);
      StationMemory memory = ReadStationLog(log);
      EXPECT_EQ(memory.damagedLine, 0) << log;
      std::string error;
      const auto now = [&] { return "t" + std::to_string(++clock); };
      if (!RepairStationLog(memory, !log.empty() && log.back() != '\n', logFile, now, "stopped",
                            error))
        return;
      ModelLink link(world, [&] { return bench.Plugged(); });
      StationSetup setup;
      setup.port = "bench";
      setup.now = now;
      setup.sleepMs = [&](int) { bench.Pause(world); };
      RunStation(plan, memory, logFile, link, &record, interruption, bench, setup, valuesJson);
    };
    World first{deathAt};
    run(first, {&u1, &u2, &u3});
    completedWithoutDeath = !first.Dead();
    // The operator plugs every unit in again.
    World second;
    run(second, {&u1, &u2, &u3});

    // Each unit saved with a row of its own, and the log agrees.
    std::map<std::string, int> rowOfMac;
    std::map<int, std::string> macOfRow;
    std::map<std::string, std::string> lastResult;
    int damaged = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      const auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_discarded()) {
        ++damaged;
        continue;
      }
      const std::string mac = j["mac"];
      const int row = j["row"];
      if (row > 0) {
        EXPECT_TRUE(macOfRow.emplace(row, mac).second || macOfRow[row] == mac)
            << "row " << row << " given twice\n"
            << log;
        rowOfMac.emplace(mac, row);
      }
      lastResult[mac] = j["result"];
    }
    EXPECT_LE(damaged, 1) << log;
    for (Gateway* unit : {&u1, &u2, &u3}) {
      ASSERT_EQ(rowOfMac.count(unit->Mac()), 1u) << log;
      const int row = rowOfMac[unit->Mac()];
      EXPECT_EQ(Ip(unit->saved), "10.0.1." + std::to_string(row - 1)) << unit->Mac() << "\n" << log;
      EXPECT_TRUE(lastResult[unit->Mac()] == "done" || lastResult[unit->Mac()] == "unchanged")
          << unit->Mac() << "\n"
          << log;
    }
    EXPECT_TRUE(unfinished.empty());
    EXPECT_TRUE(ReadStationLog(log).openStarts.empty()) << log;
  }
  EXPECT_TRUE(completedWithoutDeath);
}

// Ctrl+C at any step of a station: the unit on the wire is finished and checked, and the log's
// last word on every unit is an outcome, never "started".
TEST(CrashPoints, AStationInterruptedAtAnyStepClosesEveryUnit) {
  std::vector<Profile> plan = {Row(2, "", "10.0.1.1"), Row(3, "", "10.0.1.2")};
  for (Profile& p : plan)
    p.port.reset();
  const auto valuesJson = [](const Profile&) { return std::string("{}"); };
  bool sawEveryStep = false;
  for (int stopAt = 1; !sawEveryStep && stopAt < 500; ++stopAt) {
    SCOPED_TRACE("interrupted at step " + std::to_string(stopAt));
    Gateway u1(1), u2(2);
    const std::string untouched = Ip(u1.saved);
    std::string log;
    std::set<std::string> unfinished;
    World world;
    Bracket interruption;
    interruption.world = &world;
    interruption.stopAt = stopAt;
    Bench bench({&u1, &u2}, interruption);
    DiskRecord logFile(world, log);
    DiskUnfinished record(world, unfinished);
    StationMemory memory;
    ModelLink link(world, [&] { return bench.Plugged(); });
    StationSetup setup;
    setup.port = "bench";
    int clock = 0;
    setup.now = [&] { return "t" + std::to_string(++clock); };
    setup.sleepMs = [&](int) { bench.Pause(world); };
    RunStation(plan, memory, logFile, link, &record, interruption, bench, setup, valuesJson);
    sawEveryStep = world.steps < stopAt;
    const StationMemory logged = ReadStationLog(log);
    EXPECT_TRUE(logged.openStarts.empty()) << log;
    EXPECT_EQ(logged.damagedLine, 0) << log;
    EXPECT_TRUE(unfinished.empty());
    for (Gateway* unit : {&u1, &u2}) {
      if (logged.doneMacs.count(unit->Mac()) > 0) {
        EXPECT_EQ(Ip(unit->saved), "10.0.1." + std::to_string(logged.rowOfMac.at(unit->Mac()) - 1))
            << log;
      } else {
        EXPECT_EQ(Ip(unit->saved), untouched) << log;
      }
    }
  }
  EXPECT_TRUE(sawEveryStep);
}

// A log whose last line a crash cut short is mended on the next start; a stop (or a full disk)
// in the middle of that mend, at any byte, leaves a log the start after it still takes.
TEST(CrashPoints, AMendCutShortIsMendedByTheNextStart) {
  const std::string torn = R"({"time":"t","mac":"00-00-00-00-00-01","row":2,"result":"started"})"
                           "\n"
                           R"({"time":"t","mac":"00-00-00-00-00-01","ro)";
  for (int deathAt = 1; deathAt <= 3; ++deathAt) {
    SCOPED_TRACE("died at step " + std::to_string(deathAt));
    std::string log = torn;
    int clock = 0;
    const auto now = [&] { return "t" + std::to_string(++clock); };
    for (World world : {World{deathAt}, World{}}) {
      StationMemory memory = ReadStationLog(log);
      ASSERT_EQ(memory.damagedLine, 0) << log;
      DiskRecord file(world, log);
      std::string error;
      RepairStationLog(memory, !log.empty() && log.back() != '\n', file, now, "stopped", error);
    }
    const StationMemory mended = ReadStationLog(log);
    EXPECT_EQ(mended.damagedLine, 0) << log;
    EXPECT_EQ(mended.tornLine, 0) << log;
    EXPECT_TRUE(mended.openStarts.empty()) << log;
    EXPECT_EQ(mended.rowOfMac.at("00-00-00-00-00-01"), 2) << log;
  }
}

}  // namespace
}  // namespace velkorin::commissioning
