#pragma once

// Text at the edge of Windows: the programs keep UTF-8 inside and speak UTF-16 to the system, so
// nothing passes through the ANSI code page (CP949 on a Korean system) on its way.

#include <string>
#include <string_view>
#include <vector>

namespace velkorin {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The system's own text for an error code, in UTF-8, without its closing line break and period;
// "error N" when the system has none.
std::string SystemErrorText(unsigned long code);

// The program's arguments as the user typed them, from the wide command line, in UTF-8.
std::vector<std::string> Utf8Arguments();

}  // namespace velkorin
