/*
 * Tests of the read and write exchanges and of the gateway probe, each driven over a ScriptedLink
 * that replays queued replies and a RecordingView that appends to the same log, so link steps and
 * view reports can be checked in one order. A read sends ":O", ":P" and ":Q" and decodes each
 * reply. A write sends ":O", then the network and serial commands built from the record, then
 * ":S", and takes the echoed blocks as the record. The failure tests inject every fault at every
 * step. Each must report the failing letter before the single close and keep only the fields
 * decoded before that step.
 */
#include "protocol/exchange.h"
#include "protocol/probe.h"
#include "tests/support/recording_view.h"
#include "tests/support/sample_settings.h"
#include "tests/support/scripted_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace velkorin {
namespace {

using testing::RecordingView;
using testing::SampleSettings;
using testing::ScriptedLink;

using Log = std::vector<std::string>;

// Builds the log line that RecordingView writes for the exchange's final report, e.g.
// Result("read", "done") gives "result read done".
std::string Result(const char* kind, const char* outcome) {
  return std::string("result ") + kind + " " + outcome;
}

// Reads of 17, 41 and 23 bytes are the MAC, network and serial block lengths. Each block is
// decoded and shown before the next command goes. The port is closed before the result is
// reported.
TEST(ReadExchange, SuccessShowsEachBlockThenClosesThenReports) {
  Log log;
  ScriptedLink link(log);
  RecordingView view(log);
  const GatewaySettings dev = SampleSettings();
  // Replies are taken in queue order, one per command, so this order must match ":O", ":P", ":Q".
  link.replies = {BuildMacBlock(dev), BuildNetworkBlock('P', dev), BuildSerialBlock('Q', dev)};
  GatewaySettings s;
  const ExchangeResult r = RunReadExchange(link, "COM1", s, view);
  EXPECT_EQ(r.outcome, ExchangeOutcome::Done);
  EXPECT_EQ(s, dev);
  EXPECT_EQ(log, (Log{"open COM1 115200", "write :O", "read 17", "show mac", "write :P", "read 41",
                      "show network", "write :Q", "read 23", "show serial", "close",
                      Result("read", "done")}));
  // Each query's checksum is its letter's code, e.g. 'O' is 0x4F, giving ":O4F\r".
  EXPECT_EQ(link.written, (std::vector<std::string>{":O4F\r", ":P50\r", ":Q51\r"}));
  EXPECT_EQ(link.drainLimits, (std::vector<std::uint32_t>{200, 200, 200}));
  EXPECT_EQ(link.firstByteLimits, (std::vector<std::uint32_t>{1000, 1000, 1000}));
}

// The MAC is cleared in the record to send, yet the write still starts with the ":O" query and
// takes the MAC from its reply. The ":S" reply has non-hex bytes where its checksum goes and is
// still accepted.
TEST(WriteExchange, SendsTheRecordAndTakesTheEcho) {
  Log log;
  ScriptedLink link(log);
  RecordingView view(log);
  GatewaySettings toSend = SampleSettings();
  toSend.mac = {};
  GatewaySettings echoed = SampleSettings();
  echoed.serverPort = 503;  // the gateway's word wins
  link.replies = {BuildMacBlock(SampleSettings()), BuildNetworkBlock('Y', echoed),
                  BuildSerialBlock('Z', echoed), ":S\x7F\x80\r"};
  GatewaySettings s = toSend;
  const ExchangeResult r = RunWriteExchange(link, "/dev/pts/9", s, view);
  EXPECT_EQ(r.outcome, ExchangeOutcome::Done);
  // The record ends as the echo, so the echoed server port 503 replaces the one sent.
  EXPECT_EQ(s, echoed);
  EXPECT_EQ(link.written, (std::vector<std::string>{":O4F\r", BuildNetworkCommand(toSend),
                                                    BuildSerialCommand(toSend), ":S53\r"}));
  // The write widens the drain limit to 500 for the two commands. It waits 2000 for the serial
  // command's first byte and only 200 for the save acknowledgement.
  EXPECT_EQ(link.drainLimits, (std::vector<std::uint32_t>{200, 500, 500, 200}));
  EXPECT_EQ(link.firstByteLimits, (std::vector<std::uint32_t>{1000, 1000, 2000, 200}));
  EXPECT_EQ(log.back(), Result("write", "done"));
  EXPECT_EQ(log[log.size() - 2], "close");
}

// When the open fails, the log holds only the open attempt and the result, with no close. The
// link's error code and fault pass into the result unchanged, and the record is untouched. The
// empty port name shows as two spaces in "open  115200".
TEST(Exchanges, OpenFailureIsInformationAndHoldsNoPort) {
  for (bool write : {false, true}) {
    Log log;
    ScriptedLink link(log);
    RecordingView view(log);
    link.openSucceeds = false;
    link.openError = {5, "Input/output error", LinkFault::HungUp};
    GatewaySettings s = SampleSettings();
    const ExchangeResult r =
        write ? RunWriteExchange(link, "", s, view) : RunReadExchange(link, "", s, view);
    EXPECT_EQ(r.outcome, ExchangeOutcome::OpenFailed);
    EXPECT_EQ(r.linkError.code, 5);
    EXPECT_EQ(r.linkError.fault, LinkFault::HungUp);
    EXPECT_EQ(log, (Log{"open  115200", Result(write ? "write" : "read", "open failed")}));
    EXPECT_EQ(s, SampleSettings());
  }
}

// The faults injected at one step: a failed write, no reply, a reply missing its CR, a reply
// ending in LF, a wrong checksum digit, and a hang-up while sending or while waiting.
enum class Fault { Send, NoReply, ShortReply, Malformed, BadChecksum, HangUpSending, HangUpWaiting };

// Walks every failure at every step of both exchanges.
TEST(Exchanges, EveryFailureAtEveryStep) {
  const GatewaySettings dev = SampleSettings();
  for (bool write : {false, true}) {
    // The index `at` selects both the failing step and its reply in `good` below, so both lists
    // keep the same command order.
    const auto steps = write ? WriteExchangeSteps() : ReadExchangeSteps();
    for (std::size_t at = 0; at < steps.size(); ++at) {
      for (Fault fault : {Fault::Send, Fault::NoReply, Fault::ShortReply, Fault::Malformed,
                          Fault::BadChecksum, Fault::HangUpSending, Fault::HangUpWaiting}) {
        const char letter = steps[at].letter;
        if (fault == Fault::BadChecksum && letter == 'S')
          continue;  // its sum is not examined
        SCOPED_TRACE(std::string(write ? "write" : "read") + " step " + letter + " fault " +
                     std::to_string(static_cast<int>(fault)));
        Log log;
        ScriptedLink link(log);
        RecordingView view(log);
        const std::vector<std::string> good = {BuildMacBlock(dev),
                                               BuildNetworkBlock(write ? 'Y' : 'P', dev),
                                               BuildSerialBlock(write ? 'Z' : 'Q', dev), ":S53\r"};
        // Every step before `at` gets its good reply, so the exchange is sure to reach step `at`
        // before the fault.
        link.replies.assign(good.begin(), good.begin() + static_cast<long>(at));
        std::string bad = good[at];
        switch (fault) {
          case Fault::Send:
            link.failWriteAt = static_cast<int>(at);
            break;
          case Fault::HangUpSending:
            link.failWriteAt = static_cast<int>(at);
            link.hangUp = true;
            break;
          case Fault::HangUpWaiting:
            link.hangUp = true;
            link.replies.push_back(bad.substr(0, 3));
            break;
          case Fault::NoReply:
            break;
          case Fault::ShortReply:
            link.replies.push_back(bad.substr(0, bad.size() - 1));
            break;
          case Fault::Malformed:
            bad.back() = '\n';
            link.replies.push_back(bad);
            break;
          case Fault::BadChecksum:
            // Flips the last checksum digit between '0' and '1'. It stays hex, so only the sum is
            // wrong, not the shape.
            bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
            link.replies.push_back(bad);
            break;
        }
        // A marker address, so the check on ipAddress can tell an untouched record from one the
        // network block overwrote.
        GatewaySettings before;
        before.ipAddress = 0x01020304;
        GatewaySettings s = before;
        const ExchangeResult r = write ? RunWriteExchange(link, "COM3", s, view)
                                       : RunReadExchange(link, "COM3", s, view);
        // A hang-up is told as one whichever step met it; the rest by the step that failed.
        const bool hungUp = fault == Fault::HangUpSending || fault == Fault::HangUpWaiting;
        const char* outcome = hungUp                        ? "hung up"
                              : fault == Fault::Send        ? "send failed"
                              : fault == Fault::BadChecksum ? "bad data"
                                                            : "receive failed";
        // The result names the letter of the step that failed, whatever the fault.
        EXPECT_EQ(r.command, letter);
        EXPECT_EQ(r.outcome, hungUp                        ? ExchangeOutcome::HungUp
                             : fault == Fault::Send        ? ExchangeOutcome::SendFailed
                             : fault == Fault::BadChecksum ? ExchangeOutcome::BadData
                                                           : ExchangeOutcome::ReceiveFailed);
        EXPECT_EQ(r.kind, write ? ExchangeKind::Write : ExchangeKind::Read);
        // The result while the port is held, close after, nothing else.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], Result(write ? "write" : "read", outcome));
        EXPECT_EQ(log.back(), "close");
        EXPECT_EQ(std::count(log.begin(), log.end(), "close"), 1);
        EXPECT_FALSE(link.IsOpen());
        // What was decoded before the failure stays; nothing after it.
        EXPECT_EQ(s.mac, at > 0 ? dev.mac : before.mac);
        EXPECT_EQ(s.ipAddress, at > 1 ? dev.ipAddress : before.ipAddress);
        EXPECT_EQ(s.baudRate, at > 2 ? dev.baudRate : before.baudRate);
        // The count includes the command of the failing step, even when that write itself failed.
        EXPECT_EQ(link.written.size(), at + 1);
      }
    }
  }
}

// A device that ends each reply with CR LF, or sends any stray byte after a whole reply: the
// bytes left over are dropped before the next command goes, so the next reply is read from its
// start. A purge after the command instead of before it would drop the reply itself.
TEST(Exchanges, BytesAfterAReplyAreDroppedBeforeTheNextCommand) {
  const GatewaySettings dev = SampleSettings();
  const std::pair<const char*, std::string> tails[] = {
      {"CR LF", "\r\n"}, {"one stray byte", "X"}, {"what looks like a frame", "\r\n:P0\r"}};
  for (const auto& [name, tail] : tails) {
    for (const bool write : {false, true}) {
      SCOPED_TRACE(std::string(name) + (write ? ", write" : ", read"));
      Log log;
      ScriptedLink link(log);
      RecordingView view(log);
      link.stream = true;
      link.replies = write ? std::vector<std::string>{BuildMacBlock(dev) + tail,
                                                      BuildNetworkBlock('Y', dev) + tail,
                                                      BuildSerialBlock('Z', dev) + tail,
                                                      BuildSaveCommand() + tail}
                           : std::vector<std::string>{BuildMacBlock(dev) + tail,
                                                      BuildNetworkBlock('P', dev) + tail,
                                                      BuildSerialBlock('Q', dev) + tail};
      // The record starts equal to the device's, so any byte of a tail decoded as data would show
      // as a difference at the check below.
      GatewaySettings s = dev;
      const ExchangeResult r =
          write ? RunWriteExchange(link, "COM1", s, view) : RunReadExchange(link, "COM1", s, view);
      EXPECT_EQ(r.outcome, ExchangeOutcome::Done) << r.command << " " << r.reply;
      EXPECT_EQ(s, dev);
      // One purge per queued reply: one before each command, three for a read and four for a
      // write.
      EXPECT_EQ(link.purges, static_cast<int>(link.replies.size()));
    }
  }
}

// A probe sends ":O" alone and tells a gateway from silence, from a stranger and from a port it
// could not open.
TEST(ProbeGateway, OneMacQueryAndWhatCameBack) {
  const GatewaySettings dev = SampleSettings();
  // Index 15 is the second checksum digit of the 17-character MAC block (':' 'O', 12 hex digits, 2
  // sum digits, CR).
  std::string badSum = BuildMacBlock(dev);
  badSum[15] = badSum[15] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    bool opens;
    std::vector<std::string> replies;
    ProbeStatus status;
  };
  // Both a foreign reply and a MAC block with a wrong sum count as OtherReply. Only a block that
  // checks out counts as a gateway.
  const Case cases[] = {
      {"gateway", true, {BuildMacBlock(dev)}, ProbeStatus::Gateway},
      {"silence", true, {}, ProbeStatus::NoAnswer},
      {"a modem", true, {"\r\nOK\r\n"}, ProbeStatus::OtherReply},
      {"bad checksum", true, {badSum}, ProbeStatus::OtherReply},
      {"held elsewhere", false, {}, ProbeStatus::OpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    ScriptedLink link(log);
    link.openSucceeds = c.opens;
    link.replies = c.replies;
    // The last argument is the first-byte wait, recorded as the single limit checked at the
    // first-byte limits below.
    const ProbeResult result = ProbeGateway(link, "ttyUSB3", 250);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.portName, "ttyUSB3");
    EXPECT_FALSE(link.IsOpen());
    if (c.opens) {
      EXPECT_EQ(link.written, (std::vector<std::string>{BuildMacQuery()}));
      EXPECT_EQ(link.firstByteLimits, (std::vector<std::uint32_t>{250}));
    } else {
      EXPECT_TRUE(link.written.empty());
    }
    if (c.status == ProbeStatus::Gateway) {
      EXPECT_EQ(result.settings.mac, dev.mac);
    }
  }
}

