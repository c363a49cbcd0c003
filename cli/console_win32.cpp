#include <io.h>
#include <windows.h>

#include <iostream>
#include <mutex>
#include <streambuf>

#include "cli/console.h"
#include "cli/console_win32.h"
#include "platform/win32_text.h"

namespace velkorin::cli {
namespace {

// A stream that hands its UTF-8 to a console as UTF-16. A console shown in a legacy code page
// (949 on a Korean system) would garble UTF-8 bytes, and setting the code page to UTF-8 is not
// honoured everywhere; WriteConsoleW is. Whole lines go out at once; a character cut by a buffer
// boundary waits for its other bytes.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::lock_guard lock(mutex_);
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.find('\n') != std::string::npos || pending_.size() >= 4096)
      FlushWhole();
    return n;
  }
  int sync() override {
    const std::lock_guard lock(mutex_);
    FlushWhole();
    return 0;
  }

 private:
  void FlushWhole() {
    const std::size_t whole = WholeUtf8Prefix(pending_);
    std::wstring wide = Widen(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    const wchar_t* at = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, at, static_cast<DWORD>(left), &written, nullptr) || written == 0)
        break;
      at += written;
      left -= written;
    }
  }
  HANDLE console_;
  std::mutex mutex_;
  std::string pending_;
};

void FollowConsole(std::ostream& stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (!IsConsole(handle))
    return;
  // Lives to the end of the process: the standard streams are flushed after every destructor.
  stream.flush();
  stream.rdbuf(new ConsoleBuffer(handle));
}

}  // namespace

void SystemTextsIn(Language language) {
  SetSystemErrorLanguage(language == Language::English
                             ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                             : MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

void PrepareConsole() {
  FollowConsole(std::cout, STD_OUTPUT_HANDLE);
  FollowConsole(std::cerr, STD_ERROR_HANDLE);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments = Utf8Arguments();
  // The wide command line is the truth; argv only when the system would not give it.
  if (arguments.empty())
    arguments.assign(argv, argv + argc);
  return arguments;
}

bool IsTerminal(std::FILE* stream) {
  return IsConsole(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

bool SyncToDisk(std::FILE* file) {
  return _commit(_fileno(file)) == 0;
}

}  // namespace velkorin::cli

namespace velkorin::cli {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void WriteStandard(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  DWORD written = 0;
  if (IsConsole(handle)) {
    const std::wstring wide = Widen(text);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  _write(which == STD_OUTPUT_HANDLE ? 1 : 2, text.data(), static_cast<unsigned>(text.size()));
}

}  // namespace velkorin::cli
