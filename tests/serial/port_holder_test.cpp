// Who holds a port: lock files and open descriptors over a fixture /proc and lock folder, and once
// for real, a pseudo-terminal held by a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "serial/port_holder_linux.h"
#include "serial/serial_link.h"
#include "tests/support/scratch.h"
#include "tests/support/sim_process.h"

namespace velkorin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A fixture /proc: processes with a command name and descriptors pointing where they are told.
class FakeProc {
 public:
  FakeProc() : root_(dir_.path() / "proc"), locks_(dir_.path() / "lock") {
    fs::create_directories(root_);
    fs::create_directories(locks_);
  }
  void Process(long pid, const std::string& comm) {
    fs::create_directories(root_ / std::to_string(pid) / "fd");
    fs::create_directories(root_ / std::to_string(pid) / "fdinfo");
    std::ofstream(root_ / std::to_string(pid) / "comm") << comm << '\n';
  }
  void Descriptor(long pid, int fd, const std::string& target, const std::string& fdinfo = {}) {
    fs::create_symlink(target, root_ / std::to_string(pid) / "fd" / std::to_string(fd));
    std::ofstream(root_ / std::to_string(pid) / "fdinfo" / std::to_string(fd)) << fdinfo;
  }
  void Lock(const std::string& name, const std::string& bytes) {
    std::ofstream(locks_ / name, std::ios::binary) << bytes;
  }
  HolderSearch Search(long ownPid = 1) const { return {root_, {locks_}, ownPid}; }

 private:
  TempDir dir_;
  fs::path root_;
  fs::path locks_;
};

std::string BinaryPid(std::int32_t pid) {
  return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
}

TEST(PortHolder, LockFilesOfLiveProcessesNameTheirHolder) {
  struct Case {
    const char* what;
    std::string lockBytes;
    std::optional<PortHolder> expected;
  };
  const Case cases[] = {
      {"ten ASCII digits", "      4242\n", PortHolder{4242, "minicom"}},
      {"bare digits", "4242", PortHolder{4242, "minicom"}},
      {"a binary int", BinaryPid(4242), PortHolder{4242, "minicom"}},
      {"a dead process", "      9999\n", std::nullopt},
      {"our own process", "         1\n", std::nullopt},
      {"garbage", "not a pid\n", std::nullopt},
      {"zero", "         0\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    FakeProc proc;
    proc.Process(1, "velkorin");
    proc.Process(4242, "minicom");
    proc.Lock("LCK..ttyUSB0", c.lockBytes);
    EXPECT_EQ(FindLockHolder("/dev/ttyUSB0", proc.Search()), c.expected) << c.what;
    // Another port's lock says nothing about this one.
    EXPECT_EQ(FindLockHolder("/dev/ttyUSB1", proc.Search()), std::nullopt) << c.what;
  }
}

// Anyone may write into the lock folders: what stands there under a lock's name is read without
// following a link, without blocking and only a few bytes deep; the lock of a device reached by
// another name (a by-id link) is the device's own.
TEST(PortHolder, LockFolderContentsCannotHangOrFoolTheSearch) {
  FakeProc proc;
  proc.Process(4242, "minicom");
  const fs::path locks = proc.Search().lockDirs.front();
  ASSERT_EQ(mkfifo((locks / "LCK..ttyS1").c_str(), 0600), 0);
  EXPECT_EQ(FindLockHolder("/dev/ttyS1", proc.Search()), std::nullopt);  // returns at all
  fs::create_symlink("/dev/zero", locks / "LCK..ttyS2");
  EXPECT_EQ(FindLockHolder("/dev/ttyS2", proc.Search()), std::nullopt);
  proc.Lock("pid-file", "      4242\n");
  fs::create_symlink(locks / "pid-file", locks / "LCK..ttyS3");
  EXPECT_EQ(FindLockHolder("/dev/ttyS3", proc.Search()), std::nullopt);
  proc.Lock("LCK..ttyS4", std::string(100, ' ') + "4242\n");
  EXPECT_EQ(FindLockHolder("/dev/ttyS4", proc.Search()), std::nullopt);

  TempDir names;
  fs::create_symlink("/dev/ttyS0", names.path() / "usb-FTDI_FT232R_A1-if00-port0");
  proc.Lock("LCK..ttyS0", "      4242\n");
  EXPECT_EQ(FindLockHolder(names.path() / "usb-FTDI_FT232R_A1-if00-port0", proc.Search()),
            (PortHolder{4242, "minicom"}));
}

TEST(PortHolder, AnOpenDescriptorNamesItsProcessButNotOursNorThePtyFarEnd) {
  FakeProc proc;
  proc.Process(1, "velkorin");
  proc.Descriptor(1, 3, "/dev/ttyUSB0");  // ourselves
  proc.Process(300, "bash");
  proc.Descriptor(300, 0, "/dev/pts/7");
  proc.Process(200, "screen");
  proc.Descriptor(200, 5, "/dev/ttyUSB1");
  // A pty host holding its own terminal side open next to the master of the same pty.
  proc.Process(100, "velkorin-sim");
  proc.Descriptor(100, 3, "/dev/ptmx", "pos:\t0\ntty-index:\t9\n");
  proc.Descriptor(100, 4, "/dev/pts/9");
  // ...whereas the master of another pty does not excuse a holder.
  proc.Process(150, "xterm");
  proc.Descriptor(150, 3, "/dev/ptmx", "tty-index:\t6\n");
  proc.Descriptor(150, 4, "/dev/pts/7");

  const HolderSearch search = proc.Search();
  EXPECT_EQ(FindOpenHolder("/dev/ttyUSB0", search), std::nullopt);
  EXPECT_EQ(FindOpenHolder("/dev/ttyUSB1", search), (PortHolder{200, "screen"}));
  EXPECT_EQ(FindOpenHolder("/dev/pts/9", search), std::nullopt);
  EXPECT_EQ(FindOpenHolder("/dev/pts/7", search), (PortHolder{150, "xterm"}));  // lowest PID
  EXPECT_EQ(FindOpenHolder("/dev/ttyS0", search), std::nullopt);
  // A lock is asked first; without one, the open descriptor answers.
  proc.Lock("LCK..ttyUSB1", "       300\n");
  EXPECT_EQ(FindPortHolder("/dev/ttyUSB1", search), (PortHolder{300, "bash"}));
  EXPECT_EQ(DescribeHolder("ttyUSB1", {4242, "minicom"}),
            "ttyUSB1 is in use by minicom (PID 4242)");
}

TEST(PortHolder, ACommandNameCannotGarbleTheMessage) {
  FakeProc proc;
  proc.Process(77, "evil\x1b[2Jname");
  proc.Descriptor(77, 1, "/dev/ttyACM0");
  const auto holder = FindOpenHolder("/dev/ttyACM0", proc.Search());
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->program, "evil?[2Jname");
  // Cut at 15 bytes by the kernel in the middle of a character: the broken part is dropped.
  proc.Process(78, "\xED\x8C\x8C\xEC\x9D\xB4\xED\x94\x84\xEC\x84\x9C\xEB\xB2");
  proc.Descriptor(78, 1, "/dev/ttyACM1");
  EXPECT_EQ(FindOpenHolder("/dev/ttyACM1", proc.Search())->program, "\xED\x8C\x8C\xEC\x9D\xB4\xED\x94\x84\xEC\x84\x9C");
  proc.Process(79, "ab\xEB\xB2");
  proc.Descriptor(79, 1, "/dev/ttyACM2");
  EXPECT_EQ(FindOpenHolder("/dev/ttyACM2", proc.Search())->program, "ab");
}

