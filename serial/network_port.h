#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/port_name.h"
#include "serial/serial_link.h"
#include "serial/tcp_socket.h"
#include "serial/telnet_codec.h"

namespace velkorin {

// How long opening a port behind a device server may take.
struct NetworkLimits {
  std::uint32_t connectMs = 3000;
  std::uint32_t negotiationMs = 3000;
};

// A serial port behind a serial device server (`rfc2217://HOST:PORT`, `socket://HOST:PORT`),
// under the same read rules as a local port. Opening connects, and for RFC 2217 sets the line to
// `speed` 8N1 and purges the server's buffers both ways; data is escaped and unescaped on the
// way. Memory stays bounded whatever the server sends: bytes are taken from the socket only when
// every byte taken before has been read.
class NetworkSerialPort final : public SerialPort {
 public:
  explicit NetworkSerialPort(std::unique_ptr<TcpSocket> socket, NetworkLimits limits = {});

  bool Open(const std::string& name, std::uint32_t speed) override;
  void Close() override;
  bool IsOpen() const override;
  void PurgeOutput() override {}  // what TCP has taken is on its way
  void PurgeInput() override;
  bool WriteAll(const std::uint8_t* data, std::size_t length) override;
  bool Drain(std::uint32_t) override { return true; }
  ByteRead ReadByte(std::uint8_t& byte) override;
  std::size_t QueuedInput() override { return pending_.size() - taken_; }
  std::size_t ReadQueued(std::uint8_t* buffer, std::size_t max) override;
  LinkError LastError() const override { return error_; }
  ReplyAllowance Allowance() const override;
  std::string OpenNote() const override;

 private:
  // Takes one batch from the socket within `limitMs`: Byte once data is waiting, Empty when none
  // came in time, Failed with error_ set.
  ByteRead Fill(std::uint32_t limitMs);
  bool Negotiate(std::uint32_t speed);
  bool Settle();
  // One batch from the socket within `limitMs`: its size, 0 when none came in time, nothing when
  // the connection ended or failed (error_ says which).
  std::optional<std::size_t> Receive(std::uint8_t* batch, std::uint32_t limitMs);
  bool SendRaw(const std::string& bytes);
  void Fail(LinkFault fault, LinkReason reason, std::string text);
  void SocketFailed(const LinkError& error);
  void ClosedByServer();

  std::unique_ptr<TcpSocket> socket_;
  NetworkLimits limits_;
  NetworkPortName name_;
  std::optional<TelnetCodec> codec_;  // RFC 2217 only
  std::string pending_;               // data received and not yet read, from `taken_` on
  std::size_t taken_ = 0;
  bool replied_ = false;  // a data byte came after the open
  bool closed_ = false;   // the server closed: every later read fails the same way
  LinkError error_;
  std::uint32_t connectMs_ = 0;
  std::uint32_t negotiationMs_ = 0;
};

}  // namespace velkorin
