// velkorin: the desktop program. Start-up in its fixed order: the single-instance guard, the
// Windows family, the settings root, port discovery, then the configuration window for the
// whole run.
#include <QApplication>

#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "text/text_catalog.h"
#include "serial/serial_link.h"
#include "settings/profile_store.h"
#include "settings/unfinished_writes.h"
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

}  // namespace

int main(int argc, char* argv[]) {
  // The arguments first, before a display is opened: the help, the version and the refusals
  // answer on the terminal, with or without one, whether or not another copy runs.
  const std::string applicationName = velkorin::CurrentApplicationName(argv[0]);
  const velkorin::WindowArguments asked =
      velkorin::ParseWindowArguments(WindowOwnArguments(argc, argv));
  const velkorin::Language language = asked.language.value_or(velkorin::SystemLanguage());
  switch (asked.ask) {
    case velkorin::WindowArguments::Ask::Help:
      std::cout << velkorin::WindowHelpText(applicationName, language);
      return 0;
    case velkorin::WindowArguments::Ask::Version:
      std::cout << applicationName << ' ' << VELKORIN_VERSION << '\n';
      return 0;
    case velkorin::WindowArguments::Ask::BadLanguage:
    case velkorin::WindowArguments::Ask::BadOption:
      std::cerr << applicationName << ": " << velkorin::WindowRefusalText(asked, language) << '\n';
      return 2;
    case velkorin::WindowArguments::Ask::Window:
      break;
  }

  // A second copy ends here, silently, before it opens a display or touches the settings.
  velkorin::SingleInstanceGuard guard;
  if (!guard.IsFirstInstance())
    return 0;
  velkorin::HoldTerminationSignals();

  QApplication app(argc, argv);
  // The name titles every message box and names the settings file.
  QApplication::setApplicationName(QString::fromStdString(applicationName));
  QApplication::setApplicationVersion(QStringLiteral(VELKORIN_VERSION));
  // Qt's own button texts ("Show Details...") follow: its Korean only for a Korean window.
  if (language == velkorin::Language::Korean)
    velkorin::InstallKoreanButtonTexts(app);

  const int osFamily = velkorin::DetectOsFamily();
  const std::unique_ptr<velkorin::ProfileStore> store =
      velkorin::OpenUserProfileStore(applicationName);

  const std::vector<std::string>& requested = asked.ports;
  // The ports discovery finds, and the ones named on the command line that it does not.
  const auto discover = [osFamily, requested] {
    return velkorin::WithRequestedPorts(velkorin::BuildPortNameList(osFamily), requested);
  };
  velkorin::PortNameList ports = discover();
  if (!ports.failure.empty())
    std::cerr << applicationName << ": " << ports.failure << '\n';

  {
    // The same record of unfinished writes as velkorin-cli's: a cut-off write is finished by the
    // next write of that unit from either. It outlives the dialog.
    const auto unfinished =
        velkorin::OpenUnfinishedWrites(velkorin::DefaultUnfinishedWritesFolder());
    velkorin::ConfigDialog dialog(*store, ports.names, std::make_unique<velkorin::SerialLink>(),
                                  nullptr, requested.empty() ? std::string() : requested.front(),
                                  language);
    velkorin::CloseOnTerminationSignals(dialog);
    dialog.EnableGatewaySearch([] { return std::make_unique<velkorin::SerialLink>(); });
    dialog.KeepUnfinishedWrites(*unfinished);
    std::string why;
    if (!dialog.FollowPorts(
            velkorin::MakeUdevDeviceEvents(dialog),
            [discover] { return velkorin::MakePortEntries(discover(), velkorin::DescribePort); },
            why))
      std::cerr << applicationName << ": "
                << velkorin::FormatText(
                       velkorin::Text(velkorin::TextId::PortsNotFollowed, language), {why})
                << '\n';
    dialog.exec();
    // The window has saved the settings on its way out; the dialog goes here, before the rest.
  }

  ports.names.clear();
  ports.ports.clear();
  return 0;
}
