#pragma once

#include <windows.h>

namespace velkorin {

// Gives the four fields of a system address control (WC_IPADDRESS) the program's own typing
// rules (window/address_typing.h), the ones the Qt window follows too: the control's versions
// differ on what a dot after a full field does, and a person must get the address typed.
// Lasts as long as the control.
void UseSharedTypingRules(HWND addressControl);

}  // namespace velkorin
