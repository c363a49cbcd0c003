#pragma once

#include <QString>

#include <functional>
#include <string_view>

#include "text/result_words.h"
#include "text/text_catalog.h"

class QCoreApplication;
class QMessageBox;
class QWidget;

namespace velkorin {

// Every message of the program: the application's name as the title, one OK button, the
// information or error icon, the text as given. `detail` (what the system said about a failure)
// goes into the box's detailed text, out of the way of the message itself.
void ShowMessageBox(QWidget* parent, std::string_view text, MessageIcon icon,
                    const QString& detail = {}, Language language = Language::Korean);

// A question with the application's name as the title, the warning icon, Yes and No with No the
// default and Escape meaning No. True only for Yes. Its buttons are Qt's own, in Qt's translation.
bool AskYesNo(QWidget* parent, std::string_view text);

// Qt's own texts in the boxes ("Show Details...") from Qt's Korean translation, when it is
// installed. False when it is not; the boxes then still name their OK button in Korean.
bool InstallKoreanButtonTexts(QCoreApplication& app);

// Called with each box just before it runs, for tests that answer the boxes themselves. Returns
// the previous hook; an empty hook restores normal behaviour.
using MessageBoxHook = std::function<void(QMessageBox&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace velkorin
