// The record of unfinished writes' files on Windows, under %LOCALAPPDATA%: each written to a
// temporary file, flushed, and moved over with write-through.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/win32_text.h"
#include "settings/record_files.h"
#include "settings/unfinished_writes.h"

namespace velkorin {

bool WriteFileAtomically(const std::filesystem::path& folder, const std::string& name,
                         std::string_view text, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  const std::filesystem::path file = folder / name;
  // A name of its own: two programs may record the same unit at once.
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path temporary =
      folder / ("." + name + "." + std::to_string(GetCurrentProcessId()) + "." +
                std::to_string(serial++) + ".new");
  HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = SystemErrorText(GetLastError());
    return false;
  }
  DWORD written = 0;
  const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size() && FlushFileBuffers(h);
  const DWORD writeError = GetLastError();
  CloseHandle(h);
  if (!ok || !MoveFileExW(temporary.c_str(), file.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = SystemErrorText(ok ? GetLastError() : writeError);
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool RemoveFile(const std::filesystem::path& file, std::string& error) {
  if (DeleteFileW(file.c_str()))
    return true;
  const DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
    return true;
  error = SystemErrorText(e);
  return false;
}

bool FileExists(const std::filesystem::path& file) {
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::filesystem::path DefaultUnfinishedWritesFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0')
    return {};
  return std::filesystem::path(local) / L"Ovrenta" / L"unfinished-writes";
}

}  // namespace velkorin
