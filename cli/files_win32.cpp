// Input files and records on Windows: opened through the wide API, judged by their attributes;
// a record is kept to one writer by its share mode.
#include <windows.h>

#include <filesystem>

#include "cli/files.h"

#include "platform/unique_handle_win32.h"
#include "platform/win32_text.h"
#include "settings/unfinished_writes.h"

namespace velkorin::cli {
namespace {

std::string Say(TextId id, Language language, std::initializer_list<std::string_view> args) {
  return FormatText(Text(id, language), args);
}

// A record opened by OpenRecordFile. It owns the handle and closes it on destruction, which ends
// the share-mode exclusion of other writers.
class Win32RecordFile final : public RecordFile {
 public:
  explicit Win32RecordFile(HANDLE h) : h_(h) {}
  ~Win32RecordFile() override { CloseHandle(h_); }
  bool Append(std::string_view line) override {
    while (!line.empty()) {
      DWORD written = 0;
      // WriteFile may take less than asked, so the loop advances by `written`. A zero count is
      // treated as failure, so the loop cannot spin.
      if (!WriteFile(h_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
          written == 0)
        return Fail(GetLastError());
      line.remove_prefix(written);
    }
    // A failed flush on a pipe or console is ignored; only a disk file must reach the disk for
    // Append to succeed.
    if (!FlushFileBuffers(h_) && GetFileType(h_) == FILE_TYPE_DISK)
      return Fail(GetLastError());
    return true;
  }
  std::string LastError() const override { return error_; }
  std::intptr_t NativeHandle() const override { return reinterpret_cast<std::intptr_t>(h_); }

 private:
  bool Fail(DWORD code) {
    error_ = SystemErrorText(code);
    return false;
  }
  HANDLE h_;
  std::string error_;
};

}  // namespace

bool ReadInputFile(const std::string& path, std::string& text, std::string& error,
                   Language language, std::uint64_t limit) {
  if (path.empty()) {
    error = Say(TextId::EmptyPath, language, {"\"\""});
    return false;
  }
  const std::wstring wide = Widen(path);
  // The folder is named here, before the open, since CreateFileW without backup semantics fails on
  // a folder with a less telling error. When the attributes cannot be read, the open below reports
  // why.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = Say(TextId::InputIsFolder, language, {path});
    return false;
  }
  // Sharing write access lets a file that another program has open for writing still be read.
  UniqueHandle h(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.Get() == INVALID_HANDLE_VALUE) {
    error = Say(TextId::InputCannotBeRead, language, {path, SystemErrorText(GetLastError())});
    return false;
  }
  // Refuses, unread, a pipe, a console or a character device such as a serial port.
  if (GetFileType(h.Get()) != FILE_TYPE_DISK) {
    error = Say(TextId::InputNotRegular, language, {path});
    return false;
  }
  const std::string limitText = std::to_string(limit / (1024 * 1024));
  LARGE_INTEGER size{};
  // A size that cannot be read does not refuse the file; the loop below still enforces the limit.
  if (GetFileSizeEx(h.Get(), &size) && static_cast<std::uint64_t>(size.QuadPart) > limit) {
    error = Say(TextId::InputTooLarge, language, {path, limitText});
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.Get(), buffer, sizeof buffer, &n, nullptr)) {
      error = Say(TextId::InputCannotBeRead, language, {path, SystemErrorText(GetLastError())});
      return false;
    }
    if (n == 0)
      break;
    text.append(buffer, n);
    // Checked after each block, so a file that grows while it is read stops at most one 64 KiB
    // block past the limit.
    if (text.size() > limit) {
      error = Say(TextId::InputTooLarge, language, {path, limitText});
      return false;
    }
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty())
    return false;
  std::error_code ec;
  // Compares the files' identities after links. Any error, a missing path included, counts as
  // different.
  return std::filesystem::equivalent(std::filesystem::path(Widen(a)),
                                     std::filesystem::path(Widen(b)), ec) &&
         !ec;
}

OpenedRecord OpenRecordFile(const std::string& path, bool keep, Language language) {
  OpenedRecord opened;
  if (path.empty()) {
    opened.error = Say(TextId::EmptyPath, language, {"\"\""});
    return opened;
  }
  // Shared for reading only: a second writer is refused by Windows itself while this one lives.
  UniqueHandle h(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.Get() == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // Another handle holds the file in a way this share mode excludes; no holder can be named,
    // unlike under fcntl.
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION) {
          opened.error = Say(TextId::RecordInUseUnnamed, language, {path});
    } else {
      opened.error = Say(TextId::RecordCannotOpen, language, {path, SystemErrorText(e)});
    }
    return opened;
  }
  // Only a disk file is read back, emptied and positioned; a pipe or console handle is wrapped as
  // it is.
  if (GetFileType(h.Get()) == FILE_TYPE_DISK) {
    // OPEN_ALWAYS leaves the pointer at 0, so the whole file is read through the same handle that
    // holds the exclusion.
    if (keep) {
      char buffer[65536];
      for (;;) {
        DWORD n = 0;
        if (!ReadFile(h.Get(), buffer, sizeof buffer, &n, nullptr)) {
          opened.error = Say(TextId::RecordCannotOpen, language, {path, SystemErrorText(GetLastError())});
          return opened;
        }
        if (n == 0)
          break;
        opened.text.append(buffer, n);
        // Four times the input limit (4 × 16 MiB = 64 MiB), with the same overshoot of at most one
        // block.
        if (opened.text.size() > 4 * kInputFileLimit) {
          opened.error = Say(TextId::InputTooLarge, language,
                             {path, std::to_string(4 * kInputFileLimit / (1024 * 1024))});
          return opened;
        }
      }
    } else {
      LARGE_INTEGER size{};
      opened.replaced = GetFileSizeEx(h.Get(), &size) && size.QuadPart > 0;
      // The pointer is still at 0, so setting the end here empties the file. `replaced` was judged
      // from the size before this.
      if (!SetEndOfFile(h.Get())) {
        opened.error =
            Say(TextId::RecordCannotOpen, language, {path, SystemErrorText(GetLastError())});
        return opened;
      }
    }
    // There is no append mode here, so each WriteFile writes at the pointer. It is moved to the
    // end once: after the kept text, or to 0 after emptying.
    LARGE_INTEGER zero{};
    SetFilePointerEx(h.Get(), zero, nullptr, FILE_END);
  }
  opened.file = std::make_unique<Win32RecordFile>(h.Release());
  return opened;
}

}  // namespace velkorin::cli
