#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "text/text_catalog.h"

namespace velkorin {

// A system message box in the window's language. Its buttons are asked for in `language` (Windows
// honours that where the language's resources are installed). The Korean box draws its text in
// the system's message font, as every Korean program's box does; the English box draws it in the
// English window's Latin dialog font instead, since the system's message font on a Korean system
// draws a backslash as the Won sign ("₩₩.₩COM5"). The box grows where its text needs more room
// in that font.
int ShowSystemMessageBox(HWND owner, const std::wstring& text, const std::wstring& title,
                         UINT flags, Language language);

// For tests: `shown` is called with each box this thread shows, once it is up and its font set,
// before it takes input. Returns the one it replaces.
using MessageBoxShownHook = std::function<void(HWND box)>;
MessageBoxShownHook SetMessageBoxShownHook(MessageBoxShownHook shown);

}  // namespace velkorin
