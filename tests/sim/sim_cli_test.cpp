// velkorin-sim as a program: its arguments, its signals, its link and its state file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/frames.h"
#include "serial/serial_link.h"
#include "sim/gateway_model.h"
#include "sim/sim_state.h"
#include "tests/support/scratch.h"
#include "tests/support/sim_process.h"

namespace velkorin {
namespace {

using testing::ChildProcess;
using testing::MonotonicMs;

using testing::TempDir;

std::string ReadFile(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

std::string Exchange(SerialLink& link, const std::string& frame, std::size_t replyLength) {
  if (!link.Write(reinterpret_cast<const std::uint8_t*>(frame.data()),
                  static_cast<std::int32_t>(frame.size()), 200)) {
    return "<write failed>";
  }
  std::string reply(replyLength, '\0');
  if (!link.Read(reinterpret_cast<std::uint8_t*>(reply.data()),
                 static_cast<std::int32_t>(replyLength), 1000)) {
    return "<read failed>";
  }
  return reply;
}

TEST(SimCommandLine, BadArgumentsExitTwoNamingTheArgument) {
  TempDir dir;
  { std::ofstream(dir / "broken.json") << "{ not json"; }
  { std::ofstream(dir / "wrong.json") << R"({"serverPort": 70000})"; }
  { std::ofstream(dir / "regular") << "x"; }
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);  // would block a plain open for ever
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"extra"}, "extra"},
      {{"--line-rate"}, "--line-rate"},
      {{"--line-rate", "fast"}, "--line-rate"},
      {{"--line-rate", "0"}, "--line-rate"},
      {{"--line-rate=-9600"}, "--line-rate"},
      {{"--turnaround", "-1"}, "--turnaround"},
      {{"--turnaround", "1e3"}, "--turnaround"},
      {{"--fault", "X:silent"}, "--fault"},
      {{"--fault", "Q:truncate"}, "--fault"},
      {{"--fault", "O:parity:07"}, "--fault"},
      {{"--fault", "Q:silent", "--fault", "Q:split:5"}, "--fault"},
      {{"--state", dir / "broken.json"}, "--state"},
      {{"--state", dir / "wrong.json"}, "serverPort"},
      {{"--state", dir / "fifo.json"}, "--state"},
      // A new state's folder must be there: a save into nothing would fail at the first write.
      {{"--state", dir / "no-folder/state.json"}, "no-folder"},
      {{"--link", dir / "regular"}, "--link"},
      {{"--link", ""}, "--link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    ChildProcess sim(VELKORIN_SIM_PATH, c.args, /*captureStderr=*/true);
    ASSERT_TRUE(sim.Running());
    EXPECT_EQ(sim.FirstLine(), "");  // no terminal path: it never started serving
    EXPECT_EQ(sim.Stop(0), 2);
    EXPECT_NE(sim.Stderr().find(c.named), std::string::npos);
  }
  EXPECT_EQ(ReadFile(dir / "regular"), "x");
}

