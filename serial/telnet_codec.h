#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velkorin {

// The client side of Telnet with the COM-PORT option (RFC 854, 855, 856, 858, 2217), without I/O:
// bytes from the server go in, the data they carry and the bytes to answer come out. The caller
// owns the socket and the clock. Any split of the server's stream gives the same result.
//
// Opening asks for BINARY both ways, SUPPRESS-GO-AHEAD and COM-PORT-OPTION; once the server takes
// COM-PORT it sets the line (speed, 8 data bits, no parity, 1 stop bit) and purges the server's
// buffers both ways, and the line is ready when every one of those is acknowledged. No modem line
// is ever set: servers on ports without them must not stall.
class TelnetCodec {
 public:
  enum class State {
    Negotiating,     // waiting for the server's answers
    Ready,           // the line is set and purged: data may flow
    ComPortRefused,  // the server will not take the COM-PORT option
    LineRefused,     // the server set the line to something else than asked
    Malformed,       // a sub-negotiation longer than kLongestSubnegotiation
  };

  // Longer sub-negotiations are a malformed stream, not something to keep growing.
  static constexpr std::size_t kLongestSubnegotiation = 64;

  explicit TelnetCodec(std::uint32_t speed);

  // The first bytes to send: the options this client wants.
  std::string Start();

  // Takes `length` bytes from the server. Data bytes are appended to `data`; what must be sent
  // back (answers to the server's requests, the line settings once COM-PORT is taken) to `reply`.
  // Once the state is Malformed, nothing more is taken.
  void Feed(const std::uint8_t* bytes, std::size_t length, std::string& data, std::string& reply);

  // Data to send, with IAC doubled.
  static std::string Escape(const std::uint8_t* data, std::size_t length);

  State GetState() const { return state_; }
  // What the server reported for a setting that differs (LineRefused), for a person.
  const std::string& Refusal() const { return refusal_; }

 private:
  enum class Parse { Data, Iac, Verb, Sub, SubIac };
  struct Option {
    bool want = false;  // this side wants it enabled
    bool enabled = false;
    bool requested = false;  // asked for and not yet answered
  };

  void Verb(std::uint8_t verb, std::uint8_t option, std::string& reply);
  void Subnegotiation();
  void SendLineSettings(std::string& reply);

  std::uint32_t speed_;
  State state_ = State::Negotiating;
  Parse parse_ = Parse::Data;
  std::uint8_t verb_ = 0;
  std::string sub_;
  Option local_[256];   // WILL/WONT from us, DO/DONT from the server
  Option remote_[256];  // WILL/WONT from the server, DO/DONT from us
  bool settingsSent_ = false;
  unsigned acksAwaited_ = 0;  // bits: 1 speed, 2 data size, 4 parity, 8 stop size, 16 purge
  std::string refusal_;
};

}  // namespace velkorin
