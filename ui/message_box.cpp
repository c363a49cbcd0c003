/*
 * Shows the program's messages and yes/no questions as modal Qt message boxes titled with the
 * application name, and loads Qt's Korean translation for Qt's own box texts. One process-wide
 * hook, swapped by SetMessageBoxHook, is handed each box after it is set up and just before exec
 * runs it.
 */
#include "ui/message_box.h"
#include "ui/qt_text.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace velkorin {
namespace {

MessageBoxHook& Hook() {
  // A function-local static, so both kinds of box share one hook from its first use.
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

bool InstallKoreanButtonTexts(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Korean), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // A translator that failed to load is deleted here instead of staying parented to the
    // application.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  // The swap leaves the old hook in the argument, which is returned so the caller can put it back.
  std::swap(Hook(), hook);
  return hook;
}

void ShowMessageBox(QWidget* parent, std::string_view text, MessageIcon icon, const QString& detail,
                    Language language) {
  const QMessageBox::Icon shown = icon == MessageIcon::Error     ? QMessageBox::Critical
                                  : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
  QMessageBox box(shown, QApplication::applicationName(), ToQString(text), QMessageBox::Ok, parent);
  // Ours, so the box speaks the chosen language even where Qt's own translation is missing.
  const std::string_view ok = Text(TextId::AboutOk, language);
  box.button(QMessageBox::Ok)->setText(ToQString(ok));
  box.setDefaultButton(QMessageBox::Ok);
  // Escape and the close box also end on OK, the only button.
  box.setEscapeButton(QMessageBox::Ok);
  if (!detail.isEmpty())
    box.setDetailedText(detail);
  // An empty hook is skipped, and the box runs as usual.
  if (Hook())
    Hook()(box);
  box.exec();
}

bool AskYesNo(QWidget* parent, std::string_view text) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), ToQString(text),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  if (Hook())
    Hook()(box);
  // No, Escape and the close box all give false.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace velkorin
