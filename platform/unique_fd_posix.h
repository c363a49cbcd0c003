#pragma once
// The one owner of a POSIX file descriptor: closes what it holds unless it is released, so a
// failed open leaks nothing and a descriptor is handed on only once every step has succeeded.

#include <unistd.h>

#include <utility>

namespace velkorin {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // The descriptor, no longer owned: the caller closes it.
  int Release() { return std::exchange(fd_, -1); }

  // Closes what is held (its result unheard) and takes `fd`.
  void Reset(int fd = -1) {
    if (const int old = std::exchange(fd_, fd); old >= 0)
      ::close(old);
  }

  // Closes now and says whether close() succeeded: it can report a write that failed late (NFS, a
  // quota), which a caller that wrote a file wants to know. False too when nothing was held.
  bool Close() {
    const int fd = Release();
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace velkorin
