// A TCP connection over Winsock: non-blocking, every wait a select() against a deadline.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, whose types it uses.
#include <mstcpip.h>

#include <chrono>
#include <mutex>

#include "platform/win32_text.h"
#include "serial/tcp_socket.h"

namespace velkorin {
namespace {

using Steady = std::chrono::steady_clock;

// Milliseconds left until the deadline, never below 0, so a passed deadline makes select poll once
// without waiting.
long RemainingMs(Steady::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left > 0 ? static_cast<long>(left) : 0;
}

// Winsock is started once for the program's life: both programs may open sockets on any thread.
bool StartWinsock() {
  static std::once_flag once;
  static bool started = false;
  // The lambda runs once even across threads; a failed start is not tried again, so every later
  // call returns the same false.
  std::call_once(once, [] {
    WSADATA data{};
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return started;
}

// 1 when the socket became ready for what `write` says (or failed, for a connect), 0 when the
// time ran out, -1 on error.
int WaitFor(SOCKET s, bool write, Steady::time_point deadline) {
  // Winsock reports a failed non-blocking connect in the except set, so `failed` wakes the wait at
  // once instead of at the deadline.
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  const long ms = RemainingMs(deadline);
  // Splits milliseconds into seconds and microseconds: 2500 ms gives {2, 500000}.
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  // Winsock ignores the first argument; the socket goes into the write set when `write` is set,
  // else the read set, and into the except set always.
  const int n = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &limit);
  if (n == SOCKET_ERROR)
    return -1;
  return n > 0 ? 1 : 0;
}

class Win32TcpSocket final : public TcpSocket {
 public:
  ~Win32TcpSocket() override { Close(); }

  bool Connect(const std::string& host, std::uint16_t port, std::uint32_t limitMs) override {
    Close();
    error_ = {};
    if (!StartWinsock()) {
      SystemFailure(WSAGetLastError());
      return false;
    }
    // One deadline for the whole call, shared by every address tried, so `limitMs` bounds the
    // connect in all rather than per address.
    const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const std::wstring service = std::to_wstring(port);
    // GetAddrInfoW returns its error code itself rather than through WSAGetLastError, so that code
    // is what is recorded.
    const int status = GetAddrInfoW(Widen(host).c_str(), service.c_str(), &hints, &found);
    if (status != 0) {
      SystemFailure(status);
      return false;
    }
    // Addresses are tried in the order returned; when all fail, error_ holds the failure of the
    // last one.
    for (ADDRINFOW* a = found; a != nullptr; a = a->ai_next) {
      if (TryAddress(*a, deadline))
        break;
    }
    FreeAddrInfoW(found);
    return socket_ != INVALID_SOCKET;
  }

  void Close() override {
    if (socket_ != INVALID_SOCKET) {
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
    }
  }

  bool IsOpen() const override { return socket_ != INVALID_SOCKET; }

  bool SendAll(const std::uint8_t* data, std::size_t length, std::uint32_t limitMs) override {
    error_ = {};
    const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
    std::size_t sent = 0;
    // send may take only part of the buffer; the loop sends the rest from `sent` onward until all
    // is gone or the deadline passes.
    while (sent < length) {
      const int n = send(socket_, reinterpret_cast<const char*>(data + sent),
                         static_cast<int>(length - sent), 0);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      const int code = WSAGetLastError();
      // The socket is non-blocking, so a full send buffer gives WSAEWOULDBLOCK: wait for room,
      // then send again.
      if (code == WSAEWOULDBLOCK) {
        const int ready = WaitFor(socket_, true, deadline);
        if (ready > 0)
          continue;
        if (ready == 0) {
          error_ = {0, "the data could not be sent in time", LinkFault::TimedOut};
          return false;
        }
      }
      SystemFailure(code);
      return false;
    }
    return true;
  }

  SocketRead Receive(std::uint8_t* buffer, std::size_t max, std::uint32_t limitMs,
                     std::size_t& received) override {
    error_ = {};
    received = 0;
    const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      // Tries the socket first and waits only when it has nothing, so bytes already queued return
      // without a select.
      const int n = recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(max), 0);
      if (n > 0) {
        received = static_cast<std::size_t>(n);
        return SocketRead::Bytes;
      }
      if (n == 0)
        return SocketRead::Closed;
      const int code = WSAGetLastError();
      // A reset, abort or shutdown is the far end going away, reported as Closed like an orderly
      // end rather than as Failed.
      if (code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAESHUTDOWN)
        return SocketRead::Closed;
      if (code != WSAEWOULDBLOCK) {
        SystemFailure(code);
        return SocketRead::Failed;
      }
      const int ready = WaitFor(socket_, false, deadline);
      if (ready == 0)
        return SocketRead::TimedOut;
      if (ready < 0) {
        SystemFailure(WSAGetLastError());
        return SocketRead::Failed;
      }
    }
  }

  LinkError LastError() const override { return error_; }

 private:
  // Codes that mean the connection is gone become HungUp; any other becomes Other, with the
  // system's text.
  void SystemFailure(int code) {
    const bool gone = code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAESHUTDOWN;
    error_ = {code, SystemErrorText(static_cast<unsigned long>(code)),
              gone ? LinkFault::HungUp : LinkFault::Other};
  }

  bool TryAddress(const ADDRINFOW& a, Steady::time_point deadline) {
    SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
    if (s == INVALID_SOCKET) {
      SystemFailure(WSAGetLastError());
      return false;
    }
    // Not inherited by programs this one starts.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // Non-blocking from here on, so connect returns at once and every later wait is bounded by
    // select.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    // The commands are a few bytes each, and each waits for its reply: send them at once.
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    // Device servers seldom turn Nagle off: a small answer that follows another unacknowledged
    // one waits for this side's ACK, which Windows delays by up to 200 ms. Acknowledge every
    // segment (where the system does not know the request, nothing changes).
    DWORD everySegment = 1;
    DWORD returned = 0;
    WSAIoctl(s, SIO_TCP_SET_ACK_FREQUENCY, &everySegment, sizeof everySegment, nullptr, 0,
             &returned, nullptr, nullptr);
    // A non-blocking connect normally reports WSAEWOULDBLOCK and finishes later; a connect that
    // succeeds at once skips the wait.
    if (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      if (code != WSAEWOULDBLOCK) {
        SystemFailure(code);
        closesocket(s);
        return false;
      }
      // A failed connect also wakes this wait through the except set, so readiness alone says
      // nothing of success; SO_ERROR gives the outcome.
      const int ready = WaitFor(s, true, deadline);
      if (ready <= 0) {
        if (ready == 0)
          error_ = {0, "no answer to the connection in time", LinkFault::TimedOut,
                    LinkReason::ConnectTimedOut};
        else
          SystemFailure(WSAGetLastError());
        closesocket(s);
        return false;
      }
      int result = 0;
      int size = sizeof result;
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &size) != 0)
        result = WSAGetLastError();
      if (result != 0) {
        SystemFailure(result);
        closesocket(s);
        return false;
      }
    }
    // The socket is kept only now; on every failure above it was closed before returning.
    socket_ = s;
    return true;
  }

  SOCKET socket_ = INVALID_SOCKET;
  LinkError error_;
};

}  // namespace

std::unique_ptr<TcpSocket> MakePlatformTcpSocket() {
  return std::make_unique<Win32TcpSocket>();
}

}  // namespace velkorin
