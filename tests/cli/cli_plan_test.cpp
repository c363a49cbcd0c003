// Profiles, plans, interrupted writes and the commissioning station, end to end against the
// simulated gateway.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_harness.h"
#include "tests/support/scratch.h"

namespace velkorin {
namespace {

using Json = nlohmann::json;
using testing::TempDir;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

bool Exists(const std::string& path) {
  return std::ifstream(path).good();
}

std::vector<Json> JsonLines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty())
      lines.push_back(Json::parse(line, nullptr, false));
  }
  return lines;
}

TEST(Profiles, ReadThenWriteFromChangesNothingAndDiffSaysWhatWould) {
  TempDir dir;
  const std::string state = dir / "gateway.json";
  Sim sim({"--state", state});
  const std::string profile = dir / "profile.json";
  const Outcome read = RunCli({"read", "--port", sim.port(), "--json"});
  ASSERT_EQ(read.exit, 0) << read.err;
  WriteText(profile, read.out);

  // The gateway holds every value: no write step is sent, so it never saves.
  const Outcome same = RunCli({"write", "--port", sim.port(), "--from", profile, "--json"});
  EXPECT_EQ(same.exit, 0) << same.err;
  EXPECT_NE(same.err.find("nothing was written"), std::string::npos) << same.err;
  Json same_ = Json::parse(same.out);
  EXPECT_EQ(same_["written"], false);
  same_.erase("written");
  EXPECT_EQ(same_, Json::parse(read.out));
  EXPECT_FALSE(Exists(state));
  EXPECT_EQ(RunCli({"diff", "--port", sim.port(), "--from", profile}).exit, 0);

  // Flags override the file; diff tells "different" by its exit code. A move within the unit's
  // subnet: its server stays reachable, so there is nothing to find.
  const Outcome diff =
      RunCli({"diff", "--port", sim.port(), "--from", profile, "--ip", "192.168.0.5", "--json"});
  EXPECT_EQ(diff.exit, 1) << diff.err;
  const Json changes = Json::parse(diff.out);
  EXPECT_EQ(changes["same"], false);
  EXPECT_EQ(changes["changes"],
            Json::parse(R"([{"key":"ipAddress","from":"192.168.0.100","to":"192.168.0.5"}])"));
  EXPECT_EQ(changes["current"], Json::parse(read.out));
  EXPECT_EQ(changes["findings"], Json::array());
  const Outcome odd = RunCli({"diff", "--port", sim.port(), "--ip", "192.168.0.255", "--json"});
  EXPECT_EQ(odd.exit, 1) << odd.err;
  EXPECT_EQ(Json::parse(odd.out)["findings"],
            Json::parse(R"(["the IP address 192.168.0.255 is the broadcast address of its subnet 255.255.255.0"])"));
  const Outcome text = RunCli({"diff", "--port", sim.port(), "--ip", "192.168.0.5"});
  EXPECT_EQ(text.out, "ipAddress: 192.168.0.100 -> 192.168.0.5\n");
  EXPECT_FALSE(Exists(state));

  // --force writes what the gateway already holds.
  EXPECT_EQ(RunCli({"write", "--port", sim.port(), "--from", profile, "--force"}).exit, 0);
  EXPECT_TRUE(Exists(state));
}

TEST(Profiles, TheMacBindsOnlyWhenAskedAndABadFileSendsNothing) {
  TempDir dir;
  const std::string state = dir / "gateway.json";
  Sim sim({"--state", state});
  WriteText(dir / "other.json", R"({"mac":"00-00-00-00-00-09","ipAddress":"10.0.0.9"})");
  WriteText(dir / "bad.json", R"({"ipAddress":"10.0.0.9","serverPort":0})");
  WriteText(dir / "odd.json", R"({"ipAddress":"10.0.0.255","subnetMask":"255.255.255.0"})");

  const Outcome other =
      RunCli({"write", "--port", sim.port(), "--from", dir / "other.json", "--expect-mac"});
  EXPECT_EQ(other.exit, 10) << other.err;
  EXPECT_NE(other.err.find("00-1A-2B-3C-4D-5E, not 00-00-00-00-00-09"), std::string::npos);
  const Outcome bad = RunCli({"write", "--port", sim.port(), "--from", dir / "bad.json"});
  EXPECT_EQ(bad.exit, 2);
  EXPECT_NE(bad.err.find("key \"serverPort\": expected 1-65535"), std::string::npos) << bad.err;
  EXPECT_EQ(RunCli({"write", "--port", sim.port(), "--from", dir / "missing.json"}).exit, 2);
  EXPECT_EQ(RunCli({"write", "--port", sim.port(), "--ip", "10.0.0.9", "--expect-mac"}).exit, 2);
  EXPECT_FALSE(Exists(state));

  // Without --expect-mac the profile's MAC is ignored; odd addresses are warned about.
  const Outcome odd = RunCli({"write", "--port", sim.port(), "--from", dir / "odd.json"});
  EXPECT_EQ(odd.exit, 0) << odd.err;
  EXPECT_NE(odd.err.find("warning: the IP address 10.0.0.255 is the broadcast address"),
            std::string::npos)
      << odd.err;
  EXPECT_EQ(RunCli({"write", "--port", sim.port(), "--from", dir / "other.json"}).exit, 0);
  EXPECT_EQ(Json::parse(ReadText(state))["ipAddress"], "10.0.0.9");
}

// Each signal is sent while the simulator holds the reply it is meant to fall into, and the
// reply goes only once the program has shown that it took the signal: no race with any delay.
TEST(Interrupts, AWriteInFlightIsLetFinishUnlessAskedTwice) {
  TempDir dir;
  Sim slowEcho({"--state", dir / "a.json", "--fault", "Z:hold"});
  Sim slowEcho2({"--state", dir / "b.json", "--fault", "Z:hold"});
  Sim slowRead({"--state", dir / "c.json", "--fault", "P:hold"});
  const std::vector<std::string> write = {"write", "--ip", "10.7.7.7", "--port"};
  auto start = [&](const Sim& sim) {
    std::vector<std::string> args = write;
    args.push_back(sim.port());
    return Cli(args);
  };
  Cli once = start(slowEcho), twice = start(slowEcho2), early = start(slowRead);

  // The serial block is on its way: the first interrupt lets the write finish.
  ASSERT_TRUE(slowEcho.process().WaitForStderr("holding the reply to 'Z'"));
  once.process().Signal(SIGINT);
  ASSERT_TRUE(once.process().WaitForStderr("letting the write in progress finish"));
  slowEcho.process().Signal(SIGUSR1);
  const Outcome finished = once.Finish();
  EXPECT_EQ(finished.exit, 0) << finished.err;
  EXPECT_NE(finished.err.find("the write in progress was finished first"), std::string::npos);
  EXPECT_EQ(Json::parse(ReadText(dir / "a.json"))["ipAddress"], "10.7.7.7");

  // Asked twice, it stops at once and says what the gateway had taken.
  ASSERT_TRUE(slowEcho2.process().WaitForStderr("holding the reply to 'Z'"));
  twice.process().Signal(SIGINT);
  ASSERT_TRUE(twice.process().WaitForStderr("letting the write in progress finish"));
  twice.process().Signal(SIGTERM);
  const Outcome stopped = twice.Finish();
  EXPECT_EQ(stopped.exit, 8) << stopped.err;
  EXPECT_NE(stopped.err.find("the gateway had accepted :Y; the new values may be live"),
            std::string::npos)
      << stopped.err;
  EXPECT_FALSE(Exists(dir / "b.json"));

  // Still reading: nothing was written, and it stops at once.
  ASSERT_TRUE(slowRead.process().WaitForStderr("holding the reply to 'P'"));
  early.process().Signal(SIGINT);
  const Outcome before = early.Finish();
  slowRead.process().Signal(SIGUSR1);
  EXPECT_EQ(before.exit, 130) << before.err;
  EXPECT_NE(before.err.find("interrupted before anything was written"), std::string::npos);
  EXPECT_FALSE(Exists(dir / "c.json"));
}

