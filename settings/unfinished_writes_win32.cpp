// The record of unfinished writes on Windows: one file per unit under %LOCALAPPDATA%, written
// atomically (a temporary file, flushed, moved over with write-through).
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "settings/unfinished_writes.h"

namespace velkorin {
namespace {

class FileUnfinishedWrites final : public UnfinishedWrites {
 public:
  explicit FileUnfinishedWrites(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool Begin(const std::string& mac, const std::string& port) override {
    if (!IsUnitRecordName(mac))
      return Fail("not a MAC address: " + mac);
    if (folder_.empty())
      return Fail("no folder for the record of unfinished writes (LOCALAPPDATA is not set)");
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec)
      return Fail(ec.message());
    const std::filesystem::path file = folder_ / mac;
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path temporary =
        folder_ / ("." + mac + "." + std::to_string(GetCurrentProcessId()) + "." +
                   std::to_string(serial++) + ".new");
    std::string text = "{\"mac\":\"" + mac + "\",\"port\":\"";
    for (const char c : port)
      text += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    text += "\"}\r\n";
    HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return Fail(Win32ErrorText(GetLastError()));
    DWORD written = 0;
    bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size() && FlushFileBuffers(h);
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (!ok || !MoveFileExW(temporary.c_str(), file.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD e = ok ? GetLastError() : error;
      DeleteFileW(temporary.c_str());
      return Fail(Win32ErrorText(e));
    }
    return true;
  }

  bool Finish(const std::string& mac) override {
    if (!IsUnitRecordName(mac) || folder_.empty())
      return true;
    if (!DeleteFileW((folder_ / mac).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND)
      return Fail(Win32ErrorText(GetLastError()));
    return true;
  }

  bool IsUnfinished(const std::string& mac) const override {
    if (!IsUnitRecordName(mac) || folder_.empty())
      return false;
    return GetFileAttributesW((folder_ / mac).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string LastError() const override { return error_; }

 private:
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  std::filesystem::path folder_;
  std::string error_;
};

}  // namespace

std::string Win32ErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8;
  if (length > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                        nullptr);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
      utf8.pop_back();
  }
  LocalFree(text);
  return utf8.empty() ? "error " + std::to_string(code) : utf8;
}

std::unique_ptr<UnfinishedWrites> OpenUnfinishedWrites(const std::filesystem::path& folder) {
  return std::make_unique<FileUnfinishedWrites>(folder);
}

std::filesystem::path DefaultUnfinishedWritesFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0')
    return {};
  return std::filesystem::path(local) / L"Ovrenta" / L"unfinished-writes";
}

}  // namespace velkorin
