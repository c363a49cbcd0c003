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
}

void WriteStderrRaw(const char* text, unsigned length) {
  while (length > 0) {
    const ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0)
      return;
    text += n;
    length -= static_cast<unsigned>(n);
  }
}

}  // namespace velkorin::cli
