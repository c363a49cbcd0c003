#pragma once

#include <cstdint>
#include <string>

namespace velkorin {

// What went wrong with a link, as one closed set that reads the same on every system. Each
// platform maps its own codes (errno, GetLastError) to it in one place; the front ends decide
// exit codes, hints and details from it, never from the OS code or a text.
enum class LinkFault {
  None,              // no failure
  InvalidName,       // the port name is empty or cannot name a device
  NotFound,          // no such device
  Busy,              // another program holds the port
  PermissionDenied,  // the system refuses this user
  NotASerialPort,    // the device is not a serial port
  HungUp,            // the device went away or hung up
  TimedOut,          // a reply (or the drain) did not come in time
  Other,             // anything else; the OS code and text tell more
};

// The last failure of a link: its fault, and as detail for a person the system's error code
// (errno or GetLastError) and text. Code 0 means the failure was not the system's (a reply that
// did not come in time, an empty port name); the text is then the program's own.
// Which of the program's own reasons a failure with code 0 is, so each front end can say it in
// its language; `text` keeps it in English for logs and traces.
enum class LinkReason {
  None,           // the system's failure, or one the program did not name
  NameInvalid,    // the port name is empty or not a name
  NotOpen,        // nothing is open to write to or read from
  NothingToSend,  // an empty or oversized command
  DrainTimedOut,  // the output did not leave the port in time
  NoRoom,         // no room for the reply
  ReplyTimedOut,  // the reply did not come in time
  // A port behind a serial device server:
  ConnectTimedOut,      // no answer to the connection in time
  NegotiationTimedOut,  // the Telnet negotiation did not end in time
  ComPortRefused,       // the server does not take the RFC 2217 COM-PORT option
  LineRefused,          // the server set its line to something else (text: what it reported)
  TelnetTooLong,        // a Telnet sub-negotiation longer than the codec keeps
  RemoteBusy,           // the server closed before its first reply: its port is held
  RemoteClosed,         // the server closed the connection
};

// What would let this user open a device the system refused them, where the device tells.
enum class AccessFix {
  Unknown,     // the device does not say: the general advice
  JoinGroup,   // the device's group may use it and the user is not in it (name: the group)
  LogInAgain,  // the user is in that group, but this session started before (name: the group)
  OwnerOnly,   // only the device's owner may use it (name: the owner)
};

struct AccessAdvice {
  AccessFix fix = AccessFix::Unknown;
  std::string name;
};

struct LinkError {
  int code = 0;
  std::string text;
  LinkFault fault = LinkFault::None;
  LinkReason reason = LinkReason::None;
  // For a port another program holds, where the system can tell: that program and its PID.
  std::string holder{};
  long holderPid = 0;
  // For a device the system refused this user: what would let them in.
  AccessAdvice access{};
  // For a failed read: how many bytes did arrive (none means the other end stayed silent).
  std::int32_t received = 0;
};

// The serial line as the exchanges see it. SerialLink implements it; tests script it.
class Link {
 public:
  virtual ~Link() = default;
  // Closes any port held first. True when the port is open and configured.
  virtual bool Open(const std::string& portName, std::uint32_t speed) = 0;
  // True when, at the end, no byte is left in the output queue.
  virtual bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) = 0;
  // True when exactly `count` bytes have been stored in `buffer`.
  virtual bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual LinkError LastError() const { return {}; }
  // Drops what has arrived and not been read, so the next command's reply is read from its first
  // byte: a device that ends its replies with CR LF leaves those bytes behind. A link that keeps
  // no input of its own has nothing to drop; one that wraps another passes this on.
  virtual void PurgeInput() {}
  // What the link measured while opening, for a trace ("connected in 3 ms, ..."); empty for a
  // local port, where there is nothing to measure.
  virtual std::string OpenNote() const { return {}; }
};

}  // namespace velkorin
