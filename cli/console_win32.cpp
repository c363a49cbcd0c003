#include <io.h>
#include <windows.h>

#include "cli/console.h"

namespace velkorin::cli {
// The texts are UTF-8; without this the console would show them in the ANSI code page.
void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
}

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

bool SyncToDisk(std::FILE* file) {
  return _commit(_fileno(file)) == 0;
}
}  // namespace velkorin::cli