TEST(Plans, FourGatewaysOneFaultyAndABadPlanRefusedWhole) {
  TempDir dir;
  std::vector<std::unique_ptr<Sim>> sims;
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> args = {"--state", dir / ("unit" + std::to_string(i) + ".json"),
                                     "--mac", "00-00-00-00-01-0" + std::to_string(i)};
    if (i == 2) {
      // Takes the network block, then garbles the echo of the serial block.
      args.insert(args.end(), {"--fault", "Z:badsum"});
    }
    sims.push_back(std::make_unique<Sim>(args));
  }
  // The site's server is on the units' new subnet, so they reach it without a gateway.
  std::string plan = "port,ipAddress,serverIpAddress,baudRate,mac\n";
  for (int i = 0; i < 4; ++i)
    plan += sims[i]->port() + ",10.0.0." + std::to_string(i + 1) + ",10.0.0.200,9600,\n";
  // A row that insists on a MAC no unit has.
  plan += sims[1]->port() + ",10.0.0.20,10.0.0.200,,00-00-00-00-00-07\n";
  WriteText(dir / "bad.csv", plan + sims[3]->port() + ",10.0.0.30,10.0.0.200,4800,\n");
  WriteText(dir / "dup.csv", plan + sims[3]->port() + ",10.0.0.2,10.0.0.200,,00-00-00-00-01-03\n");
  // Two rows on one port that name no MAC: the second would write over the first one's unit.
  WriteText(dir / "twice.csv", plan + sims[0]->port() + ",,,19200,\n");
  WriteText(dir / "odd.csv",
            "port,ipAddress,subnetMask\n" + sims[3]->port() + ",10.0.0.0,255.255.255.0\n");
  // The row says there is no gateway, and its server is off the unit's subnet.
  WriteText(dir / "unreachable.csv", "port,ipAddress,subnetMask,gatewayAddress,serverIpAddress\n" +
                                         sims[3]->port() + ",10.0.0.5,255.255.255.0,0.0.0.0," +
                                         "192.168.0.200\n");
  WriteText(dir / "plan.csv", plan);

  struct Refused {
    const char* file;
    std::string named;
    bool oddAddresses;  // and so the refusal says which flag would let them through
  };
  for (const Refused& r :
       {Refused{"bad.csv", "line 7: invalid value for key \"baudRate\"", false},
        Refused{"dup.csv", "rows 3 and 7 both give IP address 10.0.0.2", false},
        Refused{"twice.csv",
                "rows 2 and 7 are both on port " + sims[0]->port() + " and name no mac", false},
        Refused{"odd.csv", "row 2: the IP address 10.0.0.0 is the network", true},
        Refused{"unreachable.csv",
                "row 2: the server IP address 192.168.0.200 is outside the subnet "
                "255.255.255.0 and no gateway is set",
                true}}) {
    const Outcome o = RunCli({"apply", "--plan", dir / r.file});
    EXPECT_EQ(o.exit, 2) << r.file;
    EXPECT_NE(o.err.find(r.named), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("--allow-odd-addresses") != std::string::npos, r.oddAddresses) << o.err;
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(Exists(dir / ("unit" + std::to_string(i) + ".json"))) << i;

  // A report left by an earlier run is replaced, and the run says so.
  WriteText(dir / "report.jsonl", "{\"row\":2}\n");
  const Outcome o =
      RunCli({"apply", "--plan", dir / "plan.csv", "--json", "--report", dir / "report.jsonl"});
  EXPECT_EQ(o.exit, 9) << o.err;
  EXPECT_NE(o.err.find("report.jsonl: replacing the report that was there"), std::string::npos)
      << o.err;
  std::vector<Json> lines = JsonLines(o.out);
  ASSERT_EQ(lines.size(), 6u) << o.out;
  EXPECT_EQ(lines.back()["summary"],
            Json::parse(R"({"rows":5,"failed":2,"done":3,"other-unit":1,"partly-written":1})"));
  lines.pop_back();
  EXPECT_EQ(JsonLines(ReadText(dir / "report.jsonl")).size(), lines.size());
  std::map<int, Json> byRow;
  for (const Json& line : lines)
    byRow[line["row"].get<int>()] = line;
  EXPECT_EQ(byRow[4]["result"], "partly-written");
  EXPECT_EQ(byRow[4]["accepted"], Json::parse(R"([":Y"])"));
  EXPECT_EQ(byRow[4]["unconfirmed"], ":Z");
  EXPECT_EQ(byRow[4]["command"], ":Z");
  EXPECT_EQ(byRow[6]["result"], "other-unit");
  for (int row : {2, 3, 5})
    EXPECT_EQ(byRow[row]["result"], "done") << byRow[row];
  EXPECT_EQ(byRow[2]["changed"], Json::parse(R"(["ipAddress","serverIpAddress","baudRate"])"));

  // Each row was read back and checked.
  const Json first = Json::parse(ReadText(dir / "unit0.json"));
  EXPECT_EQ(first["ipAddress"], "10.0.0.1");
  EXPECT_EQ(first["baudRate"], 9600);
  EXPECT_EQ(Json::parse(ReadText(dir / "unit1.json"))["ipAddress"], "10.0.0.2");
  EXPECT_FALSE(Exists(dir / "unit2.json"));
  EXPECT_EQ(Json::parse(ReadText(dir / "unit3.json"))["baudRate"], 9600);

  // Applied again, a row already in place is left alone.
  const Outcome again = RunCli({"apply", "--plan", dir / "plan.csv"});
  EXPECT_NE(again.out.find("row 3 " + sims[1]->port() + ": unchanged"), std::string::npos)
      << again.out;
}

