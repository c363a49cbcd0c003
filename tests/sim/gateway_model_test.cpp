/*
 * Tests GatewayModel, the simulated gateway, by feeding it command bytes and checking the SimReply
 * list that each Feed returns: reply bytes, chunk timing, hang-up, hold and save flags. The bytes
 * may arrive split, noisy or malformed. Faults are parsed with ParseFault and attached per command
 * letter with AddFault. Later tests check how faults combine and that they leave the stored
 * settings alone. The last group checks SimStateToJson and SimStateFromJson: round trips, parity
 * names and codes, and refusals that name the offending key.
 */
#include "sim/gateway_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/frames.h"
#include "sim/sim_state.h"
#include "tests/support/sample_settings.h"

namespace velkorin {
namespace {

// The sample as this simulator holds it once it is written: ":Y" and ":Z" leave its MAC alone.
GatewaySettings Changed() {
  GatewaySettings s = testing::SampleSettings();
  s.mac = DefaultSimSettings().mac;
  return s;
}

std::string OnlyReply(GatewayModel& model, const std::string& bytes) {
  const std::vector<SimReply> replies = model.Feed(bytes);
  EXPECT_EQ(replies.size(), 1u) << bytes;
  return replies.empty() ? std::string("<none>") : replies[0].Bytes();
}

TEST(GatewayModel, AnswersEveryCommand) {
  const GatewaySettings d = DefaultSimSettings();
  const GatewaySettings c = Changed();
  struct Case {
    std::string command, reply;
  };
  // One model answers every case in order, so state carries from row to row. The two writes of d
  // come first, and the writes of c come last so that the checks after the loop see c.
  const Case cases[] = {
      {BuildMacQuery(), ":O001A2B3C4D5EFD\r"},
      {BuildNetworkQuery(), ":PC0A80064FFFFFF0000000000C0A800C801F62E\r"},
      {BuildSerialQuery(), ":Q00009600012C0001FF03\r"},
      {BuildNetworkCommand(d), ":YC0A80064FFFFFF0000000000C0A800C801F637\r"},
      {BuildSerialCommand(d), ":Z00009600012C0001FF0C\r"},
      {BuildSaveCommand(), ":S53\r"},
      {BuildNetworkCommand(c), BuildNetworkBlock('Y', c)},
      {BuildSerialCommand(c), BuildSerialBlock('Z', c)},
  };
  GatewayModel model;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    EXPECT_EQ(OnlyReply(model, k.command), k.reply);
  }
  // What ":Y" and ":Z" carried is what the gateway now reports.
  EXPECT_EQ(model.Settings(), c);
  EXPECT_EQ(OnlyReply(model, BuildNetworkQuery()), BuildNetworkBlock('P', c));
  EXPECT_EQ(OnlyReply(model, BuildSerialQuery()), BuildSerialBlock('Q', c));
}

TEST(GatewayModel, OnlyTheSaveCommandAsksForASave) {
  GatewayModel model;
  for (const std::string& command : {BuildMacQuery(), BuildNetworkQuery(), BuildSerialQuery(),
                                     BuildSerialCommand(DefaultSimSettings())}) {
    // at(0) throws when Feed returns nothing, so a dropped reply fails the test instead of reading
    // past an empty vector.
    EXPECT_FALSE(model.Feed(command).at(0).saved) << command;
  }
  EXPECT_TRUE(model.Feed(BuildSaveCommand()).at(0).saved);
}

TEST(GatewayModel, KeepsTheParityCodeItWasSent) {
  GatewayModel model;
  std::string command = BuildSerialCommand(DefaultSimSettings());
  // The serial command is 23 bytes: ':', 'Z', 18 data characters, two checksum digits and CR.
  // Offset 14 falls among the data characters, and the test then reads that field back as parity
  // 7.
  command.replace(14, 2, "07");
  // substr drops the last 3 bytes (checksum digits and CR), leaving 20. BuildFrame then seals them
  // again with a fresh checksum, so the edited command is still a good frame.
  command = BuildFrame(command.substr(0, command.size() - 3));
  EXPECT_EQ(OnlyReply(model, command), command);
  EXPECT_EQ(model.Settings().parity, 7);
}

TEST(GatewayModel, IgnoresWhatIsNotAGoodFrame) {
  const std::string cases[] = {
      ":O4E\r",                                      // checksum off
      ":o6F\r",                                      // lower-case letter
      ":X58\r",                                      // unknown command
      ":O4F4F\r",                                    // too long for its letter
      ":S54\r",                                      // the save command is held to its checksum
      ":YC0A80064FFFFFF0000000000C0A800C801F638\r",  // a ":Y" with a bad checksum
      ":Z00009600012C0001FF0C",                      // no CR yet
  };
  GatewayModel model;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    const std::vector<SimReply> replies = model.Feed(bytes);
    // A bad frame may give either no reply or a reply with no chunks and no save. Both are
    // accepted, and either way the settings must stay at the defaults.
    for (const SimReply& r : replies) {
      EXPECT_TRUE(r.chunks.empty());
      EXPECT_FALSE(r.saved);
    }
  }
  EXPECT_EQ(model.Settings(), DefaultSimSettings());
}

