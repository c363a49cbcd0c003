// A TCP connection over BSD sockets: non-blocking, every wait a poll() against a monotonic
// deadline, retried when a signal cuts in.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "serial/tcp_socket.h"

namespace velkorin {
namespace {

using Steady = std::chrono::steady_clock;

int RemainingMs(Steady::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` until `deadline`: the events that came, 0 when the time ran out, -1 on error.
int WaitFor(int fd, short events, Steady::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, RemainingMs(deadline));
    if (n > 0)
      return p.revents;
    if (n == 0)
      return 0;
    if (errno != EINTR)
      return -1;
  }
}

// Device servers seldom turn Nagle off (ser2net does not): a small answer that follows another
// unacknowledged one waits for this side's ACK, which Linux delays by up to 40 ms. Acknowledging
// at once lets the server's answers come when they are ready. The kernel drops back to delayed
// acknowledgements by itself, so it is asked again before each wait.
void AcknowledgeAtOnce(int fd) {
#ifdef TCP_QUICKACK
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#else
  (void)fd;
#endif
}

class PosixTcpSocket final : public TcpSocket {
 public:
  ~PosixTcpSocket() override { Close(); }

  bool Connect(const std::string& host, std::uint16_t port, std::uint32_t limitMs) override {
    Close();
    error_ = {};
    const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (status == EAI_NONAME || status == EAI_ADDRFAMILY) {
      // A literal loopback address on a machine with no other: AI_ADDRCONFIG hides it.
      hints.ai_flags = 0;
      status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
    if (status != 0) {
      // Not NotFound: that one's hint is about local devices.
      error_ = {0, status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status),
                LinkFault::Other};
      return false;
    }
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      if (TryAddress(*a, deadline))
        break;
    }
    freeaddrinfo(found);
    return fd_ >= 0;
  }

  void Close() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  bool IsOpen() const override { return fd_ >= 0; }

  bool SendAll(const std::uint8_t* data, std::size_t length, std::uint32_t limitMs) override {
    error_ = {};
    const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
    std::size_t sent = 0;
    while (sent < length) {
      const ssize_t n = ::send(fd_, data + sent, length - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int ready = WaitFor(fd_, POLLOUT, deadline);
        if (ready > 0)
          continue;
        if (ready == 0) {
          error_ = {0, "the data could not be sent in time", LinkFault::TimedOut};
          return false;
        }
      }
      SystemFailure(errno);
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
      AcknowledgeAtOnce(fd_);
      const ssize_t n = ::recv(fd_, buffer, max, MSG_DONTWAIT);
      if (n > 0) {
        received = static_cast<std::size_t>(n);
        return SocketRead::Bytes;
      }
      if (n == 0)
        return SocketRead::Closed;
      if (errno == EINTR)
        continue;
      if (errno == ECONNRESET || errno == EPIPE)
        return SocketRead::Closed;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        SystemFailure(errno);
        return SocketRead::Failed;
      }
      const int ready = WaitFor(fd_, POLLIN, deadline);
      if (ready == 0)
        return SocketRead::TimedOut;
      if (ready < 0) {
        SystemFailure(errno);
        return SocketRead::Failed;
      }
      // Readable, hung up or in error: the next recv tells which.
    }
  }

  LinkError LastError() const override { return error_; }

 private:
  void SystemFailure(int code) {
    error_ = {code, std::strerror(code),
              code == EPIPE || code == ECONNRESET ? LinkFault::HungUp : LinkFault::Other};
  }

  bool TryAddress(const addrinfo& a, Steady::time_point deadline) {
    const int fd =
        ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) {
      SystemFailure(errno);
      return false;
    }
    // The commands are a few bytes each, and each waits for its reply: send them at once.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0 && errno != EINPROGRESS) {
      SystemFailure(errno);
      ::close(fd);
      return false;
    }
    const int ready = WaitFor(fd, POLLOUT, deadline);
    if (ready <= 0) {
      if (ready == 0)
        error_ = {0, "no answer to the connection in time", LinkFault::TimedOut,
                  LinkReason::ConnectTimedOut};
      else
        SystemFailure(errno);
      ::close(fd);
      return false;
    }
    int code = 0;
    socklen_t size = sizeof code;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0)
      code = errno;
    if (code != 0) {
      SystemFailure(code);
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }

  int fd_ = -1;
  LinkError error_;
};

}  // namespace

std::unique_ptr<TcpSocket> MakePlatformTcpSocket() {
  return std::make_unique<PosixTcpSocket>();
}

}  // namespace velkorin
