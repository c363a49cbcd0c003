// The record of unfinished writes' files on Windows: under %ProgramData% for the machine,
// %LOCALAPPDATA% for the user.
#include <windows.h>

#include <cstdlib>

#include "platform/win32_text.h"
#include "settings/record_files.h"
#include "settings/unfinished_writes.h"

namespace velkorin {

bool RemoveFile(const std::filesystem::path& file, std::string& error) {
  // A missing file or a missing folder counts as removed. Any other failure puts the system's text
  // into `error`.
  if (DeleteFileW(file.c_str()))
    return true;
  const DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
    return true;
  error = SystemErrorText(e);
  return false;
}

bool FileExists(const std::filesystem::path& file) {
  // Any path that has attributes counts, so a folder by that name counts too.
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::filesystem::path DefaultUnfinishedWritesFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  // An unset or empty LOCALAPPDATA gives an empty path.
  if (local == nullptr || local[0] == L'\0')
    return {};
  return std::filesystem::path(local) / L"Ovrenta" / L"unfinished-writes";
}

std::filesystem::path MachineUnfinishedWritesFolder() {
  // Any non-empty override is taken here, a relative one too, and ProgramData is then not looked
  // at.
  if (const wchar_t* other = _wgetenv(L"VELKORIN_UNFINISHED_WRITES"); other && other[0] != L'\0')
    return other;
  const wchar_t* shared = _wgetenv(L"ProgramData");
  if (shared == nullptr || shared[0] == L'\0')
    return {};
  return std::filesystem::path(shared) / L"Ovrenta" / L"unfinished-writes";
}

}  // namespace velkorin