TEST(GatewayModel, FramesAcrossFeedsNoiseAndRestarts) {
  GatewayModel model;
  // Split anywhere, with noise before it.
  EXPECT_TRUE(model.Feed(std::string("\x00\xFFzz:O", 6)).empty());
  EXPECT_EQ(OnlyReply(model, "4F\r"), ":O001A2B3C4D5EFD\r");
  // A ':' starts over: the broken start is dropped, the frame after it is answered.
  EXPECT_EQ(OnlyReply(model, ":Q5:P50\r").substr(0, 2), ":P");
  // Two frames in one feed give two replies, in order.
  const std::vector<SimReply> two = model.Feed(BuildMacQuery() + BuildSerialQuery());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].command, 'O');
  EXPECT_EQ(two[1].command, 'Q');
  // A run of bytes longer than any frame is no frame; the next real one still works.
  EXPECT_TRUE(model.Feed(":" + std::string(100, 'A')).empty());
  EXPECT_EQ(OnlyReply(model, BuildMacQuery()), ":O001A2B3C4D5EFD\r");
}

// Every command cut at every byte position, and fed a byte at a time, is answered exactly as
// when it comes whole: once, after its last byte, and never before.
TEST(GatewayModel, EveryCommandSplitAtEveryByte) {
  const std::string commands[] = {BuildMacQuery(),
                                  BuildNetworkQuery(),
                                  BuildSerialQuery(),
                                  BuildNetworkCommand(Changed()),
                                  BuildSerialCommand(Changed()),
                                  BuildSaveCommand()};
  for (const std::string& command : commands) {
    GatewayModel whole;
    const std::string expected = OnlyReply(whole, command);
    // The cut runs from 0 up to the full length inclusive, so a 5-byte command is tried six ways.
    // Only the cut at the full length answers in the first feed; every other cut answers in the
    // second.
    for (std::size_t cut = 0; cut <= command.size(); ++cut) {
      SCOPED_TRACE(command.substr(0, 2) + " cut at " + std::to_string(cut));
      GatewayModel model;
      const std::vector<SimReply> first = model.Feed(command.substr(0, cut));
      EXPECT_EQ(first.size(), cut == command.size() ? 1u : 0u);
      if (cut < command.size()) {
        EXPECT_EQ(OnlyReply(model, command.substr(cut)), expected);
      }
      EXPECT_EQ(model.Settings(), whole.Settings());
    }
    GatewayModel model;
    std::vector<SimReply> replies;
    for (char c : command) {
      for (SimReply& r : model.Feed(std::string(1, c)))
        replies.push_back(std::move(r));
    }
    ASSERT_EQ(replies.size(), 1u) << command;
    EXPECT_EQ(replies[0].Bytes(), expected);
  }
}

// One expected outcome for a fault spec. An empty status skips the CheckReply step; it is used
// where the reply is silent, cut short, padded or prefixed.
struct FaultCase {
  const char* fault;
  std::string command;
  std::vector<ReplyChunk> chunks;
  bool hangUp;
  // How the settings program's check takes the whole reply, when it was sent whole.
  std::optional<ReplyStatus> status;
};