// A remote port whose server turns this client away only once the first command went out (a raw
// stream has no handshake): the exchange never had the port, so it is a port that could not be
// opened, and nothing of a write can have landed.
TEST(Exchange, ARemotePortHeldElsewhereIsOneThatCouldNotBeOpened) {
  // A link that opens and accepts writes, but fails every read with a RemoteBusy reason. The
  // exchange reports such a link as OpenFailed with command 0, even though Open returned true.
  class TurnedAway final : public Link {
   public:
    bool Open(const std::string&, std::uint32_t) override { return open_ = true; }
    bool Write(const std::uint8_t*, std::int32_t, std::uint32_t) override { return true; }
    bool Read(std::uint8_t*, std::int32_t, std::uint32_t) override { return false; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    LinkError LastError() const override {
      return {0, "closed", LinkFault::Busy, LinkReason::RemoteBusy};
    }

   private:
    bool open_ = false;
  };
  TurnedAway link;
  GatewaySettings settings;
  NoReports view;
  const ExchangeResult r = RunWriteExchange(link, "socket://h:7", settings, view);
  EXPECT_EQ(r.outcome, ExchangeOutcome::OpenFailed);
  EXPECT_EQ(r.command, 0);
  EXPECT_FALSE(WriteMayHaveLanded(r));
  EXPECT_FALSE(link.IsOpen());
}

}  // namespace
}  // namespace velkorin
