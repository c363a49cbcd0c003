// The RFC 2217 client codec, fed as servers send: whole, and split at every byte.
#include "serial/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkorin {
namespace {

// Telnet's bytes, by name, so a test reads as the conversation it is.
constexpr char IAC = '\xFF', DONT = '\xFE', DO = '\xFD', WONT = '\xFC', WILL = '\xFB', SB = '\xFA',
               SE = '\xF0', NOP = '\xF1';
constexpr char BINARY = 0, SGA = 3, COMPORT = 44;

std::string Cmd(char verb, char option) {
  return {IAC, verb, option};
}
std::string ComPort(char command, const std::string& value) {
  std::string out{IAC, SB, COMPORT, command};
  for (char c : value) {
    out.push_back(c);
    if (c == IAC)
      out.push_back(IAC);
  }
  return out + std::string{IAC, SE};
}
const std::string kSpeed115200("\x00\x01\xC2\x00", 4);

// What a well-behaved server answers: each option taken, then every line setting acknowledged.
std::string OptionsTaken() {
  return Cmd(DO, BINARY) + Cmd(WILL, BINARY) + Cmd(DO, SGA) + Cmd(WILL, SGA) + Cmd(DO, COMPORT);
}
std::string LineAcknowledged() {
  return ComPort(101, kSpeed115200) + ComPort(102, "\x08") + ComPort(103, "\x01") +
         ComPort(104, "\x01") + ComPort(112, "\x03");
}

struct Fed {
  std::string data;
  std::string reply;
};

// Feeds `stream` in pieces of `piece` bytes (0: whole).
Fed FeedAll(TelnetCodec& codec, const std::string& stream, std::size_t piece = 0) {
  Fed fed;
  const std::size_t step = piece == 0 ? stream.size() : piece;
  for (std::size_t i = 0; i < stream.size(); i += step) {
    const std::string part = stream.substr(i, step);
    codec.Feed(reinterpret_cast<const std::uint8_t*>(part.data()), part.size(), fed.data,
               fed.reply);
  }
  return fed;
}

TEST(TelnetCodec, AsksForTheOptionsAndNoModemLine) {
  TelnetCodec codec(115200);
  EXPECT_EQ(codec.Start(), Cmd(WILL, BINARY) + Cmd(WILL, SGA) + Cmd(WILL, COMPORT) +
                               Cmd(DO, BINARY) + Cmd(DO, SGA));
  // Taking COM-PORT sets the line and purges both ways, in one flight: no SET-CONTROL (5).
  const Fed fed = FeedAll(codec, OptionsTaken());
  EXPECT_EQ(fed.reply, ComPort(1, kSpeed115200) + ComPort(2, "\x08") + ComPort(3, "\x01") +
                           ComPort(4, "\x01") + ComPort(12, "\x03"));
  EXPECT_EQ(codec.GetState(), TelnetCodec::State::Negotiating);
  FeedAll(codec, LineAcknowledged());
  EXPECT_EQ(codec.GetState(), TelnetCodec::State::Ready);
}

// Every way a server's side of the opening can go, whole and split at every byte.
TEST(TelnetCodec, OpeningsSplitAtEveryByte) {
  struct Case {
    const char* name;
    std::string stream;
    TelnetCodec::State state;
    std::string reply;  // what the client answers, beyond the line settings
    std::string data;
  };
  const std::string settings = ComPort(1, kSpeed115200) + ComPort(2, "\x08") + ComPort(3, "\x01") +
                               ComPort(4, "\x01") + ComPort(12, "\x03");
  const std::vector<Case> cases = {
      {"taken", OptionsTaken() + LineAcknowledged(), TelnetCodec::State::Ready, settings, ""},
      // ser2net and pyserial offer options of their own first: refused, once each.
      {"server's own offers", Cmd(WILL, 1) + Cmd(DO, 24) + OptionsTaken() + LineAcknowledged(),
       TelnetCodec::State::Ready, Cmd(DONT, 1) + Cmd(WONT, 24) + settings, ""},
      // A server that asks before it answers gets one agreement, not a loop.
      {"server asks first",
       Cmd(DO, COMPORT) + Cmd(DO, COMPORT) + Cmd(WILL, BINARY) + Cmd(DO, BINARY) +
           LineAcknowledged(),
       TelnetCodec::State::Ready, settings, ""},
      {"COM-PORT refused", Cmd(DO, BINARY) + Cmd(DONT, COMPORT), TelnetCodec::State::ComPortRefused,
       "", ""},
      {"speed differs", OptionsTaken() + ComPort(101, std::string("\x00\x00\x25\x80", 4)),
       TelnetCodec::State::LineRefused, settings, ""},
      {"parity differs", OptionsTaken() + ComPort(103, "\x02"), TelnetCodec::State::LineRefused,
       settings, ""},
      // Notices and NOPs in the middle of the acknowledgements change nothing.
      {"notices between",
       OptionsTaken() + ComPort(107, "\x30") + std::string{IAC, NOP} + ComPort(106, "\x60") +
           LineAcknowledged(),
       TelnetCodec::State::Ready, settings, ""},
      {"sub-negotiation without end",
       OptionsTaken() + std::string{IAC, SB, COMPORT} + std::string(200, 'x'),
       TelnetCodec::State::Malformed, settings, ""},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      TelnetCodec codec(115200);
      codec.Start();
      const Fed fed = FeedAll(codec, c.stream, piece);
      EXPECT_EQ(codec.GetState(), c.state);
      EXPECT_EQ(fed.reply, c.reply);
      EXPECT_EQ(fed.data, c.data);
    }
  }
}