// A check reads each row's unit and writes nothing; every row, checked or run, carries the
// values its unit held and holds, and the exit code the unit alone would give.
TEST(Plans, ACheckSendsNothingAndEveryRowCarriesItsValues) {
  TempDir dir;
  Sim differs({"--state", dir / "a.json", "--mac", "00-00-00-00-04-01"});
  Sim same({"--state", dir / "b.json", "--mac", "00-00-00-00-04-02"});
  Sim other({"--state", dir / "c.json", "--mac", "00-00-00-00-04-03"});
  Sim garbled({"--state", dir / "d.json", "--mac", "00-00-00-00-04-04", "--fault", "P:badsum"});
  const std::string plan = dir / "plan.csv";
  const std::string rows = "port,ipAddress,serverPort,mac\n" + differs.port() +
                           ",192.168.0.50,600,\n" + same.port() + ",192.168.0.100,,\n";
  WriteText(plan, rows);
  const auto byRow = [](const std::string& out) {
    std::map<int, Json> lines;
    for (const Json& line : JsonLines(out))
      lines[line.contains("row") ? line["row"].get<int>() : 0] = line;
    return lines;
  };

  const Outcome check = RunCli({"apply", "--plan", plan, "--check", "--json"});
  EXPECT_EQ(check.exit, 1) << check.err;
  std::map<int, Json> lines = byRow(check.out);
  EXPECT_EQ(lines[2]["result"], "would-change") << lines[2];
  EXPECT_EQ(lines[2]["changed"], Json::parse(R"(["ipAddress","serverPort"])"));
  EXPECT_EQ(lines[2]["written"], false);
  EXPECT_EQ(lines[2]["exitCode"], 1);
  EXPECT_EQ(lines[2]["before"]["ipAddress"], "192.168.0.100");
  EXPECT_EQ(lines[2]["after"]["ipAddress"], "192.168.0.50");
  EXPECT_EQ(lines[2]["after"]["serverPort"], 600);
  EXPECT_EQ(lines[2]["after"]["mac"], "00-00-00-00-04-01");
  EXPECT_EQ(lines[3]["result"], "unchanged");
  EXPECT_EQ(lines[3]["exitCode"], 0);
  EXPECT_EQ(lines[3]["before"], lines[3]["after"]);
  EXPECT_EQ(lines[0]["summary"], Json::parse(R"({"rows":2,"failed":0,"would-change":1,"unchanged":1})"));
  const Outcome words = RunCli({"--lang", "en", "apply", "--plan", plan, "--check"});
  EXPECT_EQ(words.exit, 1);
  EXPECT_NE(words.out.find("would change 00-00-00-00-04-01 (ipAddress: 192.168.0.100 -> "
                           "192.168.0.50, serverPort: 502 -> 600)"),
            std::string::npos)
      << words.out;
  for (const char* state : {"a.json", "b.json", "c.json"})
    EXPECT_FALSE(Exists(dir / state)) << state;
  // A check keeps no ledger: it would record units as set up that were only read.
  const Outcome logged = RunCli({"apply", "--plan", plan, "--check", "--log", dir / "site.log"});
  EXPECT_EQ(logged.exit, 2);
  EXPECT_NE(logged.err.find("--check writes nothing"), std::string::npos) << logged.err;
  EXPECT_FALSE(Exists(dir / "site.log"));

  // Run, the rows say what their units hold now; checked again, nothing would change.
  const Outcome run = RunCli({"apply", "--plan", plan, "--json"});
  EXPECT_EQ(run.exit, 0) << run.err;
  lines = byRow(run.out);
  EXPECT_EQ(lines[2]["result"], "done");
  EXPECT_EQ(lines[2]["exitCode"], 0);
  EXPECT_EQ(lines[2]["before"]["serverPort"], 502);
  EXPECT_EQ(lines[2]["after"], Json::parse(ReadText(dir / "a.json")));
  EXPECT_EQ(RunCli({"apply", "--plan", plan, "--check"}).exit, 0);

  // A unit that fails carries the code it would give alone; a check fails as the run would.
  WriteText(plan, rows + other.port() + ",192.168.0.60,,00-00-00-00-00-07\n" + garbled.port() +
                      ",192.168.0.70,,\n");
  const Outcome failed = RunCli({"apply", "--plan", plan, "--check", "--json"});
  EXPECT_EQ(failed.exit, 9) << failed.err;
  lines = byRow(failed.out);
  EXPECT_EQ(lines[4]["result"], "other-unit") << lines[4];
  EXPECT_EQ(lines[4]["exitCode"], 10);
  EXPECT_EQ(lines[4]["before"]["mac"], "00-00-00-00-04-03");
  EXPECT_FALSE(lines[4].contains("command")) << lines[4];
  // A read that fails names the command it failed at, as read --json does.
  EXPECT_EQ(lines[5]["result"], "failed") << lines[5];
  EXPECT_EQ(lines[5]["command"], ":P");
  EXPECT_EQ(lines[5]["exitCode"], lines[5]["error"]);
  EXPECT_FALSE(Exists(dir / "c.json"));
  EXPECT_FALSE(Exists(dir / "d.json"));
}

// A unit on the bench: a simulated gateway behind the station's port link, with its own MAC.
class Unit {
 public:
  Unit(const TempDir& dir, const std::string& link, int number,
       std::vector<std::string> extra = {}) {
    const std::string state = dir / ("unit" + std::to_string(number) + ".json");
    if (!Exists(state))
      WriteText(state, R"({"mac":"00-00-00-00-00-0)" + std::to_string(number) + "\"}");
    std::vector<std::string> args = {"--link", link, "--state", state};
    args.insert(args.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<Sim>(args);
  }
  ~Unit() { sim_->Stop(); }

 private:
  std::unique_ptr<Sim> sim_;
};

std::string Mac(int number) {
  return "00-00-00-00-00-0" + std::to_string(number);
}

TEST(Station, UnitsComeAndGoAndARestartGoesOnFromTheLog) {
  TempDir dir;
  const std::string link = dir / "bench";
  const std::string log = dir / "station.jsonl";
  WriteText(dir / "plan.csv",
            "ipAddress,serverIpAddress,mac\n"
            "10.0.1.1,10.0.1.200,\n"
            "10.0.1.2,10.0.1.200,\n"
            "10.0.1.3,10.0.1.200," +
                Mac(3) +
                "\n"
                "10.0.1.4,10.0.1.200,\n");
  const std::vector<std::string> args = {
      "station", "--port", link, "--plan", dir / "plan.csv", "--log", log, "--poll-ms", "20"};
  // The next line the station prints for a unit.
  auto next = [](ChildProcess& station) { return station.FirstLine(20000); };
  {
    Cli station(args);
    EXPECT_NE(next(station.process()).find("waiting for a gateway"), std::string::npos);
    {
      Unit unit(dir, link, 1);
      EXPECT_EQ(next(station.process()).rfind(Mac(1) + ": row 2 done", 0), 0u);
    }
    {
      // Unplugged while the serial block was on its way: the network block is live.
      Unit unit(dir, link, 2, {"--fault", "Z:hangup"});
      const std::string line = next(station.process());
      EXPECT_EQ(line.rfind(Mac(2) + ": row 3 partly-written", 0), 0u) << line;
      EXPECT_NE(line.find("accepted :Y"), std::string::npos) << line;
    }
    {
      // The row that insists on this MAC, not the next free one.
      Unit unit(dir, link, 3);
      EXPECT_EQ(next(station.process()).rfind(Mac(3) + ": row 4 done", 0), 0u);
    }
    // Ctrl+C while it waits for the next unit: it stops, and the log is whole.
    station.process().Signal(SIGINT);
    EXPECT_EQ(station.Finish().exit, 0);
  }
  {
    Cli station(args);
    EXPECT_NE(next(station.process()).find("3 already given"), std::string::npos);
    {
      // The interrupted unit keeps its row and is finished now.
      Unit unit(dir, link, 2);
      EXPECT_EQ(next(station.process()).rfind(Mac(2) + ": row 3 done (checked again)", 0), 0u);
    }
    {
      Unit unit(dir, link, 1);
      EXPECT_EQ(next(station.process()).rfind(Mac(1) + ": row 2 unchanged (checked again)", 0), 0u);
    }
    {
      Unit unit(dir, link, 5);
      EXPECT_EQ(next(station.process()).rfind(Mac(5) + ": row 5 done", 0), 0u);
    }
    {
      Unit unit(dir, link, 6);
      EXPECT_EQ(next(station.process()).rfind(Mac(6) + ": no plan row left", 0), 0u);
    }
    station.process().Signal(SIGTERM);
    const Outcome o = station.Finish();
    EXPECT_EQ(o.exit, 0) << o.err;
  }

  // The log: every unit's values are in place, and no row went to two MACs.
  std::map<int, std::string> macOfRow;
  std::vector<std::string> results;
  for (const Json& entry : JsonLines(ReadText(log))) {
    ASSERT_FALSE(entry.is_discarded());
    const int row = entry["row"];
    const std::string mac = entry["mac"];
    if (row > 0) {
      const auto [it, fresh] = macOfRow.emplace(row, mac);
      EXPECT_EQ(it->second, mac) << "row " << row;
    }
    if (entry["result"] != "started")
      results.push_back(mac + " " + entry["result"].get<std::string>());
  }
  const std::vector<std::string> expected = {
      Mac(1) + " done",      Mac(2) + " partly-written", Mac(3) + " done",  Mac(2) + " done",
      Mac(1) + " unchanged", Mac(5) + " done",           Mac(6) + " no-row"};
  EXPECT_EQ(results, expected);
  EXPECT_EQ(Json::parse(ReadText(dir / "unit2.json"))["ipAddress"], "10.0.1.2");
  EXPECT_EQ(Json::parse(ReadText(dir / "unit3.json"))["ipAddress"], "10.0.1.3");

  // A line put into the plan moves every row after it, but a row is known by its address: the
  // station goes on with the edited plan, and unit 2 is checked against its own row, now line 4.
  const std::string plan = ReadText(dir / "plan.csv");
  WriteText(dir / "plan.csv",
            "ipAddress,serverIpAddress,mac\n# second floor\n" + plan.substr(plan.find('\n') + 1));
  {
    Cli station(args);
    EXPECT_NE(next(station.process()).find("4 already given"), std::string::npos);
    {
      Unit unit(dir, link, 2);
      EXPECT_EQ(next(station.process()).rfind(Mac(2) + ": row 4 unchanged (checked again)", 0), 0u);
    }
    station.process().Signal(SIGTERM);
    EXPECT_EQ(station.Finish().exit, 0);
  }
  WriteText(dir / "plan.csv", plan);

  // A crash left half a line at the end of the log: the next entry still gets a line of its own.
  WriteText(log, ReadText(log) + R"({"time":"t","mac":")");
  {
    Cli station(args);
    EXPECT_NE(next(station.process()).find("waiting for a gateway"), std::string::npos);
    {
      Unit unit(dir, link, 7);
      EXPECT_EQ(next(station.process()).rfind(Mac(7) + ": no plan row left", 0), 0u);
    }
    station.process().Signal(SIGTERM);
    EXPECT_EQ(station.Finish().exit, 0);
  }
  const std::vector<Json> entries = JsonLines(ReadText(log));
  ASSERT_GE(entries.size(), 2u);
  ASSERT_GE(entries.size(), 3u);
  // The torn fragment, alone on its line, and marked as passed over so that the next start does
  // not take it for damage.
  EXPECT_TRUE(entries[entries.size() - 3].is_discarded());
  EXPECT_EQ(entries[entries.size() - 2]["result"], "passed-over");
  EXPECT_EQ(entries.back()["mac"], Mac(7));
  EXPECT_EQ(entries.back()["result"], "no-row");
}

