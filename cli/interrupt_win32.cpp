#include <io.h>
#include <windows.h>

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

void WriteStderrRaw(const char* text, unsigned length) {
  _write(2, text, length);
}

void WriteStdoutRaw(const char* text, unsigned length) {
  _write(1, text, length);
}

void WriteRecordRaw(std::intptr_t handle, const char* text, unsigned length) {
  // The console handler runs on a thread of its own: ordinary calls are safe here.
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  DWORD written = 0;
  WriteFile(h, text, length, &written, nullptr);
  FlushFileBuffers(h);
}

}  // namespace velkorin::cli
