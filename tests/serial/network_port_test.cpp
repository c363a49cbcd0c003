// The port behind a device server over a scripted socket: what each way a server can behave
// becomes, in the link's faults.
#include "serial/network_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <variant>

namespace velkorin {
namespace {

constexpr char IAC = '\xFF', DO = '\xFD', WILL = '\xFB', SB = '\xFA', SE = '\xF0', DONT = '\xFE';

std::string ComPort(char command, const std::string& value) {
  return std::string{IAC, SB, 44, command} + value + std::string{IAC, SE};
}
const std::string kServerTakesAll =
    std::string{IAC, DO, 0, IAC, WILL, 0, IAC, DO, 3, IAC, WILL, 3, IAC, DO, 44} +
    ComPort(101, std::string("\x00\x01\xC2\x00", 4)) + ComPort(102, "\x08") + ComPort(103, "\x01") +
    ComPort(104, "\x01") + ComPort(112, "\x03");

// A socket whose other end is a script: each Receive takes the next event.
struct Closed {};
struct Silence {};
struct Flood {};  // bytes without end
using Event = std::variant<std::string, Closed, Silence, Flood>;

class ScriptedSocket final : public TcpSocket {
 public:
  explicit ScriptedSocket(std::deque<Event> events, bool connects = true)
      : events_(std::move(events)), connects_(connects) {}
  bool Connect(const std::string& host, std::uint16_t port, std::uint32_t) override {
    connectedTo_ = host + ":" + std::to_string(port);
    if (!connects_)
      error_ = {111, "Connection refused", LinkFault::Other};
    open_ = connects_;
    return connects_;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool SendAll(const std::uint8_t* data, std::size_t length, std::uint32_t) override {
    if (peerGone_) {
      error_ = {32, "Broken pipe", LinkFault::HungUp};
      return false;
    }
    sent_.append(reinterpret_cast<const char*>(data), length);
    return true;
  }
  SocketRead Receive(std::uint8_t* buffer, std::size_t max, std::uint32_t,
                     std::size_t& received) override {
    received = 0;
    if (events_.empty())
      return SocketRead::TimedOut;
    Event& next = events_.front();
    if (std::holds_alternative<Closed>(next)) {
      peerGone_ = true;
      return SocketRead::Closed;  // stays closed
    }
    if (std::holds_alternative<Flood>(next)) {
      received = max;
      std::fill_n(buffer, max, std::uint8_t{'x'});
      return SocketRead::Bytes;
    }
    if (std::holds_alternative<Silence>(next)) {
      events_.pop_front();
      return SocketRead::TimedOut;
    }
    std::string& bytes = std::get<std::string>(next);
    received = std::min(max, bytes.size());
    std::copy_n(bytes.begin(), received, buffer);
    bytes.erase(0, received);
    if (bytes.empty())
      events_.pop_front();
    return SocketRead::Bytes;
  }
  LinkError LastError() const override { return error_; }

  std::string sent_;
  std::string connectedTo_;

 private:
  std::deque<Event> events_;
  bool connects_;
  bool open_ = false;
  bool peerGone_ = false;
  LinkError error_;
};

struct Port {
  ScriptedSocket* socket;
  NetworkSerialPort port;
  explicit Port(std::deque<Event> events, bool connects = true)
      : Port(std::make_unique<ScriptedSocket>(std::move(events), connects)) {}

