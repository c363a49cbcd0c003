// The handover document's model: which units it lists, in which order, marked how, and what it
// refuses; the escaping of its HTML and CSV.
#include <gtest/gtest.h>

#include "commissioning/handover.h"

namespace velkorin::commissioning {
namespace {

// Builds one ledger line as JSON with a trailing newline. extra is spliced in before the closing
// brace to add held values or a detail, e.g. Line(t, kA, 2, "done") gives
// {"time":"t","mac":"00-00-00-00-00-0A","row":2,"result":"done"} followed by a newline.
std::string Line(const std::string& time, const std::string& mac, int row,
                 const std::string& result, const std::string& extra = "") {
  return R"({"time":")" + time + R"(","mac":")" + mac + R"(","row":)" + std::to_string(row) +
         R"(,"result":")" + result + "\"" + extra + "}\n";
}

// Builds the held object a line may carry. Only the IP, mask and gateway vary, which is enough to
// drive the address findings; every other value is fixed, and its mac "x" differs from the line's
// own.
std::string Held(const std::string& ip, const std::string& mask = "255.255.255.0",
                 const std::string& gateway = "0.0.0.0") {
  return R"(,"held":{"mac":"x","ipAddress":")" + ip + R"(","subnetMask":")" + mask +
         R"(","gatewayAddress":")" + gateway +
         R"(","serverIpAddress":"10.0.0.200","serverPort":502,"mbtAduId":1,"baudRate":9600,)"
         R"("timeoutMs":300,"rs485Id":1,"parity":"even"})";
}

// Three MACs in the hyphenated upper-case spelling that the model reports; the spelling case below
// expects other forms to fold into this one.
const char* kA = "00-00-00-00-00-0A";
const char* kB = "00-00-00-00-00-0B";
const char* kC = "00-00-00-00-00-0C";

// Flattens the units in table order, with "!" appended to any unit that needs a check, so one
// vector comparison covers both the order and the marks.
std::vector<std::string> Macs(const HandoverModel& model) {
  std::vector<std::string> macs;
  for (const HandoverUnit& unit : model.units)
    macs.push_back(unit.mac + (unit.needsCheck ? "!" : ""));
  return macs;
}

// Which units the table lists, first the ones to check; each by its latest result.
TEST(Handover, ListsEachUnitOnceByItsLatestResultTheOnesToCheckFirst) {
  struct Case {
    const char* what;
    std::string ledger;
    std::vector<std::string> macs;  // in the table's order; "!" marks a unit to check
  };
  const std::string t1 = "2026-12-14T10:00:00+09:00", t2 = "2026-12-14T10:05:00+09:00",
                    t3 = "2026-12-14T10:10:00+09:00";
  // In the Z case, 01:30Z is 10:30 at +09:00, which is later than the 10:00+09:00 "done" line, so
  // A's latest result is the failure. In the "-" case, neither the MAC "-" nor a passed-over line
  // makes a unit, so only B is listed. A torn final line is skipped rather than reported as
  // damage.
  const Case cases[] = {
      {"a failure after a success is the unit's state",
       Line(t1, kA, 2, "done") + Line(t2, kB, 3, "done") + Line(t3, kA, 2, "failed"),
       {std::string(kA) + "!", kB}},
      {"a success after a failure clears it",
       Line(t1, kA, 2, "partly-written") + Line(t2, kA, 2, "done"),
       {kA}},
      {"a check and a release are what they say, not problems",
       Line(t1, kA, 2, "done") + Line(t2, kA, 0, "checked") + Line(t3, kB, 0, "released"),
       {kA, kB}},
      {"a start with nothing after it is a problem",
       Line(t1, kA, 2, "done") + Line(t2, kB, 3, "started"),
       {std::string(kB) + "!", kA}},
      {"no row, other unit, address held are problems",
       Line(t1, kA, 0, "no-row") + Line(t2, kB, 3, "address-held") + Line(t3, kC, 4, "unchanged"),
       {std::string(kA) + "!", std::string(kB) + "!", kC}},
      {"\"-\" is no unit; the log's own lines are none either",
       Line(t1, "-", 0, "failed") + Line(t2, kA, 0, "passed-over") + Line(t3, kB, 2, "done"),
       {kB}},
      {"an offset and Z compare as instants: the Z line is the later one, though first",
       Line("2026-12-14T01:30:00Z", kA, 2, "failed") +
           Line("2026-12-14T10:00:00+09:00", kA, 2, "done") +
           Line("2026-12-14T09:10:00+09:00", kB, 3, "done"),
       {std::string(kA) + "!", kB}},
      {"one instant: the ledger's order decides",
       Line(t1, kA, 2, "failed") + Line(t1, kA, 2, "done"),
       {kA}},
      {"MACs in another spelling are one unit",
       Line(t1, "00:00:00:00:00:0a", 2, "failed") + Line(t2, kA, 2, "done"),
       {kA}},
      {"a torn last line (a station writing now) is passed over",
       Line(t1, kA, 2, "done") + R"({"time":"2026-12-14T10:)",
       {kA}},
  };
  for (const Case& c : cases) {
    // ReadHandover takes pairs of ledger name and text; a problem of None means every ledger was
    // read.
    const HandoverRead read = ReadHandover({{"site.jsonl", c.ledger}});
    // ASSERT stops the test at the first refused ledger, because its model would not be worth
    // comparing.
    ASSERT_EQ(read.problem, HandoverProblem::None) << c.what;
    EXPECT_EQ(Macs(read.model), c.macs) << c.what;
  }
}

