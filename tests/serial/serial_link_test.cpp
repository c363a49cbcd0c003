// The read and write rules of SerialLink, on a fake port whose bytes arrive at set times on a
// fake clock: every timing case runs in microseconds and means the same on every platform.
#include <gtest/gtest.h>

#include <tuple>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "protocol/frames.h"
#include "serial/serial_link.h"
#include "tests/support/sample_settings.h"

namespace velkorin {
namespace {

// When nothing arrives, FakePort::ReadByte moves the fake clock forward by exactly this much, so
// every empty read in the tables below costs 2000 ms.
constexpr std::uint32_t kByteWaitMs = 2000;  // what one platform read of one byte waits at most

// Time moves only when a test sets now, when the link calls SleepMs, or when FakePort's reads jump
// it forward. slept counts only the link's own sleeps.
class FakeClock final : public Clock {
 public:
  std::uint32_t now = 0;
  std::uint32_t slept = 0;
  std::uint32_t NowMs() override { return now; }
  void SleepMs(std::uint32_t ms) override {
    now += ms;
    slept += ms;
  }
};

// True when `a` is at or before `b` on a clock that wraps.
bool NotAfter(std::uint32_t a, std::uint32_t b) {
  // The unsigned difference is read as signed, so the order holds across the wrap: for a =
  // 0xFFFFFFF0 and b = 0x10, a - b reads as -32, and a counts as before b.
  return static_cast<std::int32_t>(a - b) <= 0;
}

// A port whose input is a timed list of bytes on the shared FakeClock. Reads take bytes whose time
// has come and jump the clock forward instead of blocking.
class FakePort final : public SerialPort {
 public:
  explicit FakePort(FakeClock& clock) : clock_(clock) {}

  // Set-up, by the test.
  bool openSucceeds = true;
  bool writeSucceeds = true;
  bool drainSucceeds = true;
  LinkError error{13, "Permission denied", LinkFault::PermissionDenied};
  std::optional<std::uint32_t> hangUpAt;  // reads fail from this time on
  // Each byte is queued with its arrival time. Calls must come in time order, because reads,
  // purges and QueuedInput look only from the front.
  void Arrive(std::uint32_t at, const std::string& bytes) {
    for (char c : bytes)
      arrivals_.push_back({at, static_cast<std::uint8_t>(c)});
  }

  // What the link did.
  std::vector<std::string> calls;
  std::string written;
  std::uint32_t drainLimit = 0;

