#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/link.h"

namespace velkorin {

// Outcome of one platform read of at most one byte.
enum class ByteRead { Byte, Empty, Failed };

// One read of one byte waits this long at most, on every system.
inline constexpr std::uint32_t kByteReadLimitMs = 2000;

// About how long SerialLink::Read waits when nothing at all comes: the idle time runs from the
// end of the first empty one-byte read and is compared after each of the next (each with its
// 1 ms pause), so even a short limit costs two whole reads: about 4 s for the exchanges'
// 1000 ms. Within a few milliseconds of the real wait.
constexpr std::uint32_t SilentReadWaitMs(std::uint32_t firstByteLimitMs) {
  constexpr std::uint32_t kEach = kByteReadLimitMs + 1;
  const std::uint32_t following =
      firstByteLimitMs <= kEach ? 1 : (firstByteLimitMs + kEach - 1) / kEach;
  return kByteReadLimitMs * (1 + following);
}

// How much longer than over a cable a port's replies may take: a device server adds its round
// trip before the first byte, and forwards a reply in pieces as its own timers decide.
struct ReplyAllowance {
  std::uint32_t firstByteMs = 0;
  std::uint32_t afterByteMs = 0;
};

// The operating system's side of one serial port, as small as the read rules need. One file per
// platform implements it (termios, Win32 comm API).
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens `name` at `speed`, 8 data bits, no parity, one stop bit, exclusive, raw, both
  // directions purged. False leaves nothing held.
  virtual bool Open(const std::string& name, std::uint32_t speed) = 0;
  virtual void Close() = 0;  // purges both directions, then releases the port
  virtual bool IsOpen() const = 0;
  virtual void PurgeOutput() = 0;
  virtual void PurgeInput() = 0;  // drops what has been received and not read
  // Writes the whole buffer; false when the system refused it.
  virtual bool WriteAll(const std::uint8_t* data, std::size_t length) = 0;
  // Waits until the output queue is empty or `limitMs` have passed; true when it emptied.
  virtual bool Drain(std::uint32_t limitMs) = 0;
  // Reads at most one byte, waiting up to kByteReadLimitMs for it.
  virtual ByteRead ReadByte(std::uint8_t& byte) = 0;
  // Bytes received and not yet read (0 when unknown).
  virtual std::size_t QueuedInput() = 0;
  // Takes up to `max` bytes that have already arrived, without waiting: 0 when none has (or the
  // port takes one byte at a time). Never more than `max`; the rest stays queued.
  virtual std::size_t ReadQueued(std::uint8_t* /*buffer*/, std::size_t /*max*/) { return 0; }
  virtual LinkError LastError() const = 0;
  virtual ReplyAllowance Allowance() const { return {}; }
  // What opening measured, for a trace; empty for a local port.
  virtual std::string OpenNote() const { return {}; }
};

// A millisecond clock and a sleep, injectable so the read rules can be tested without waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};
Clock& SystemClock();
// Who holds which port, found once for many opens (a plan's rows, a station's polls) instead of
// once per open: taken at the first open that asks, kept until Refresh. On Windows, where the
// system refuses a held port itself, it holds nothing.
class PortHolders {
 public:
  virtual ~PortHolders() = default;
  virtual void Refresh() = 0;
};
std::shared_ptr<PortHolders> MakePortHolders();

// `holders`: shared by the ports of one run; null looks afresh at every open.
std::unique_ptr<SerialPort> MakePlatformSerialPort(std::shared_ptr<PortHolders> holders = nullptr);

// The fault that this system's error code (errno, or GetLastError on Windows) stands for: the one
// place where a platform's codes become the link's closed set.
LinkFault FaultOfSystemCode(int code);

// The path the platform opens for a port name: a bare name ("ttyUSB0", "COM3") is looked up
// where the system keeps its devices; a full device path is taken as it stands, and so, on Linux,
// is a relative path ("./ttyA", "links/ttyA"): from the working folder.
std::string SystemDevicePath(const std::string& name);

// The link factory's choice of port for a name: one behind a serial device server for
// `rfc2217://HOST:PORT` and `socket://HOST:PORT`, the system's serial device for any other.
// `holders` serves the local kind (a network port has no holder to look up).
std::unique_ptr<SerialPort> MakePortFor(const std::string& name,
                                        std::shared_ptr<PortHolders> holders = nullptr);

// One serial port for the exchanges, with the byte-exact read rules written once over SerialPort.
class SerialLink final : public Link {
 public:
  // Each open takes the kind of port its name asks for, with the system clock.
  SerialLink();
  explicit SerialLink(std::shared_ptr<PortHolders> holders);
  // One given port whatever the name (the tests' scripted ones).
  SerialLink(std::unique_ptr<SerialPort> port, Clock& clock);
  ~SerialLink() override;
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  bool Open(const std::string& portName, std::uint32_t speed) override;
  bool Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) override;
  bool Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) override;
  void Close() override;
  bool IsOpen() const override;
  LinkError LastError() const override;
  void PurgeInput() override;
  std::string OpenNote() const override;

 private:
  LinkError PortError() const;

  std::unique_ptr<SerialPort> port_;
  bool choosesPort_ = false;  // a new port of the name's kind at each open
  std::shared_ptr<PortHolders> holders_;
  Clock& clock_;
  LinkError lastError_;
};

}  // namespace velkorin