// --lang chooses the language of the usage and of the refusals; the terminal's path, which
// scripts read, is the same line in every language.
TEST(SimCommandLine, SpeaksTheLanguageAskedFor) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string out, errStart;
  };
  const Case cases[] = {
      {{"--lang", "en", "--help"}, 0, "usage: velkorin-sim [--link PATH]", ""},
      {{"--help", "--lang=ko"}, 0, "사용법: velkorin-sim [--link PATH]", ""},
      {{"--lang", "en", "--line-rate", "fast"},
       2,
       "",
       "velkorin-sim: --line-rate: 'fast' is not a line speed from 50 to 4000000 bit/s\nusage: "},
      {{"--lang", "ko", "--fault", "Q:truncate"},
       2,
       "",
       "velkorin-sim: --fault: 'Q:truncate': truncate:N 형식이어야 합니다 (N은 0에서 "
       "4096)\n사용법: "},
      {{"--lang", "xx"}, 2, "", "velkorin-sim: --lang: 'xx': "},
      {{"--lang"}, 2, "", "velkorin-sim: --lang: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    ChildProcess sim(VELKORIN_SIM_PATH, c.args, /*captureStderr=*/true);
    ASSERT_TRUE(sim.Running());
    EXPECT_EQ(sim.Stop(0), c.exit);
    const std::string out = sim.Stdout(), err = sim.Stderr();
    EXPECT_EQ(out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(err.substr(0, c.errStart.size()), c.errStart);
  }
  for (const char* lang : {"ko", "en"}) {
    ChildProcess sim(VELKORIN_SIM_PATH, {"--lang", lang});
    EXPECT_EQ(sim.FirstLine().rfind("/dev/pts/", 0), 0u) << lang;
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
  }
}

TEST(SimCommandLine, ServesUntilASignalThenExitsZeroAndRemovesItsLink) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const std::string link = dir / "com1";
    ChildProcess sim(VELKORIN_SIM_PATH, {"--link", link});
    const std::string path = sim.FirstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), path);

    // Two clients in turn: the terminal stays usable after the first one closes.
    for (int client = 0; client < 2; ++client) {
      SerialLink serial;
      ASSERT_TRUE(serial.Open(link, 115200)) << serial.LastError().text;
      EXPECT_EQ(Exchange(serial, BuildMacQuery(), kMacBlockLength), ":O001A2B3C4D5EFD\r");
    }
    EXPECT_EQ(sim.Stop(sig), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
  }
}

std::string LinkTarget(const std::string& link) {
  char target[256] = {};
  return readlink(link.c_str(), target, sizeof target - 1) > 0 ? target : "";
}

// One path, two simulators: the second may not take a link that leads to the first's live
// terminal, and a simulator leaves a link that no longer leads to its own terminal when it ends.
TEST(SimCommandLine, ALinkToALiveTerminalIsNotTakenOverNorRemovedByAnother) {
  TempDir dir;
  const std::string link = dir / "com1";
  ChildProcess first(VELKORIN_SIM_PATH, {"--lang", "en", "--link", link});
  const std::string firstPath = first.FirstLine();
  ASSERT_EQ(LinkTarget(link), firstPath);
  {
    ChildProcess second(VELKORIN_SIM_PATH, {"--lang", "en", "--link", link}, true);
    EXPECT_EQ(second.FirstLine(), "");
    EXPECT_EQ(second.Stop(0), 2);
    EXPECT_NE(
        second.Stderr().find("--link " + link + ": points at " + firstPath + ", a terminal in use"),
        std::string::npos)
        << second.Stderr();
  }
  EXPECT_EQ(LinkTarget(link), firstPath);  // the refused one neither replaced nor removed it

  // Someone points the path elsewhere meanwhile: it is theirs now, and stays.
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), link.c_str()), 0);
  EXPECT_EQ(first.Stop(), 0);
  EXPECT_EQ(LinkTarget(link), dir / "elsewhere");
}

// After a hang-up the terminal is gone and its link dangles: another simulator may take the
// path, and may well get the very terminal number that the link named. The first one's exit must
// not take the link from the second.
TEST(SimCommandLine, AfterAHangUpAnotherSimulatorTakesTheLinkAndKeepsIt) {
  TempDir dir;
  const std::string link = dir / "com1";
  ChildProcess first(VELKORIN_SIM_PATH, {"--lang", "en", "--link", link, "--fault", "O:hangup"},
                     true);
  const std::string firstPath = first.FirstLine();
  {
    SerialLink serial;
    ASSERT_TRUE(serial.Open(link, 115200)) << serial.LastError().text;
    Exchange(serial, BuildMacQuery(), kMacBlockLength);
  }
  ASSERT_TRUE(first.WaitForStderr("hung up the terminal"));
  EXPECT_EQ(LinkTarget(link), firstPath);  // kept, dangling, as an unplugged adapter's

  ChildProcess second(VELKORIN_SIM_PATH, {"--link", link});
  const std::string secondPath = second.FirstLine();
  ASSERT_EQ(secondPath.rfind("/dev/pts/", 0), 0u) << secondPath;
  EXPECT_EQ(LinkTarget(link), secondPath);
  EXPECT_EQ(first.Stop(), 0);
  EXPECT_EQ(LinkTarget(link), secondPath);
  {
    SerialLink serial;
    ASSERT_TRUE(serial.Open(link, 115200)) << serial.LastError().text;
    EXPECT_EQ(Exchange(serial, BuildMacQuery(), kMacBlockLength), ":O001A2B3C4D5EFD\r");
  }
  EXPECT_EQ(second.Stop(), 0);
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0);  // its own link goes with it
}

