// The atomic file write on POSIX: mkostemp beside the file, fchmod, write, fsync, close, rename,
// and an fsync of the folder so that the rename itself survives a power cut.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/folders_posix.h"
#include "platform/unique_fd_posix.h"

namespace velkorin {
namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put > 0) {
      text.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EINTR) {
      return false;
    } else if (put == 0) {
      errno = EIO;
      return false;
    }
  }
  return true;
}

}  // namespace

std::string AtomicWriteResult::Describe() const {
  return where.string() + ": " + reason;
}

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view text,
                                      const AtomicWriteOptions& options) {
  AtomicWriteResult result;
  std::filesystem::path temporary;
  const auto fail = [&](AtomicWriteStep step, const std::filesystem::path& where, int code) {
    result.ok = false;
    result.step = step;
    result.where = where;
    result.reason = std::strerror(code);
    if (!temporary.empty() && !result.replaced)
      ::unlink(temporary.c_str());
    return result;
  };
  // A step the check refuses fails as the system's own failures do, with an I/O error.
  const auto allowed = [&](AtomicWriteStep step) {
    if (options.stepCheck && !options.stepCheck(step)) {
      errno = EIO;
      return false;
    }
    return true;
  };

  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!allowed(AtomicWriteStep::CreateFolder) || (options.createFolders && !CreateFolders(folder)))
    return fail(AtomicWriteStep::CreateFolder, folder, errno);

  // A name of its own, made by the system: two programs may write the same file at once.
  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  if (!allowed(AtomicWriteStep::CreateTemporary))
    return fail(AtomicWriteStep::CreateTemporary, folder, errno);
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.IsOpen())
    return fail(AtomicWriteStep::CreateTemporary, folder, errno);
  temporary = pattern;
  if (::fchmod(fd.Get(), static_cast<mode_t>(options.mode)) != 0)
    return fail(AtomicWriteStep::CreateTemporary, temporary, errno);

  if (!allowed(AtomicWriteStep::Write) || !WriteAll(fd.Get(), text))
    return fail(AtomicWriteStep::Write, temporary, errno);
  if (!allowed(AtomicWriteStep::SyncFile) || ::fsync(fd.Get()) != 0 || !fd.Close())
    return fail(AtomicWriteStep::SyncFile, temporary, errno);
  if (!allowed(AtomicWriteStep::Rename) || ::rename(temporary.c_str(), file.c_str()) != 0)
    return fail(AtomicWriteStep::Rename, file, errno);
  result.replaced = true;
  if (!allowed(AtomicWriteStep::SyncFolder) || !SyncFolder(folder))
    return fail(AtomicWriteStep::SyncFolder, folder, errno);
  return result;
}

}  // namespace velkorin
