#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/link.h"

namespace velkorin {

// What one wait for bytes from the other end came to.
enum class SocketRead { Bytes, TimedOut, Closed, Failed };

// One TCP connection, as small as a port behind a serial device server needs. One file per
// system implements it (BSD sockets, Winsock); tests put a scripted one in its place.
class TcpSocket {
 public:
  virtual ~TcpSocket() = default;
  // Resolves `host` and connects to the first of its addresses that answers, within `limitMs`
  // in all. False leaves nothing open.
  virtual bool Connect(const std::string& host, std::uint16_t port, std::uint32_t limitMs) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends the whole buffer within `limitMs`.
  virtual bool SendAll(const std::uint8_t* data, std::size_t length, std::uint32_t limitMs) = 0;
  // Waits up to `limitMs` for bytes and takes at most `max` of them into `buffer`.
  virtual SocketRead Receive(std::uint8_t* buffer, std::size_t max, std::uint32_t limitMs,
                             std::size_t& received) = 0;
  // The last failure: the system's code and words, and the link fault they stand for.
  virtual LinkError LastError() const = 0;
};

std::unique_ptr<TcpSocket> MakePlatformTcpSocket();

}  // namespace velkorin
