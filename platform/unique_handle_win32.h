#pragma once
// The one owner of a Windows file handle: closes what it holds unless it is released, so a failed
// open leaks nothing and a handle is handed on only once every step has succeeded.

#include <windows.h>

#include <utility>

namespace velkorin {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) noexcept : h_(h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : h_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return h_; }
  bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

  // The handle, no longer owned: the caller closes it.
  HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

  // Closes what is held and takes `h`.
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    const HANDLE old = std::exchange(h_, h);
    if (old != INVALID_HANDLE_VALUE && old != nullptr)
      ::CloseHandle(old);
  }

  // Closes now and says whether CloseHandle succeeded. False too when nothing was held.
  bool Close() {
    const HANDLE h = Release();
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::CloseHandle(h);
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace velkorin
