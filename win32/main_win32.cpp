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

#include "app/startup.h"
#include "platform/win32_text.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "text/text_catalog.h"
#include "serial/serial_link.h"
#include "settings/profile_store.h"
#include "settings/unfinished_writes.h"
#include "win32/config_dialog_win32.h"
#include "win32/dialog_template_win32.h"
#include "window/port_entries.h"

namespace {

// Says `text` where the person who started the program reads it: in the console it was started
// from (or the pipe or file its output goes to), else in a message box.
void Tell(const std::string& text, UINT icon) {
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
  MessageBoxW(nullptr, velkorin::Widen(text).c_str(),
              velkorin::Widen(velkorin::CurrentApplicationName(nullptr)).c_str(), MB_OK | icon);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  std::vector<std::string> arguments = velkorin::Utf8Arguments();
  if (!arguments.empty())
    arguments.erase(arguments.begin());
  const velkorin::WindowArguments asked = velkorin::ParseWindowArguments(arguments);
  const velkorin::Language language = asked.language.value_or(velkorin::SystemLanguage());
  const std::string program = velkorin::CurrentApplicationName(nullptr);
  // The help, the version and a refusal answer without opening the window, with the exit codes
  // of velkorin-cli.
  switch (asked.ask) {
    case velkorin::WindowArguments::Ask::Help:
      Tell(velkorin::WindowHelpText(program + ".exe", language), MB_ICONINFORMATION);
      return 0;
    case velkorin::WindowArguments::Ask::Version:
      Tell(program + " " VELKORIN_VERSION_TEXT "\n", MB_ICONINFORMATION);
      return 0;
    case velkorin::WindowArguments::Ask::BadLanguage:
    case velkorin::WindowArguments::Ask::BadOption:
      Tell(program + ": " + velkorin::WindowRefusalText(asked, language) + "\n", MB_ICONERROR);
      return 2;
    case velkorin::WindowArguments::Ask::Window:
      break;
  }
  // A second copy ends here, silently, before it opens a window or touches the settings.
  velkorin::SingleInstanceGuard guard;
  if (!guard.IsFirstInstance())
    return 0;

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&controls);

  const std::string applicationName = velkorin::CurrentApplicationName(nullptr);
  const int osFamily = velkorin::DetectOsFamily();
  const std::unique_ptr<velkorin::ProfileStore> store =
      velkorin::OpenUserProfileStore(applicationName);

  const std::vector<std::string>& requested = asked.ports;
  // The ports discovery finds, and the ones named on the command line that it does not.
  const auto discover = [osFamily, requested] {
    return velkorin::WithRequestedPorts(velkorin::BuildPortNameList(osFamily), requested);
  };
  const velkorin::PortNameList ports = discover();

  {
    // The same record of unfinished writes as velkorin-cli's: a cut-off write is finished by the
    // next write of that unit from either. It outlives the dialog.
    const auto unfinished =
        velkorin::OpenUnfinishedWrites(velkorin::DefaultUnfinishedWritesFolder());
    velkorin::Win32ConfigDialog dialog(*store, ports.names,
                                       std::make_unique<velkorin::SerialLink>(),
                                       requested.empty() ? std::string() : requested.front(),
                                       velkorin::Widen(applicationName), language);
    dialog.FollowPorts(
        [discover] { return velkorin::MakePortEntries(discover(), velkorin::DescribePort); });
    dialog.EnableGatewaySearch([] { return std::make_unique<velkorin::SerialLink>(); });
    dialog.KeepUnfinishedWrites(*unfinished);
    dialog.RunModal(instance);
    // The window has saved the settings on its way out.
  }
  return 0;
}