TEST(TelnetCodec, RefusalSaysWhatTheServerReported) {
  TelnetCodec codec(115200);
  codec.Start();
  FeedAll(codec, OptionsTaken() + ComPort(101, std::string("\x00\x00\x25\x80", 4)));
  EXPECT_EQ(codec.Refusal(), "speed 9600 bit/s");
}

// Data with 0xFF in it, and Telnet commands between its bytes, whatever the split.
TEST(TelnetCodec, DataSurvivesCommandsAndEscapesAtEverySplit) {
  const std::string reply = ":O\xFF\x01\r";
  std::string stream;
  for (char c : reply) {
    stream += c == IAC ? std::string{IAC, IAC} : std::string(1, c);
    stream += std::string{IAC, NOP} + ComPort(107, "\x30") + Cmd(WILL, BINARY);
  }
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    TelnetCodec codec(115200);
    codec.Start();
    FeedAll(codec, OptionsTaken() + LineAcknowledged());
    const Fed fed = FeedAll(codec, stream, piece);
    EXPECT_EQ(fed.data, reply);
    EXPECT_EQ(fed.reply, "");  // BINARY is on already: nothing to answer
    EXPECT_EQ(codec.GetState(), TelnetCodec::State::Ready);
  }
}

TEST(TelnetCodec, EscapeDoublesIacOnly) {
  const std::string data("\x3A\xFF\x00\xFF\xFF", 5);
  EXPECT_EQ(TelnetCodec::Escape(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
            std::string("\x3A\xFF\xFF\x00\xFF\xFF\xFF\xFF", 8));
}

// A command that cuts into a sub-negotiation ends it; what follows is read as usual.
TEST(TelnetCodec, CommandInsideSubnegotiationEndsIt) {
  TelnetCodec codec(115200);
  codec.Start();
  FeedAll(codec, OptionsTaken() + LineAcknowledged());
  const Fed fed = FeedAll(codec, std::string{IAC, SB, COMPORT, 107, IAC, NOP, 'A', 'B'});
  EXPECT_EQ(fed.data, "AB");
  EXPECT_EQ(codec.GetState(), TelnetCodec::State::Ready);
}

}  // namespace
}  // namespace velkorin
