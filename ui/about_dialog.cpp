/*
 * Builds the About box from its dialog template and the application icon, fills in the version
 * text in the chosen language, and makes OK accept the box with the keyboard focus on it.
 */
#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/app_icon.h"
#include "ui/qt_text.h"
#include "ui/template_builder.h"
#include "window/dialog_templates.h"

namespace velkorin {

AboutDialog::AboutDialog(QWidget* parent, Language language)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  BuildFromTemplate(*this, AboutDialogTemplate(), AppIcon(), language);
  // Items are looked up after the template is built; a missing item is left alone.
  if (auto* version = qobject_cast<QLabel*>(FindItem(*this, kAboutProgramVersion)))
    version->setText(ToQString(AboutProgramVersionText(language)));
  if (auto* ok = qobject_cast<QPushButton*>(FindItem(*this, kIdOk))) {
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
  }
}

}  // namespace velkorin