// Two gateways and a silent line: the scan names both gateways with their MACs, says the silent
// one did not answer, and exits 0 because something answered.
TEST(Scan, FindsEachGatewayAndItsMacAndPassesOverSilence) {
  TempDir dir;
  WriteText(dir / "a.json", R"({"mac":"00-00-00-00-00-0A"})");
  WriteText(dir / "b.json", R"({"mac":"00-00-00-00-00-0B"})");
  Sim a({"--state", dir / "a.json"});
  Sim b({"--state", dir / "b.json"});
  // Non-blocking, so that reading what was sent cannot hang the test.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string silent = ptsname(master);

  const Outcome o =
      RunCli({"scan", "--port", a.port(), "--port", silent, "--port", b.port(), "--json"});
  EXPECT_EQ(o.exit, 0) << o.err;
  const Json result = Json::parse(o.out, nullptr, false);
  ASSERT_TRUE(result.is_array()) << o.out;
  ASSERT_EQ(result.size(), 3u) << o.out;
  EXPECT_EQ(result[0],
            Json({{"port", a.port()}, {"status", "gateway"}, {"mac", "00-00-00-00-00-0A"}}));
  EXPECT_EQ(result[1]["port"], silent);
  EXPECT_EQ(result[1]["status"], "no answer");
  EXPECT_EQ(result[2],
            Json({{"port", b.port()}, {"status", "gateway"}, {"mac", "00-00-00-00-00-0B"}}));
  // Nothing but the one query went down the silent line.
  char sent[64] = {};
  const ssize_t n = read(master, sent, sizeof sent);
  EXPECT_EQ(std::string(sent, n > 0 ? static_cast<std::size_t>(n) : 0), ":O4F\r");

  // Silence alone: exit 1, and the text form says so.
  const Outcome none = RunCli({"scan", "--port", silent});
  EXPECT_EQ(none.exit, 1) << none.err;
  EXPECT_EQ(none.out, silent + "\tno answer\n");
  close(master);
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// A write whose save never came back is recorded as unfinished: the unit then reads the same
// as what was sent, yet a diff says it differs, a read says so, and a write sends every command
// again instead of calling it done.
TEST(UnfinishedWrites, ACutOffWriteIsNeverTakenForDone) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json", "--fault", "S:silent"});
  const Outcome cut = RunCli({"write", "--port", sim.port(), "--ip", "10.9.9.9", "--json"});
  EXPECT_EQ(cut.exit, 8) << cut.err;
  const Json j = Json::parse(cut.out, nullptr, false);
  EXPECT_EQ(j["written"], true) << cut.out;
  EXPECT_EQ(j["accepted"], Json::parse(R"([":Y",":Z"])")) << cut.out;
  EXPECT_EQ(j["unconfirmed"], ":S") << cut.out;
  EXPECT_FALSE(Exists(dir / "gateway.json"));

  const Outcome read = RunCli({"read", "--port", sim.port()});
  EXPECT_EQ(read.exit, 0);
  EXPECT_NE(read.err.find("has an unfinished write"), std::string::npos) << read.err;
  const Outcome diff = RunCli({"diff", "--port", sim.port(), "--ip", "10.9.9.9", "--json"});
  EXPECT_EQ(diff.exit, 1) << diff.out;
  EXPECT_EQ(Json::parse(diff.out)["unfinishedWrite"], true) << diff.out;

  // The same write again: the values match, but the save is what is missing.
  const Outcome again = RunCli({"-v", "write", "--port", sim.port(), "--ip", "10.9.9.9"});
  EXPECT_EQ(again.exit, 8) << again.err;
  EXPECT_NE(again.err.find("sent \":S"), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("nothing was written"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("cut off before its save"), std::string::npos) << again.err;
}

// The record is the machine's: a write cut off under one user is finished under another. Where
// the machine's folder is missing, the user's own takes the record, with a warning naming both;
// such a record still counts once the machine's folder is there.
TEST(UnfinishedWrites, TheRecordIsTheMachinesAndTheUsersOwnOnlyWhenItMustBe) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json", "--fault", "S:silent"});
  const std::string machine = dir / "machine";
  const std::string userA = dir / "a";
  ::setenv("XDG_STATE_HOME", userA.c_str(), 1);
  ::setenv("VELKORIN_UNFINISHED_WRITES", machine.c_str(), 1);  // not made yet
  const Outcome cut = RunCli({"write", "--port", sim.port(), "--ip", "10.9.9.9"});
  EXPECT_EQ(cut.exit, 8) << cut.err;
  std::string warning = "warning: the record of unfinished writes is kept in this user's folder ";
  warning += userA + "/Ovrenta/unfinished-writes: the folder every user shares cannot be written (";
  warning += machine + ": ";
  const std::size_t at = cut.err.find(warning);
  EXPECT_NE(at, std::string::npos) << cut.err;
  EXPECT_EQ(cut.err.find(warning, at + 1), std::string::npos) << cut.err;  // said once
  EXPECT_TRUE(Exists(userA + "/Ovrenta/unfinished-writes/00-1A-2B-3C-4D-5E"));

  // The machine's folder comes (the package is installed): the user's record still counts.
  std::filesystem::create_directory(machine);
  const Outcome diff = RunCli({"diff", "--port", sim.port(), "--ip", "10.9.9.9", "--json"});
  EXPECT_EQ(diff.exit, 1) << diff.out;
  EXPECT_EQ(Json::parse(diff.out)["unfinishedWrite"], true) << diff.out;

  // Cut off again under this user, now into the machine's folder, without a warning...
  const Outcome second = RunCli({"write", "--port", sim.port(), "--ip", "10.9.9.8"});
  EXPECT_EQ(second.exit, 8) << second.err;
  EXPECT_EQ(second.err.find("warning: the record"), std::string::npos) << second.err;
  EXPECT_TRUE(Exists(machine + "/00-1A-2B-3C-4D-5E"));
  // ...and written again by another user, whose own folder holds nothing: every command goes
  // again instead of "nothing was written".
  ::setenv("XDG_STATE_HOME", (dir / "b").c_str(), 1);
  const Outcome other = RunCli({"-v", "write", "--port", sim.port(), "--ip", "10.9.9.8"});
  EXPECT_EQ(other.exit, 8) << other.err;
  EXPECT_NE(other.err.find("sent \":S"), std::string::npos) << other.err;
  EXPECT_EQ(other.err.find("nothing was written"), std::string::npos) << other.err;
}