// Builds the default ":Q" reply with lower-case hex letters. The checksum is computed over that
// exact text and also written in lower case: sum >> 4 picks the high digit and sum & 0xF the low
// one, so a sum of 0x3A would give "3a".
std::string LowerSerialBlock() {
  std::string text = ":Q00009600012c0001ff";
  const std::uint8_t sum = FrameChecksum(text);
  const char digits[] = "0123456789abcdef";
  return text + digits[sum >> 4] + digits[sum & 0xF] + "\r";
}

TEST(GatewayModel, EveryFault) {
  const std::string q = ":Q00009600012C0001FF03\r";
  GatewaySettings wrongLetter = DefaultSimSettings();
  GatewaySettings parity7 = DefaultSimSettings();
  parity7.parity = 7;
  const FaultCase cases[] = {
      {"Q:silent", BuildSerialQuery(), {}, false, {}},
      {"Q:badsum",
       BuildSerialQuery(),
       {{0, ":Q00009600012C0001FF04\r"}},
       false,
       ReplyStatus::BadChecksum},
      {"Q:wrongletter",
       BuildSerialQuery(),
       {{0, BuildSerialBlock('P', wrongLetter)}},
       false,
       ReplyStatus::Malformed},
      {"Q:truncate:10", BuildSerialQuery(), {{0, q.substr(0, 10)}}, false, {}},
      {"Q:surplus:3", BuildSerialQuery(), {{0, q + "###"}}, false, {}},
      {"Q:lower", BuildSerialQuery(), {{0, LowerSerialBlock()}}, false, ReplyStatus::Accepted},
      {"Q:garbage", BuildSerialQuery(), {{0, "\xFF" + q}}, false, {}},
      {"Q:delay:250", BuildSerialQuery(), {{250, q}}, false, ReplyStatus::Accepted},
      {"Q:split:5:30",
       BuildSerialQuery(),
       {{0, q.substr(0, 5)}, {30, q.substr(5)}},
       false,
       ReplyStatus::Accepted},
      {"Q:hangup", BuildSerialQuery(), {}, true, {}},
      {"Q:hangup:10", BuildSerialQuery(), {{0, q.substr(0, 10)}}, true, {}},
      {"Q:parity:07",
       BuildSerialQuery(),
       {{0, BuildSerialBlock('Q', parity7)}},
       false,
       ReplyStatus::Accepted},
      {"S:wrongletter", BuildSaveCommand(), {{0, ":T54\r"}}, false, ReplyStatus::Malformed},
      {"O:badsum", BuildMacQuery(), {{0, ":O001A2B3C4D5EFE\r"}}, false, ReplyStatus::BadChecksum},
      {"P:truncate:0", BuildNetworkQuery(), {}, false, {}},
      // Held: the reply itself is whole; the host sends it when told to.
      {"Q:hold", BuildSerialQuery(), {{0, q}}, false, ReplyStatus::Accepted},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    std::string error;
    const auto planned = ParseFault(c.fault, error);
    ASSERT_TRUE(planned) << error;
    GatewayModel model;
    model.AddFault(planned->letter, planned->fault);
    const std::vector<SimReply> replies = model.Feed(c.command);
    ASSERT_EQ(replies.size(), 1u);
    const SimReply& r = replies[0];
    ASSERT_EQ(r.chunks.size(), c.chunks.size());
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      EXPECT_EQ(r.chunks[i].pauseMs, c.chunks[i].pauseMs) << i;
      EXPECT_EQ(r.chunks[i].bytes, c.chunks[i].bytes) << i;
    }
    EXPECT_EQ(r.hangUp, c.hangUp);
    EXPECT_EQ(r.held, std::string(c.fault) == "Q:hold");
    if (c.status) {
      // CheckReply is given the whole reply, its length and the command letter taken from byte 1
      // of the command.
      EXPECT_EQ(CheckReply(r.Bytes(), r.Bytes().size(), c.command[1]), *c.status);
    }
    // A fault on one letter leaves the others alone.
    const std::string other = c.command[1] == 'O' ? BuildNetworkQuery() : BuildMacQuery();
    // 17 and 41 are the MAC and network reply lengths. The MAC reply is ':' + 'O' + 12 hex + 2
    // checksum + CR = 17; the network reply is 2 + 36 + 2 + 1 = 41.
    EXPECT_EQ(CheckReply(model.Feed(other).at(0).Bytes(), other[1] == 'O' ? 17 : 41, other[1]),
              ReplyStatus::Accepted);
  }
}

