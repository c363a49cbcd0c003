/*
 * Speaks Telnet to an RFC 2217 serial device server: it offers binary, suppress-go-ahead and
 * COM-PORT, sets the remote line to the codec's speed with 8 data bits, no parity and one stop
 * bit, and separates the server's data from its commands. Start gives the opening requests; Feed
 * then parses each block of received bytes with a parse state that persists across calls, putting
 * data and the answers to send into the caller's strings. When COM-PORT is enabled on this side
 * the line settings go out, and each matching server answer clears one awaited bit until all five
 * give Ready; a mismatch gives LineRefused and a refused COM-PORT gives ComPortRefused. Outgoing
 * data must pass through Escape.
 */
#include "serial/telnet_codec.h"

namespace velkorin {
namespace {

constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                       kSe = 240;
constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;

// RFC 2217's client commands; the server answers each with its number plus 100.
constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                       kPurgeData = 12;
// The server's answer to a command has the command's number plus 100: 101 answers set-baud-rate 1,
// 112 answers purge 12.
constexpr std::uint8_t kServerOffset = 100;
constexpr std::uint8_t kParityNone = 1, kOneStopBit = 1, kPurgeBoth = 3;

// One bit for each answer awaited after the line settings; all five together make 31.
constexpr unsigned kAckSpeed = 1, kAckDataSize = 2, kAckParity = 4, kAckStopSize = 8,
                   kAckPurge = 16;

void Command(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

// One COM-PORT sub-negotiation, its value escaped as data is.
void ComPort(std::string& out, std::uint8_t command, const std::string& value) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(kSb));
  out.push_back(static_cast<char>(kComPort));
  out.push_back(static_cast<char>(command));
  // Escaped so a 255 inside the value, such as a speed byte, is sent doubled and does not read as
  // the IAC that ends the sub-negotiation.
  out += TelnetCodec::Escape(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(kSe));
}

std::string OneByte(std::uint8_t value) {
  return std::string(1, static_cast<char>(value));
}

}  // namespace

// Every option is wanted on both sides, but none is marked requested until Start sends the
// requests.
TelnetCodec::TelnetCodec(std::uint32_t speed) : speed_(speed) {
  for (std::uint8_t option : {kBinary, kSuppressGoAhead, kComPort})
    local_[option].want = true;
  // A server may offer COM-PORT from its side as well; taking it costs nothing.
  for (std::uint8_t option : {kBinary, kSuppressGoAhead, kComPort})
    remote_[option].want = true;
}

std::string TelnetCodec::Start() {
  std::string out;
  for (std::uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) {
    local_[option].requested = true;
    Command(out, kWill, option);
  }
  // DO goes out only for binary and suppress-go-ahead; COM-PORT from the server is taken only if
  // it offers it.
  for (std::uint8_t option : {kBinary, kSuppressGoAhead}) {
    remote_[option].requested = true;
    Command(out, kDo, option);
  }
  return out;
}

// Doubles each 255 byte: {1, 255, 2} becomes {1, 255, 255, 2}.
std::string TelnetCodec::Escape(const std::uint8_t* data, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(static_cast<char>(data[i]));
    if (data[i] == kIac)
      out.push_back(static_cast<char>(kIac));
  }
  return out;
}

void TelnetCodec::SendLineSettings(std::string& reply) {
  if (settingsSent_)
    return;
  settingsSent_ = true;
  std::string speed;
  // Speed as four bytes, most significant first: 9600 is 0x00002580, sent as 00 00 25 80.
  for (int shift = 24; shift >= 0; shift -= 8)
    speed.push_back(static_cast<char>((speed_ >> shift) & 0xFF));
  ComPort(reply, kSetBaudRate, speed);
  ComPort(reply, kSetDataSize, OneByte(8));
  ComPort(reply, kSetParity, OneByte(kParityNone));
  ComPort(reply, kSetStopSize, OneByte(kOneStopBit));
  // After the line is set, so what arrived at the old speed goes too.
  ComPort(reply, kPurgeData, OneByte(kPurgeBoth));
  acksAwaited_ = kAckSpeed | kAckDataSize | kAckParity | kAckStopSize | kAckPurge;
}

void TelnetCodec::Verb(std::uint8_t verb, std::uint8_t option, std::string& reply) {
  // DO/DONT are about this side's option, WILL/WONT about the server's.
  const bool aboutUs = verb == kDo || verb == kDont;
  Option& o = aboutUs ? local_[option] : remote_[option];
  const std::uint8_t agree = aboutUs ? kWill : kDo;
  const std::uint8_t refuse = aboutUs ? kWont : kDont;
  if (verb == kDo || verb == kWill) {
    if (!o.want) {
      Command(reply, refuse, option);
      return;
    }
    if (o.enabled)
      return;  // already on: answering again would start a loop
    o.enabled = true;
    if (o.requested)
      o.requested = false;  // the answer to our own request
    else
      Command(reply, agree, option);
    // The line is set only when COM-PORT is enabled on this side, whether by the server's DO
    // answering our WILL or by its own DO.
    if (aboutUs && option == kComPort)
      SendLineSettings(reply);
    return;
  }
  // DONT or WONT.
  const bool wasEnabled = o.enabled;
  const bool wasRequested = o.requested;
  o.enabled = false;
  o.requested = false;
  // Confirmed only when it was on, so refusing our still-unanswered request sends nothing back and
  // no loop starts.
  if (wasEnabled)
    Command(reply, refuse, option);
  // Losing or being refused COM-PORT ends negotiation only while it is still under way; a later
  // state is left as it is.
  if (aboutUs && option == kComPort && (wasEnabled || wasRequested) &&
      state_ == State::Negotiating) {
    state_ = State::ComPortRefused;
  }
}

