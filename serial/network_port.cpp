#include "serial/network_port.h"

#include <algorithm>
#include <chrono>

namespace velkorin {
namespace {

using Steady = std::chrono::steady_clock;

// One batch from the socket; the most a reply ever waits in memory beyond what was asked.
constexpr std::size_t kBatch = 512;
// A purge drops at most this much: a server that sends without end must not hold it forever.
constexpr std::size_t kLongestPurge = 64 * 1024;
// A device server forwards a reply in pieces, as its own timers decide (ser2net waits for a
// pause of a few character times, or 20 ms and more on some boxes): room for that after a byte.
constexpr std::uint32_t kForwardingJitterMs = 200;
// How long a raw stream's opening waits for a server that turns it away, beyond two connect
// times, and at most.
constexpr std::uint32_t kSettleMs = 30;
constexpr std::uint32_t kLongestSettleMs = 500;

std::uint32_t MsSince(Steady::time_point start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count());
}

std::uint32_t RemainingMs(Steady::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

}  // namespace

NetworkSerialPort::NetworkSerialPort(std::unique_ptr<TcpSocket> socket, NetworkLimits limits)
    : socket_(std::move(socket)), limits_(limits) {}

void NetworkSerialPort::Fail(LinkFault fault, LinkReason reason, std::string text) {
  error_ = LinkError{0, std::move(text), fault, reason};
}

// The system's words, with the server they were about.
void NetworkSerialPort::SocketFailed(const LinkError& error) {
  error_ = error;
  if (error_.fault == LinkFault::None)
    error_.fault = LinkFault::Other;
  error_.text = HostAndPort(name_) + ": " + error_.text;
}

// A server that closes before the first reply of a raw stream never served this client: its
// port is held by another (ser2net closes at once then). During an RFC 2217 negotiation the
// same; once the line is set and purged, a close is a hang-up, as an adapter pulled out.
void NetworkSerialPort::ClosedByServer() {
  closed_ = true;
  const bool negotiating = codec_ && codec_->GetState() == TelnetCodec::State::Negotiating;
  if (negotiating || (!replied_ && !codec_))
    Fail(LinkFault::Busy, LinkReason::RemoteBusy,
         "the server closed the connection before its first reply");
  else
    Fail(LinkFault::HungUp, LinkReason::RemoteClosed, "the server closed the connection");
  error_.text = HostAndPort(name_) + ": " + error_.text;
}

bool NetworkSerialPort::Open(const std::string& name, std::uint32_t speed) {
  Close();
  error_ = {};
  name_ = ParseNetworkPortName(name);
  if (name_.fault != PortNameFault::None) {
    Fail(LinkFault::InvalidName, LinkReason::NameInvalid, PortNameFaultText(name_.fault));
    return false;
  }
  const auto start = Steady::now();
  if (!socket_->Connect(name_.host, name_.port, limits_.connectMs)) {
    SocketFailed(socket_->LastError());
    return false;
  }
  connectMs_ = MsSince(start);
  negotiationMs_ = 0;
  const bool opened = name_.scheme == NetworkScheme::Rfc2217 ? Negotiate(speed) : Settle();
  if (!opened) {
    socket_->Close();
    codec_.reset();
    closed_ = false;
  }
  return opened;
}

// A raw stream has no handshake to tell a served client from a turned-away one: a server whose
// port another client holds accepts, says so ("Port already in use") and closes at once. So the
// opening waits a moment for that, and whatever comes meanwhile is a banner, dropped before the
// first command.
bool NetworkSerialPort::Settle() {
  const auto deadline = Steady::now() + std::chrono::milliseconds(std::min<std::uint32_t>(
                                            kSettleMs + 2 * connectMs_, kLongestSettleMs));
  std::uint8_t batch[kBatch];
  // A server that never stops sending is not turned away: the wait ends at its time all the same.
  while (Steady::now() < deadline) {
    const std::optional<std::size_t> received = Receive(batch, RemainingMs(deadline));
    if (!received)
      return false;
    if (*received == 0)
      return true;
  }
  return true;
}

std::optional<std::size_t> NetworkSerialPort::Receive(std::uint8_t* batch, std::uint32_t limitMs) {
  std::size_t received = 0;
  switch (socket_->Receive(batch, kBatch, limitMs, received)) {
    case SocketRead::Bytes:
      return received;
    case SocketRead::TimedOut:
      return 0;
    case SocketRead::Closed:
      ClosedByServer();
      return std::nullopt;
    case SocketRead::Failed:
      break;
  }
  SocketFailed(socket_->LastError());
  return std::nullopt;
}

bool NetworkSerialPort::Negotiate(std::uint32_t speed) {
  codec_.emplace(speed);
  const auto start = Steady::now();
  const auto deadline = start + std::chrono::milliseconds(limits_.negotiationMs);
  if (!SendRaw(codec_->Start()))
    return false;
  std::uint8_t batch[kBatch];
  while (codec_->GetState() == TelnetCodec::State::Negotiating) {
    const std::optional<std::size_t> received = Receive(batch, RemainingMs(deadline));
    if (!received)
      return false;
    if (*received == 0) {
      Fail(LinkFault::TimedOut, LinkReason::NegotiationTimedOut,
           HostAndPort(name_) + ": the Telnet negotiation did not end in time");
      return false;
    }
    std::string reply;
    // What arrives before the line is set and purged belongs to no reply of this session.
    std::string dropped;
    codec_->Feed(batch, *received, dropped, reply);
    if (!reply.empty() && !SendRaw(reply))
      return false;
  }
  switch (codec_->GetState()) {
    case TelnetCodec::State::Ready:
      negotiationMs_ = MsSince(start);
      return true;
    case TelnetCodec::State::ComPortRefused:
      Fail(LinkFault::Other, LinkReason::ComPortRefused,
           HostAndPort(name_) + ": the server does not take the RFC 2217 COM-PORT option");
      return false;
    case TelnetCodec::State::LineRefused:
      Fail(LinkFault::Other, LinkReason::LineRefused, codec_->Refusal());
      return false;
    default:
      Fail(LinkFault::Other, LinkReason::TelnetTooLong,
           HostAndPort(name_) + ": a Telnet sub-negotiation too long");
      return false;
  }
}

void NetworkSerialPort::Close() {
  socket_->Close();
  codec_.reset();
  pending_.clear();
  taken_ = 0;
  replied_ = false;
  closed_ = false;
}

bool NetworkSerialPort::IsOpen() const {
  return socket_->IsOpen();
}

bool NetworkSerialPort::SendRaw(const std::string& bytes) {
  if (socket_->SendAll(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                       kByteReadLimitMs)) {
    return true;
  }
  const LinkError error = socket_->LastError();
  if (error.fault == LinkFault::HungUp)
    ClosedByServer();
  else
    SocketFailed(error);
  return false;
}

bool NetworkSerialPort::WriteAll(const std::uint8_t* data, std::size_t length) {
  error_ = {};
  if (closed_)
    return ClosedByServer(), false;
  return SendRaw(codec_ ? TelnetCodec::Escape(data, length)
                        : std::string(reinterpret_cast<const char*>(data), length));
}

ByteRead NetworkSerialPort::Fill(std::uint32_t limitMs) {
  if (closed_) {
    ClosedByServer();
    return ByteRead::Failed;
  }
  if (codec_ && codec_->GetState() == TelnetCodec::State::Malformed) {
    Fail(LinkFault::Other, LinkReason::TelnetTooLong,
         HostAndPort(name_) + ": a Telnet sub-negotiation too long");
    return ByteRead::Failed;
  }
  const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
  pending_.clear();
  taken_ = 0;
  std::uint8_t batch[kBatch];
  for (;;) {
    const std::optional<std::size_t> received = Receive(batch, RemainingMs(deadline));
    if (!received)
      return ByteRead::Failed;
    if (*received == 0)
      return ByteRead::Empty;
    if (codec_) {
      std::string reply;
      codec_->Feed(batch, *received, pending_, reply);
      if (codec_->GetState() == TelnetCodec::State::Malformed) {
        Fail(LinkFault::Other, LinkReason::TelnetTooLong,
             HostAndPort(name_) + ": a Telnet sub-negotiation too long");
        return ByteRead::Failed;
      }
      if (!reply.empty() && !SendRaw(reply))
        return ByteRead::Failed;
    } else {
      pending_.append(reinterpret_cast<const char*>(batch), *received);
    }
    if (!pending_.empty()) {
      replied_ = true;
      return ByteRead::Byte;
    }
    // Only Telnet commands came: wait on for data within the same limit.
  }
}

ByteRead NetworkSerialPort::ReadByte(std::uint8_t& byte) {
  error_ = {};
  if (taken_ == pending_.size()) {
    const ByteRead filled = Fill(kByteReadLimitMs);
    if (filled != ByteRead::Byte)
      return filled;
  }
  byte = static_cast<std::uint8_t>(pending_[taken_++]);
  return ByteRead::Byte;
}

std::size_t NetworkSerialPort::ReadQueued(std::uint8_t* buffer, std::size_t max) {
  const std::size_t count = std::min(max, pending_.size() - taken_);
  std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(taken_), count, buffer);
  taken_ += count;
  return count;
}