// The real thing: a child process keeps a pty's terminal side open without any lock, and the
// link refuses the port and names the child.
TEST(PortHolder, APtyHeldByAChildProcessIsRefusedWithItsHolder) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string path = ptsname(master);
  const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);  // inherited by the child
  ASSERT_GE(slave, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  // Wait for the exec to show in the command name rather than sleeping a guess.
  const std::string comm = "/proc/" + std::to_string(child) + "/comm";
  const long long deadline = testing::MonotonicMs() + 10000;
  std::string name;
  while (testing::MonotonicMs() < deadline) {
    std::ifstream in(comm);
    if (std::getline(in, name) && name == "sleep")
      break;
    usleep(1000);
  }
  EXPECT_EQ(name, "sleep");

  SerialLink link;
  EXPECT_FALSE(link.Open(path, 115200));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.LastError().fault, LinkFault::Busy);
  EXPECT_EQ(link.LastError().text,
            path + " is in use by sleep (PID " + std::to_string(child) + ")");

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Once the holder is gone the port opens.
  EXPECT_TRUE(link.Open(path, 115200)) << link.LastError().text;
  link.Close();
  close(master);
}

}  // namespace
}  // namespace velkorin

namespace velkorin {
namespace {

// A stale lock in the first folder does not hide a live one in the next; an open descriptor is
// found through another name for the device (a by-id link), by the device itself.
TEST(PortHolder, PastAStaleLockAndThroughAnotherName) {
  FakeProc proc;
  proc.Process(4242, "minicom");
  TempDir second;
  HolderSearch search = proc.Search();
  search.lockDirs.push_back(second.path());
  std::ofstream(search.lockDirs.front() / "LCK..ttyUSB5") << "      9999\n";  // gone
  std::ofstream(second.path() / "LCK..ttyUSB5") << "      4242\n";
  EXPECT_EQ(FindLockHolder("/dev/ttyUSB5", search), (PortHolder{4242, "minicom"}));

  // /dev/null stands in for a device every machine has; the holder's descriptor names it
  // directly, the caller by a link of its own.
  proc.Process(300, "picocom");
  proc.Descriptor(300, 3, "/dev/null");
  TempDir names;
  fs::create_symlink("/dev/null", names.path() / "usb-FTDI_FT232R_B2-if00-port0");
  EXPECT_EQ(FindOpenHolder(names.path() / "usb-FTDI_FT232R_B2-if00-port0", proc.Search()),
            (PortHolder{300, "picocom"}));
  // One walk answers for several ports.
  const OpenDevices devices(proc.Search());
  EXPECT_EQ(devices.Holder("/dev/null"), (PortHolder{300, "picocom"}));
  EXPECT_EQ(devices.Holder("/dev/zero"), std::nullopt);
}

}  // namespace
}  // namespace velkorin