void TelnetCodec::Subnegotiation() {
  if (sub_.size() < 2 || static_cast<std::uint8_t>(sub_[0]) != kComPort)
    return;
  const auto command = static_cast<std::uint8_t>(sub_[1]);
  const std::string value = sub_.substr(2);
  const auto byteIs = [&](std::uint8_t expected) {
    return value.size() == 1 && static_cast<std::uint8_t>(value[0]) == expected;
  };
  unsigned ack = 0;
  bool agrees = true;
  std::string what;
  switch (command) {
    case kServerOffset + kSetBaudRate: {
      ack = kAckSpeed;
      std::uint32_t speed = 0;
      // Big-endian decoding: 00 00 25 80 gives 9600; any length other than four bytes is a
      // disagreement.
      for (char c : value)
        speed = (speed << 8) | static_cast<std::uint8_t>(c);
      agrees = value.size() == 4 && speed == speed_;
      what = "speed " + std::to_string(speed) + " bit/s";
      break;
    }
    case kServerOffset + kSetDataSize:
      ack = kAckDataSize;
      agrees = byteIs(8);
      what = "data size " + std::to_string(value.empty() ? 0 : static_cast<std::uint8_t>(value[0]));
      break;
    case kServerOffset + kSetParity:
      ack = kAckParity;
      agrees = byteIs(kParityNone);
      what =
          "parity code " + std::to_string(value.empty() ? 0 : static_cast<std::uint8_t>(value[0]));
      break;
    case kServerOffset + kSetStopSize:
      ack = kAckStopSize;
      agrees = byteIs(kOneStopBit);
      what = "stop size code " +
             std::to_string(value.empty() ? 0 : static_cast<std::uint8_t>(value[0]));
      break;
    case kServerOffset + kPurgeData:
      ack = kAckPurge;
      break;
    default:
      return;  // line and modem state notices, flow control: nothing to do
  }
  if ((acksAwaited_ & ack) == 0 || state_ != State::Negotiating)
    return;  // not ours to wait for: a server's own report
  acksAwaited_ &= ~ack;
  // The first mismatch ends negotiation and keeps the words for the server's value for the caller.
  if (!agrees) {
    state_ = State::LineRefused;
    refusal_ = what;
    return;
  }
  if (acksAwaited_ == 0)
    state_ = State::Ready;
}

void TelnetCodec::Feed(const std::uint8_t* bytes, std::size_t length, std::string& data,
                       std::string& reply) {
  // Stops at the first byte after the state becomes Malformed; the rest of the block is dropped.
  for (std::size_t i = 0; i < length && state_ != State::Malformed; ++i) {
    const std::uint8_t b = bytes[i];
    switch (parse_) {
      case Parse::Data:
        if (b == kIac)
          parse_ = Parse::Iac;
        else
          data.push_back(static_cast<char>(b));
        break;
      case Parse::Iac:
        if (b == kIac) {
          data.push_back(static_cast<char>(kIac));
          parse_ = Parse::Data;
        } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
          verb_ = b;
          parse_ = Parse::Verb;
        } else if (b == kSb) {
          sub_.clear();
          parse_ = Parse::Sub;
        } else {
          parse_ = Parse::Data;  // NOP, GA, a stray SE and the like carry nothing for us
        }
        break;
      case Parse::Verb:
        Verb(verb_, b, reply);
        parse_ = Parse::Data;
        break;
      case Parse::Sub:
        if (b == kIac) {
          parse_ = Parse::SubIac;
        } else {
          sub_.push_back(static_cast<char>(b));
        }
        break;
      case Parse::SubIac:
        if (b == kIac) {
          sub_.push_back(static_cast<char>(kIac));
          parse_ = Parse::Sub;
        } else if (b == kSe) {
          Subnegotiation();
          sub_.clear();
          parse_ = Parse::Data;
        } else {
          // A command inside a sub-negotiation ends it unfinished: drop it, take the command.
          sub_.clear();
          parse_ = Parse::Iac;
          // Steps back so the loop's increment lands on the same byte, now read in the Iac state:
          // in IAC SB 44 1 IAC DO 3 the DO is taken as a verb.
          --i;
          continue;
        }
        break;
    }
    // Checked after each byte, so an unterminated sub-negotiation cannot grow past
    // kLongestSubnegotiation without the state turning Malformed.
    if (sub_.size() > kLongestSubnegotiation)
      state_ = State::Malformed;
  }
}

}  // namespace velkorin