TEST(GatewayModel, ASilentWriteChangesNothing) {
  GatewayModel model;
  // With ":Y" and ":S" both silent, the write is not applied and no save is flagged, so the model
  // still holds the defaults afterwards.
  model.AddFault('Y', Fault{FaultKind::Silent});
  model.AddFault('S', Fault{FaultKind::Silent});
  EXPECT_TRUE(model.Feed(BuildNetworkCommand(Changed())).at(0).chunks.empty());
  const SimReply save = model.Feed(BuildSaveCommand()).at(0);
  EXPECT_TRUE(save.chunks.empty());
  EXPECT_FALSE(save.saved);
  EXPECT_EQ(model.Settings(), DefaultSimSettings());
}

TEST(GatewayModel, FaultsCombineAndTheLastOfAKindWins) {
  GatewayModel model;
  std::string error;
  // Faults stack on one letter. The later delay (40) replaces the earlier one (10). The garbage
  // byte is prepended before the split at 1, so chunk 0 is exactly "\xFF" after 40 ms. The rest
  // arrives 20 ms later, carrying parity 9 in its report.
  for (const char* f : {"Z:delay:10", "Z:delay:40", "Z:garbage", "Z:split:1:20", "Z:parity:09"}) {
    const auto planned = ParseFault(f, error);
    ASSERT_TRUE(planned) << f << ": " << error;
    model.AddFault(planned->letter, planned->fault);
  }
  const SimReply r = model.Feed(BuildSerialCommand(DefaultSimSettings())).at(0);
  ASSERT_EQ(r.chunks.size(), 2u);
  EXPECT_EQ(r.chunks[0].pauseMs, 40u);
  EXPECT_EQ(r.chunks[0].bytes, "\xFF");
  EXPECT_EQ(r.chunks[1].pauseMs, 20u);
  GatewaySettings reported = DefaultSimSettings();
  reported.parity = 9;
  EXPECT_EQ(r.chunks[1].bytes, BuildSerialBlock('Z', reported));
  // The fault only colours the report; the device holds what it was sent.
  EXPECT_EQ(model.Settings().parity, 0);
}

