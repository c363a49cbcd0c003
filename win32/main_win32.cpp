// velkorin.exe: the desktop program on Windows. Start-up in its fixed order: the single-instance
// guard, the Windows family, the settings root, port discovery, then the configuration window
// for the whole run.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "protocol/text_catalog.h"
#include "serial/serial_link.h"
#include "settings/profile_store.h"
#include "settings/unfinished_writes.h"
#include "win32/config_dialog_win32.h"
#include "win32/dialog_template_win32.h"
#include "window/port_entries.h"

namespace {

// The language of --lang ko|en (or --lang=...), else the user's UI language. A value that names
// neither is reported in a box and ends the start.
std::optional<velkorin::Language> ChosenLanguage() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::optional<velkorin::Language> language = velkorin::SystemLanguage();
  if (args == nullptr)
    return language;
  for (int i = 1; i < count; ++i) {
    const std::wstring arg = args[i];
    std::wstring value;
    if (arg == L"--lang") {
      value = i + 1 < count ? args[++i] : L"";
    } else if (arg.rfind(L"--lang=", 0) == 0) {
      value = arg.substr(7);
    } else {
      continue;
    }
    const velkorin::Language system = *language;
    language = velkorin::ParseLanguage(velkorin::Narrow(value));
    if (!language) {
      const std::string text = velkorin::FormatText(
          velkorin::Text(velkorin::TextId::LangRefused, system), {velkorin::Narrow(value)});
      MessageBoxW(nullptr, velkorin::Widen(text).c_str(),
                  velkorin::Widen(velkorin::CurrentApplicationName(nullptr)).c_str(),
                  MB_OK | MB_ICONERROR);
      break;
    }
  }
  LocalFree(args);
  return language;
}

// The ports named with --port PATH (or --port=PATH), in the order given.
std::vector<std::string> RequestedPorts() {
  std::vector<std::string> ports;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr)
    return ports;
  for (int i = 1; i < count; ++i) {
    const std::wstring arg = args[i];
    if (arg == L"--port" && i + 1 < count) {
      ports.push_back(velkorin::Narrow(args[++i]));
    } else if (arg.rfind(L"--port=", 0) == 0) {
      ports.push_back(velkorin::Narrow(arg.substr(7)));
    }
  }
  LocalFree(args);
  ports.erase(std::remove(ports.begin(), ports.end(), std::string()), ports.end());
  return ports;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const std::optional<velkorin::Language> language = ChosenLanguage();
  if (!language)
    return 2;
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

  const std::vector<std::string> requested = RequestedPorts();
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
                                       velkorin::Widen(applicationName), *language);
    dialog.FollowPorts(
        [discover] { return velkorin::MakePortEntries(discover(), velkorin::DescribePort); });
    dialog.EnableGatewaySearch([] { return std::make_unique<velkorin::SerialLink>(); });
    dialog.KeepUnfinishedWrites(*unfinished);
    dialog.RunModal(instance);
    // The window has saved the settings on its way out.
  }
  return 0;
}
