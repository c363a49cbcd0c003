#include <signal.h>
#include <unistd.h>

#include "cli/interrupt.h"

namespace velkorin::cli {
namespace {

void Handle(int) {
  OnInterrupt();
}

}  // namespace

void InstallInterruptHandling() {
  struct sigaction action {};
  action.sa_handler = Handle;
  sigemptyset(&action.sa_mask);
  // Restarted calls: the serial link's waits already resume against their own deadlines.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal or ssh session is the same as Ctrl+C: a write in flight is let finish.
  sigaction(SIGHUP, &action, nullptr);
  // A reader that went away (a closed pipe) is a failed write to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
}

namespace {
void WriteRaw(int fd, const char* text, unsigned length) {
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n <= 0)
      return;
    text += n;
    length -= static_cast<unsigned>(n);
  }
}
}  // namespace

void WriteStderrRaw(const char* text, unsigned length) {
  WriteRaw(STDERR_FILENO, text, length);
}

void WriteStdoutRaw(const char* text, unsigned length) {
  WriteRaw(STDOUT_FILENO, text, length);
}

void WriteRecordRaw(std::intptr_t handle, const char* text, unsigned length) {
  WriteRaw(static_cast<int>(handle), text, length);
  fsync(static_cast<int>(handle));
}

}  // namespace velkorin::cli
