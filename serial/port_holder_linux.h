#pragma once

// Who else has a serial port: the UUCP lock files that terminal programs leave, and the processes
// that have the device open. A port is meant for one program at a time, and a person told only
// "in use" has to guess which one to close.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velkorin {

struct PortHolder {
  long pid = 0;
  std::string program;  // the process's command name, "?" when it cannot be read
  friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

// Where to look. The defaults are this system's; tests point them at fixture folders.
struct HolderSearch {
  std::filesystem::path procRoot = "/proc";
  std::vector<std::filesystem::path> lockDirs = {"/run/lock", "/var/lock"};
  long ownPid = 0;  // 0: this process; never counted as a holder
};

// The live process named by a lock file "LCK..NAME" for the device's last path element, in the
// first lock folder that has one. The PID is read as terminal programs write it: ASCII digits
// (ten wide, blank-padded) or a native binary int. A lock whose process is gone is stale and
// ignored, as is one that cannot be read.
std::optional<PortHolder> FindLockHolder(const std::filesystem::path& devicePath,
                                         const HolderSearch& search);

// The first process (lowest PID) other than ours that has the device open, among those whose
// descriptors we may look at. A process that also holds the master side of the same
// pseudo-terminal is its far end keeping the terminal alive, not a competing user.
std::optional<PortHolder> FindOpenHolder(const std::filesystem::path& devicePath,
                                         const HolderSearch& search);

// Every device that other processes have open, from one walk of /proc: what naming a port's
// holder needs, taken once for many ports instead of once per open. Each descriptor costs one
// stat through its link; only one that cannot be stat'ed is read as a link.
class OpenDevices {
 public:
  explicit OpenDevices(const HolderSearch& search = {});
  // The first process (lowest PID) that has the device open, as FindOpenHolder says.
  std::optional<PortHolder> Holder(const std::filesystem::path& devicePath) const;

 private:
  struct Opened {
    long pid;
    dev_t rdev;        // the device, when the descriptor could be stat'ed
    std::string path;  // else where its link points
  };
  HolderSearch search_;
  std::vector<Opened> opened_;
  std::vector<std::pair<long, long>> masters_;  // pid, pseudo-terminal index
};

// The lock holder, else the process that has the device open.
std::optional<PortHolder> FindPortHolder(const std::filesystem::path& devicePath,
                                         const HolderSearch& search = {});

// The command name process `pid` gave itself, kept to what a message can show safely (control
// characters replaced, a character the kernel's 15-byte cut split dropped); "?" when unreadable.
std::string ProgramName(long pid, const std::filesystem::path& procRoot = "/proc");

// "ttyUSB0 is in use by minicom (PID 4242)".
std::string DescribeHolder(const std::string& portName, const PortHolder& holder);

}  // namespace velkorin