  bool Open(const std::string& name, std::uint32_t speed) override {
    calls.push_back("open " + name + " " + std::to_string(speed));
    open_ = openSucceeds;
    return open_;
  }
  void Close() override {
    calls.push_back("close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  void PurgeOutput() override { calls.push_back("purge"); }
  // Only bytes that have already arrived are dropped. Bytes due later stay queued.
  void PurgeInput() override {
    calls.push_back("purge input");
    while (!arrivals_.empty() && NotAfter(arrivals_.front().at, clock_.now))
      arrivals_.pop_front();
  }
  bool WriteAll(const std::uint8_t* data, std::size_t length) override {
    calls.push_back("write");
    written.assign(reinterpret_cast<const char*>(data), length);
    return writeSucceeds;
  }
  bool Drain(std::uint32_t limitMs) override {
    calls.push_back("drain");
    drainLimit = limitMs;
    return drainSucceeds;
  }
  // Like a platform read, each call waits at most kByteWaitMs. A byte due in that window is
  // returned, a hang-up in the window fails the read, and otherwise the clock ends at the deadline
  // and the read is empty.
  ByteRead ReadByte(std::uint8_t& byte) override {
    if (!open_)
      return ByteRead::Failed;
    const std::uint32_t deadline = clock_.now + kByteWaitMs;
    // A byte counts only if it arrives strictly before the hang-up, so a byte due at the same
    // moment as the hang-up is lost to it.
    const bool byteFirst = !arrivals_.empty() && NotAfter(arrivals_.front().at, deadline) &&
                           (!hangUpAt || !NotAfter(*hangUpAt, arrivals_.front().at));
    if (byteFirst) {
      // The clock never moves back: a byte that arrived earlier is taken at the current time.
      if (!NotAfter(arrivals_.front().at, clock_.now))
        clock_.now = arrivals_.front().at;
      byte = arrivals_.front().byte;
      arrivals_.pop_front();
      return ByteRead::Byte;
    }
    if (hangUpAt && NotAfter(*hangUpAt, deadline)) {
      if (!NotAfter(*hangUpAt, clock_.now))
        clock_.now = *hangUpAt;
      return ByteRead::Failed;
    }
    // An empty read always costs the whole 2000 ms, which is where the table's end times come
    // from.
    clock_.now = deadline;
    return ByteRead::Empty;
  }
  std::size_t QueuedInput() override {
    std::size_t n = 0;
    // The count stops at the first byte still due, so a later byte that came in out of order would
    // not be counted.
    while (n < arrivals_.size() && NotAfter(arrivals_[n].at, clock_.now))
      ++n;
    return n;
  }
  // With `bursts`, as the POSIX port: what has arrived by now, up to `max`, at once.
  bool bursts = false;
  // Without bursts this always returns 0, which leaves the link to read one byte at a time. With
  // bursts it returns nothing once a hang-up has passed, and otherwise hands over up to max bytes
  // that have arrived.
  std::size_t ReadQueued(std::uint8_t* buffer, std::size_t max) override {
    if (!bursts || !open_ || (hangUpAt && NotAfter(*hangUpAt, clock_.now)))
      return 0;
    const std::size_t n = std::min(max, QueuedInput());
    for (std::size_t i = 0; i < n; ++i) {
      buffer[i] = arrivals_.front().byte;
      arrivals_.pop_front();
    }
    return n;
  }
  LinkError LastError() const override { return error; }

  std::size_t StillToCome() const { return arrivals_.size(); }

 private:
  struct Arrival {
    std::uint32_t at;
    std::uint8_t byte;
  };
  FakeClock& clock_;
  std::deque<Arrival> arrivals_;
  bool open_ = false;
};

// The clock is declared before the link, so it exists when the link is built. MakePort sets port
// while the link is being constructed, and the link owns the port.
struct Rig {
  FakeClock clock;
  FakePort* port;
  SerialLink link;

  // The clock is set after the link is built but before Open. The call log is then cleared so each
  // test sees only its own calls.
  explicit Rig(std::uint32_t start = 1000) : link(MakePort(), clock) {
    clock.now = start;
    EXPECT_TRUE(link.Open("ttyUSB0", 115200));
    port->calls.clear();
  }
  std::unique_ptr<SerialPort> MakePort() {
    auto p = std::make_unique<FakePort>(clock);
    port = p.get();
    return p;
  }
};

// Times are in ms after the call to Read. endsAfterMs is the fake clock's elapsed time when Read
// returns, and stored is what must be in the buffer, even when Read fails.
struct ReadCase {
  const char* name;
  int count;
  std::uint32_t firstByteLimitMs;
  std::vector<std::pair<std::uint32_t, std::string>> arrivals;  // ms after the call, bytes
  std::optional<std::uint32_t> hangUpAfterMs;
  bool result;
  std::string stored;
  std::uint32_t endsAfterMs;
};

// An empty read costs 2000 ms, and with a silent unit and a limit up to 2000 the call ends at
// 4002. A 5000 ms limit takes 8004, about four empty reads. After a byte, two empty reads end the
// call: AB at 700 with nothing more fails at 4702. A byte due exactly at 4002 is still taken.
const ReadCase kReadCases[] = {
    {"whole reply already waiting", 5, 1000, {{0, "ABCDE"}}, {}, true, "ABCDE", 0},
    {"first byte late but inside the limit", 5, 1000, {{900, "ABCDE"}}, {}, true, "ABCDE", 900},
    // The caller's limit is only compared from the second empty read on, 4 s after the call.
    {"first byte at 3 s still counts", 5, 1000, {{3000, "ABCDE"}}, {}, true, "ABCDE", 3000},
    {"first byte at 3 s even with a 200 ms limit",
     5,
     200,
     {{3000, "ABCDE"}},
     {},
     true,
     "ABCDE",
     3000},
    {"no answer, 200 ms limit", 5, 200, {}, {}, false, "", 4002},
    {"no answer, 1000 ms limit", 5, 1000, {}, {}, false, "", 4002},
    {"no answer, 2000 ms limit", 5, 2000, {}, {}, false, "", 4002},
    {"no answer, 5000 ms limit", 5, 5000, {}, {}, false, "", 8004},
    {"bytes dribbling in",
     5,
     1000,
     {{10, "A"}, {20, "B"}, {30, "C"}, {40, "D"}, {50, "E"}},
     {},
     true,
     "ABCDE",
     50},
    {"a gap after a byte inside one empty read",
     5,
     1000,
     {{0, "AB"}, {1500, "CDE"}},
     {},
     true,
     "ABCDE",
     1500},
    {"a gap after a byte ended by the second read",
     5,
     1000,
     {{0, "AB"}, {3000, "CDE"}},
     {},
     true,
     "ABCDE",
     3000},
    {"two empty reads after a byte end the call",
     5,
     1000,
     {{0, "AB"}, {4500, "CDE"}},
     {},
     false,
     "AB",
     4002},
    {"a reply that stops short fails 4 s after its last byte",
     5,
     1000,
     {{700, "AB"}},
     {},
     false,
     "AB",
     4702},
    {"bytes waiting at the deadline keep the call going",
     5,
     1000,
     {{0, "AB"}, {4002, "CDE"}},
     {},
     true,
     "ABCDE",
     4002},
    {"a byte restarts the idle clock",
     5,
     1000,
     {{0, "AB"}, {2500, "C"}, {4600, "DE"}},
     {},
     true,
     "ABCDE",
     4600},
    {"more bytes than asked", 5, 1000, {{0, "ABCDEFG"}}, {}, true, "ABCDE", 0},
    {"a hang-up mid-reply fails at once", 5, 1000, {{0, "AB"}}, 10, false, "AB", 10},
};

// The clock's start, and whether the port hands over bytes that have already arrived in one go
// (as the POSIX port does) or one at a time: the rules hold the same either way.
class ReadRules : public ::testing::TestWithParam<std::tuple<std::uint32_t, bool>> {};

// Each row gets a fresh Rig and port, so the arrivals and the clock of one row never reach the
// next.
TEST_P(ReadRules, FollowTheTable) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // From 0xFFFFF800 the 32-bit clock wraps 2048 ms in, so even the first empty read crosses the
    // wrap.
    const std::uint32_t start = std::get<0>(GetParam());
    Rig l(start);
    l.port->bursts = std::get<1>(GetParam());
    for (const auto& [after, bytes] : c.arrivals)
      l.port->Arrive(start + after, bytes);
    if (c.hangUpAfterMs)
      l.port->hangUpAt = start + *c.hangUpAfterMs;

    // Four guard bytes of 0xEE past the count reveal any write beyond what was stored or beyond
    // count.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.count) + 4, 0xEE);
    EXPECT_EQ(l.link.Read(buffer.data(), c.count, c.firstByteLimitMs), c.result);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(c.stored.size())),
              c.stored);
    // Never a byte past what was stored, and never past the count.
    for (std::size_t i = c.stored.size(); i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], 0xEE) << i;
    // Unsigned subtraction gives the right elapsed time even when the clock wrapped during the
    // call.
    EXPECT_EQ(l.clock.now - start, c.endsAfterMs);
    // What the waiting line promises for a unit that never answers is what the rules take.
    if (c.arrivals.empty() && !c.hangUpAfterMs) {
      // The wait that SilentReadWaitMs reports for a limit must match, within 4 ms, the time the
      // table records for a unit that never answers.
      EXPECT_NEAR(static_cast<double>(c.endsAfterMs), SilentReadWaitMs(c.firstByteLimitMs), 4.0);
    }
    // When the whole reply is already waiting, the link must not sleep at all.
    if (c.endsAfterMs == 0) {
      EXPECT_EQ(l.clock.slept, 0u);
    }
  }
}

