// velkorin: the desktop program. Start-up in its fixed order: the single-instance guard, the
// Windows family, the settings root, port discovery, then the configuration window for the
// whole run.
#include <QApplication>

#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop.h"
#include "app/startup.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "settings/settings_store.h"
#include "settings/unfinished_writes.h"
#include "text/text_catalog.h"
#include "ui/config_dialog.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/termination_signals.h"
#include "ui/udev_device_events.h"
#include "window/port_entries.h"

namespace {

// Qt's own options (QApplication takes them off the command line itself), which the window's
// arguments must not refuse: those that take a value, then those that do not.
bool IsToolkitOption(std::string_view arg, bool& takesValue) {
  static constexpr std::string_view kWithValue[] = {
      "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-style", "-stylesheet",
      "-display", "-geometry", "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-session"};
  static constexpr std::string_view kFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb",
                                                "-sync"};
  if (arg.rfind("--", 0) == 0)
    arg.remove_prefix(1);
  for (const std::string_view option : kWithValue) {
    if (arg == option) {
      takesValue = true;
      return true;
    }
    if (arg.size() > option.size() && arg.rfind(option, 0) == 0 && arg[option.size()] == '=') {
      takesValue = false;
      return true;
    }
  }
  takesValue = false;
  for (const std::string_view flag : kFlags) {
    if (arg == flag)
      return true;
  }
  return false;
}

// The window's own arguments: the command line without the program's name and Qt's options.
std::vector<std::string> WindowOwnArguments(int argc, char* argv[]) {
  std::vector<std::string> own;
  for (int i = 1; i < argc; ++i) {
    bool takesValue = false;
    if (IsToolkitOption(argv[i], takesValue)) {
      if (takesValue)
        ++i;
      continue;
    }
    own.emplace_back(argv[i]);
  }
  return own;
}

// The Qt window over what the start-up gathered, for the whole run.
int RunQtWindow(int argc, char* argv[], velkorin::DesktopStart& start) {
  velkorin::HoldTerminationSignals();
  QApplication app(argc, argv);
  // The name titles every message box and names the settings file.
  QApplication::setApplicationName(QString::fromStdString(start.applicationName));
  QApplication::setApplicationVersion(QStringLiteral(VELKORIN_VERSION));
  // Qt's own button texts ("Show Details...") follow: its Korean only for a Korean window.
  if (start.language == velkorin::Language::Korean)
    velkorin::InstallKoreanButtonTexts(app);
  if (!start.ports.failure.empty())
    std::cerr << start.applicationName << ": " << start.ports.failure << '\n';

  velkorin::ConfigDialog dialog(*start.store, start.ports.names, start.makeLink(), nullptr,
                                start.RequestedPort(), start.language);
  velkorin::CloseOnTerminationSignals(dialog);
  dialog.EnableGatewaySearch(start.makeLink);
  dialog.KeepUnfinishedWrites(*start.unfinished);
  std::string why;
  if (!dialog.FollowPorts(velkorin::MakeUdevDeviceEvents(dialog),
                          [&start] { return start.PortEntries(); }, why))
    std::cerr << start.applicationName << ": "
              << velkorin::FormatText(
                     velkorin::Text(velkorin::TextId::PortsNotFollowed, start.language), {why})
              << '\n';
  dialog.exec();
  // The window has saved the settings on its way out.
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The arguments first, before a display is opened: the help, the version and the refusals
  // answer on the terminal, with or without one, whether or not another copy runs.
  const auto tell = [](const std::string& text, bool refusal) {
    (refusal ? std::cerr : std::cout) << text << std::flush;
  };
  const std::string applicationName = velkorin::CurrentApplicationName(argv[0]);
  return velkorin::RunDesktop(
      WindowOwnArguments(argc, argv), applicationName, applicationName, VELKORIN_VERSION, tell,
      [&](velkorin::DesktopStart& start) { return RunQtWindow(argc, argv, start); });
}
