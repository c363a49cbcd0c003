/*
 * Table tests for the commissioning field helpers: parsing whole numbers, cutting console bytes at
 * a whole UTF-8 character, checking and applying WriteValues onto GatewaySettings, and rendering
 * those settings as labelled lines and as JSON. Each table pairs an input with its expected result
 * and streams the input into the failure message, so a failing row names itself. The WriteValues
 * tests pin an all-or-nothing rule: ApplyWriteValues either changes only the fields given, or
 * returns a refusal that names the option and leaves the settings exactly as they were.
 */
#include "commissioning/fields.h"
#include "cli/console.h"
#include "cli/settings_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velkorin::commissioning {
using namespace velkorin::cli;
namespace {

// Only bare decimal digits count. A sign, spaces on either side, hex, an exponent, trailing
// letters or the empty string give no value. The cap falls between nine and ten digits: 999999999
// parses and 1000000000 does not.
TEST(WholeNumber, Table) {
  const std::pair<const char*, std::optional<long long>> cases[] = {
      {"0", 0},           {"502", 502}, {"999999999", 999999999},
      {"1000000000", {}}, {"", {}},     {"+5", {}},
      {"-5", {}},         {" 5", {}},   {"5 ", {}},
      {"12abc", {}},      {"0x10", {}}, {"1e3", {}},
  };
  // The row's text is streamed after the check, so a failure shows which input broke.
  for (const auto& [text, value] : cases)
    EXPECT_EQ(ParseWholeNumber(text), value) << text;
}

// A console is given whole characters only; a character cut at the end waits for its bytes.
TEST(WholeUtf8Prefix, Table) {
  // 한 is ED 95 9C; 📡 is F0 9F 93 A1.
  const struct {
    // The bytes handed to the console, in order, that may include trailing non-character bytes
    // when no lead byte could ever claim them.
    std::string_view text;
    // Count of leading bytes to pass on. For "a\xED\x95" it is 1, because the lead byte ED needs
    // three bytes and only two have arrived, so both of them wait.
    std::size_t whole;
  } cases[] = {
      {"", 0},
      {"COM5\n", 5},
      {"a\xED\x95\x9C", 4},
      {"a\xED", 1},
      {"a\xED\x95", 1},
      {"\xF0\x9F\x93", 0},
      {"\xF0\x9F\x93\xA1"
       "b",
       5},
      // Bytes that can never complete are passed on, not held forever.
      {"\x80\x80\x80\x80\x80", 5},
      {"a\xFF", 2},
  };
  // A lone byte FF can never start a character, so "a\xFF" passes both of its bytes (2) rather
  // than holding the last one.
  for (const auto& c : cases)
    EXPECT_EQ(WholeUtf8Prefix(c.text), c.whole) << c.text;
}

// Each row sets one field, and the last row sets two, on an otherwise default WriteValues; option
// is the flag text the refusal must contain.
TEST(WriteValues, RefusalsNameTheOptionAndChangeNothing) {
  struct Case {
    WriteValues values;
    const char* option;  // nullptr: accepted
  };
  // with builds a WriteValues from a setter lambda, so each row stays one line; fields the setter
  // leaves alone stay unset and are not applied.
  auto with = [](auto setter) {
    WriteValues v;
    setter(v);
    return v;
  };
  // Bounds pinned here: port 65535 passes while 0 and 65536 fail; unit id 256 and 0 fail; station
  // 255 passes and 0 fails; 57600 baud passes and 4800 fails; timeout 1000 passes while 0, 150 and
  // 1100 fail; parity accepts only known names; addresses must have four in-range octets. The last
  // row uses a comma operator so the valid IP and the bad baud are set together.
  const Case cases[] = {
      {with([](WriteValues& v) { v.serverPort = 0; }), "--server-port"},
      {with([](WriteValues& v) { v.serverPort = 65536; }), "--server-port"},
      {with([](WriteValues& v) { v.serverPort = 65535; }), nullptr},
      {with([](WriteValues& v) { v.unitId = 0; }), "--unit-id"},
      {with([](WriteValues& v) { v.unitId = 256; }), "--unit-id"},
      {with([](WriteValues& v) { v.station = 0; }), "--station"},
      {with([](WriteValues& v) { v.station = 255; }), nullptr},
      {with([](WriteValues& v) { v.baud = 4800; }), "--baud"},
      {with([](WriteValues& v) { v.baud = 57600; }), nullptr},
      {with([](WriteValues& v) { v.timeoutMs = 150; }), "--timeout-ms"},
      {with([](WriteValues& v) { v.timeoutMs = 1100; }), "--timeout-ms"},
      {with([](WriteValues& v) { v.timeoutMs = 0; }), "--timeout-ms"},
      {with([](WriteValues& v) { v.timeoutMs = 1000; }), nullptr},
      {with([](WriteValues& v) { v.parity = "mark"; }), "--parity"},
      {with([](WriteValues& v) { v.parity = "odds"; }), "--parity"},
      {with([](WriteValues& v) { v.ip = "10.0.0.300"; }), "--ip"},
      {with([](WriteValues& v) { v.subnet = "255.255.0"; }), "--subnet"},
      {with([](WriteValues& v) { v.gateway = "x"; }), "--gateway"},
      {with([](WriteValues& v) { v.serverIp = ""; }), "--server-ip"},
      // A bad value anywhere refuses the whole set, good ones included.
      {with([](WriteValues& v) { v.ip = "10.0.0.1", v.baud = 1; }), "--baud"},
  };
  for (const Case& c : cases) {
    GatewaySettings s;
    // A non-default baud makes the starting settings distinct, so an apply that wrongly reset
    // fields would show in the comparison.
    s.baudRate = 38400;
    const GatewaySettings before = s;
    const auto refusal = ApplyWriteValues(c.values, s);
    if (c.option == nullptr) {
      // The streamed *refusal is evaluated only when the expectation fails, which is exactly when
      // the optional holds a message.
      EXPECT_FALSE(refusal.has_value()) << *refusal;
    } else {
      // ASSERT ends the whole test here, which guards the dereference on the next line.
      ASSERT_TRUE(refusal.has_value()) << c.option;
      EXPECT_NE(refusal->find(c.option), std::string::npos) << *refusal;
      // A refusal must leave every field untouched, including fields whose own values were valid.
      EXPECT_EQ(s, before) << c.option;
    }
  }
}

// Fields not given keep their earlier values; only serverIp, parity and timeout change.
TEST(WriteValues, GivenValuesReplaceOnlyTheirFields) {
  GatewaySettings s;
  s.mac = {1, 2, 3, 4, 5, 6};
  s.ipAddress = 0x01020304;
  s.baudRate = 38400;
  s.rs485Id = 9;
  WriteValues v;
  v.serverIp = "10.0.0.200";
  v.parity = "even";
  v.timeoutMs = 700;
  // An empty optional means no refusal, so the values were applied.
  ASSERT_FALSE(ApplyWriteValues(v, s));
  // The dotted text packs one octet per byte, most significant first: 0x0A is 10, then 0x00 and
  // 0x00, and 0xC8 is 200.
  EXPECT_EQ(s.serverIpAddress, 0x0A0000C8u);
  // The name "even" is stored as code 1, matching the output test's codes: 0 none, 1 even, 2 odd.
  EXPECT_EQ(s.parity, 1);
  EXPECT_EQ(s.timeoutMs, 700);
  EXPECT_EQ(s.ipAddress, 0x01020304u);
  EXPECT_EQ(s.baudRate, 38400u);
  EXPECT_EQ(s.rs485Id, 9);
  // A default WriteValues reports Empty, and one with fields given does not.
  EXPECT_TRUE(WriteValues{}.Empty());
  EXPECT_FALSE(v.Empty());
}

TEST(Output, LinesAndJsonCarryEveryValue) {
  GatewaySettings s;
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  s.ipAddress = 0xC0A80064;
  s.subnetMask = 0xFFFFFF00;
  s.serverIpAddress = 0xC0A800C8;
  s.serverPort = 502;
  s.mbtAduId = 255;
  s.baudRate = 38400;
  s.timeoutMs = 300;
  s.parity = 2;
  s.rs485Id = 1;
  // Every label in the language asked for (the window keeps some of its own in English).
  const std::vector<std::string> korean = {"MAC 주소: 00-1A-2B-3C-4D-5E",
                                           "IP 주소: 192.168.0.100",
                                           "서브넷 마스크: 255.255.255.0",
                                           "게이트웨이 주소: 0.0.0.0",
                                           "서버 IP 주소: 192.168.0.200",
                                           "서버 포트: 502",
                                           "MODBUS TCP/IP 국번: 255",
                                           "RS422/485 통신 속도: 38400 BPS",
                                           "패러티 비트: 홀수 (Odd Parity)",
                                           "타임아웃: 300 msec",
                                           "RS485 국번: 1"};
  const std::vector<std::string> english = {"MAC Address: 00-1A-2B-3C-4D-5E",
                                            "IP Address: 192.168.0.100",
                                            "Subnet Mask: 255.255.255.0",
                                            "Gateway: 0.0.0.0",
                                            "Server IP Address: 192.168.0.200",
                                            "Server Port: 502",
                                            "MODBUS TCP/IP ID: 255",
                                            "RS422/485 speed: 38400 BPS",
                                            "Parity: Odd Parity",
                                            "Timeout: 300 msec",
                                            "RS485 ID: 1"};
  EXPECT_EQ(SettingsLines(s, Language::English), english);
  const std::vector<std::string>& expected = korean;
  // Called without a language, SettingsLines yields the Korean lines, so Korean is the default.
  EXPECT_EQ(SettingsLines(s), expected);
  // The JSON carries every field. Parity is given by name and comes last; a known code adds no
  // parityCode.
  EXPECT_EQ(
      SettingsJson(s),
      R"({"mac":"00-1A-2B-3C-4D-5E","ipAddress":"192.168.0.100","subnetMask":"255.255.255.0",)"
      R"("gatewayAddress":"0.0.0.0","serverIpAddress":"192.168.0.200","serverPort":502,)"
      R"("mbtAduId":255,"baudRate":38400,"timeoutMs":300,"rs485Id":1,"parity":"odd"})");
}

// A parity code past odd reads as odd for people; the JSON gives the code beside the name, and
// only then.
TEST(Output, AParityCodePastOddReadsAsOddWithItsCodeBeside) {
  struct Case {
    std::uint8_t code;
    const char* line;
    const char* json;
  };
  const Case cases[] = {
      {0, "Parity: None Parity", R"("parity":"none"})"},
      {1, "Parity: Even Parity", R"("parity":"even"})"},
      {2, "Parity: Odd Parity", R"("parity":"odd"})"},
      {3, "Parity: Odd Parity", R"("parity":"odd","parityCode":3})"},
      {255, "Parity: Odd Parity", R"("parity":"odd","parityCode":255})"},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print the code as a number, because a uint8_t would otherwise print
    // as a character.
    SCOPED_TRACE(static_cast<int>(c.code));
    GatewaySettings s;
    s.parity = c.code;
    const std::vector<std::string> lines = SettingsLines(s, Language::English);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
    const std::string json = SettingsJson(s);
    // Taking the text from the "parity" key to the end covers the name, any parityCode after it,
    // and the closing brace all at once.
    EXPECT_EQ(json.substr(json.find("\"parity\"")), c.json);
  }
}

// SameWrittenFields compares settings without the MAC: a different MAC still compares equal, while
// a different serverPort does not.
TEST(Output, EchoComparisonIgnoresTheMac) {
  GatewaySettings a, b;
  b.mac = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(SameWrittenFields(a, b));
  b.serverPort = 1;
  EXPECT_FALSE(SameWrittenFields(a, b));
}

}  // namespace
}  // namespace velkorin::commissioning
