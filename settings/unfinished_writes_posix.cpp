// The record of unfinished writes' files on POSIX.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "settings/folders_posix.h"
#include "settings/record_files.h"
#include "settings/unfinished_writes.h"

namespace velkorin {
namespace {

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

bool Failed(const std::filesystem::path& where, int code, std::string& error) {
  error = where.string() + ": " + std::strerror(code);
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& folder, const std::string& name,
                         std::string_view text, std::string& error) {
  if (!CreateFolders(folder))
    return Failed(folder, errno, error);
  const std::filesystem::path file = folder / name;
  // A name of its own: two programs may record the same unit at once.
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path temporary =
      folder / ("." + name + "." + std::to_string(::getpid()) + "." + std::to_string(serial++) +
                ".new");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return Failed(temporary, errno, error);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ok && ::fsync(fd) == 0;
  const int writeError = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
    const int e = ok ? errno : writeError;
    ::unlink(temporary.c_str());
    return Failed(file, e, error);
  }
  return SyncFolder(folder) || Failed(folder, errno, error);
}

bool RemoveFile(const std::filesystem::path& file, std::string& error) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT)
    return Failed(file, errno, error);
  SyncFolder(file.parent_path());
  return true;
}

bool FileExists(const std::filesystem::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0;
}

std::filesystem::path DefaultUnfinishedWritesFolder() {
  std::filesystem::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); IsAbsolute(state)) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    std::string accountHome;
    if (!IsAbsolute(home)) {
      if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir)
        accountHome = entry->pw_dir;
      home = accountHome.c_str();
    }
    if (!IsAbsolute(home))
      return {};
    base = std::filesystem::path(home) / ".local" / "state";
  }
  return base / "Ovrenta" / "unfinished-writes";
}

}  // namespace velkorin
