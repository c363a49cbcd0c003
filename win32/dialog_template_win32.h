#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_text.h"
#include "text/text_catalog.h"
#include "window/dialog_templates.h"

namespace velkorin {

// The dialog table as an in-memory extended dialog template (DLGTEMPLATEEX and its items), ready
// for DialogBoxIndirectParamW or CreateDialogIndirectParamW: Windows lays it out in dialog units
// of the template's font itself. The icon control shows resource `iconId`; the texts are in
// `language`.
// The font of the English window: the system's Latin dialog font.
inline constexpr std::wstring_view kLatinDialogFont = L"MS Shell Dlg 2";

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialogTemplate, bool mainWindow,
                                      int iconId, Language language = Language::Korean);

}  // namespace velkorin
