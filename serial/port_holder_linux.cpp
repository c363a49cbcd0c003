#include "serial/port_holder_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velkorin {
namespace fs = std::filesystem;
namespace {

long OwnPid(const HolderSearch& search) {
  return search.ownPid != 0 ? search.ownPid : static_cast<long>(getpid());
}

std::optional<long> PidFromName(const std::string& name) {
  if (name.empty() || name.size() > 9 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(name);
}


bool IsAlive(const fs::path& procRoot, long pid) {
  std::error_code ec;
  if (fs::is_directory(procRoot / std::to_string(pid), ec))
    return true;
  // /proc may hide other users' processes (hidepid); the kernel still knows them.
  if (procRoot == "/proc")
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  return false;
}

// The PID in a lock file: ASCII ("      4242\n") or, as some older programs write it, the bytes
// of a native int.
// The lock folders are writable by every user, so the file is opened as something anyone may have
// put there: never through a link, never blocking (a FIFO), only a plain file, and only a few
// bytes of it (a link to /dev/zero).
std::optional<long> ReadLockPid(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  char buffer[65];
  ssize_t length = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    length = read(fd, buffer, sizeof buffer);
  close(fd);
  if (length < 0 || length > 64)
    return std::nullopt;
  const std::string bytes(buffer, static_cast<std::size_t>(length));
  const auto first = bytes.find_first_not_of(" \t");
  const auto last = bytes.find_last_not_of(" \t\r\n");
  if (first != std::string::npos && last != std::string::npos && first <= last) {
    const std::string digits = bytes.substr(first, last - first + 1);
    if (const auto pid = PidFromName(digits))
      return *pid > 0 ? pid : std::nullopt;
  }
  if (bytes.size() == sizeof(std::int32_t)) {
    std::int32_t pid = 0;
    std::memcpy(&pid, bytes.data(), sizeof pid);
    if (pid > 0)
      return static_cast<long>(pid);
  }
  return std::nullopt;
}

// The pseudo-terminal index of a master descriptor, from its fdinfo; -1 for anything else.
long PtyMasterIndex(const fs::path& fdinfo) {
  std::ifstream in(fdinfo);
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view kKey = "tty-index:";
    if (line.compare(0, kKey.size(), kKey) != 0)
      continue;
    const auto digits = line.find_first_not_of(" \t", kKey.size());
    if (digits == std::string::npos)
      return -1;
    if (const auto index = PidFromName(line.substr(digits)))
      return *index;
    return -1;
  }
  return -1;
}

// The index N of "/dev/pts/N", else -1.
long PtySlaveIndex(const fs::path& device) {
  if (device.parent_path() != "/dev/pts")
    return -1;
  const auto index = PidFromName(device.filename().string());
  return index ? *index : -1;
}

}  // namespace

std::string ProgramName(long pid, const fs::path& procRoot) {
  std::ifstream in(procRoot / std::to_string(pid) / "comm");
  std::string name;
  if (!in || !std::getline(in, name) || name.empty())
    return "?";
  // A command name is the process's own choice: keep it to something a message box can show.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  }
  // The kernel cuts names at 15 bytes, which can split a multi-byte character: drop the part.
  std::size_t lead = name.size();
  while (lead > 0 && (static_cast<unsigned char>(name[lead - 1]) & 0xC0) == 0x80)
    --lead;
  if (lead > 0 && static_cast<unsigned char>(name[lead - 1]) >= 0xC0) {
    const unsigned char first = static_cast<unsigned char>(name[lead - 1]);
    const std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    if (name.size() - (lead - 1) < need)
      name.resize(lead - 1);
  }
  return name.empty() ? "?" : name;
}

std::optional<PortHolder> FindLockHolder(const fs::path& devicePath, const HolderSearch& search) {
  // Terminal programs name the lock after the device itself, so a by-id link or any other name
  // for it is followed first.
  std::error_code ec;
  fs::path device = fs::weakly_canonical(devicePath, ec);
  if (ec)
    device = devicePath;
  const std::string lockName = "LCK.." + device.filename().string();
  const long own = OwnPid(search);
  for (const fs::path& dir : search.lockDirs) {
    const auto pid = ReadLockPid(dir / lockName);
    if (!pid || *pid == own || !IsAlive(search.procRoot, *pid))
      continue;
    return PortHolder{*pid, ProgramName(*pid, search.procRoot)};
  }
  return std::nullopt;
}