// Files that are not what they are named as: refused by name and reason before anything opens,
// and never overwritten.
TEST(Files, WrongInputsAndOutputsAreRefusedAndTheirFailuresCount) {
  TempDir dir;
  Sim sim({"--state", dir / "gateway.json"});
  const std::string plan = dir / "p.csv";
  const std::string planText =
      "port,ipAddress,serverIpAddress\n" + sim.port() + ",10.0.0.5,10.0.0.200\n";
  WriteText(plan, planText);
  WriteText(dir / "twice.json", R"({"ipAddress":"10.0.0.1","ipAddress":"10.0.0.2"})");
  std::filesystem::create_symlink(plan, dir / "link-to-plan.csv");
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);  // no writer: a read would wait forever
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* says;
  };
  const Case cases[] = {
      {{"write", "--port", sim.port(), "--from", "/dev/zero"}, 2, "not a regular file"},
      {{"write", "--port", sim.port(), "--from", dir / "fifo.json"}, 2, "not a regular file"},
      {{"apply", "--plan", dir / "fifo.json"}, 2, "not a regular file"},
      {{"write", "--port", sim.port(), "--from", dir.path().string()}, 2, "is a folder"},
      {{"write", "--port", sim.port(), "--from", ""}, 2, "--from: the path is empty"},
      {{"write", "--port", sim.port(), "--from", dir / "twice.json"}, 2,
       "key \"ipAddress\" is given twice"},
      {{"apply", "--plan", plan, "--report", plan}, 2, "are the same file"},
      {{"apply", "--plan", plan, "--report", dir / "link-to-plan.csv"}, 2, "are the same file"},
      {{"apply", "--plan", plan, "--report", ""}, 2, "--report: the path is empty"},
      {{"station", "--port", sim.port(), "--plan", plan, "--log", plan}, 2, "are the same file"},
      {{"station", "--port", sim.port(), "--plan", plan, "--log", dir / "twice.json"}, 2,
       "not a station log"},
      {{"apply", "--plan", plan, "--report", "/dev/full"}, 11, "/dev/full: a line could not"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunCli(c.args);
    EXPECT_EQ(o.exit, c.exit) << c.args[c.args.size() - 1] << "\n" << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
  EXPECT_EQ(ReadText(plan), planText);
  EXPECT_EQ(ReadText(dir / "twice.json"), R"({"ipAddress":"10.0.0.1","ipAddress":"10.0.0.2"})");
  // The run that could not write its report still wrote the unit, and says so.
  EXPECT_EQ(Json::parse(ReadText(dir / "gateway.json"))["ipAddress"], "10.0.0.5");

  // Two runs on one report: the second is refused while the first holds it, never interleaved.
  Sim slow({"--state", dir / "slow.json", "--fault", "P:hold"});
  WriteText(dir / "slow.csv",
            "port,ipAddress,serverIpAddress\n" + slow.port() + ",10.0.6.1,10.0.6.200\n");
  Cli first({"apply", "--plan", dir / "slow.csv", "--report", dir / "shared.jsonl"});
  ASSERT_TRUE(slow.process().WaitForStderr("holding the reply to 'P'"));
  const Outcome second =
      RunCli({"apply", "--plan", dir / "slow.csv", "--report", dir / "shared.jsonl"});
  EXPECT_EQ(second.exit, 11) << second.err;
  EXPECT_NE(second.err.find("in use by velkorin-cli (PID "), std::string::npos) << second.err;
  slow.process().Signal(SIGUSR1);  // each of the row's two reads of the network block
  ASSERT_TRUE(
      slow.process().WaitForStderr("until SIGUSR1\nvelkorin-sim: holding the reply to 'P'"));
  slow.process().Signal(SIGUSR1);
  EXPECT_EQ(first.Finish().exit, 0);
  EXPECT_EQ(JsonLines(ReadText(dir / "shared.jsonl")).size(), 1u);

  // A refusal under --json is one JSON object, as every other way out is.
  const Outcome json = RunCli({"apply", "--plan", plan, "--report", plan, "--json"});
  EXPECT_EQ(Json::parse(json.out, nullptr, false)["error"], 2) << json.out;
}

// One station per log: a second one on the same log is refused at once, with the first named;
// a log damaged anywhere but its last line refuses the start.
// One ledger for a site worked with apply and the station, in any order and with several plans:
// an address is never given to two units, a unit keeps its own, and release frees one.
TEST(SiteLedger, ApplyAndStationShareOneLedgerAndNeverGiveAnAddressTwice) {
  TempDir dir;
  const std::string log = dir / "site.jsonl";
  const std::string bench = dir / "bench";
  WriteText(dir / "station.csv",
            "ipAddress,serverIpAddress\n10.0.2.1,10.0.2.200\n10.0.2.2,10.0.2.200\n");
  const auto applyPlan = [&](const std::string& name, int unit, const std::string& ip) {
    WriteText(dir / name, "port,ipAddress,serverIpAddress\n" +
                              (dir / ("u" + std::to_string(unit))) + "," + ip + ",10.0.2.200\n");
    return RunCli({"--lang", "en", "apply", "--plan", dir / name, "--log", log});
  };
  const auto ipOf = [&](int unit) {
    return Json::parse(ReadText(dir / ("unit" + std::to_string(unit) + ".json")))
        .value("ipAddress", std::string());
  };
  const std::vector<std::string> stationArgs = {
      "--lang", "en", "station",   "--port", bench, "--plan", dir / "station.csv",
      "--log",  log,  "--poll-ms", "20"};
  auto next = [](ChildProcess& station) { return station.FirstLine(20000); };
  {
    // apply first: unit 1 is given 10.0.2.1 by a plan of its own.
    Unit u1(dir, dir / "u1", 1);
    const Outcome o = applyPlan("a.csv", 1, "10.0.2.1");
    EXPECT_EQ(o.exit, 0) << o.out << o.err;
  }
  {
    // Then the station, on its own plan: unit 2 gets the next address nobody holds, and unit 1,
    // plugged in there, is checked against its own address.
    Cli station(stationArgs);
    EXPECT_NE(next(station.process()).find("1 already given"), std::string::npos);
    {
      Unit u2(dir, bench, 2);
      EXPECT_EQ(next(station.process()).rfind(Mac(2) + ": row 3 done", 0), 0u);
    }
    {
      Unit u1(dir, bench, 1);
      EXPECT_EQ(next(station.process()).rfind(Mac(1) + ": row 2 unchanged (checked again)", 0), 0u);
    }
    // While the station runs, the ledger is its own: an apply on it is refused, naming it.
    {
      Unit u3(dir, dir / "u3", 3);
      const Outcome busy = applyPlan("c.csv", 3, "10.0.2.3");
      EXPECT_EQ(busy.exit, 11) << busy.err;
      EXPECT_NE(busy.err.find("in use by velkorin-cli (PID "), std::string::npos) << busy.err;
    }
    station.process().Signal(SIGINT);
    EXPECT_EQ(station.Finish().exit, 0);
  }
  EXPECT_EQ(ipOf(3), "");
  {
    // A plan that gives unit 2 another address, or unit 3 an address unit 1 holds: each row
    // fails with nothing sent, saying how to free it.
    Unit u2(dir, dir / "u2", 2);
    Unit u3(dir, dir / "u3", 3);
    const Outcome other = applyPlan("b.csv", 2, "10.0.2.9");
    EXPECT_EQ(other.exit, 9) << other.out << other.err;
    EXPECT_NE(other.out.find(Mac(2) + " holds 10.0.2.2 in this ledger; release it first"),
              std::string::npos)
        << other.out;
    const Outcome taken = applyPlan("c.csv", 3, "10.0.2.1");
    EXPECT_EQ(taken.exit, 9) << taken.out << taken.err;
    EXPECT_NE(taken.out.find("10.0.2.1 is given to " + Mac(1) + " in this ledger"),
              std::string::npos)
        << taken.out;
    EXPECT_EQ(ipOf(2), "10.0.2.2");
    EXPECT_NE(ipOf(3), "10.0.2.1");

    // Unit 1 was replaced: once released, its address goes to unit 3.
    const Outcome released =
        RunCli({"--lang", "en", "release", "--log", log, "--mac", Mac(1), "--why", "replaced"});
    EXPECT_EQ(released.exit, 0) << released.err;
    const Outcome again = RunCli({"--lang", "en", "release", "--log", log, "--mac", Mac(1)});
    EXPECT_EQ(again.exit, 2) << again.err;
    EXPECT_NE(again.err.find("holds nothing in this ledger"), std::string::npos) << again.err;
    EXPECT_EQ(applyPlan("c.csv", 3, "10.0.2.1").exit, 0);
    EXPECT_EQ(ipOf(3), "10.0.2.1");

    // An audit read leaves a "checked" line with what the unit holds, and gives nothing.
    const Outcome read = RunCli({"read", "--port", dir / "u2", "--log", log, "--json"});
    EXPECT_EQ(read.exit, 0) << read.err;
  }

  // The ledger: every outcome of a given row carries the plan and what the unit held; no address
  // went to two MACs at once.
  std::map<std::string, std::string> holder;
  std::vector<std::string> results;
  for (const Json& entry : JsonLines(ReadText(log))) {
    ASSERT_FALSE(entry.is_discarded());
    const std::string mac = entry["mac"], result = entry["result"];
    results.push_back(mac.substr(15) + " " + result);
    if (result == "released") {
      std::erase_if(holder, [&](const auto& h) { return h.second == mac; });
      EXPECT_EQ(entry["detail"], "replaced");
      continue;
    }
    if (result == "checked") {
      EXPECT_EQ(entry["held"]["ipAddress"], "10.0.2.2");
      continue;
    }
    EXPECT_TRUE(entry["plan"].is_string()) << entry;
    EXPECT_TRUE(entry["time"].get<std::string>().size() == 25) << entry;  // with its offset
    if (result == "done" || result == "unchanged") {
      const std::string ip = entry["values"]["ipAddress"];
      EXPECT_EQ(entry["held"]["ipAddress"], ip) << entry;
      const auto [it, fresh] = holder.emplace(ip, mac);
      EXPECT_EQ(it->second, mac) << ip << " given twice";
    }
  }
  const std::vector<std::string> expected = {"01 started",      "01 done",         "02 started",
                                             "02 done",         "01 started",      "01 unchanged",
                                             "02 address-held", "03 address-held", "01 released",
                                             "03 started",      "03 done",         "02 checked"};
  EXPECT_EQ(results, expected);
}

TEST(Files, TwoStationsNeverShareALogAndADamagedLogIsRefused) {
  TempDir dir;
  const std::string plan = dir / "p.csv";
  WriteText(plan, "ipAddress,serverIpAddress\n10.0.3.1,10.0.3.200\n10.0.3.2,10.0.3.200\n");
  const std::string log = dir / "log.jsonl";
  const std::vector<std::string> args = {"station", "--port",  dir / "none", "--plan",
                                         plan,      "--log",   log,          "--poll-ms", "50"};
  {
    Cli first(args);
    EXPECT_NE(first.process().FirstLine().find("waiting for a gateway"), std::string::npos);
    const Outcome second = RunCli(args);
    EXPECT_EQ(second.exit, 11) << second.err;
    EXPECT_NE(second.err.find("in use by velkorin-cli (PID "), std::string::npos) << second.err;
    first.process().Signal(SIGINT);
    EXPECT_EQ(first.Finish().exit, 0);
  }
  const std::string damaged =
      R"({"time":"t","mac":"00-00-00-00-00-01","row":2,"result":"started"})"
      "\n{\"time\":\"t\",\"mac\":\"00-0\n"
      R"({"time":"t","mac":"00-00-00-00-00-01","row":2,"result":"done"})"
      "\n";
  WriteText(log, damaged);
  const Outcome refused = RunCli(args);
  EXPECT_EQ(refused.exit, 2) << refused.err;
  EXPECT_NE(refused.err.find("line 2 is damaged"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadText(log), damaged);
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// Stopped at once, each command still says what happened: under --json an object with what the
// gateway accepted, a station's log closes the unit's line, and a plan that wrote a row before
// the stop does not claim that nothing was written.
TEST(Interrupts, EveryWayOutSaysWhatHappened) {
  TempDir dir;
  Sim slowEcho({"--state", dir / "a.json", "--fault", "Z:hold"});
  Cli write({"write", "--ip", "10.7.7.8", "--port", slowEcho.port(), "--json"});
  ASSERT_TRUE(slowEcho.process().WaitForStderr("holding the reply to 'Z'"));
  write.process().Signal(SIGINT);
  ASSERT_TRUE(write.process().WaitForStderr("letting the write in progress finish"));
  write.process().Signal(SIGTERM);
  const Outcome stopped = write.Finish();
  EXPECT_EQ(stopped.exit, 8) << stopped.err;
  const Json j = Json::parse(stopped.out, nullptr, false);
  EXPECT_EQ(j["error"], 8) << stopped.out;
  EXPECT_EQ(j["written"], true) << stopped.out;
  EXPECT_EQ(j["accepted"], Json::parse(R"([":Y"])")) << stopped.out;
  EXPECT_EQ(j["unconfirmed"], ":Z") << stopped.out;

  // The station: the unit's "started" line is closed by the stop itself.
  const std::string link = dir / "bench";
  const std::string log = dir / "log.jsonl";
  WriteText(dir / "plan.csv", "ipAddress,serverIpAddress\n10.0.4.1,10.0.4.200\n");
  WriteText(dir / "unit.json", R"({"mac":"00-00-00-00-00-44"})");
  {
    Cli station({"station", "--port", link, "--plan", dir / "plan.csv", "--log", log,
                 "--poll-ms", "20"});
    EXPECT_NE(station.process().FirstLine().find("waiting for a gateway"), std::string::npos);
    Sim unit({"--link", link, "--state", dir / "unit.json", "--fault", "Z:hold"});
    ASSERT_TRUE(unit.process().WaitForStderr("holding the reply to 'Z'"));
    station.process().Signal(SIGINT);
    ASSERT_TRUE(station.process().WaitForStderr("letting the write in progress finish"));
    station.process().Signal(SIGINT);
    EXPECT_EQ(station.Finish().exit, 8);
  }
  const std::vector<Json> entries = JsonLines(ReadText(log));
  ASSERT_EQ(entries.size(), 2u) << ReadText(log);
  EXPECT_EQ(entries[0]["result"], "started");
  EXPECT_EQ(entries[1]["result"], "interrupted");
  EXPECT_EQ(entries[1]["mac"], "00-00-00-00-00-44");

  // A plan: one row written, then Ctrl+C while the next is being read. The row being read ends
  // without a write, no new row starts, and every row not run is reported skipped, with the
  // summary; a second Ctrl+C would still stop at once.
  Sim fast({"--state", dir / "fast.json", "--mac", "00-00-00-00-00-45"});
  Sim slowRead({"--state", dir / "slow.json", "--mac", "00-00-00-00-00-46", "--fault", "P:hold"});
  Sim last({"--state", dir / "last.json", "--mac", "00-00-00-00-00-47"});
  WriteText(dir / "three.csv", "port,ipAddress,serverIpAddress\n" + fast.port() +
                                   ",10.0.5.1,10.0.5.200\n" + slowRead.port() +
                                   ",10.0.5.2,10.0.5.200\n" + last.port() +
                                   ",10.0.5.3,10.0.5.200\n");
  Cli apply({"--lang", "en", "apply", "--plan", dir / "three.csv", "--jobs", "1", "--json"});
  const std::string first = apply.process().FirstLine();
  EXPECT_EQ(Json::parse(first, nullptr, false)["result"], "done") << first;
  ASSERT_TRUE(slowRead.process().WaitForStderr("holding the reply to 'P'"));
  apply.process().Signal(SIGINT);
  ASSERT_TRUE(apply.process().WaitForStderr("starting no new row"));
  slowRead.process().Signal(SIGUSR1);
  const Outcome applied = apply.Finish();
  EXPECT_EQ(applied.exit, 8) << applied.err;
  std::vector<Json> lines;
  std::istringstream out(applied.out);
  for (std::string line; std::getline(out, line);)
    lines.push_back(Json::parse(line, nullptr, false));
  ASSERT_EQ(lines.size(), 3u) << applied.out;  // the two rows after the first, and the summary
  EXPECT_EQ(lines[0]["row"], 3);
  EXPECT_EQ(lines[0]["result"], "skipped");
  EXPECT_EQ(lines[1]["row"], 4);
  EXPECT_EQ(lines[1]["result"], "skipped");
  EXPECT_EQ(lines[2]["summary"]["done"], 1) << applied.out;
  EXPECT_EQ(lines[2]["summary"]["skipped"], 2) << applied.out;
  EXPECT_FALSE(Exists(dir / "slow.json"));
  EXPECT_FALSE(Exists(dir / "last.json"));
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// Stopped at once while its values are read back after the save, a unit is reported as what it
// is: written and saved, not checked. The first interrupt lets the check finish.
TEST(Outcomes, AStopInTheReadBackSaysTheUnitWasSaved) {
  TempDir dir;
  // Each read of the network block is held: the unit's first read, then its read-back.
  const std::string secondHold = "until SIGUSR1\nvelkorin-sim: holding the reply to 'P'";
  Sim sim({"--state", dir / "a.json", "--mac", "00-00-00-00-02-01", "--fault", "P:hold"});
  WriteText(dir / "plan.csv",
            "port,ipAddress,serverIpAddress\n" + sim.port() + ",10.0.6.1,10.0.6.200\n");
  Cli apply({"apply", "--plan", dir / "plan.csv", "--json"});
  ASSERT_TRUE(sim.process().WaitForStderr("holding the reply to 'P'"));
  sim.process().Signal(SIGUSR1);
  ASSERT_TRUE(sim.process().WaitForStderr(secondHold));
  apply.process().Signal(SIGINT);
  ASSERT_TRUE(apply.process().WaitForStderr("letting the write in progress finish"));
  apply.process().Signal(SIGTERM);
  const Outcome stopped = apply.Finish();
  sim.process().Signal(SIGUSR1);
  EXPECT_EQ(stopped.exit, 8) << stopped.err;
  EXPECT_NE(stopped.err.find("saved, not yet read back"), std::string::npos) << stopped.err;
  const Json j = Json::parse(stopped.out, nullptr, false);
  EXPECT_EQ(j["written"], true) << stopped.out;
  EXPECT_EQ(j["inFlight"][0]["result"], "unverified") << stopped.out;
  EXPECT_EQ(Json::parse(ReadText(dir / "a.json"))["ipAddress"], "10.0.6.1");

  // The station closes the unit's line with the same outcome.
  const std::string link = dir / "bench";
  const std::string log = dir / "log.jsonl";
  WriteText(dir / "bench.csv", "ipAddress,serverIpAddress\n10.0.6.2,10.0.6.200\n");
  WriteText(dir / "unit.json", R"({"mac":"00-00-00-00-02-02"})");
  {
    Cli station(
        {"station", "--port", link, "--plan", dir / "bench.csv", "--log", log, "--poll-ms", "20"});
    EXPECT_NE(station.process().FirstLine().find("waiting for a gateway"), std::string::npos);
    Sim unit({"--link", link, "--state", dir / "unit.json", "--fault", "P:hold"});
    ASSERT_TRUE(unit.process().WaitForStderr("holding the reply to 'P'"));
    unit.process().Signal(SIGUSR1);
    ASSERT_TRUE(unit.process().WaitForStderr(secondHold));
    station.process().Signal(SIGINT);
    ASSERT_TRUE(station.process().WaitForStderr("letting the write in progress finish"));
    station.process().Signal(SIGINT);
    const Outcome end = station.Finish();
    EXPECT_EQ(end.exit, 8) << end.err;
    EXPECT_NE(end.err.find("before it was read back"), std::string::npos) << end.err;
  }
  const std::vector<Json> entries = JsonLines(ReadText(log));
  ASSERT_EQ(entries.size(), 2u) << ReadText(log);
  EXPECT_EQ(entries[0]["result"], "started");
  EXPECT_EQ(entries[1]["result"], "unverified");
  EXPECT_EQ(Json::parse(ReadText(dir / "unit.json"))["ipAddress"], "10.0.6.2");
}

// A row is checked on the values its unit will hold: a finding the row brings fails that row
// alone, with nothing sent; one on what the unit already holds and the row leaves alone is the
// unit's own, said as a warning.
TEST(Outcomes, RowsAreCheckedOnTheValuesTheirUnitsWillHold) {
  TempDir dir;
  // The unit keeps 255.255.255.0: .255 is its broadcast address, which the cell alone can't show.
  Sim broadcast({"--state", dir / "a.json", "--mac", "00-00-00-00-03-01"});
  Sim fine({"--state", dir / "b.json", "--mac", "00-00-00-00-03-02"});
  WriteText(dir / "c.json", R"({"mac":"00-00-00-00-03-03","gatewayAddress":"10.9.9.9"})");
  Sim ownOdd({"--state", dir / "c.json"});
  // The unit keeps no gateway and its server 192.168.0.200: moved to 10.0.0.5 alone, it could not
  // reach the server.
  Sim unreachable({"--state", dir / "d.json", "--mac", "00-00-00-00-03-04"});
  const std::string plan = dir / "plan.csv";
  WriteText(plan, "port,ipAddress,serverPort\n" + broadcast.port() + ",192.168.0.255,\n" +
                      fine.port() + ",192.168.0.50,\n" + ownOdd.port() + ",,600\n" +
                      unreachable.port() + ",10.0.0.5,\n");
  const Outcome o = RunCli({"apply", "--plan", plan, "--json"});
  EXPECT_EQ(o.exit, 9) << o.err;
  std::map<int, Json> byRow;
  for (const Json& line : JsonLines(o.out)) {
    if (line.contains("row"))
      byRow[line["row"].get<int>()] = line;
  }
  EXPECT_EQ(byRow[2]["result"], "odd-addresses") << byRow[2];
  EXPECT_EQ(byRow[2]["error"], 9) << byRow[2];
  EXPECT_EQ(byRow[2]["written"], false) << byRow[2];
  EXPECT_NE(byRow[2]["findings"][0].get<std::string>().find("broadcast address"), std::string::npos)
      << byRow[2];
  EXPECT_FALSE(Exists(dir / "a.json"));
  EXPECT_EQ(byRow[3]["result"], "done") << byRow[3];
  EXPECT_EQ(byRow[4]["result"], "done") << byRow[4];
  EXPECT_EQ(byRow[4]["findings"], Json::array()) << byRow[4];
  EXPECT_NE(byRow[4]["ownFindings"][0].get<std::string>().find("10.9.9.9"), std::string::npos)
      << byRow[4];
  EXPECT_EQ(byRow[5]["result"], "odd-addresses") << byRow[5];
  EXPECT_EQ(
      byRow[5]["findings"],
      Json::parse(
          R"(["the server IP address 192.168.0.200 is outside the subnet 255.255.255.0 and no gateway is set, so the unit cannot reach it"])"))
      << byRow[5];
  EXPECT_FALSE(Exists(dir / "d.json"));

  // Let through, the row is written.
  const Outcome allowed = RunCli({"apply", "--plan", plan, "--allow-odd-addresses"});
  EXPECT_EQ(allowed.exit, 0) << allowed.err << allowed.out;
  EXPECT_EQ(Json::parse(ReadText(dir / "a.json"))["ipAddress"], "192.168.0.255");
  EXPECT_EQ(Json::parse(ReadText(dir / "d.json"))["ipAddress"], "10.0.0.5");
}

// A station's port and log are checked before it waits: a port it cannot have and a log that
// keeps nothing are refused at once. Once it runs, the port is its own.
TEST(Outcomes, AStationsPortAndLogAreCheckedAtOnceAndThePortKept) {
  TempDir dir;
  const std::string plan = dir / "p.csv";
  WriteText(plan, "ipAddress,serverIpAddress\n10.0.7.1,10.0.7.200\n");
  WriteText(dir / "regular", "not a port\n");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  Sim sim({"--state", dir / "a.json", "--mac", "00-00-00-00-04-01"});
  const struct {
    std::string port, log;
    int exit;
    const char* said;
  } cases[] = {
      {"", dir / "log.jsonl", 2, "the port name is empty"},
      {dir / "regular", dir / "log.jsonl", 3, ""},
      {"/dev/null", dir / "log.jsonl", 3, ""},
      {sim.port(), "/dev/null", 2, "must be a regular file"},
      {sim.port(), dir / "fifo", 2, "must be a regular file"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunCli({"station", "--port", c.port, "--plan", plan, "--log", c.log});
    EXPECT_EQ(o.exit, c.exit) << c.port << " " << c.log << ": " << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
  }
  EXPECT_FALSE(Exists(dir / "log.jsonl"));

  {
    Cli station({"station", "--port", sim.port(), "--plan", plan, "--log", dir / "log.jsonl",
                 "--poll-ms", "20"});
    EXPECT_NE(station.process().FirstLine().find("waiting for a gateway"), std::string::npos);
    EXPECT_NE(station.process().FirstLine().find("row 2 done"), std::string::npos);
    // Held by the station: neither a write nor a second station can take it in between.
    const Outcome write = RunCli({"write", "--port", sim.port(), "--ip", "10.0.7.9"});
    EXPECT_EQ(write.exit, 3) << write.err;
    EXPECT_NE(write.err.find("velkorin-cli"), std::string::npos) << write.err;
    const Outcome second =
        RunCli({"station", "--port", sim.port(), "--plan", plan, "--log", dir / "other.jsonl"});
    EXPECT_EQ(second.exit, 3) << second.err;
    station.process().Signal(SIGINT);
    EXPECT_EQ(station.Finish().exit, 0);
  }
  EXPECT_EQ(Json::parse(ReadText(dir / "a.json"))["ipAddress"], "10.0.7.1");

  // apply's report is emptied when it is opened: a station's log is refused as one, untouched.
  const std::string ledger = ReadText(dir / "log.jsonl");
  WriteText(dir / "apply.csv",
            "port,ipAddress,serverIpAddress\n" + sim.port() + ",10.0.7.2,10.0.7.200\n");
  const Outcome report =
      RunCli({"apply", "--plan", dir / "apply.csv", "--report", dir / "log.jsonl"});
  EXPECT_EQ(report.exit, 2) << report.err;
  EXPECT_NE(report.err.find("is a station's log"), std::string::npos) << report.err;
  EXPECT_EQ(ReadText(dir / "log.jsonl"), ledger);
}

// Output that never reaches its reader is a failed run, whatever the command.
TEST(Outcomes, OutputThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  Sim sim({"--state", dir / "a.json", "--mac", "00-00-00-00-05-01"});
  const std::string cli = VELKORIN_CLI_PATH;
  for (const std::string& command :
       {cli + " read --json --port " + sim.port(), cli + " diff --ip 10.0.8.1 --port " + sim.port(),
        cli + " write --json --ip 10.0.8.2 --port " + sim.port()}) {
    ChildProcess shell("/bin/sh", {"-c", command + " >/dev/full"}, true);
    EXPECT_EQ(shell.Stop(0, 30000), 11) << command;
    const std::string err = shell.Stderr();
    EXPECT_NE(err.find("the output could not be written"), std::string::npos) << err;
    if (command.find(" write ") != std::string::npos) {
      EXPECT_NE(err.find("units already written:"), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// A row whose record of unfinished writes cannot be kept sends nothing, and the run says the
// record failed (11), as the exit code table does, not that a row failed (9).
TEST(Outcomes, ARecordThatCannotBeKeptEndsTheRunWithItsOwnCode) {
  TempDir dir;
  Sim sim({"--state", dir / "a.json", "--mac", "00-00-00-00-06-01"});
  WriteText(dir / "plan.csv",
            "port,ipAddress,serverIpAddress\n" + sim.port() + ",10.0.9.1,10.0.9.200\n");
  // The record's folder would be made under a file: no system lets that, root or not.
  WriteText(dir / "not-a-folder", "");
  ::setenv("XDG_STATE_HOME", (dir / "not-a-folder").c_str(), 1);
  ::setenv("VELKORIN_UNFINISHED_WRITES", (dir / "not-a-folder/machine").c_str(), 1);
  const Outcome o = RunCli({"apply", "--plan", dir / "plan.csv", "--json"});
  EXPECT_EQ(o.exit, 11) << o.err;
  const std::vector<Json> lines = JsonLines(o.out);
  ASSERT_FALSE(lines.empty()) << o.out;
  EXPECT_EQ(lines.front()["result"], "record-failed") << o.out;
  EXPECT_EQ(lines.front()["error"], 11) << o.out;
  EXPECT_FALSE(Exists(dir / "a.json"));
}

}  // namespace
}  // namespace velkorin
