// The record of unfinished writes' files on POSIX.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/folders_posix.h"
#include "settings/record_files.h"
#include "settings/unfinished_writes.h"

namespace velkorin {
namespace {

// A null pointer (the variable is unset) and a relative path both fail, so the caller falls back
// to its next source.
bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// Fills `error` as "path: reason" and returns false, so a caller can return its result directly.
bool Failed(const std::filesystem::path& where, int code, std::string& error) {
  error = where.string() + ": " + std::strerror(code);
  return false;
}

}  // namespace

// A file already gone counts as removed. In both cases the parent folder is handed to SyncFolder.
bool RemoveFile(const std::filesystem::path& file, std::string& error) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT)
    return Failed(file, errno, error);
  SyncFolder(file.parent_path());
  return true;
}

bool FileExists(const std::filesystem::path& file) {
  struct stat info {};
  // lstat does not follow a symbolic link, so even a dangling link counts as existing.
  return ::lstat(file.c_str(), &info) == 0;
}

std::filesystem::path DefaultUnfinishedWritesFolder() {
  std::filesystem::path base;
  // XDG_STATE_HOME is taken first, then HOME, then the account's home directory from the password
  // database. Each is used only when absolute, and the result is empty when none is.
  if (const char* state = std::getenv("XDG_STATE_HOME"); IsAbsolute(state)) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    std::string accountHome;
    if (!IsAbsolute(home)) {
      if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir)
        accountHome = entry->pw_dir;
      // accountHome holds the string that `home` points into until its last use below.
      home = accountHome.c_str();
    }
    if (!IsAbsolute(home))
      return {};
    base = std::filesystem::path(home) / ".local" / "state";
  }
  return base / "Ovrenta" / "unfinished-writes";
}

std::filesystem::path MachineUnfinishedWritesFolder() {
  // A relative override is ignored, and the fixed place is used instead.
  if (const char* other = std::getenv("VELKORIN_UNFINISHED_WRITES"); IsAbsolute(other))
    return other;
  return "/var/lib/velkorin/unfinished-writes";
}

}  // namespace velkorin