OpenDevices::OpenDevices(const HolderSearch& search) : search_(search) {
  const long own = OwnPid(search);
  // Plain directory reads and no path objects: with thousands of descriptors on a desktop, the
  // walk is most of what opening a port costs.
  std::vector<long> pids;
  if (DIR* proc = opendir(search.procRoot.c_str())) {
    while (const dirent* entry = readdir(proc)) {
      if (const auto pid = PidFromName(entry->d_name); pid && *pid != own)
        pids.push_back(*pid);
    }
    closedir(proc);
  }
  std::sort(pids.begin(), pids.end());

  const std::string root = search.procRoot.string();
  for (long pid : pids) {
    const std::string processDir = root + "/" + std::to_string(pid);
    // Most of the descriptors of other users' processes are closed to us, and that is the point:
    // we name only what the user may see.
    const int fdDir = open((processDir + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
      continue;
    DIR* dir = fdopendir(fdDir);
    if (dir == nullptr) {
      close(fdDir);
      continue;
    }
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.')
        continue;
      // One stat through the link says what the descriptor is: sockets, pipes and files, most
      // descriptors of a desktop, are passed over without reading where they point.
      struct stat st {};
      const int statResult = fstatat(fdDir, entry->d_name, &st, 0);
      // A process whose descriptors we may not follow keeps all of them to itself.
      if (statResult != 0 && (errno == EACCES || errno == EPERM))
        break;
      if (statResult == 0) {
        if (!S_ISCHR(st.st_mode))
          continue;
        if (major(st.st_rdev) == 5 && minor(st.st_rdev) == 2) {
          // The pseudo-terminal multiplexer: a master, whose index its fdinfo tells.
          const long index = PtyMasterIndex(processDir + "/fdinfo/" + entry->d_name);
          if (index >= 0)
            masters_.push_back({pid, index});
          continue;
        }
        opened_.push_back({pid, st.st_rdev, {}});
        continue;
      }
      // A target that cannot be looked at (gone since, or elsewhere): its name is all there is.
      char target[4096];
      const ssize_t n = readlinkat(fdDir, entry->d_name, target, sizeof target - 1);
      if (n <= 0)
        continue;
      const std::string text(target, static_cast<std::size_t>(n));
      if (text == "/dev/ptmx" || text == "/dev/pts/ptmx") {
        const long index = PtyMasterIndex(processDir + "/fdinfo/" + entry->d_name);
        if (index >= 0)
          masters_.push_back({pid, index});
      } else if (text.compare(0, 5, "/dev/") == 0) {
        opened_.push_back({pid, 0, text});
      }
    }
    closedir(dir);
  }
}

std::optional<PortHolder> OpenDevices::Holder(const fs::path& devicePath) const {
  std::error_code ec;
  fs::path device = fs::weakly_canonical(devicePath, ec);
  if (ec)
    device = devicePath;
  struct stat deviceStat {};
  const bool haveStat = stat(device.c_str(), &deviceStat) == 0 && S_ISCHR(deviceStat.st_mode);
  const long ptyIndex = PtySlaveIndex(device);
  // In PID order, as the walk found them.
  for (const Opened& o : opened_) {
    const bool same = o.path.empty() ? haveStat && o.rdev == deviceStat.st_rdev
                                     : o.path == device.string();
    if (!same)
      continue;
    const bool farEnd = ptyIndex >= 0 && std::any_of(masters_.begin(), masters_.end(),
                                                      [&](const std::pair<long, long>& m) {
                                                        return m.first == o.pid &&
                                                               m.second == ptyIndex;
                                                      });
    if (!farEnd)
      return PortHolder{o.pid, ProgramName(o.pid, search_.procRoot)};
  }
  return std::nullopt;
}

std::optional<PortHolder> FindOpenHolder(const fs::path& devicePath, const HolderSearch& search) {
  return OpenDevices(search).Holder(devicePath);
}

std::optional<PortHolder> FindPortHolder(const fs::path& devicePath, const HolderSearch& search) {
  if (auto holder = FindLockHolder(devicePath, search))
    return holder;
  return FindOpenHolder(devicePath, search);
}

std::string DescribeHolder(const std::string& portName, const PortHolder& holder) {
  return portName + " is in use by " + holder.program + " (PID " + std::to_string(holder.pid) + ")";
}

}  // namespace velkorin