// Once from an ordinary clock value, once from just before the 32-bit millisecond clock wraps,
// so every wait of the table crosses the wrap.
INSTANTIATE_TEST_SUITE_P(Clock, ReadRules,
                         ::testing::Combine(::testing::Values(1000u, 0xFFFFF800u),
                                            ::testing::Bool()));

// Seven bytes arrive and five are asked for. The Write in between purges only output, so F and G
// are still there for the next Read.
TEST(SerialLinkRead, SurplusBytesWaitForTheNextRead) {
  Rig l;
  l.port->bursts = true;  // a burst taken whole still stops at the count
  l.port->Arrive(l.clock.now, "ABCDEFG");
  std::uint8_t first[5];
  ASSERT_TRUE(l.link.Read(first, 5, 1000));
  // The next command's write does not drop received input.
  const std::uint8_t query[] = {':', 'P', '5', '0', '\r'};
  ASSERT_TRUE(l.link.Write(query, 5, 200));
  std::uint8_t second[2];
  ASSERT_TRUE(l.link.Read(second, 2, 1000));
  EXPECT_EQ(std::string(second, second + 2), "FG");
}

TEST(SerialLinkRead, NothingAskedTouchesNothing) {
  Rig l;
  l.port->Arrive(l.clock.now, "A");
  std::uint8_t buffer[1] = {0xEE};
  EXPECT_TRUE(l.link.Read(buffer, 0, 1000));
  // A count of zero succeeds and a negative count fails, and neither reads from the port: the one
  // waiting byte stays queued and the buffer keeps its guard byte.
  EXPECT_FALSE(l.link.Read(buffer, -1, 1000));
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(l.port->StillToCome(), 1u);
}

