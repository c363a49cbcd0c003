// velkorin-sim: a simulated gateway on a pseudo-terminal, for people without the hardware, for
// the demo and for the tests. It prints the terminal's path as its first line on stdout, then
// answers the configuration frames until SIGINT or SIGTERM.
//
// After a `hangup` fault the terminal is gone for good: the program closes it, keeps the --link
// (now dangling, so a client's open fails as it would on an unplugged adapter) and waits for its
// signal, then exits 0 as usual.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/atomic_file.h"
#include "sim/gateway_model.h"
#include "sim/sim_state.h"
#include "text/text_catalog.h"

namespace velkorin {
namespace {

constexpr const char* kProgram = "velkorin-sim";

// The language of what a person reads: --lang, else the system's. The terminal's path, the first
// line that scripts read, is the same in every language.
Language textLanguage = Language::Korean;

std::string T(TextId id, std::initializer_list<std::string_view> args = {}) {
  return FormatText(Text(id, textLanguage), args);
}

struct Options {
  std::string link;
  std::string state;
  std::string mac;  // over the state file's: one simulator per unit needs one MAC per unit
  std::uint32_t lineRate = 0;  // 0: bytes pass at once
  std::uint32_t turnaroundMs = 0;
  // Answers only while the terminal's line is 115200 bit/s 8N1, as a real unit that hears
  // garbage at any other speed or framing.
  bool strictLine = false;
  std::vector<PlannedFault> faults;
};

int BadArgument(const std::string& argument, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n%s", kProgram, argument.c_str(), why.c_str(),
               T(TextId::SimUsage).c_str());
  return 2;
}

// A whole decimal number from `min` to `max`; `why` is the refusal, {0} the value.
CLI::Validator UnsignedIn(std::uint32_t min, std::uint32_t max, TextId why) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc{} || stop != end || value < min || value > max)
          return T(why, {text});
        return {};
      },
      "", "");
}

CLI::Validator NonEmptyPath() {
  return CLI::Validator(
      [](std::string& text) -> std::string { return text.empty() ? T(TextId::SimNeedsPath) : ""; },
      "", "");
}

// 0 when the options are good, else the exit status (2 for bad arguments, 0 for --help and
// --version).
int ParseOptions(int argc, char** argv, Options& options, bool& help, bool& version) {
  CLI::App app{"", kProgram};
  // The usage text is our own, and so are the refusals' words: CLI11 parses, we speak.
  app.set_help_flag();
  app.add_flag("-h,--help", help);
  app.add_flag("-V,--version", version);
  app.add_option("--link", options.link)->check(NonEmptyPath());
  app.add_option("--state", options.state)->check(NonEmptyPath());
  app.add_option("--mac", options.mac);
  app.add_option("--line-rate", options.lineRate)
      ->check(UnsignedIn(50, 4000000, TextId::SimBadLineRate));
  app.add_option("--turnaround", options.turnaroundMs)
      ->check(UnsignedIn(0, 600000, TextId::SimBadTurnaround));
  app.add_flag("--strict-line", options.strictLine);
  app.add_option("--lang")->check(CLI::Validator(
      [](std::string& text) -> std::string {
        return ParseLanguage(text) ? "" : "'" + text + "': " + T(TextId::SimLangExpected);
      },
      "", ""));
  app.add_option_function<std::vector<std::string>>(
         "--fault",
         [&options](const std::vector<std::string>& texts) {
           for (const std::string& text : texts) {
             std::string why;
             options.faults.push_back(*ParseFault(text, why, textLanguage));
           }
         })
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            std::string why;
            return ParseFault(text, why, textLanguage) ? "" : "'" + text + "': " + why;
          },
          "", ""));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ValidationError& e) {
    // "--line-rate: 'fast' is not a line speed ..."
    std::fprintf(stderr, "%s: %s\n%s", kProgram, e.what(), T(TextId::SimUsage).c_str());
    return 2;
  } catch (const CLI::ExtrasError&) {
    const std::vector<std::string> extras = app.remaining();
    return BadArgument(extras.empty() ? "?" : extras.front(), T(TextId::SimUnknownArgument));
  } catch (const CLI::ArgumentMismatch& e) {
    const std::string what = e.what();
    return BadArgument(what.substr(0, what.find(':')), T(TextId::SimNeedsValue));
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, e.what(), T(TextId::SimUsage).c_str());
    return 2;
  }
  return 0;
}

