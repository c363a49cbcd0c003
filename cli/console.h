#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_catalog.h"

namespace velkorin::cli {
// Makes the terminal show the program's UTF-8 texts as they are: on Windows a console gets them
// as UTF-16 through the console API, whatever its code page; a pipe or a file gets UTF-8.
void PrepareConsole();

// What the system says of a failure (a port that would not open, a file that could not be
// written) is asked for in `language` where the system has it: English for --lang en, the
// system's own choice for Korean. On Linux the program's texts of errno are already English.
void SystemTextsIn(Language language);
// The arguments as the user typed them, in UTF-8 (on Windows from the wide command line, not
// through the ANSI code page, which loses what it cannot hold).
std::vector<std::string> ProgramArguments(int argc, char** argv);
// True when the stream is a terminal (a person watching), not a pipe or a file.
bool IsTerminal(std::FILE* stream);
// Puts what was written to the file on the disk, so a record survives a power cut.
bool SyncToDisk(std::FILE* file);
// The length of the longest start of `text` that ends on a whole UTF-8 character: what a
// console can be given now, the rest waiting for the bytes that complete it.
std::size_t WholeUtf8Prefix(std::string_view text);
}  // namespace velkorin::cli