TEST(SerialLinkRead, KeepsTheErrorOfAFailedRead) {
  Rig l;
  // The hang-up is already due at the first read, so Read fails at once and the port's error must
  // pass through unchanged.
  l.port->hangUpAt = l.clock.now;
  l.port->error = {5, "read: Input/output error", LinkFault::HungUp};
  std::uint8_t buffer[5];
  EXPECT_FALSE(l.link.Read(buffer, 5, 1000));
  EXPECT_EQ(l.link.LastError().fault, LinkFault::HungUp);
  EXPECT_EQ(l.link.LastError().code, 5);
  EXPECT_EQ(l.link.LastError().text, "read: Input/output error");
}

// With no bytes and no hang-up, the failure comes from running out of time: fault TimedOut, code 0
// and some text.
TEST(SerialLinkRead, ATimeOutIsNotASystemError) {
  Rig l;
  std::uint8_t buffer[5];
  EXPECT_FALSE(l.link.Read(buffer, 5, 1000));
  EXPECT_EQ(l.link.LastError().fault, LinkFault::TimedOut);
  EXPECT_EQ(l.link.LastError().code, 0);
  EXPECT_FALSE(l.link.LastError().text.empty());
}

// Open was never called, so the fake port is closed and its reads fail even though all five bytes
// have arrived.
TEST(SerialLinkRead, FailsWithoutAPort) {
  FakeClock clock;
  auto owned = std::make_unique<FakePort>(clock);
  FakePort* port = owned.get();
  SerialLink link(std::move(owned), clock);
  port->Arrive(0, "ABCDE");
  std::uint8_t buffer[5];
  EXPECT_FALSE(link.Read(buffer, 5, 1000));
}

struct WriteCase {
  const char* name;
  bool open, writeSucceeds, drainSucceeds;
  bool result;
  std::vector<std::string> calls;
};

// Write calls PurgeOutput, WriteAll and Drain in that order, stops after a failed WriteAll, and
// calls nothing on a closed link. On success the whole frame must reach the port and the caller's
// limit must reach Drain.
TEST(SerialLinkWrite, FollowsTheTable) {
  const WriteCase cases[] = {
      {"no port held", false, true, true, false, {}},
      {"all sent and drained", true, true, true, true, {"purge", "write", "drain"}},
      {"the system refuses the bytes", true, false, true, false, {"purge", "write"}},
      {"bytes still queued at the drain limit",
       true,
       true,
       false,
       false,
       {"purge", "write", "drain"}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig l;
    if (!c.open)
      l.link.Close();
    l.port->calls.clear();
    l.port->writeSucceeds = c.writeSucceeds;
    l.port->drainSucceeds = c.drainSucceeds;
    const std::uint8_t frame[] = {':', 'O', '4', 'F', '\r'};
    EXPECT_EQ(l.link.Write(frame, 5, 500), c.result);
    EXPECT_EQ(l.port->calls, c.calls);
    if (c.result) {
      EXPECT_EQ(l.port->written, ":O4F\r");
      EXPECT_EQ(l.port->drainLimit, 500u);
    } else {
      EXPECT_FALSE(l.link.LastError().text.empty());
    }
  }
}

// The port's own error, code 13 with PermissionDenied, is what the link reports after a failed
// open.
TEST(SerialLinkOpen, AFailedOpenHoldsNothingAndKeepsTheReason) {
  FakeClock clock;
  auto owned = std::make_unique<FakePort>(clock);
  FakePort* port = owned.get();
  SerialLink link(std::move(owned), clock);
  port->openSucceeds = false;
  EXPECT_FALSE(link.Open("ttyUSB7", 115200));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.LastError().code, 13);
  EXPECT_EQ(link.LastError().fault, LinkFault::PermissionDenied);
}

TEST(SerialLinkOpen, RefusesANameThatNamesNoPortWithoutAskingThePort) {
  // The second name is ten bytes with a NUL after ttyS0. Like the empty name, it is refused with
  // InvalidName and code 0 before the port's Open is called.
  for (const std::string& name : {std::string(), std::string("ttyS0\0evil", 10)}) {
    FakeClock clock;
    auto owned = std::make_unique<FakePort>(clock);
    FakePort* port = owned.get();
    SerialLink link(std::move(owned), clock);
    EXPECT_FALSE(link.Open(name, 115200));
    EXPECT_TRUE(port->calls.empty());
    EXPECT_EQ(link.LastError().fault, LinkFault::InvalidName);
    EXPECT_EQ(link.LastError().code, 0);
  }
}