volatile sig_atomic_t stopRequested = 0;
int signalPipe[2] = {-1, -1};

// SIGUSR1: a held reply goes now. Nothing else is woken: the wait for it looks at the flag.
volatile sig_atomic_t holdReleased = 0;
void OnRelease(int) {
  holdReleased = 1;
}

void OnStopSignal(int) {
  stopRequested = 1;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
  errno = saved;
}

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Sleeps until the monotonic time `ns`; false when a stop signal came first.
bool SleepUntil(std::int64_t ns) {
  const timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (!stopRequested) {
    const int r = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    if (r == 0)
      return true;
    if (r != EINTR)
      return true;
  }
  return false;
}

// A crash mid-write must not leave half a file: the state is written beside it and renamed over
// it. Its folder was there at the start and is not made again.
AtomicWriteResult WriteState(const std::string& path, const GatewaySettings& settings) {
  AtomicWriteOptions options;
  options.createFolders = false;
  options.mode = 0644;
  return WriteFileAtomically(path, SimStateToJson(settings), options);
}

class Terminal {
 public:
  ~Terminal() { Close(); }

  bool Open(std::string& error) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      error = std::string("pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
      error = std::string("ptsname: ") + std::strerror(errno);
      return false;
    }
    path_ = name;
    // Holding the terminal side open ourselves keeps it alive between clients: without it the
    // master reports a hang-up each time a client closes.
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) {
      error = path_ + ": " + std::strerror(errno);
      return false;
    }
    // Raw from the start, so nothing is echoed or translated before a client sets its mode.
    cfmakeraw(&tio);
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
      error = path_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  void Close() {
    if (slave_ >= 0)
      close(slave_);
    if (master_ >= 0)
      close(master_);
    slave_ = master_ = -1;
  }

  // Waits (at most `limitMs`) until the client has taken what was sent, so a hang-up cuts the
  // reply where the fault says instead of swallowing bytes still in the terminal's queue.
  void WaitUntilTaken(int limitMs) {
    for (int waited = 0; waited < limitMs && !stopRequested; ++waited) {
      // poll, unlike FIONREAD, first moves what the master wrote into the terminal's input
      // queue, so bytes still on their way count as not taken.
      pollfd p{slave_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
        return;
      const timespec ms{0, 1000000};
      nanosleep(&ms, nullptr);
    }
  }

  bool IsOpen() const { return master_ >= 0; }
  int Master() const { return master_; }

  // Whether the line is as the gateway's own port is set: 115200 bit/s, 8 data bits, no parity,
  // one stop bit. The master shares the terminal side's settings, so whatever a client (or a
  // device server) set on its side is read here.
  bool LineIs115200_8N1() const {
    termios tio{};
    if (master_ < 0 || tcgetattr(master_, &tio) != 0)
      return false;
    return cfgetispeed(&tio) == B115200 && cfgetospeed(&tio) == B115200 &&
           (tio.c_cflag & CSIZE) == CS8 && !(tio.c_cflag & PARENB) && !(tio.c_cflag & CSTOPB);
  }
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

bool WriteBytes(int fd, const char* data, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) {
      if (stopRequested)
        return false;
      continue;
    }
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class Host {
 public:
  Host(const Options& options, GatewayModel& model, Terminal& terminal)
      : options_(options), model_(model), terminal_(terminal) {
    if (options.lineRate != 0)
      byteNs_ = 10LL * 1000000000 / options.lineRate;
  }

  int Run() {
    while (!stopRequested) {
      pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {terminal_.Master(), POLLIN, 0}};
      const nfds_t count = terminal_.IsOpen() ? 2 : 1;
      if (poll(fds, count, -1) < 0) {
        if (errno == EINTR)
          continue;
        std::perror("velkorin-sim: poll");
        return 1;
      }
      if (fds[0].revents != 0)
        break;
      if (count == 2 && (fds[1].revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = read(terminal_.Master(), buffer, sizeof buffer);
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
          std::perror("velkorin-sim: read");
          return 1;
        }
        // On a line set otherwise the unit hears garbage: what came is not a frame, and it
        // stays silent.
        if (n > 0 && (!options_.strictLine || terminal_.LineIs115200_8N1()))
          Take(buffer, static_cast<std::size_t>(n));
      } else if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // We hold the terminal side ourselves, so this means the terminal itself is gone:
        // carry on as after a hang-up instead of spinning on it.
        terminal_.Close();
        std::fprintf(stderr, "%s: %s\n", kProgram, T(TextId::SimTerminalGone).c_str());
      }
    }
    return 0;
  }

 private:
  void Take(const char* data, std::size_t length) {
    const std::int64_t readAt = NowNs();
    for (std::size_t i = 0; i < length && terminal_.IsOpen() && !stopRequested; ++i) {
      // On a real line a byte is there only once its ten bits have passed.
      lineFreeNs_ = std::max(readAt, lineFreeNs_) + byteNs_;
      for (const SimReply& reply : model_.Feed(std::string_view(data + i, 1))) {
        // Stored before the acknowledgement goes out, as a device that acknowledges a save
        // would: whoever sees ":S" back may read the file at once. A save that failed is not
        // acknowledged, so the writer learns of it.
        if (reply.saved && !options_.state.empty()) {
          if (const auto written = WriteState(options_.state, model_.Settings()); !written) {
            std::fprintf(stderr, "%s: %s\n", kProgram,
                         T(TextId::SimStateNotWritten, {options_.state, written.reason}).c_str());
            continue;
          }
        }
        Serve(reply, lineFreeNs_);
      }
    }
  }

  void Serve(const SimReply& reply, std::int64_t heardNs) {
    if (reply.held && !Hold(reply.command))
      return;
    std::int64_t at = std::max(heardNs, reply.held ? NowNs() : heardNs) +
                      std::int64_t{options_.turnaroundMs} * 1000000;
    for (const ReplyChunk& chunk : reply.chunks) {
      at += std::int64_t{chunk.pauseMs} * 1000000;
      if (byteNs_ == 0) {
        if (!SleepUntil(at) ||
            !WriteBytes(terminal_.Master(), chunk.bytes.data(), chunk.bytes.size())) {
          return;
        }
        continue;
      }
      // Bytes go out in bursts of at most a millisecond of line time, each burst when its last
      // byte is due: no byte comes before its time on the wire, the reply's last byte comes
      // exactly then, and neither side wakes for every byte (a USB adapter delivers in bursts
      // too).
      const std::size_t burst =
          static_cast<std::size_t>(std::max<std::int64_t>(1, 1000000 / byteNs_));
      for (std::size_t sent = 0; sent < chunk.bytes.size();) {
        const std::size_t n = std::min(burst, chunk.bytes.size() - sent);
        at += byteNs_ * static_cast<std::int64_t>(n);
        if (!SleepUntil(at) || !WriteBytes(terminal_.Master(), chunk.bytes.data() + sent, n))
          return;
        sent += n;
      }
    }
    lineFreeNs_ = std::max(lineFreeNs_, at);
    if (reply.hangUp) {
      terminal_.WaitUntilTaken(1000);
      terminal_.Close();
      std::fprintf(stderr, "%s: %s\n", kProgram,
                   T(TextId::SimHungUp, {std::string(1, reply.command)}).c_str());
    }
  }

  // Says that a reply is held, so a test can act while it is, and waits for SIGUSR1. False when
  // the simulator is stopped meanwhile.
  bool Hold(char command) {
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 T(TextId::SimHolding, {std::string(1, command)}).c_str());
    std::fflush(stderr);
    const timespec ms{0, 1000000};
    while (!holdReleased && !stopRequested)
      nanosleep(&ms, nullptr);
    holdReleased = 0;
    return !stopRequested;
  }

  const Options& options_;
  GatewayModel& model_;
  Terminal& terminal_;
  std::int64_t byteNs_ = 0;
  std::int64_t lineFreeNs_ = 0;
};

