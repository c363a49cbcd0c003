#pragma once

#include <windows.h>

#include "win32/config_dialog_win32.h"

namespace velkorin::testing {

// The window's own message loop, as the program runs it: each waiting message goes to the
// window's keyboard rules first, then to the dialog manager, then to its window.
inline void PumpWindowMessages(Win32ConfigDialog* dialog) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog != nullptr && dialog->Handle() != nullptr &&
        (dialog->PreTranslate(message) || IsDialogMessageW(dialog->Handle(), &message))) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace velkorin::testing
