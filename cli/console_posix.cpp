#include <unistd.h>

#include "cli/console.h"

namespace velkorin::cli {
// POSIX terminals take UTF-8 as it is written.
void PrepareConsole() {}

void SystemTextsIn(Language) {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

bool SyncToDisk(std::FILE* file) {
  return fsync(fileno(file)) == 0;
}
}  // namespace velkorin::cli