TEST(SimCommandLine, StateIsLoadedAndWrittenBackOnSave) {
  TempDir dir;
  const std::string state = dir / "gateway.json";
  { std::ofstream(state) << R"({"mac": "02-00-00-00-00-09", "serverPort": 1502})"; }
  GatewaySettings wanted = DefaultSimSettings();
  wanted.mac = {0x02, 0, 0, 0, 0, 0x09};
  wanted.serverPort = 1502;
  {
    ChildProcess sim(VELKORIN_SIM_PATH, {"--state", state});
    SerialLink link;
    ASSERT_TRUE(link.Open(sim.FirstLine(), 115200)) << link.LastError().text;
    EXPECT_EQ(Exchange(link, BuildMacQuery(), kMacBlockLength), BuildMacBlock(wanted));
    EXPECT_EQ(Exchange(link, BuildNetworkQuery(), kNetworkBlockLength),
              BuildNetworkBlock('P', wanted));

    wanted.baudRate = 115200;
    wanted.rs485Id = 12;
    ASSERT_EQ(Exchange(link, BuildSerialCommand(wanted), kSerialBlockLength),
              BuildSerialBlock('Z', wanted));
    // Taken, but not stored until ":S".
    EXPECT_NE(ReadFile(state), SimStateToJson(wanted));
    EXPECT_EQ(Exchange(link, BuildSaveCommand(), kAckLength), ":S53\r");
    EXPECT_EQ(ReadFile(state), SimStateToJson(wanted));
    EXPECT_EQ(sim.Stop(), 0);
  }
  // A new run starts from what was stored.
  ChildProcess sim(VELKORIN_SIM_PATH, {"--state", state});
  SerialLink link;
  ASSERT_TRUE(link.Open(sim.FirstLine(), 115200)) << link.LastError().text;
  EXPECT_EQ(Exchange(link, BuildSerialQuery(), kSerialBlockLength), BuildSerialBlock('Q', wanted));
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimCommandLine, AMissingStateFileStartsFromTheDefaultsAndIsMadeOnSave) {
  TempDir dir;
  const std::string state = dir / "new.json";
  ChildProcess sim(VELKORIN_SIM_PATH, {"--state", state});
  SerialLink link;
  ASSERT_TRUE(link.Open(sim.FirstLine(), 115200)) << link.LastError().text;
  EXPECT_EQ(Exchange(link, BuildSaveCommand(), kAckLength), ":S53\r");
  EXPECT_EQ(ReadFile(state), SimStateToJson(DefaultSimSettings()));
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimCommandLine, LineRateAndTurnaroundPaceTheReply) {
  // 46 bytes at 9600 bit/s take 47.9 ms on the wire; 20 ms of turnaround come on top.
  ChildProcess sim(VELKORIN_SIM_PATH, {"--line-rate", "9600", "--turnaround", "20"});
  SerialLink link;
  ASSERT_TRUE(link.Open(sim.FirstLine(), 115200)) << link.LastError().text;
  const long long start = MonotonicMs();
  EXPECT_EQ(Exchange(link, BuildNetworkQuery(), kNetworkBlockLength).substr(0, 2), ":P");
  const long long took = MonotonicMs() - start;
  EXPECT_GE(took, 67);
  EXPECT_LT(took, 67 + 5000);  // only a hang: pacing never makes a reply early, load makes it late
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimCommandLine, AfterAHangUpItWaitsForItsSignal) {
  ChildProcess sim(VELKORIN_SIM_PATH, {"--fault", "O:hangup"});
  const std::string path = sim.FirstLine();
  SerialLink link;
  ASSERT_TRUE(link.Open(path, 115200)) << link.LastError().text;
  // The terminal may go while the query is still draining or while the reply is awaited.
  const std::string outcome = Exchange(link, BuildMacQuery(), kMacBlockLength);
  EXPECT_TRUE(outcome == "<read failed>" || outcome == "<write failed>") << outcome;
  link.Close();
  EXPECT_FALSE(link.Open(path, 115200));  // the terminal is gone
  EXPECT_EQ(sim.Stop(), 0);
}

