// The serial port on Windows: the communications API, synchronous, with the port time-outs
// doing the waiting.
#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include <cstdint>
#include <string>

#include "platform/win32_text.h"
#include "serial/serial_link.h"

namespace velkorin {
namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr DWORD kQueueSize = 1024;
// 1000 ms for each member: a one-byte read gives up after 1000 x 1 + 1000 = 2000 ms, a write of
// n bytes after 1000 x n + 1000 ms.
constexpr DWORD kTimeoutMs = 1000;

class MultimediaClock final : public Clock {
 public:
  std::uint32_t NowMs() override { return timeGetTime(); }
  void SleepMs(std::uint32_t ms) override { Sleep(ms); }
};

// Closes the handle it holds unless it is released: a failed open leaks nothing.
class HandleOwner {
 public:
  explicit HandleOwner(HANDLE handle) : handle_(handle) {}
  ~HandleOwner() {
    if (Valid())
      CloseHandle(handle_);
  }
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

class Win32SerialPort final : public SerialPort {
 public:
  ~Win32SerialPort() override { Close(); }

  bool Open(const std::string& name, std::uint32_t speed) override {
    Close();
    error_ = {};
    const std::string path = SystemDevicePath(name);
    // No device name is this long; the wide API would take it and trim it down to one that is
    // (trailing blanks go), so it is refused whole.
    if (Widen(path).size() >= MAX_PATH)
      return Fail(ERROR_FILENAME_EXCED_RANGE, path, LinkFault::InvalidName);
    // Share mode 0: the open fails while another program holds the port. The handle stays in
    // its owner until every step has succeeded, so a failed open holds nothing.
    HandleOwner handle(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid())
      return Fail(GetLastError(), path);
    const HANDLE h = handle.Get();

    // A device that has no line state is no serial port, whatever the system calls the refusal.
    DCB dcb;
    ZeroMemory(&dcb, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (GetFileType(h) != FILE_TYPE_CHAR)
      return Fail(ERROR_NOT_SUPPORTED, path + " is not a serial port", LinkFault::NotASerialPort);
    if (!GetCommState(h, &dcb))
      return Fail(GetLastError(), path + " is not a serial port", LinkFault::NotASerialPort);
    COMMTIMEOUTS timeouts{kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs};
    // Flow control, DTR/RTS and the special characters stay as the driver has them.
    dcb.BaudRate = speed;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!SetCommMask(h, EV_RXCHAR) || !SetupComm(h, kQueueSize, kQueueSize) ||
        !PurgeComm(h, kPurgeAll) || !SetCommTimeouts(h, &timeouts) || !SetCommState(h, &dcb)) {
      return Fail(GetLastError(), path);
    }
    bitRate_ = speed == 0 ? 115200 : speed;
    handle_ = handle.Release();
    return true;
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE)
      return;
    PurgeComm(handle_, kPurgeAll);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

  void PurgeOutput() override {
    if (IsOpen())
      PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
  }

  void PurgeInput() override {
    if (IsOpen())
      PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
  }

  bool WriteAll(const std::uint8_t* data, std::size_t length) override {
    if (!IsOpen())
      return Fail(ERROR_INVALID_HANDLE, "write");
    DWORD written = 0;
    const BOOL ok = WriteFile(handle_, data, static_cast<DWORD>(length), &written, nullptr);
    const DWORD code = GetLastError();
    ClearErrors();
    if (!ok)
      return Fail(code, "write");
    // The write time-out can end the call with part of the frame unsent; that is no success.
    if (written != length)
      return Fail(ERROR_TIMEOUT, "write");
    return true;
  }

  bool Drain(std::uint32_t limitMs) override {
    if (!IsOpen())
      return Fail(ERROR_INVALID_HANDLE, "drain");
    const DWORD start = timeGetTime();
    for (;;) {
      const DWORD queued = ClearErrors().cbOutQue;
      if (queued == 0)
        return true;
      const DWORD elapsed = timeGetTime() - start;  // unsigned: right across the clock's wrap
      if (elapsed >= limitMs) {
        error_ = {0, "the output did not leave the port in time", LinkFault::TimedOut};
        return false;
      }
      // Sleep about as long as the line needs for what is still queued (ten bits a byte), so
      // the wait neither spins a core nor oversleeps the end by much.
      DWORD ms = static_cast<DWORD>(std::uint64_t{queued} * 10 * 1000 / bitRate_);
      if (ms < 1)
        ms = 1;
      const DWORD left = limitMs - elapsed;
      Sleep(ms < left ? ms : left);
    }
  }

  ByteRead ReadByte(std::uint8_t& byte) override {
    if (!IsOpen()) {
      Fail(ERROR_INVALID_HANDLE, "read");
      return ByteRead::Failed;
    }
    DWORD n = 0;
    if (!ReadFile(handle_, &byte, 1, &n, nullptr)) {
      Fail(GetLastError(), "read");
      ClearErrors();
      return ByteRead::Failed;
    }
    return n == 1 ? ByteRead::Byte : ByteRead::Empty;
  }

  std::size_t QueuedInput() override {
    if (!IsOpen())
      return 0;
    return ClearErrors().cbInQue;
  }

  LinkError LastError() const override { return error_; }

 private:
  // Clears any line error (framing, parity, overrun, break) and gives the queue counts.
  COMSTAT ClearErrors() {
    DWORD errors = 0;
    COMSTAT status;
    ZeroMemory(&status, sizeof status);
    ClearCommError(handle_, &errors, &status);
    return status;
  }

  bool Fail(DWORD code, const std::string& context) {
    return Fail(code, context, FaultOfSystemCode(static_cast<int>(code)));
  }
  bool Fail(DWORD code, const std::string& context, LinkFault fault) {
    error_ = {static_cast<int>(code), context + ": " + SystemErrorText(code), fault};
    return false;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::uint32_t bitRate_ = 115200;
  LinkError error_;
};

}  // namespace

// "COM3" names \\.\COM3, which also reaches COM10 and above; a name that already starts
// with two backslashes is a full device path and is taken as it stands.
std::string SystemDevicePath(const std::string& name) {
  if (name.rfind("\\\\", 0) == 0)
    return name;
  return "\\\\.\\" + name;
}

Clock& SystemClock() {
  static MultimediaClock clock;
  return clock;
}

namespace {
class NoHolders final : public PortHolders {
 public:
  void Refresh() override {}
};
}  // namespace

std::shared_ptr<PortHolders> MakePortHolders() {
  return std::make_shared<NoHolders>();
}

std::unique_ptr<SerialPort> MakePlatformSerialPort(std::shared_ptr<PortHolders>) {
  return std::make_unique<Win32SerialPort>();
}

}  // namespace velkorin
