// The About item in the real system menu of the window. Built with the desktop program for
// Windows only.
#include "ui/system_menu.h"

#include <windows.h>

#include <QWidget>

#include "window/dialog_templates.h"

namespace velkorin {

bool AddAboutItemToSystemMenu(QWidget& window, const QString& text) {
  HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
  if (menu == nullptr || text.isEmpty())
    return false;
  const std::wstring item = text.toStdWString();
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kAboutCommandId, item.c_str());
  return true;
}

bool IsAboutSystemCommand(const QByteArray& eventType, void* message) {
  if (eventType != "windows_generic_MSG" || message == nullptr)
    return false;
  const MSG* msg = static_cast<const MSG*>(message);
  // The low four bits of a system command are the system's own; 16 to 31 are all ours.
  return msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == kAboutCommandId;
}

}  // namespace velkorin
