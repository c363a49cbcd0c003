#include "serial/serial_link.h"

#include "protocol/port_name.h"
#include "serial/network_port.h"

namespace velkorin {
namespace {

// Once a byte has come, the rest of the reply must follow within this (with a one-byte read
// waiting up to 2000 ms, a reply that stops short still fails about 4 s after its last byte).
constexpr std::uint32_t kAfterByteLimitMs = 100;

// A failure that the system did not report, in the program's own words.
LinkError ProgramError(LinkFault fault, LinkReason reason, const char* text) {
  return LinkError{0, text, fault, reason};
}

}  // namespace

// A port that failed without naming a fault still failed.
LinkError SerialLink::PortError() const {
  LinkError error = port_->LastError();
  if (error.fault == LinkFault::None)
    error.fault = LinkFault::Other;
  return error;
}

std::unique_ptr<SerialPort> MakePortFor(const std::string& name,
                                        std::shared_ptr<PortHolders> holders) {
  if (IsNetworkPortName(name))
    return std::make_unique<NetworkSerialPort>(MakePlatformTcpSocket());
  return MakePlatformSerialPort(std::move(holders));
}

SerialLink::SerialLink() : SerialLink(std::shared_ptr<PortHolders>{}) {}

SerialLink::SerialLink(std::shared_ptr<PortHolders> holders)
    : port_(MakePlatformSerialPort(holders)),
      choosesPort_(true),
      holders_(std::move(holders)),
      clock_(SystemClock()) {}

SerialLink::SerialLink(std::unique_ptr<SerialPort> port, Clock& clock)
    : port_(std::move(port)), clock_(clock) {}

SerialLink::~SerialLink() {
  Close();
}

bool SerialLink::Open(const std::string& portName, std::uint32_t speed) {
  Close();
  lastError_ = {};
  // An empty name would become "/dev/" or "\\.\", and a name with a NUL in it would open
  // whatever its first part names: neither names the port the person chose.
  if (portName.empty() || portName.find('\0') != std::string::npos) {
    lastError_ = ProgramError(LinkFault::InvalidName, LinkReason::NameInvalid, "the port name is empty or not a name");
    return false;
  }
  if (choosesPort_)
    port_ = MakePortFor(portName, holders_);
  if (port_->Open(portName, speed))
    return true;
  lastError_ = PortError();
  return false;
}

void SerialLink::Close() {
  if (port_->IsOpen())
    port_->Close();
}

bool SerialLink::IsOpen() const {
  return port_->IsOpen();
}

LinkError SerialLink::LastError() const {
  return lastError_;
}

std::string SerialLink::OpenNote() const {
  return port_->IsOpen() ? port_->OpenNote() : std::string{};
}

void SerialLink::PurgeInput() {
  if (port_->IsOpen())
    port_->PurgeInput();
}

bool SerialLink::Write(const std::uint8_t* data, std::int32_t length, std::uint32_t drainLimitMs) {
  lastError_ = {};
  if (!port_->IsOpen()) {
    lastError_ = ProgramError(LinkFault::Other, LinkReason::NotOpen, "the port is not open");
    return false;
  }
  if (length < 0 || (length > 0 && data == nullptr)) {
    lastError_ = ProgramError(LinkFault::Other, LinkReason::NothingToSend, "nothing valid to send");
    return false;
  }
  // Output left over from an earlier command must not run into this one. Input stays: a reply's
  // surplus reaches the next read unless the caller purges it (the exchanges do, before each
  // command).
  port_->PurgeOutput();
  if (!port_->WriteAll(data, static_cast<std::size_t>(length))) {
    lastError_ = PortError();
    return false;
  }
  if (!port_->Drain(drainLimitMs)) {
    lastError_ = port_->LastError();
    if (lastError_.fault == LinkFault::None) {
      lastError_ = ProgramError(LinkFault::TimedOut, LinkReason::DrainTimedOut, "the output did not leave the port in time");
    }
    return false;
  }
  return true;
}

bool SerialLink::Read(std::uint8_t* buffer, std::int32_t count, std::uint32_t firstByteLimitMs) {
  lastError_ = {};
  // Nothing asked for is nothing to wait for; storing a byte anyway would write past the buffer.
  if (count == 0)
    return true;
  if (count < 0 || buffer == nullptr) {
    lastError_ = ProgramError(LinkFault::Other, LinkReason::NoRoom, "no room for the reply");
    return false;
  }
  const auto wanted = static_cast<std::size_t>(count);
  std::size_t received = 0;
  // A port behind a device server is further away than a cable: its round trip comes first.
  const ReplyAllowance allowance = port_->Allowance();
  std::uint32_t limit = firstByteLimitMs + allowance.firstByteMs;
  // Empty reads in a row since the last byte (or since the call began). Idle time runs from the
  // first of them and is compared from the second on.
  unsigned emptyReads = 0;
  std::uint32_t idleStart = 0;

  ByteRead result = port_->ReadByte(buffer[0]);
  for (;;) {
    if (result == ByteRead::Failed) {
      lastError_ = PortError();
      lastError_.received = static_cast<std::int32_t>(received);
      return false;
    }
    std::uint32_t idleMs = 0;
    if (result == ByteRead::Byte) {
      ++received;
      emptyReads = 0;
      limit = kAfterByteLimitMs + allowance.afterByteMs;
    } else {
      if (emptyReads++ == 0) {
        idleStart = clock_.NowMs();
      } else {
        idleMs = clock_.NowMs() - idleStart;  // unsigned: right across the clock's wrap
      }
      clock_.SleepMs(1);
    }
    if (result == ByteRead::Byte && received < wanted) {
      // The rest of a burst that has already arrived is taken in one go: nothing waits for it,
      // so no rule of the waits changes, and never more than the reply's length is taken.
      received += port_->ReadQueued(buffer + received, wanted - received);
    }
    const bool complete = received >= wanted;
    // Bytes waiting always win over the time limit.
    if (emptyReads >= 2 && idleMs >= limit && port_->QueuedInput() == 0) {
      if (!complete) {
        lastError_ = ProgramError(LinkFault::TimedOut, LinkReason::ReplyTimedOut, "the reply did not come in time");
        lastError_.received = static_cast<std::int32_t>(received);
      }
      return complete;
    }
    if (complete)
      return true;
    result = port_->ReadByte(buffer[received]);
  }
}

}  // namespace velkorin