TEST(ParseFault, RefusesWhatItCannotDo) {
  // Every refused spec must also leave a non-empty error. Parity codes must be two hex digits, as
  // "Q:parity:7" and "Q:parity:GG" fail. Parity faults are refused on 'O' and 'S' while accepted
  // on 'Q' and 'Z' elsewhere here.
  const char* bad[] = {"",
                       "Q",
                       "Q:",
                       "X:silent",
                       "q:silent",
                       "QQ:silent",
                       "Q:nothing",
                       "Q:silent:1",
                       "Q:truncate",
                       "Q:truncate:x",
                       "Q:truncate:-1",
                       "Q:surplus:99999",
                       "Q:delay",
                       "Q:delay:1:2",
                       "Q:split:5",
                       "Q:split:a:5",
                       "Q:hangup:x",
                       "Q:parity",
                       "Q:parity:7",
                       "Q:parity:GG",
                       "O:parity:07",
                       "S:parity:01",
                       "Q:hold:5"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseFault(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(SimState, RoundTripsThroughJson) {
  const GatewaySettings c = Changed();
  // The JSON writes the MAC with dashes, addresses in dotted form and the port as a bare number.
  const std::string text = SimStateToJson(DefaultSimSettings());
  EXPECT_NE(text.find("\"00-1A-2B-3C-4D-5E\""), std::string::npos);
  EXPECT_NE(text.find("\"192.168.0.100\""), std::string::npos);
  EXPECT_NE(text.find("\"serverPort\": 502"), std::string::npos);
  GatewaySettings read;
  std::string error;
  ASSERT_TRUE(SimStateFromJson(SimStateToJson(c), read, error)) << error;
  EXPECT_EQ(read, c);
}

// What `read --json` prints (and `write --json`, with "written") is a state file as it stands:
// parity by name, and for a code the list does not have, "odd" with the code beside it.
TEST(SimState, AProfileIsAStateFile) {
  GatewaySettings s = DefaultSimSettings();
  std::string error;
  // Parity may be given by name: "odd" reads as code 2. The extra "written" key does not cause a
  // refusal.
  ASSERT_TRUE(SimStateFromJson(
      R"({"mac":"00-1A-2B-3C-4D-5F","ipAddress":"10.0.0.12","parity":"odd","written":true})", s,
      error))
      << error;
  EXPECT_EQ(s.parity, 2);
  EXPECT_EQ(s.mac[5], 0x5F);
  EXPECT_NE(SimStateToJson(s).find("\"parity\": \"odd\""), std::string::npos);
  // Code 5 has no name, so it is written as "odd" with "parityCode": 5 beside it, and reading that
  // text back restores 5 rather than 2.
  s.parity = 5;
  const std::string text = SimStateToJson(s);
  EXPECT_NE(text.find("\"parity\": \"odd\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"parityCode\": 5"), std::string::npos) << text;
  GatewaySettings back = DefaultSimSettings();
  ASSERT_TRUE(SimStateFromJson(text, back, error)) << error;
  EXPECT_EQ(back, s);
  EXPECT_FALSE(SimStateFromJson(R"({"parity":"mark"})", s, error));
  EXPECT_NE(error.find("parity"), std::string::npos);
}

TEST(SimState, MissingKeysKeepTheirValues) {
  GatewaySettings s = DefaultSimSettings();
  std::string error;
  // Only the keys present change; parity also accepts a plain number.
  ASSERT_TRUE(SimStateFromJson(R"({"ipAddress": "10.1.2.3", "parity": 7})", s, error)) << error;
  EXPECT_EQ(s.ipAddress, 0x0A010203u);
  EXPECT_EQ(s.parity, 7);
  EXPECT_EQ(s.serverPort, 502);
  EXPECT_EQ(s.mac, DefaultSimSettings().mac);
}

TEST(SimState, RefusesBadValuesNamingTheKey) {
  struct Case {
    const char* json;
    const char* names;
  };
  const Case cases[] = {
      {"not json", "JSON"},
      {"[1, 2]", "object"},
      {R"({"mac": "00-1A-2B-3C-4D"})", "mac"},
      {R"({"mac": "00-1A-2B-3C-4D-5G"})", "mac"},
      {R"({"ipAddress": "192.168.0.256"})", "ipAddress"},
      {R"({"subnetMask": "255.255.255"})", "subnetMask"},
      {R"({"gatewayAddress": 0})", "gatewayAddress"},
      {R"({"serverIpAddress": "1.2.3.4.5"})", "serverIpAddress"},
      {R"({"serverPort": 70000})", "serverPort"},
      {R"({"mbtAduId": -1})", "mbtAduId"},
      {R"({"baudRate": "fast"})", "baudRate"},
      {R"({"timeoutMs": 1.5})", "timeoutMs"},
      {R"({"parity": 256})", "parity"},
      {R"({"parityCode": 256})", "parityCode"},
      {R"({"parity": "even", "parityCode": 5})", "parityCode 5"},
      {R"({"rs485Id": true})", "rs485Id"},
  };
  // Each bad value must leave s equal to the defaults and produce an error that contains the
  // expected key or word. The "parity" "even" with "parityCode" 5 case must name "parityCode 5".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    GatewaySettings s = DefaultSimSettings();
    std::string error;
    EXPECT_FALSE(SimStateFromJson(c.json, s, error));
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
    EXPECT_EQ(s, DefaultSimSettings());
  }
}

}  // namespace
}  // namespace velkorin
