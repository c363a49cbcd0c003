// The site ledger's lines: what a line keeps, and its times read as instants.
#include <gtest/gtest.h>

#include "commissioning/ledger.h"

namespace velkorin::commissioning {
namespace {

TEST(LedgerTime, ReadsZAndOffsetsAsTheSameInstant) {
  struct Case {
    const char* time;
    std::optional<long long> millis;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-12-14T02:00:00Z", 1797213600000},
      {"2026-12-14T11:00:00+09:00", 1797213600000},
      {"2026-12-13T21:30:00-04:30", 1797213600000},
      {"2026-12-14T02:00:00.250Z", 1797213600250},
      {"2026-12-14T02:00:00.5+00:00", 1797213600500},
      {"2024-02-29T00:00:00Z", 1709164800000},  // a leap day
      {"2026-12-14 02:00:00Z", std::nullopt},
      {"2026-12-14T02:00:00", std::nullopt},  // no zone: not an instant
      {"2026-12-14T02:00:00+0900", std::nullopt},
      {"2026-13-14T02:00:00Z", std::nullopt},
      {"2026-12-14T02:00:00.Z", std::nullopt},
      {"2026-12-14T02:00:00Zjunk", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InstantOf(c.time), c.millis) << c.time;
}

TEST(LedgerLines, KeepThePlanAndTheHeldValuesAndPassOverDamage) {
  // Aggregate initialisation in declaration order: time, mac, row, result, values, detail, plan,
  // held.
  StationEntry done{"2026-12-14T11:00:00+09:00",
                    "00-1A-2B-3C-4D-5E",
                    3,
                    Outcome::Done,
                    R"({"ipAddress":"10.0.0.3"})",
                    "",
                    "/site/plan.csv",
                    R"({"mac":"00-1A-2B-3C-4D-5E","ipAddress":"10.0.0.3"})"};
  // Text lines: 1 the full entry, 2 an older entry with no plan or held values, 3 damage, 4 a
  // passed-over entry, 5 a release.
  const std::string text = StationEntryJson(done) + "\n" +
                           R"({"time":"2026-01-01T00:00:00Z","mac":"M2","row":2,"result":"done"})"
                           "\nnot a line\n" +
                           StationEntryJson(PassedOverEntry("2026-12-14T11:05:00+09:00", 3)) +
                           "\n" +
                           R"({"time":"2026-12-14T11:06:00+09:00","mac":"00-1A-2B-3C-4D-5E",)"
                           R"("row":0,"result":"released","detail":"replaced"})"
                           "\n";
  const std::vector<LedgerLine> lines = ReadLedgerLines(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, 1);
  EXPECT_EQ(lines[0].entry.plan, "/site/plan.csv");
  // Held comes back with its keys sorted, ipAddress before mac, not in the order they were
  // written.
  EXPECT_EQ(lines[0].entry.held, R"({"ipAddress":"10.0.0.3","mac":"00-1A-2B-3C-4D-5E"})");
  EXPECT_EQ(lines[0].entry.values, R"({"ipAddress":"10.0.0.3"})");
  // An older line: no plan, nothing held.
  EXPECT_EQ(lines[1].line, 2);
  EXPECT_TRUE(lines[1].entry.plan.empty());
  EXPECT_TRUE(lines[1].entry.held.empty());
  // Line numbers count every text line from 1, damaged ones included.
  EXPECT_EQ(lines[2].line, 5);
  EXPECT_EQ(lines[2].entry.result, Outcome::Released);
  EXPECT_EQ(lines[2].entry.detail, "replaced");
  // The results the ledger's own commands write are entries, not damage; damage a passed-over
  // line follows is forgiven.
  EXPECT_EQ(ReadStationLog(text).damagedLine, 0);  // passed over by line 4
  // A released entry written out again reads back as exactly one entry.
  EXPECT_EQ(ReadStationLog(lines.empty() ? "" : StationEntryJson(lines[2].entry) + "\n").entries,
            1);
}

// The ledger's promise, line by line: what each MAC holds once the lines before are read.
TEST(LedgerPromise, AnAddressIsGivenAtStartedKeptOnceWrittenAndFreedOnlyByRelease) {
  // Rows above 0 carry a plan. values holds an ipAddress only when ip is non-empty, and every
  // result name used here is one OutcomeFromName knows.
  const auto line = [](const char* mac, int row, const char* result, const char* ip,
                       const char* plan = "/p/a.csv") {
    StationEntry e;
    e.time = "2026-12-14T11:00:00+09:00";
    e.mac = mac;
    e.row = row;
    e.result = *OutcomeFromName(result);
    e.plan = row > 0 ? plan : "";
    e.values = ip[0] != '\0' ? std::string(R"({"ipAddress":")") + ip + "\"}" : "{}";
    return StationEntryJson(e) + "\n";
  };
  struct Case {
    const char* name;
    std::string log;
    // The expected key per MAC: "@" plus the address when the row has one, otherwise "#", the row,
    // "#" and the plan.
    std::map<std::string, std::string> keyOfMac;
  };
  // Across the cases, a started row holds its address until a failure before any write, a refusal
  // or a release frees it. A later failed visit keeps an address that an earlier one confirmed. A
  // second MAC never takes an address that is already held.
  const Case cases[] = {
      {"given at started, before any outcome (a crash)",
       line("M1", 2, "started", "10.0.0.2"),
       {{"M1", "@10.0.0.2"}}},
      {"a row that failed before any write frees its address",
       line("M1", 2, "started", "10.0.0.2") + line("M1", 2, "failed", "10.0.0.2"),
       {}},
      {"so does a refusal for odd addresses or another unit",
       line("M1", 2, "started", "10.0.0.2") + line("M1", 2, "odd-addresses", "10.0.0.2") +
           line("M2", 3, "started", "10.0.0.3") + line("M2", 3, "other-unit", "10.0.0.3"),
       {}},
      {"a write cut off keeps it: the unit may hold it",
       line("M1", 2, "started", "10.0.0.2") + line("M1", 2, "partly-written", "10.0.0.2"),
       {{"M1", "@10.0.0.2"}}},
      {"a later visit that fails keeps what an earlier one confirmed",
       line("M1", 2, "started", "10.0.0.2") + line("M1", 2, "unchanged", "10.0.0.2") +
           line("M1", 2, "started", "10.0.0.2") + line("M1", 2, "failed", "10.0.0.2"),
       {{"M1", "@10.0.0.2"}}},
      {"an address given never goes to a second MAC, whatever its lines say",
       line("M1", 2, "started", "10.0.0.2") + line("M2", 5, "started", "10.0.0.2", "/p/b.csv") +
           line("M2", 5, "done", "10.0.0.2", "/p/b.csv"),
       {{"M1", "@10.0.0.2"}}},
      {"one address across two plans is one row",
       line("M1", 2, "started", "10.0.0.2") + line("M1", 2, "done", "10.0.0.2") +
           line("M1", 7, "started", "10.0.0.2", "/p/b.csv") +
           line("M1", 7, "unchanged", "10.0.0.2", "/p/b.csv"),
       {{"M1", "@10.0.0.2"}}},
      {"a row with no address is known by its plan and line",
       line("M1", 2, "started", "") + line("M1", 2, "done", "") +
           line("M2", 2, "started", "", "/p/b.csv"),
       {{"M1", "#2#/p/a.csv"}, {"M2", "#2#/p/b.csv"}}},
      {"released frees it for another unit",
       line("M1", 2, "started", "10.0.0.2") + line("M1", 2, "done", "10.0.0.2") +
           line("M1", 0, "released", "") + line("M2", 2, "started", "10.0.0.2") +
           line("M2", 2, "done", "10.0.0.2"),
       {{"M2", "@10.0.0.2"}}},
      {"a check gives nothing", line("M1", 0, "checked", ""), {}},
  };
  for (const Case& c : cases) {
    const StationMemory memory = ReadStationLog(c.log);
    EXPECT_EQ(memory.damagedLine, 0) << c.name;
    EXPECT_EQ(memory.keyOfMac, c.keyOfMac) << c.name << "\n" << c.log;
    // The two maps always agree: a key has one MAC, a MAC one key.
    std::map<std::string, std::string> back;
    for (const auto& [mac, key] : memory.keyOfMac)
      back[key] = mac;
    // macOfKey must be exactly the inverse of keyOfMac; a key claimed twice would collapse in back
    // and fail this check.
    EXPECT_EQ(memory.macOfKey, back) << c.name;
  }
}

}  // namespace
}  // namespace velkorin::commissioning