void NetworkSerialPort::PurgeInput() {
  pending_.clear();
  taken_ = 0;
  // What has arrived and waits in the socket goes too (a server's banner, the rest of a late
  // reply), as far as it has come; Telnet commands among it are still answered.
  std::size_t dropped = 0;
  while (!closed_ && dropped < kLongestPurge) {
    const ByteRead read = Fill(0);
    if (read != ByteRead::Byte)
      break;
    dropped += pending_.size();
    pending_.clear();
    taken_ = 0;
  }
  error_ = {};
}

ReplyAllowance NetworkSerialPort::Allowance() const {
  // The round trip the opening measured: the connect, and half the negotiation (two round
  // trips: the options, then the line settings and the purge).
  const std::uint32_t roundTrip = std::max(connectMs_, negotiationMs_ / 2);
  return {roundTrip, roundTrip + kForwardingJitterMs};
}

std::string NetworkSerialPort::OpenNote() const {
  const ReplyAllowance allowance = Allowance();
  std::string note = std::string(codec_ ? "rfc2217 " : "socket ") + HostAndPort(name_) +
                     ": connected in " + std::to_string(connectMs_) + " ms";
  if (codec_)
    note += ", line set to 115200 8N1 and purged in " + std::to_string(negotiationMs_) + " ms";
  note += "; round trip " + std::to_string(allowance.firstByteMs) +
          " ms, so each reply may start " + std::to_string(allowance.firstByteMs) +
          " ms later and pause " + std::to_string(allowance.afterByteMs) +
          " ms longer between bytes";
  return note;
}

}  // namespace velkorin
