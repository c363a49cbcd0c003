// The record of unfinished writes on POSIX: one file per unit, written atomically.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "settings/unfinished_writes.h"

namespace velkorin {
namespace {

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

bool MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path prefix;
  for (const auto& part : folder) {
    prefix /= part;
    struct stat info {};
    if (::stat(prefix.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      continue;
    }
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

class FileUnfinishedWrites final : public UnfinishedWrites {
 public:
  explicit FileUnfinishedWrites(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool Begin(const std::string& mac, const std::string& port) override {
    if (!IsUnitRecordName(mac))
      return Fail("not a MAC address: " + mac);
    if (folder_.empty())
      return Fail("no folder for the record of unfinished writes (HOME is not set)");
    if (!MakeFolders(folder_))
      return Fail(folder_.string() + ": " + std::strerror(errno));
    const std::filesystem::path file = folder_ / mac;
    // A name of its own: two programs may record the same unit at once.
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path temporary =
        folder_ / ("." + mac + "." + std::to_string(::getpid()) + "." +
                   std::to_string(serial++) + ".new");
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &parts);
    std::string text = "{\"mac\":\"" + mac + "\",\"port\":\"";
    for (const char c : port) {
      // The port is shown back to a person only; keep the file plain JSON whatever it holds.
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
        text += '_';
      else
        text += c;
    }
    text += std::string("\",\"since\":\"") + when + "\"}\n";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
      return Fail(temporary.string() + ": " + std::strerror(errno));
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ok && ::fsync(fd) == 0;
    const int writeError = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
      const int e = ok ? errno : writeError;
      ::unlink(temporary.c_str());
      return Fail(file.string() + ": " + std::strerror(e));
    }
    if (!SyncFolder(folder_))
      return Fail(folder_.string() + ": " + std::strerror(errno));
    return true;
  }

  bool Finish(const std::string& mac) override {
    if (!IsUnitRecordName(mac) || folder_.empty())
      return true;
    const std::filesystem::path file = folder_ / mac;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
      return Fail(file.string() + ": " + std::strerror(errno));
    SyncFolder(folder_);
    return true;
  }

  bool IsUnfinished(const std::string& mac) const override {
    if (!IsUnitRecordName(mac) || folder_.empty())
      return false;
    struct stat info {};
    return ::lstat((folder_ / mac).c_str(), &info) == 0;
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

std::unique_ptr<UnfinishedWrites> OpenUnfinishedWrites(const std::filesystem::path& folder) {
  return std::make_unique<FileUnfinishedWrites>(folder);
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
