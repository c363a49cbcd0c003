/*
 * Tests how profiles, plans and the station log are read from text, and what is checked in them.
 * ProfileFromJson turns one JSON object into WriteValues, and ApplyWriteValues lays those values
 * over a GatewaySettings. Output from SettingsJson must parse back as a profile. PlanFromText
 * reads CSV or a JSON array into rows, each carrying its source line, port, MAC and values.
 * FindPlanConflicts and CheckProfileAddresses then inspect those rows. ReadStationLog folds JSON
 * log lines into a StationMemory of rows, MACs and outcomes.
 */
#include "commissioning/profile.h"

#include <gtest/gtest.h>

#include "cli/settings_text.h"
#include "commissioning/ledger.h"

namespace velkorin::commissioning {
using namespace velkorin::cli;
namespace {

// A full settings record printed by SettingsJson must parse as a profile and, applied back, give
// the same record; a false result from ApplyWriteValues counts as success throughout these tests.
TEST(Profile, WhatReadPrintsIsAProfile) {
  GatewaySettings s;
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  s.ipAddress = 0x0A000005;
  s.subnetMask = 0xFFFF0000;
  s.serverIpAddress = 0x0A0000C8;
  s.serverPort = 5020;
  s.mbtAduId = 7;
  s.baudRate = 115200;
  s.timeoutMs = 900;
  s.parity = 1;
  s.rs485Id = 3;
  std::string error;
  const auto profile = ProfileFromJson(SettingsJson(s), error);
  ASSERT_TRUE(profile) << error;
  // The six MAC bytes come out as upper-case hexadecimal joined by hyphens.
  EXPECT_EQ(profile->mac, "00-1A-2B-3C-4D-5E");
  GatewaySettings back;
  // The MAC is copied by hand: the comparison only holds if the applied values leave it as it was.
  back.mac = s.mac;
  ASSERT_FALSE(ApplyWriteValues(profile->values, back));
  EXPECT_EQ(back, s);
}

// A unit can hold a parity code past odd; what `read --json` prints of it ("odd" and the code)
// writes that code back, and a profile may give the code with or without the name.
TEST(Profile, AParityCodePastOddIsWrittenBackAsTheCode) {
  struct Case {
    const char* text;
    std::uint8_t parity;
  };
  // Only the last case gives a name alone, and "odd" alone yields code 2. When the code is given,
  // it wins, up to 255.
  const Case cases[] = {
      {R"({"parity": "odd", "parityCode": 5})", 5},
      {R"({"parityCode": 5})", 5},
      {R"({"parityCode": 255})", 255},
      {R"({"parity": "none", "parityCode": 0})", 0},
      {R"({"parity": "odd"})", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto profile = ProfileFromJson(c.text, error);
    ASSERT_TRUE(profile) << error;
    EXPECT_TRUE(profile->values.Has(Field::Parity));
    GatewaySettings s;
    // The start value 1 differs from every expected code, so each case proves the write happened.
    s.parity = 1;
    ASSERT_FALSE(ApplyWriteValues(profile->values, s));
    EXPECT_EQ(s.parity, c.parity);
  }
  // What read prints of such a unit is a profile of it.
  GatewaySettings unit = DefaultSettings();
  // Code 5 is past odd, so SettingsJson has to print the code beside the name for it to survive.
  unit.parity = 5;
  std::string error;
  const auto profile = ProfileFromJson(SettingsJson(unit), error);
  ASSERT_TRUE(profile) << error;
  GatewaySettings back = unit;
  // Resetting to 0 makes the final equality depend on the code that came through the profile.
  back.parity = 0;
  ASSERT_FALSE(ApplyWriteValues(profile->values, back));
  EXPECT_EQ(back, unit);
  // A flag's parity over a profile's code replaces it.
  WriteValues flags;
  flags.parity = "even";
  WriteValues values = profile->values;
  // Overlay lets the flag's name replace the profile's code; the result 1 shows that "even" maps
  // to 1.
  values.Overlay(flags);
  ASSERT_FALSE(ApplyWriteValues(values, back));
  EXPECT_EQ(back.parity, 1);
}

// Each message is matched with find, so the expected text may be only the start of the refusal.
// The key is named whether the value has the wrong type, is out of range or disagrees with
// parityCode.
TEST(Profile, RefusalsNameTheKey) {
  struct Case {
    const char* text;
    const char* named;
  };
  const Case cases[] = {
      {R"({"serverPort": 70000})", "key \"serverPort\": expected 1-65535"},
      {R"({"serverPort": "502"})", "key \"serverPort\": expected a whole number"},
      {R"({"serverPort": -1})", "key \"serverPort\": expected a whole number"},
      {R"({"serverPort": 5.5})", "key \"serverPort\": expected a whole number"},
      {R"({"ipAddress": 17})", "key \"ipAddress\": expected a string"},
      {R"({"ipAddress": "10.0.0"})", "key \"ipAddress\": expected a dotted quad"},
      {R"({"parity": "Odd Parity!"})", "key \"parity\": expected none, even or odd"},
      {R"({"parityCode": 256})", "key \"parityCode\": expected a parity code from 0 to 255"},
      {R"({"parityCode": "5"})", "key \"parityCode\": expected a parity code from 0 to 255"},
      {R"({"parity": "even", "parityCode": 5})",
       "key \"parity\": \"even\" does not agree with parityCode 5, which is odd"},
      {R"({"parity": "odd", "parityCode": 1})",
       "key \"parity\": \"odd\" does not agree with parityCode 1, which is even"},
      {R"({"mac": "00-1A"})", "key \"mac\""},
      {R"({"ipadress": "10.0.0.1"})", "unknown key \"ipadress\""},
      {R"({"port": "/dev/ttyUSB0"})", "unknown key \"port\""},
      {R"({"retries": 3})", "unknown key \"retries\""},
      {R"([{"ipAddress": "10.0.0.1"}])", "expected a JSON object"},
      {"{\n\"ipAddress\": \"10.0.0.1\",\n}", "line 3"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The profile must be refused, and the message must contain the expected text.
    EXPECT_FALSE(ProfileFromJson(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
  }
}

// The CSV has a comment line, CRLF ends, a blank line, spaces around a cell and a quoted comma.
// Row line numbers count every physical line: comment 1, header 2, first row 3, blank 4, second
// row 5.
TEST(Plan, CsvAndJsonGiveTheSameRows) {
  std::string error;
  const auto csv = PlanFromText(
      "# site A\r\n"
      "port,ipAddress,serverPort,mac,parity\r\n"
      "/dev/ttyUSB0, 10.0.0.1 ,502,,\r\n"
      "\r\n"
      "\"/dev/tty,odd\",10.0.0.2,,00:1a:2b:3c:4d:5e,even\r\n",
      error);
  ASSERT_TRUE(csv) << error;
  ASSERT_EQ(csv->size(), 2u);
  EXPECT_EQ((*csv)[0].line, 3);
  EXPECT_EQ((*csv)[0].port, "/dev/ttyUSB0");
  EXPECT_EQ((*csv)[0].values.ip, "10.0.0.1");
  EXPECT_EQ((*csv)[0].values.serverPort, 502);
  // Empty cells leave a field unset, not empty.
  EXPECT_FALSE((*csv)[0].values.parity);
  EXPECT_FALSE((*csv)[0].mac);
  EXPECT_EQ((*csv)[1].line, 5);
  EXPECT_EQ((*csv)[1].port, "/dev/tty,odd");
  // A colon-separated lower-case MAC is stored in the same hyphenated upper-case form as a
  // profile's.
  EXPECT_EQ((*csv)[1].mac, "00-1A-2B-3C-4D-5E");
  EXPECT_FALSE((*csv)[1].values.serverPort);

  const auto json = PlanFromText(
      R"( [{"port": "/dev/ttyUSB0", "ipAddress": "10.0.0.1", "serverPort": 502},
           {"port": "/dev/tty,odd", "ipAddress": "10.0.0.2", "mac": "00-1A-2B-3C-4D-5E",
            "parity": "even"}])",
      error);
  ASSERT_TRUE(json) << error;
  ASSERT_EQ(json->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*json)[i].port, (*csv)[i].port);
    EXPECT_EQ((*json)[i].mac, (*csv)[i].mac);
    EXPECT_EQ((*json)[i].values.ip, (*csv)[i].values.ip);
    EXPECT_EQ((*json)[i].values.parity, (*csv)[i].values.parity);
    // In JSON, line is the entry's position counted from 1, not a line of the file.
    EXPECT_EQ((*json)[i].line, static_cast<int>(i) + 1);
  }

  // Saved as "CSV UTF-8" or by a Windows editor: a byte-order mark in front changes nothing.
  const auto marked = PlanFromText("\xEF\xBB\xBFport,ipAddress\n/dev/ttyUSB0,10.0.0.1\n", error);
  ASSERT_TRUE(marked) << error;
  EXPECT_EQ(marked->front().values.ip, "10.0.0.1");
  const auto markedJson = PlanFromText("\xEF\xBB\xBF[{\"port\": \"COM3\"}]", error);
  ASSERT_TRUE(markedJson) << error;
  EXPECT_EQ(markedJson->front().port, "COM3");
  EXPECT_TRUE(ProfileFromJson("\xEF\xBB\xBF{\"serverPort\": 502}", error)) << error;
}

// UTF-16 as `text` with its byte order mark, as PowerShell 5.1's `>` and Excel's "Unicode text"
// save it; `bigEndian` for the other order.
std::string Utf16(std::u16string_view text, bool bigEndian = false) {
  // The two mark bytes come first, ordered as the chosen byte order writes 0xFEFF.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t c : text) {
    // Each 16-bit unit is split in two. For 'p' (0x0070), little-endian gives 70 00 and big-endian
    // 00 70. A character beyond the BMP is already two surrogate units in the u16string, so both
    // go out in turn.
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// requirePort is passed as PlanFromText's third argument; a null firstIp marks a case that must be
// refused with text containing refusal.
TEST(Plan, FilesAreReadAsPeoplesToolsSaveThem) {
  struct Case {
    const char* name;
    std::string bytes;
    bool requirePort;
    const char* firstIp;  // nullptr: refused
    const char* refusal;  // what the refusal says
  };
  // substr(2) drops the byte order mark, leaving little-endian UTF-16 with zero high bytes and no
  // mark.
  const std::string noMark = Utf16(u"port,ipAddress\n").substr(2);
  const Case cases[] = {
      {"UTF-16 with its mark, Hangul in a comment",
       Utf16(u"# 2\uCE35 \uD604\uC7A5\r\nport,ipAddress\r\nCOM3,10.0.0.1\r\n"), true, "10.0.0.1",
       nullptr},
      {"UTF-16 big-endian", Utf16(u"port,ipAddress\nCOM3,10.0.0.2\n", true), true, "10.0.0.2",
       nullptr},
      {"UTF-16, a character beyond the BMP in a comment",
       Utf16(u"# \U0001F600\nport,ipAddress\nCOM3,10.0.0.3\n"), true, "10.0.0.3", nullptr},
      {"';' where the header has it, a quoted ';' kept",
       "port;ipAddress;serverPort\n\"COM;3\";10.0.0.4;502\n", true, "10.0.0.4", nullptr},
      {"a one-column header reads as ','", "ipAddress\n10.0.0.5\n", false, "10.0.0.5", nullptr},
      {"a station's plan may leave its port cells empty", "port,ipAddress\n,10.0.0.6\n", false,
       "10.0.0.6", nullptr},
      {"a plan whose rows run on their ports may not", "port,ipAddress\n,10.0.0.6\n", true,
       nullptr, "port"},
      {"UTF-16 whose mark was left off", noMark, true, nullptr,
       "UTF-16 without a byte order mark"},
      {"a lone surrogate", Utf16(u"port\n\xD800x\n"), true, nullptr, "not text"},
      {"binary", std::string("\x7F" "ELF\x02\x01\x00\x00", 8), true, nullptr, "not text"},
      {"another encoding (CP949)", "port,ipAddress\n# \xC7\xF6\xC0\xE5\n", true, nullptr,
       "not UTF-8 text"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto plan = PlanFromText(c.bytes, error, c.requirePort);
    // Refused cases check the message, then that it carries no NUL and not the first byte of the
    // other-encoding comment.
    if (c.firstIp == nullptr) {
      EXPECT_FALSE(plan) << c.name;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
      // Never the file's own bytes.
      EXPECT_EQ(error.find('\0'), std::string::npos) << c.name;
      EXPECT_EQ(error.find("\xC7"), std::string::npos) << c.name;
      continue;
    }
    // Accepted cases only need the first row's IP to match.
    ASSERT_TRUE(plan) << c.name << ": " << error;
    EXPECT_EQ(plan->front().values.ip, c.firstIp) << c.name;
  }
  std::string error;
  // A UTF-16 profile is decoded the same way, and its parity text is kept as written at parse
  // time.
  const auto profile = ProfileFromJson(Utf16(u"{\"parity\": \"None Parity\"}"), error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(profile->values.parity, "None Parity");
}

// A name that is almost right is taken where it plainly means one column or key, and otherwise
// answered with the nearest one; a profile names every unknown key at once.
TEST(Plan, NamesAreMatchedWithoutCaseAndTheNearestIsSuggested) {
  struct Case {
    std::string text;
    bool plan;
    std::vector<std::string> said;  // empty: taken
  };
  // Header and key names match regardless of case. A name that is unknown but close gets the
  // nearest one suggested. Two names that differ only in case count as the same column or key and
  // are refused.
  const Case cases[] = {
      {"Port,BaudRate,IPADDRESS\nCOM3,9600,10.0.0.1\n", true, {}},
      {"port,ip\nCOM3,10.0.0.1\n", true,
       {"unknown column \"ip\" (did you mean \"ipAddress\"?", "the columns are port, mac, "}},
      {"port,Address\nCOM3,10.0.0.1\n", true, {"did you mean \"ipAddress\"?"}},
      {"port,baudrat\nCOM3,9600\n", true, {"did you mean \"baudRate\"?"}},
      {"port,Port\nCOM3,COM4\n", true, {"\"port\""}},
      {R"({"BaudRate": 9600, "Parity": "None"})", false, {}},
      {R"({"ip": "10.0.0.1", "retries": 3})", false,
       {"unknown key \"ip\" (did you mean \"ipAddress\"?", "unknown key \"retries\""}},
      {R"({"baudRate": 9600, "BaudRate": 9600})", false, {"baudRate"}},
  };
  for (const Case& c : cases) {
    std::string error;
    // c.plan picks the parser; success must be exactly the case where nothing is expected in the
    // error.
    const bool taken =
        c.plan ? PlanFromText(c.text, error).has_value() : ProfileFromJson(c.text, error).has_value();
    EXPECT_EQ(taken, c.said.empty()) << c.text << ": " << error;
    for (const std::string& part : c.said)
      EXPECT_NE(error.find(part), std::string::npos) << c.text << ": " << error;
  }
  std::string error;
  // Mixed-case headers still fill the right fields, port and baud included.
  const auto plan = PlanFromText("Port,BaudRate\nCOM3,9600\n", error);
  ASSERT_TRUE(plan) << error;
  EXPECT_EQ(plan->front().port, "COM3");
  EXPECT_EQ(plan->front().values.baud, 9600);
}

// Any bad line refuses the whole plan. CSV errors are prefixed with "line N", counting the header
// as 1, and JSON errors with "entry N".
TEST(Plan, ABadLineRefusesTheWholePlanAndIsNamed) {
  struct Case {
    const char* text;
    const char* named;
  };
  const Case cases[] = {
      {"port,ipAddress\nA,10.0.0.1\nB,10.0.0.300\n", "line 3: invalid value for key \"ipAddress\""},
      {"port,ipAddress\nA,10.0.0.1,9\n", "line 2: 3 cells where the header has 2"},
      {"port,ipAdress\nA,10.0.0.1\n", "line 1: unknown column \"ipAdress\""},
      {"ipAddress\n10.0.0.1\n", "no \"port\" column"},
      {"port,port\nA,B\n", "column \"port\" appears twice"},
      {"port,serverPort\nA,50x\n",
       "line 2: invalid value for key \"serverPort\": expected a whole"},
      {"port,ipAddress\n,10.0.0.1\n", "line 2: key \"port\": empty"},
      {"port,ipAddress\n\"A,10.0.0.1\n", "line 2: a quote is not closed"},
      {"", "the plan is empty"},
      {"[]", "the plan is empty"},
      {R"([{"port":"A"},{"ipAddress":"10.0.0.1"}])", "entry 2: no \"port\""},
      {R"([{"port":"A","timeoutMs":150}])", "entry 1: invalid value for key \"timeoutMs\""},
      // A network port that cannot be one is the plan's refusal, before any port is opened.
      {"port,ipAddress\nrfc2217://ts:4001,10.0.0.1\nrfc2217://ts:0,10.0.0.2\n",
       "line 3: rfc2217://ts:0: not a network port name: the TCP port must be"},
      {"port\ntelnet://ts:23\n", "line 2: telnet://ts:23: not a network port name: a network"},
      {R"([{"port":"socket://[::1]"}])", "entry 1: socket://[::1]: not a network port name"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(PlanFromText(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
  }
  // The station's plans name no port.
  std::string error;
  // With requirePort false, a plan without a port column or port key is taken, in CSV and in JSON.
  EXPECT_TRUE(PlanFromText("ipAddress\n10.0.0.1\n", error, false)) << error;
  EXPECT_TRUE(PlanFromText(R"([{"ipAddress":"10.0.0.1"}])", error, false)) << error;
}

TEST(Plan, ConflictsNameBothRows) {
  std::string error;
  const auto plan = PlanFromText(
      "port,ipAddress,mac\n"
      "A,10.0.0.1,00-00-00-00-00-01\n"
      "B,010.0.0.1,\n"
      "C,10.0.0.3,00:00:00:00:00:01\n"
      "D,,\n"
      "E,,\n",
      error);
  ASSERT_TRUE(plan) << error;
  const std::vector<std::string> expected = {"rows 2 and 3 both give IP address 10.0.0.1",
                                             "rows 2 and 4 both insist on MAC 00-00-00-00-00-01"};
  // Each conflict is reported once, naming the earlier row first.
  EXPECT_EQ(FindPlanConflicts(*plan), expected);
}

TEST(Plan, AddressChecksUseOnlyWhatTheRowGives) {
  struct Case {
    const char* row;
    std::vector<AddressFindingKind> kinds;
  };
  using K = AddressFindingKind;
  const Case cases[] = {
      // Without a mask nothing can be said about the network address.
      {"A,10.0.0.0,,,", {}},
      {"A,10.0.0.0,255.255.255.0,,", {K::IpIsNetworkAddress}},
      {"A,10.0.0.1,255.255.255.0,10.0.1.1,", {K::GatewayOutsideSubnet}},
      {"A,,255.0.255.0,,", {K::NonContiguousMask}},
      {"A,10.0.0.1,,,10.0.0.1", {K::ServerAtOwnIp}},
      {"A,,,,10.0.0.1", {}},
      {"A,127.0.0.1,,,", {K::IpNotUsable}},
      {"A,,0.0.0.0,,", {K::MaskZero}},
      {"A,240.0.0.1,,,", {K::IpReserved}},
      {"A,,255.255.255.255,,", {K::MaskAllOnes}},
      {"A,,,,0.0.0.0", {K::ServerNotUsable}},
      // Without a mask, only that the gateway is the unit itself can be said.
      {"A,10.0.0.1,,10.0.0.1,", {K::GatewayIsOwnIp}},
      // Unreachable only when the row itself says there is no gateway: the unit may hold one.
      {"A,10.0.0.1,255.255.255.0,,10.0.1.5", {}},
      {"A,10.0.0.1,255.255.255.0,0.0.0.0,10.0.1.5", {K::ServerUnreachable}},
      {"A,10.0.0.1,255.255.255.0,10.0.0.254,10.0.1.5", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto plan = PlanFromText(
        std::string("port,ipAddress,subnetMask,gatewayAddress,serverIpAddress\n") + c.row, error);
    ASSERT_TRUE(plan) << error;
    std::vector<AddressFindingKind> kinds;
    // Every finding must have a non-empty English description, and the kinds must come in the
    // listed order.
    for (const AddressFinding& f : CheckProfileAddresses(plan->front().values)) {
      kinds.push_back(f.kind);
      EXPECT_FALSE(DescribeAddressFinding(f, Language::English).empty());
    }
    EXPECT_EQ(kinds, c.kinds) << c.row;
  }
}

// Log lines are JSON objects. Row 0 with "no-row" gives M4 no row. Only "done" makes a MAC done,
// and a start with no later outcome stays open. The ninth line ends mid-object without a newline,
// so it is counted as torn, not damaged.
TEST(StationLog, ARowStaysWithItsMacAndOnlyAFinishedUnitIsDone) {
  const StationMemory memory = ReadStationLog(
      R"({"time":"t","mac":"M1","row":2,"result":"started"}
{"time":"t","mac":"M1","row":2,"result":"done"}
{"time":"t","mac":"M2","row":3,"result":"started"}
{"time":"t","mac":"M2","row":3,"result":"interrupted"}
{"time":"t","mac":"M3","row":4,"result":"started"}
{"time":"t","mac":"M4","row":0,"result":"no-row"}
{"time":"t","mac":"M1","row":2,"result":"started"}
{"time":"t","mac":"M1","row":2,"result":"unchanged"}
{"time":"t","mac":"M5","ro)",
      "/site/plan.csv");
  const std::map<std::string, int> rows = {{"M1", 2}, {"M2", 3}, {"M3", 4}};
  EXPECT_EQ(memory.rowOfMac, rows);
  // Lines of an older log, which name no plan, are taken as the plan's now run.
  const std::map<std::string, std::string> given = {
      {"#2#/site/plan.csv", "M1"}, {"#3#/site/plan.csv", "M2"}, {"#4#/site/plan.csv", "M3"}};
  EXPECT_EQ(memory.macOfKey, given);
  EXPECT_EQ(memory.doneMacs, (std::set<std::string>{"M1"}));
  // Only the last line, cut short with no line end, is passed over.
  EXPECT_EQ(memory.tornLine, 9);
  EXPECT_EQ(memory.damagedLine, 0);
  // M3's write never logged an outcome.
  EXPECT_EQ(memory.openStarts.size(), 1u);
  EXPECT_EQ(memory.openStarts.count("M3"), 1u);

  StationEntry entry{"2026-01-01T00:00:00Z",        "M9", 7,  Outcome::Done,
                     R"({"ipAddress":"10.0.0.1"})", "",   "", ""};
  StationEntry started = entry;
  started.result = Outcome::Started;
  // Entries written by StationEntryJson must read back with their row and outcome; this log is
  // read without a plan path.
  const StationMemory again =
      ReadStationLog(StationEntryJson(started) + "\n" + StationEntryJson(entry) + "\n");
  EXPECT_EQ(again.rowOfMac.at("M9"), 7);
  EXPECT_EQ(again.doneMacs.count("M9"), 1u);
}

}  // namespace
}  // namespace velkorin::commissioning
