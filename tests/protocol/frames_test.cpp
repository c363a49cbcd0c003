/*
 * Tests of the frame layer: checksums, building queries and commands, checking replies against an
 * expected length and letter, and decoding blocks into GatewaySettings. A frame is ':' plus a
 * command letter, fixed-width hex fields, two hex checksum digits and CR. The checksum is the sum
 * of the character codes after the ':' kept to its low byte. For example, ":O" sums to 0x4F and is
 * sent as ":O4F\r". The tests also check that the frame field table gives each record value one
 * place and that a sample record survives every block both ways.
 */
#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/sample_settings.h"

namespace velkorin {
namespace {

// The first character is skipped, so "" and ":" both sum to 0. Four 'A's give 260, whose low byte
// is 4.
TEST(FrameChecksum, SumsCodesAfterTheFirstCharacter) {
  EXPECT_EQ(FrameChecksum(""), 0);
  EXPECT_EQ(FrameChecksum(":"), 0);
  EXPECT_EQ(FrameChecksum(":O"), 0x4F);
  // 'A' adds 65, not the value of a hex pair; the sum wraps at 256.
  EXPECT_EQ(FrameChecksum(":AAAA"), (4 * 65) & 0xFF);
}

TEST(BuildFrame, QueriesByteForByte) {
  EXPECT_EQ(BuildMacQuery(), std::string("\x3A\x4F\x34\x46\x0D"));
  EXPECT_EQ(BuildNetworkQuery(), ":P50\r");
  EXPECT_EQ(BuildSerialQuery(), ":Q51\r");
  // The save command's sum is just 'S', 0x53.
  EXPECT_EQ(BuildSaveCommand(), ":S53\r");
}

// After ":Y" come four 8-digit addresses (IP, mask, gateway, server IP) and a 4-digit server port,
// 38 characters in all. They sum to 2103, whose low byte 0x37 ends the frame before the CR, making
// 41 characters.
TEST(BuildFrame, NetworkCommandFromTheRecord) {
  const std::string frame = BuildNetworkCommand(DefaultSettings());
  EXPECT_EQ(frame, ":YC0A80064FFFFFF0000000000C0A800C801F637\r");
  EXPECT_EQ(frame.size(), kNetworkBlockLength);
  EXPECT_EQ(FrameChecksum(frame.substr(0, 38)), 2103 & 0xFF);
}

// The serial fields follow ":Z": 8-digit baud rate (00009600 decodes to 38400), 4-digit timeout
// (012C to 300), then parity, RS-485 id and MBT ADU id as two digits each, and the sum 0C.
TEST(BuildFrame, SerialCommandInFrameOrder) {
  const std::string frame = BuildSerialCommand(DefaultSettings());
  EXPECT_EQ(frame, ":Z00009600012C0001FF0C\r");
  EXPECT_EQ(frame.size(), kSerialBlockLength);
}

// Every field has a fixed width, so even all-F values fill it exactly and the frame lengths stay
// put.
TEST(BuildFrame, WidestValuesKeepTheLengths) {
  GatewaySettings s;
  s.ipAddress = s.subnetMask = s.gatewayAddress = s.serverIpAddress = 0xFFFFFFFF;
  s.serverPort = 0xFFFF;
  s.baudRate = 0xFFFFFFFF;
  s.timeoutMs = 0xFFFF;
  s.parity = s.rs485Id = s.mbtAduId = 0xFF;
  EXPECT_EQ(BuildNetworkCommand(s).size(), kNetworkBlockLength);
  EXPECT_EQ(BuildSerialCommand(s).size(), kSerialBlockLength);
}

// A good reply with one character replaced.
std::string With(std::string s, std::size_t pos, char c) {
  s[pos] = c;
  return s;
}

// Each char is cast to unsigned char before std::tolower, since passing it a negative char value
// is undefined.
std::string Lowered(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every value of the record has exactly one place in exactly one block, so none is silently left
// out of a frame or written twice.
TEST(FrameFields, EveryValueHasOnePlace) {
  // Counts, for each id from Mac0 through MbtAduId, the kFrameFields entries that carry it.
  for (int id = static_cast<int>(FieldId::Mac0); id <= static_cast<int>(FieldId::MbtAduId); ++id) {
    int places = 0;
    for (const FrameField& f : kFrameFields)
      places += static_cast<int>(f.id) == id ? 1 : 0;
    EXPECT_EQ(places, 1) << id;
  }
  // A record that differs from the defaults everywhere survives every block both ways.
  const GatewaySettings sample = testing::SampleSettings();
  GatewaySettings back;
  EXPECT_TRUE(DecodeMacBlock(BuildMacBlock(sample), back));
  EXPECT_TRUE(DecodeNetworkBlock(BuildNetworkBlock('P', sample), back));
  EXPECT_TRUE(DecodeSerialBlock(BuildSerialBlock('Q', sample), back));
  EXPECT_EQ(back, sample);
}

TEST(CheckReply, TableOfReplies) {
  const std::string mac = BuildMacBlock(GatewaySettings{{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}});
  const std::string net = BuildNetworkBlock('P', DefaultSettings());
  const std::string ser = BuildSerialBlock('Q', DefaultSettings());
  // A block whose checksum has letters, so its lower-case form differs.
  GatewaySettings odd = DefaultSettings();
  odd.serverPort = 0x1234;
  const std::string netUpper = BuildNetworkBlock('P', odd);
  // Guards the case below: the checksum must contain a hex letter, or lowering it would change
  // nothing.
  ASSERT_NE(Lowered(netUpper.substr(38, 2)), netUpper.substr(38, 2));
  const std::string netLowerSum = netUpper.substr(0, 38) + Lowered(netUpper.substr(38, 2)) + "\r";

  struct Case {
    const char* what;
    std::string reply;
    std::size_t length;
    char letter;
    ReplyStatus expected;
  };
  // Only the letter's case matters; lower-case checksum digits pass. For 'S', only ':', the
  // letter, the length and the final CR are checked, so any two middle bytes, even NULs, pass.
  const Case cases[] = {
      {"good MAC block", mac, kMacBlockLength, 'O', ReplyStatus::Accepted},
      {"good network block", net, kNetworkBlockLength, 'P', ReplyStatus::Accepted},
      {"good serial block", ser, kSerialBlockLength, 'Q', ReplyStatus::Accepted},
      {"lower-case checksum digits", netLowerSum, kNetworkBlockLength, 'P', ReplyStatus::Accepted},
      {"wrong first character", With(net, 0, ';'), kNetworkBlockLength, 'P',
       ReplyStatus::Malformed},
      {"letter of another command", With(ser, 1, 'P'), kSerialBlockLength, 'Q',
       ReplyStatus::Malformed},
      {"the asked letter in lower case", With(ser, 1, 'q'), kSerialBlockLength, 'Q',
       ReplyStatus::Malformed},
      {"no CR at the end", With(mac, 16, '\n'), kMacBlockLength, 'O', ReplyStatus::Malformed},
      {"one payload character changed", With(net, 5, net[5] == '0' ? '1' : '0'),
       kNetworkBlockLength, 'P', ReplyStatus::BadChecksum},
      {"checksum digits wrong", With(ser, 20, ser[20] == '0' ? '1' : '0'), kSerialBlockLength, 'Q',
       ReplyStatus::BadChecksum},
      {"shorter than asked", mac.substr(0, 16), kMacBlockLength, 'O', ReplyStatus::Malformed},
      {"acknowledgement with its checksum", ":S53\r", kAckLength, 'S', ReplyStatus::Accepted},
      {"acknowledgement, other characters", ":Szz\r", kAckLength, 'S', ReplyStatus::Accepted},
      {"acknowledgement with NULs", std::string(":S\0\0\r", 5), kAckLength, 'S',
       ReplyStatus::Accepted},
      {"acknowledgement without CR", ":S53\n", kAckLength, 'S', ReplyStatus::Malformed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckReply(c.reply, c.length, c.letter), c.expected) << c.what;
  }
}

TEST(CheckReply, AnyWrongFrameCharacterIsMalformedWhateverTheChecksum) {
  // Shape faults win over checksum faults: break the checksum too and the verdict stays.
  const std::string net = BuildNetworkBlock('P', DefaultSettings());
  std::string broken = With(net, 0, 'x');
  // 'G' is not a hex digit. The reply is still Malformed, not BadChecksum, because the shape is
  // judged first.
  broken[38] = 'G';
  EXPECT_EQ(CheckReply(broken, kNetworkBlockLength, 'P'), ReplyStatus::Malformed);
}

TEST(Decode, MacBlock) {
  GatewaySettings s;
  // BuildFrame adds the checksum and CR to the text. Mixed-case hex digits decode alike.
  ASSERT_TRUE(DecodeMacBlock(BuildFrame(":O001a2B3C4d5E"), s));
  EXPECT_EQ(s.mac, (std::array<std::uint8_t, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
}

TEST(Decode, NetworkBlockRoundTripsAndServerPortZero) {
  GatewaySettings sent = DefaultSettings();
  // A server port of 0 decodes as 0, and the gateway field of all zeros decodes as 0u.
  sent.serverPort = 0;
  GatewaySettings got;
  ASSERT_TRUE(DecodeNetworkBlock(BuildNetworkBlock('P', sent), got));
  EXPECT_EQ(got.ipAddress, 0xC0A80064u);
  EXPECT_EQ(got.subnetMask, 0xFFFFFF00u);
  EXPECT_EQ(got.gatewayAddress, 0u);
  EXPECT_EQ(got.serverIpAddress, 0xC0A800C8u);
  EXPECT_EQ(got.serverPort, 0);
}

TEST(Decode, SerialBlockParityAndUnofferedValues) {
  struct Case {
    const char* text;
    std::uint8_t parity;
  };
  // A code past odd is kept as the unit sent it: a write that leaves parity alone sends it back.
  const Case cases[] = {{":Z00009600012C0001FF", 0}, {":Z00009600012C0101FF", 1},
                        {":Z00009600012C0201FF", 2}, {":Z00009600012C0301FF", 3},
                        {":Z00009600012C0701FF", 7}, {":Z00009600012Cff01FF", 0xFF}};
  for (const Case& c : cases) {
    GatewaySettings s;
    ASSERT_TRUE(DecodeSerialBlock(BuildFrame(c.text), s));
    EXPECT_EQ(s.parity, c.parity) << c.text;
    EXPECT_EQ(s.baudRate, 38400u);
    EXPECT_EQ(s.timeoutMs, 300);
    EXPECT_EQ(s.rs485Id, 1);
    EXPECT_EQ(s.mbtAduId, 255);
  }
  // Values the window does not offer are kept as received.
  GatewaySettings s;
  // Decoding does not look at the letter: a ":Q" block decodes like ":Z". 000012C0 gives baud 4800
  // and 00FA gives timeout 250.
  ASSERT_TRUE(DecodeSerialBlock(BuildFrame(":Q000012C000FA000000"), s));
  EXPECT_EQ(s.baudRate, 4800u);
  EXPECT_EQ(s.timeoutMs, 250);
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.rs485Id, 0);
  EXPECT_EQ(s.mbtAduId, 0);
}

// Parsing stops at the first non-hex character, so "12G4" gives 0x12. A leading non-hex character
// or an empty field gives 0.
TEST(Decode, FieldsTakeLeadingHexDigitsOnly) {
  EXPECT_EQ(ParseHexField("12G4"), 0x12u);
  EXPECT_EQ(ParseHexField("G123"), 0u);
  EXPECT_EQ(ParseHexField(""), 0u);
  EXPECT_EQ(ParseHexField("fFfFfFfF"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseHexField(" 1"), 0u);  // no white space is skipped inside a frame
}

TEST(Decode, ShortRepliesLeaveTheRecordAlone) {
  GatewaySettings s = DefaultSettings();
  const GatewaySettings before = s;
  EXPECT_FALSE(DecodeMacBlock(":O00", s));
  // A 23-character serial block is too short for the 41-character network decoder, which fails
  // like the other short inputs and writes nothing.
  EXPECT_FALSE(DecodeNetworkBlock(BuildSerialBlock('Q', s), s));
  EXPECT_FALSE(DecodeSerialBlock(":Q", s));
  EXPECT_EQ(s, before);
}

}  // namespace
}  // namespace velkorin