// A line as a client sets it on the terminal: its speed and stop bits.
struct Line {
  const char* name;
  speed_t speed;
  tcflag_t stop;  // 0 or CSTOPB; always 8 data bits, no parity (see below)
};

// Opens the terminal raw with `line` set, sends `frame` and returns what came back within
// `limitMs` (up to `replyLength` bytes); "<...>" when the terminal could not be used.
std::string ExchangeOnLine(const std::string& path, const Line& line, const std::string& frame,
                           std::size_t replyLength, int limitMs) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return "<open failed>";
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  tio.c_cflag |= CS8 | line.stop | CREAD | CLOCAL;
  cfsetispeed(&tio, line.speed);
  cfsetospeed(&tio, line.speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0 ||
      write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
    close(fd);
    return "<setup failed>";
  }
  std::string reply;
  const long long deadline = MonotonicMs() + limitMs;
  while (reply.size() < replyLength) {
    const long long left = deadline - MonotonicMs();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
      break;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
      break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return reply;
}

// --strict-line: a unit hears its frames only at 115200 8N1. Any other speed or framing is
// garbage to it and gets no answer; the garbage leaves nothing behind, so the right line answers
// again at once. Without the option any line is served, as before.
// Linux keeps a pseudo-terminal at 8 data bits without parity: it refuses CS7 or PARENB with
// EINVAL. So only the speed and the stop bits can be set wrong here.
TEST(SimCommandLine, StrictLineAnswersOnlyAt115200_8N1) {
  const std::string answer = ":O001A2B3C4D5EFD\r";
  const Line right{"115200 8N1", B115200, 0};
  const Line wrong[] = {
      {"9600 8N1", B9600, 0},
      {"9600 8N2", B9600, CSTOPB},
      {"38400 8N1 (a terminal's own default)", B38400, 0},
      {"57600 8N1", B57600, 0},
      {"230400 8N1", B230400, 0},
      {"115200 8N2", B115200, CSTOPB},
  };
  ChildProcess strict(VELKORIN_SIM_PATH, {"--strict-line"});
  const std::string path = strict.FirstLine();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  EXPECT_EQ(ExchangeOnLine(path, right, BuildMacQuery(), kMacBlockLength, 5000), answer);
  for (const Line& line : wrong) {
    SCOPED_TRACE(line.name);
    // Silence can only be waited for: the right line's answer above came at once.
    EXPECT_EQ(ExchangeOnLine(path, line, BuildMacQuery(), kMacBlockLength, 300), "");
    EXPECT_EQ(ExchangeOnLine(path, right, BuildMacQuery(), kMacBlockLength, 5000), answer);
  }
  EXPECT_EQ(strict.Stop(), 0);

  ChildProcess lenient(VELKORIN_SIM_PATH, {});
  const std::string lenientPath = lenient.FirstLine();
  for (const Line& line : wrong) {
    SCOPED_TRACE(std::string("without --strict-line: ") + line.name);
    EXPECT_EQ(ExchangeOnLine(lenientPath, line, BuildMacQuery(), kMacBlockLength, 5000), answer);
  }
  EXPECT_EQ(lenient.Stop(), 0);
}

}  // namespace
}  // namespace velkorin