// The port fails but leaves a default error, and the link still reports the fault Other.
TEST(SerialLinkOpen, APortThatFailsWithoutAFaultStillReportsOne) {
  FakeClock clock;
  auto owned = std::make_unique<FakePort>(clock);
  FakePort* port = owned.get();
  SerialLink link(std::move(owned), clock);
  port->openSucceeds = false;
  port->error = {};
  EXPECT_FALSE(link.Open("ttyUSB7", 115200));
  EXPECT_EQ(link.LastError().fault, LinkFault::Other);
}

// A drain that fails without an error from the port is reported as TimedOut with some text.
TEST(SerialLinkWrite, ADrainThatRunsOutIsATimeOut) {
  Rig l;
  l.port->drainSucceeds = false;
  l.port->error = {};
  const std::uint8_t frame[] = {':', 'O', '4', 'F', '\r'};
  EXPECT_FALSE(l.link.Write(frame, 5, 200));
  EXPECT_EQ(l.link.LastError().fault, LinkFault::TimedOut);
  EXPECT_FALSE(l.link.LastError().text.empty());
}

// Opening while a port is held closes it first, so after a failed second open nothing is held.
TEST(SerialLinkOpen, ClosesTheHeldPortFirstEvenWhenTheNewOneFails) {
  Rig l;
  l.port->openSucceeds = false;
  EXPECT_FALSE(l.link.Open("ttyUSB1", 115200));
  EXPECT_EQ(l.port->calls, (std::vector<std::string>{"close", "open ttyUSB1 115200"}));
  EXPECT_FALSE(l.link.IsOpen());
}

// The second Close must not reach the port: the log holds one close only.
TEST(SerialLinkClose, ASecondCloseDoesNothing) {
  Rig l;
  l.link.Close();
  l.link.Close();
  EXPECT_EQ(l.port->calls, std::vector<std::string>{"close"});
}

// Every reply the gateway sends, cut at every byte position: the first part arrives at once, the
// rest after a pause. A pause shorter than the idle limit joins the parts; one longer than the
// reads can bridge ends the call with exactly the first part stored. Single bytes spaced out
// must join as well.
TEST(SerialLinkRead, EveryReplySplitAtEveryByte) {
  // Replies are built from the sample settings, plus one short literal reply.
  const GatewaySettings s = testing::SampleSettings();
  const std::string replies[] = {BuildMacBlock(s),         BuildNetworkBlock('P', s),
                                 BuildSerialBlock('Q', s), BuildNetworkBlock('Y', s),
                                 BuildSerialBlock('Z', s), std::string(":S53\r")};
  for (const std::string& reply : replies) {
    const auto count = static_cast<std::int32_t>(reply.size());
    for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
      // Pauses of 0, 90 and 1999 ms fall within the 4002 ms that two empty reads after a byte
      // allow, so the parts join. A 4500 ms pause does not.
      for (const std::uint32_t pause : {0u, 90u, 1999u, 4500u}) {
        SCOPED_TRACE(reply.substr(0, 2) + " cut at " + std::to_string(cut) + ", pause " +
                     std::to_string(pause));
        Rig l;
        const std::uint32_t start = l.clock.now;
        l.port->Arrive(start, reply.substr(0, cut));
        l.port->Arrive(start + pause, reply.substr(cut));
        std::vector<std::uint8_t> buffer(reply.size() + 1, 0xEE);
        // A cut at the end leaves the second part empty, so the read succeeds whatever the pause.
        // For example, a cut at 3 with a 4500 ms pause fails with exactly 3 bytes stored and
        // buffer[3] still 0xEE.
        const bool joins = cut == reply.size() || pause < 4002;
        EXPECT_EQ(l.link.Read(buffer.data(), count, 1000), joins);
        const std::size_t stored = joins ? reply.size() : cut;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(stored)),
                  reply.substr(0, stored));
        EXPECT_EQ(buffer[stored], 0xEE);
      }
    }
    // One byte every 60 ms: each gap is far inside one 2000 ms read, so a slowly sent reply must
    // still come out whole.
    Rig l;
    for (std::size_t i = 0; i < reply.size(); ++i)
      l.port->Arrive(l.clock.now + 60 * static_cast<std::uint32_t>(i), reply.substr(i, 1));
    std::vector<std::uint8_t> buffer(reply.size(), 0xEE);
    EXPECT_TRUE(l.link.Read(buffer.data(), count, 1000)) << reply;
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), reply);
  }
}

}  // namespace
}  // namespace velkorin