TEST(Handover, ValuesComeFromTheLatestLineThatHoldsThemWithTheirFindings) {
  const std::string ledger =
      Line("2026-12-14T10:00:00Z", kA, 2, "done", Held("10.0.0.5")) +
      Line("2026-12-14T10:01:00Z", kA, 2, "done", Held("10.0.0.0", "255.255.255.0", "10.0.1.1")) +
      // A failure that could not read the unit keeps what was known of it.
      Line("2026-12-14T10:02:00Z", kA, 2, "failed", R"(,"detail":"no reply")") +
      // An older line: nothing known of the unit's values.
      Line("2026-12-14T10:03:00Z", kB, 3, "done");
  const HandoverRead read = ReadHandover({{"site.jsonl", ledger}});
  ASSERT_EQ(read.problem, HandoverProblem::None);
  // A is listed first because its latest result, the failure, needs a check.
  ASSERT_EQ(read.model.units.size(), 2u);
  const HandoverUnit& a = read.model.units[0];
  EXPECT_EQ(a.result, Outcome::Failed);
  EXPECT_EQ(a.time, "2026-12-14T10:02:00Z");
  // The failed line held nothing, so A's values come from the second line, the latest one that
  // held them.
  EXPECT_EQ(a.values[static_cast<int>(HeldValue::Ip)], "10.0.0.0");
  EXPECT_EQ(a.values[static_cast<int>(HeldValue::Speed)], "9600");
  EXPECT_EQ(a.findings[static_cast<int>(HeldValue::Ip)].size(), 1u);       // the network address
  EXPECT_EQ(a.findings[static_cast<int>(HeldValue::Gateway)].size(), 1u);  // outside the subnet
  EXPECT_TRUE(a.findings[static_cast<int>(HeldValue::Mask)].empty());
  const HandoverUnit& b = read.model.units[1];
  for (const auto& value : b.values)
    EXPECT_FALSE(value.has_value());
  // firstTime and lastTime span every line read, B's included, not just the lines that held
  // values.
  EXPECT_EQ(read.model.firstTime, "2026-12-14T10:00:00Z");
  EXPECT_EQ(read.model.lastTime, "2026-12-14T10:03:00Z");
}

TEST(Handover, HistoryIsEveryEntryOfEveryLedgerByInstant) {
  const std::string first = Line("2026-12-14T10:00:00+09:00", kA, 2, "started") +
                            Line("2026-12-14T10:00:00+09:00", kA, 2, "done") +
                            Line("2026-12-14T10:20:00+09:00", kB, 3, "done");
  const std::string second = Line("2026-12-14T01:10:00Z", kC, 2, "done") +
                             Line("2026-12-14T10:00:00+09:00", "-", 0, "failed");
  const HandoverRead read = ReadHandover({{"one.jsonl", first}, {"two.jsonl", second}});
  ASSERT_EQ(read.problem, HandoverProblem::None);
  std::vector<std::string> order;
  for (const HandoverEntry& e : read.model.history)
    order.push_back(std::to_string(e.ledger) + ":" + std::to_string(e.line));
  // Each entry is shown as ledger index and 1-based line number. 10:00+09:00 is 01:00Z, so 0:1,
  // 0:2 and 1:2 all share that instant and keep ledger order; then come 1:1 at 01:10Z and 0:3 at
  // 10:20+09:00, which is 01:20Z. History keeps the "-" entry, yet there are only three units.
  EXPECT_EQ(order, (std::vector<std::string>{"0:1", "0:2", "1:2", "1:1", "0:3"}));
  EXPECT_EQ(read.model.units.size(), 3u);
}

