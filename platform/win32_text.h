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
// "error N" when the system has none. Asked in the language SetSystemErrorLanguage set.
std::string SystemErrorText(unsigned long code);

// The language the system's error texts are asked in, for the whole program (the links that
// report them run on workers and know no language): 0, the default, leaves the choice to the
// system (the user's language); another LANGID is asked first, and where the system has no text
// in it, the system's own choice is taken. The English window asks for English.
void SetSystemErrorLanguage(unsigned short langId);

// How the system is asked for an error text in a language: FormatMessageW's text, or none and
// the error it gave. Tests put their own in its place; returns the one it replaces.
struct SystemMessage {
  std::wstring text;
  unsigned long error = 0;
};
using SystemMessageLookup = SystemMessage (*)(unsigned long code, unsigned short langId);
SystemMessageLookup SetSystemMessageLookup(SystemMessageLookup lookup);

// The program's arguments as the user typed them, from the wide command line, in UTF-8.
std::vector<std::string> Utf8Arguments();

}  // namespace velkorin
