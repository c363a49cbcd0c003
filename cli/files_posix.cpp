// Input files and records on POSIX: open without blocking, judge by fstat, lock with fcntl (whose
// conflict report names the holder's PID).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/files.h"

#include "platform/unique_fd_posix.h"
#include "serial/port_holder_linux.h"

namespace velkorin::cli {
namespace {

std::string Say(TextId id, Language language, std::initializer_list<std::string_view> args) {
  return FormatText(Text(id, language), args);
}

class PosixRecordFile final : public RecordFile {
 public:
  explicit PosixRecordFile(int fd) : fd_(fd) {}
  // Closing the descriptor ends the lock.
  ~PosixRecordFile() override { ::close(fd_); }

  bool Append(std::string_view line) override {
    while (!line.empty()) {
      const ssize_t n = ::write(fd_, line.data(), line.size());
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return Fail(n < 0 ? errno : EIO);
      line.remove_prefix(static_cast<std::size_t>(n));
    }
    // A pipe or a terminal cannot be synced, and need not be.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
      return Fail(errno);
    return true;
  }
  std::string LastError() const override { return error_; }
  std::intptr_t NativeHandle() const override { return fd_; }

 private:
  bool Fail(int e) {
    error_ = std::strerror(e);
    return false;
  }
  int fd_;
  std::string error_;
};

}  // namespace

bool ReadInputFile(const std::string& path, std::string& text, std::string& error,
                   Language language, std::uint64_t limit) {
  if (path.empty()) {
    error = Say(TextId::EmptyPath, language, {"\"\""});
    return false;
  }
  // O_NONBLOCK: a FIFO with no writer must not hold the program; it is refused below anyway.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    error = Say(TextId::InputCannotBeRead, language, {path, std::strerror(errno)});
    return false;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    error = Say(TextId::InputCannotBeRead, language, {path, std::strerror(errno)});
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = Say(TextId::InputIsFolder, language, {path});
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = Say(TextId::InputNotRegular, language, {path});
    return false;
  }
  const std::string limitText = std::to_string(limit / (1024 * 1024));
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    error = Say(TextId::InputTooLarge, language, {path, limitText});
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      error = Say(TextId::InputCannotBeRead, language, {path, std::strerror(errno)});
      return false;
    }
    if (n == 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
    // A file that grows while it is read (a log being written) is still held to the limit.
    if (text.size() > limit) {
      error = Say(TextId::InputTooLarge, language, {path, limitText});
      return false;
    }
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

constexpr std::uint64_t kRecordReadLimit = 4 * kInputFileLimit;

// Takes the record's lock, or says who holds it: a write lock's holder is known by its PID.
bool TakeLock(int fd, const std::string& path, Language language, OpenedRecord& opened) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &lock) == 0)
    return true;
  if (errno != EACCES && errno != EAGAIN) {
    opened.error = Say(TextId::RecordCannotOpen, language, {path, std::strerror(errno)});
    return false;
  }
  struct flock holder {};
  holder.l_type = F_WRLCK;
  holder.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0) {
    opened.error = Say(TextId::RecordInUse, language,
                       {path, ProgramName(holder.l_pid), std::to_string(holder.l_pid)});
  } else {
    opened.error = Say(TextId::RecordInUseUnnamed, language, {path});
  }
  return false;
}

// What the record holds, read through the locked descriptor, up to its limit.
bool ReadBack(int fd, const std::string& path, Language language, OpenedRecord& opened) {
  const std::string limit = std::to_string(kRecordReadLimit / (1024 * 1024));
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      opened.error = Say(TextId::RecordCannotOpen, language, {path, std::strerror(errno)});
      return false;
    }
    if (n == 0)
      return true;
    opened.text.append(buffer, static_cast<std::size_t>(n));
    at += n;
    if (opened.text.size() > kRecordReadLimit) {
      opened.error = Say(TextId::InputTooLarge, language, {path, limit});
      return false;
    }
  }
}

}  // namespace

OpenedRecord OpenRecordFile(const std::string& path, bool keep, Language language) {
  OpenedRecord opened;
  if (path.empty()) {
    opened.error = Say(TextId::EmptyPath, language, {"\"\""});
    return opened;
  }
  // Read and write, to read back what a log holds through the locked descriptor; write only
  // where that is all the file allows (/dev/stdout on a pipe, say).
  int raw = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
  if (raw < 0 && (errno == EACCES || errno == EINVAL))
    raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
  UniqueFd fd(raw);
  if (fd.Get() < 0) {
    opened.error = Say(TextId::RecordCannotOpen, language, {path, std::strerror(errno)});
    return opened;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode)) {
    opened.error = Say(TextId::RecordCannotOpen, language, {path, std::strerror(EISDIR)});
    return opened;
  }
  // A pipe, a terminal or a device is written as it is: nothing to lock, keep or empty.
  if (S_ISREG(st.st_mode)) {
    if (!TakeLock(fd.Get(), path, language, opened))
      return opened;
    opened.replaced = !keep && st.st_size > 0;
    if (keep ? !ReadBack(fd.Get(), path, language, opened) : ::ftruncate(fd.Get(), 0) != 0) {
      if (opened.error.empty())
        opened.error = Say(TextId::RecordCannotOpen, language, {path, std::strerror(errno)});
      return opened;
    }
  }
  opened.file = std::make_unique<PosixRecordFile>(fd.Release());
  return opened;
}

}  // namespace velkorin::cli