TEST(Handover, RefusesWhatIsNotALedgerADamagedOneAndOneWithoutUnits) {
  struct Case {
    const char* what;
    std::string text;
    HandoverProblem problem;
    int line;
  };
  const std::string good = Line("2026-12-14T10:00:00Z", kA, 2, "done");
  const Case cases[] = {
      {"a plan", "ipAddress,mac\n10.0.0.1,\n", HandoverProblem::NotLedger, 0},
      {"apply's report",
       R"({"row":2,"port":"/dev/ttyUSB0","result":"done"})"
       "\n",
       HandoverProblem::NotLedger, 0},
      {"damage before an entry", good + "garbage\n" + good, HandoverProblem::Damaged, 2},
      {"empty", "", HandoverProblem::NoUnits, 0},
      {"only units without a MAC", Line("2026-12-14T10:00:00Z", "-", 0, "failed"),
       HandoverProblem::NoUnits, 0},
  };
  for (const Case& c : cases) {
    // The bad ledger second: the refusal names which one.
    const HandoverRead read = ReadHandover(
        {{"good.jsonl", c.problem == HandoverProblem::NoUnits ? "" : good}, {"bad", c.text}});
    EXPECT_EQ(read.problem, c.problem) << c.what;
    if (c.problem != HandoverProblem::NoUnits) {
      EXPECT_EQ(read.ledger, 1u) << c.what;
    }
    EXPECT_EQ(read.line, c.line) << c.what;
  }
}

TEST(Handover, EscapesForHtmlAndKeepsCsvCellsInert) {
  // The five HTML-special characters, < > " & and ', become entities.
  EXPECT_EQ(HtmlEscaped(R"(<script>alert("x") & 'y'</script>)"),
            "&lt;script&gt;alert(&quot;x&quot;) &amp; &#39;y&#39;&lt;/script&gt;");
  // A cell starting with =, +, -, @, tab or CR gets a leading quote so it is not read as a
  // formula. A cell holding a comma, quote, CR or newline is wrapped in double quotes, with its
  // inner quotes doubled. An empty cell stays empty.
  const std::pair<const char*, const char*> cells[] = {
      {"10.0.0.1", "10.0.0.1"},
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a,b", "\"a,b\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
  };
  for (const auto& [text, cell] : cells)
    EXPECT_EQ(CsvCell(text), cell) << text;
}

TEST(Handover, HtmlAndCsvCarryTheMarkAndNothingUnescaped) {
  const std::string ledger =
      Line("2026-12-14T10:00:00Z", kA, 2, "failed", R"(,"detail":"<img src=x onerror=alert(1)>")") +
      Line("2026-12-14T10:01:00Z", "=cmd|' /C calc'!A0", 3, "done");
  const HandoverRead read = ReadHandover({{"site.jsonl", ledger}});
  ASSERT_EQ(read.problem, HandoverProblem::None);
  // The header's text fields go through the same escaping, as the checks on the escaped site name
  // show.
  HandoverHeader header{"<b>Plant & Co</b>", "Kim \"K\"", "1.2.3", Language::English};
  const std::string html = HandoverHtml(read.model, header);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;Plant &amp; Co&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos);  // nothing fetched from anywhere
  EXPECT_NE(html.find("⚠ CHECK"), std::string::npos);
  const std::string csv = HandoverCsv(read.model, header);
  // The CSV starts with the UTF-8 byte order mark.
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
  // Rows end in CRLF, and the MAC that looks like a formula starts its row behind a leading quote.
  EXPECT_NE(csv.find("\r\n'=cmd|' /C calc'!A0,"), std::string::npos) << csv;
  // A's latest line held no values, so its value cells read "not recorded".
  EXPECT_NE(csv.find(std::string(kA) + ",not recorded,"), std::string::npos) << csv;
}

}  // namespace
}  // namespace velkorin::commissioning
