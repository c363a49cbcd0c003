// velkorin.exe: the desktop program on Windows. Start-up in its fixed order: the single-instance
// guard, the Windows family, the settings root, port discovery, then the configuration window
// for the whole run.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "app/startup.h"
#include "platform/win32_text.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "settings/settings_store.h"
#include "settings/unfinished_writes.h"
#include "text/text_catalog.h"
#include "win32/config_dialog_win32.h"
#include "win32/dialog_template_win32.h"
#include "win32/message_box_win32.h"
#include "window/port_entries.h"

namespace {

// Says `text` where the person who started the program reads it: in the console it was started
// from (or the pipe or file its output goes to), else in a message box.
void Tell(const std::string& text, UINT icon, velkorin::Language language) {
  HANDLE out = GetStdHandle(icon == MB_ICONERROR ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    // A program of the window subsystem has no console of its own; its parent's will do.
    if (AttachConsole(ATTACH_PARENT_PROCESS))
      out = GetStdHandle(icon == MB_ICONERROR ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  }
  DWORD written = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    if (GetConsoleMode(out, &mode)) {
      const std::wstring wide = velkorin::Widen(text);
      if (WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
        return;
    } else if (WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      return;
    }
  }
  velkorin::ShowSystemMessageBox(nullptr, velkorin::Widen(text),
                                 velkorin::Widen(velkorin::CurrentApplicationName(nullptr)),
                                 MB_OK | icon, language);
}

// The Win32 window over what the start-up gathered, for the whole run.
int RunWin32Window(HINSTANCE instance, velkorin::DesktopStart& start) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&controls);
  velkorin::Win32ConfigDialog dialog(*start.store, start.ports.names, start.makeLink(),
                                     start.RequestedPort(),
                                     velkorin::Widen(start.applicationName), start.language);
  dialog.FollowPorts([&start] { return start.PortEntries(); });
  dialog.EnableGatewaySearch(start.makeLink);
  dialog.KeepUnfinishedWrites(*start.unfinished);
  dialog.RunModal(instance);
  // The window has saved the settings on its way out.
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  std::vector<std::string> arguments = velkorin::Utf8Arguments();
  if (!arguments.empty())
    arguments.erase(arguments.begin());
  const std::string program = velkorin::CurrentApplicationName(nullptr);
  // The help, the version and a refusal answer where the program was started from, else in a
  // message box, without opening the window; that box in the language they are worded in.
  const velkorin::Language language =
      velkorin::ParseWindowArguments(arguments).language.value_or(velkorin::SystemLanguage());
  const auto tell = [language](const std::string& text, bool refusal) {
    Tell(text, refusal ? MB_ICONERROR : MB_ICONINFORMATION, language);
  };
  return velkorin::RunDesktop(arguments, program, program + ".exe", VELKORIN_VERSION_TEXT, tell,
                              [instance](velkorin::DesktopStart& start) {
                                return RunWin32Window(instance, start);
                              });
}