 private:
  explicit Port(std::unique_ptr<ScriptedSocket> s) : socket(s.get()), port(std::move(s)) {}
};

std::string ReadAll(SerialPort& port, std::size_t count) {
  std::string out;
  std::uint8_t byte = 0;
  while (out.size() < count && port.ReadByte(byte) == ByteRead::Byte)
    out.push_back(static_cast<char>(byte));
  return out;
}

TEST(NetworkPort, Rfc2217OpensThenEscapesBothWays) {
  Port p({kServerTakesAll + "late reply of an earlier session", std::string(":O\xFF\xFF\r")});
  ASSERT_TRUE(p.port.Open("rfc2217://[::1]:4001", 115200));
  EXPECT_EQ(p.socket->connectedTo_, "::1:4001");
  // The bytes that came with the negotiation are gone with the purge.
  EXPECT_EQ(p.port.QueuedInput(), 0u);
  p.socket->sent_.clear();
  const std::string command = ":\xFF";
  ASSERT_TRUE(p.port.WriteAll(reinterpret_cast<const std::uint8_t*>(command.data()), 2));
  EXPECT_EQ(p.socket->sent_, std::string(":\xFF\xFF"));
  EXPECT_EQ(ReadAll(p.port, 4), std::string(":O\xFF\r"));
  EXPECT_NE(p.port.OpenNote().find("rfc2217 [::1]:4001: connected in"), std::string::npos);
}

// Each way an opening fails, with the fault and reason the front ends word.
TEST(NetworkPort, OpeningFailures) {
  struct Case {
    const char* name;
    const char* port;
    std::deque<Event> events;
    bool connects;
    LinkFault fault;
    LinkReason reason;
  };
  const std::vector<Case> cases = {
      {"refused", "socket://127.0.0.1:1", {}, false, LinkFault::Other, LinkReason::None},
      {"COM-PORT refused",
       "rfc2217://h:1",
       {std::string{IAC, DONT, 44}},
       true,
       LinkFault::Other,
       LinkReason::ComPortRefused},
      {"silent server",
       "rfc2217://h:1",
       {},
       true,
       LinkFault::TimedOut,
       LinkReason::NegotiationTimedOut},
      {"closed at once",
       "rfc2217://h:1",
       {Closed{}},
       true,
       LinkFault::Busy,
       LinkReason::RemoteBusy},
      {"line refused",
       "rfc2217://h:1",
       {std::string{IAC, DO, 44} + ComPort(101, std::string("\x00\x00\x25\x80", 4))},
       true,
       LinkFault::Other,
       LinkReason::LineRefused},
      {"bad name", "rfc2217://h", {}, true, LinkFault::InvalidName, LinkReason::NameInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Port p(c.events, c.connects);
    EXPECT_FALSE(p.port.Open(c.port, 115200));
    EXPECT_FALSE(p.port.IsOpen());
    EXPECT_EQ(p.port.LastError().fault, c.fault);
    EXPECT_EQ(p.port.LastError().reason, c.reason);
  }
}

// A raw stream that closes before its first reply was never served (the remote port is held);
// after a reply, a close is a hang-up.
TEST(NetworkPort, CloseBeforeFirstReplyIsBusyAfterItHangUp) {
  // Turned away at once, as ser2net does: the opening waits for it.
  Port turnedAway({std::string("Port already in use\r\n"), Closed{}});
  EXPECT_FALSE(turnedAway.port.Open("socket://h:7", 115200));
  EXPECT_EQ(turnedAway.port.LastError().reason, LinkReason::RemoteBusy);
  EXPECT_EQ(turnedAway.port.LastError().fault, LinkFault::Busy);

  Port before({Silence{}, Closed{}});
  ASSERT_TRUE(before.port.Open("socket://h:7", 115200));
  std::uint8_t byte = 0;
  EXPECT_EQ(before.port.ReadByte(byte), ByteRead::Failed);
  EXPECT_EQ(before.port.LastError().reason, LinkReason::RemoteBusy);
  EXPECT_EQ(before.port.LastError().fault, LinkFault::Busy);

  Port after({Silence{}, std::string("ab"), Closed{}});
  ASSERT_TRUE(after.port.Open("socket://h:7", 115200));
  EXPECT_EQ(ReadAll(after.port, 3), "ab");
  EXPECT_EQ(after.port.LastError().fault, LinkFault::HungUp);
  EXPECT_EQ(after.port.LastError().reason, LinkReason::RemoteClosed);
  const std::uint8_t command = ':';
  EXPECT_FALSE(after.port.WriteAll(&command, 1));
  EXPECT_EQ(after.port.LastError().fault, LinkFault::HungUp);
}

TEST(NetworkPort, PurgeDropsABannerAndMemoryStaysBounded) {
  Port p({Silence{}, std::string("ser2net port 4001\r\n"), Silence{}, std::string(100000, 'x')});
  ASSERT_TRUE(p.port.Open("socket://h:7", 115200));
  p.port.PurgeInput();
  EXPECT_EQ(p.port.QueuedInput(), 0u);
  // The banner is gone; a server that sends without end: never more than one batch waits in
  // memory.
  std::uint8_t byte = 0;
  EXPECT_EQ(p.port.ReadByte(byte), ByteRead::Byte);
  EXPECT_EQ(byte, 'x');
  EXPECT_LE(p.port.QueuedInput(), 512u);
  p.port.PurgeInput();
  EXPECT_LE(p.port.QueuedInput(), 512u);
}

// A raw stream's server that never stops sending is waited for no longer than any other, and
// what it sends is bounded in memory.
TEST(NetworkPort, AFloodOpensInItsTimeWithBoundedMemory) {
  Port p({Flood{}});
  ASSERT_TRUE(p.port.Open("socket://h:7", 115200));
  p.port.PurgeInput();
  std::uint8_t byte = 0;
  EXPECT_EQ(p.port.ReadByte(byte), ByteRead::Byte);
  EXPECT_LE(p.port.QueuedInput(), 512u);
}

TEST(NetworkPort, EndlessSubnegotiationIsMalformed) {
  Port p({kServerTakesAll, std::string{IAC, SB, 44, 107} + std::string(10000, '\x01')});
  ASSERT_TRUE(p.port.Open("rfc2217://h:7", 115200));
  std::uint8_t byte = 0;
  EXPECT_EQ(p.port.ReadByte(byte), ByteRead::Failed);
  EXPECT_EQ(p.port.LastError().reason, LinkReason::TelnetTooLong);
  EXPECT_EQ(p.port.ReadByte(byte), ByteRead::Failed);
}

}  // namespace
}  // namespace velkorin
