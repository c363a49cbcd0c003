#include <io.h>
#include <windows.h>

#include "cli/console_win32.h"
#include "cli/interrupt.h"

namespace velkorin::cli {
namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI Handle(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    OnInterrupt();
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void InstallInterruptHandling() {
  SetConsoleCtrlHandler(Handle, TRUE);
}

// The handler runs on a thread of its own, so the console's own calls are safe here.
void WriteStderrRaw(const char* text, unsigned length) {
  WriteStandard(STD_ERROR_HANDLE, std::string_view(text, length));
}

void WriteStdoutRaw(const char* text, unsigned length) {
  WriteStandard(STD_OUTPUT_HANDLE, std::string_view(text, length));
}

void WriteRecordRaw(std::intptr_t handle, const char* text, unsigned length) {
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  DWORD written = 0;
  WriteFile(h, text, length, &written, nullptr);
  FlushFileBuffers(h);
}

}  // namespace velkorin::cli