bool LoadState(const std::string& path, GatewaySettings& settings, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    // A new device: the file is made at the first save, so its folder must be there now, not
    // found missing when the first write is saved.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    struct stat parent {};
    if (!folder.empty() && (stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))) {
      error = T(TextId::SimStateFolderMissing, {folder});
      return false;
    }
    return true;
  }
  // Only a regular file is opened: opening a FIFO would wait for a writer forever.
  if (!S_ISREG(st.st_mode)) {
    error = T(TextId::SimNotRegularFile);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = T(TextId::SimCannotBeRead);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return SimStateFromJson(text.str(), settings, error, textLanguage);
}

// Where `link` leads when that is a pseudo-terminal in use. A terminal's node under /dev/pts is
// there only while some process holds its master side open, so a link that still resolves to
// one names a live terminal: most likely another simulator's. A dangling link names none.
std::optional<std::string> LiveTerminalBehind(const std::string& link) {
  char* resolved = realpath(link.c_str(), nullptr);
  if (resolved == nullptr)
    return std::nullopt;
  const std::string target = resolved;
  std::free(resolved);
  struct stat st {};
  if (target.rfind("/dev/pts/", 0) != 0 || target == "/dev/pts/ptmx" ||
      stat(target.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
    return std::nullopt;
  }
  return target;
}

// The link is ours to replace when it is a symbolic link that leads to no terminal in use (or to
// our own, whose number a dead simulator's link may still name); anything else there is not.
bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = T(TextId::SimNotSymlink);
      return false;
    }
    if (const auto held = LiveTerminalBehind(link); held && *held != target) {
      error = T(TextId::SimLinkInUse, {*held});
      return false;
    }
    unlink(link.c_str());
  }
  if (symlink(target.c_str(), link.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// Removes the link only while it still leads to this simulator's terminal; another simulator
// may have taken the path over since. Called before the terminal is closed: while it is open its
// number is ours. Once it is gone (after a hang-up), the same number may serve another
// simulator's terminal, so a link that resolves again is no longer ours.
void RemoveLink(const std::string& link, const Terminal& terminal) {
  char buffer[4096];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer ||
      std::string(buffer, static_cast<std::size_t>(n)) != terminal.Path()) {
    return;
  }
  struct stat st {};
  if (!terminal.IsOpen() && stat(link.c_str(), &st) == 0)
    return;
  unlink(link.c_str());
}

int Main(int argc, char** argv) {
  const auto asked = LangArgument(argc, argv);
  textLanguage = (asked ? ParseLanguage(*asked) : std::nullopt).value_or(SystemLanguage());
  Options options;
  bool help = false;
  bool version = false;
  if (const int status = ParseOptions(argc, argv, options, help, version); status != 0)
    return status;
  if (help) {
    std::fputs(T(TextId::SimUsage).c_str(), stdout);
    return 0;
  }
  if (version) {
    std::printf("%s %s\n", kProgram, VELKORIN_VERSION);
    return 0;
  }

  GatewaySettings settings = DefaultSimSettings();
  std::string error;
  if (!options.state.empty() && !LoadState(options.state, settings, error)) {
    return BadArgument("--state " + options.state, error);
  }
  if (!options.mac.empty() &&
      !SimStateFromJson("{\"mac\":\"" + options.mac + "\"}", settings, error)) {
    return BadArgument("--mac " + options.mac, error);
  }
  GatewayModel model(settings);
  for (const PlannedFault& f : options.faults)
    model.AddFault(f.letter, f.fault);

  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("velkorin-sim: pipe");
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction release {};
  release.sa_handler = OnRelease;
  sigemptyset(&release.sa_mask);
  release.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &release, nullptr);

  Terminal terminal;
  if (!terminal.Open(error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  if (!options.link.empty() && !MakeLink(options.link, terminal.Path(), error)) {
    return BadArgument("--link " + options.link, error);
  }
  std::printf("%s\n", terminal.Path().c_str());
  std::fflush(stdout);

  const int status = Host(options, model, terminal).Run();
  if (!options.link.empty())
    RemoveLink(options.link, terminal);
  terminal.Close();
  return status;
}

}  // namespace
}  // namespace velkorin

int main(int argc, char** argv) {
  return velkorin::Main(argc, argv);
}
