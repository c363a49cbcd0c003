#pragma once

#include <cstdio>

namespace velkorin::cli {
// Makes the terminal show the program's UTF-8 texts as they are.
void PrepareConsole();
// True when the stream is a terminal (a person watching), not a pipe or a file.
bool IsTerminal(std::FILE* stream);
// Puts what was written to the file on the disk, so a record survives a power cut.
bool SyncToDisk(std::FILE* file);
}  // namespace velkorin::cli
