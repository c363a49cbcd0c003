#pragma once

#include <windows.h>

#include <string_view>

namespace velkorin::cli {
// True when `handle` is a console rather than a pipe or a file.
bool IsConsole(HANDLE handle);
// Writes UTF-8 `text` to standard handle `which`: as UTF-16 to a console, as it is otherwise.
// Plain system calls only, so an interrupt handler may use it.
void WriteStandard(DWORD which, std::string_view text);
}  // namespace velkorin::cli
