// velkorin: the desktop program. Start-up in its fixed order: the single-instance guard, the
// Windows family, the settings root, port discovery, then the configuration window for the
// whole run.
#include <QApplication>
#include <QCommandLineParser>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "protocol/text_catalog.h"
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

void DescribeOptions(QCommandLineParser& options, const QCommandLineOption& portOption,
                     const QCommandLineOption& langOption, velkorin::Language language) {
  options.setApplicationDescription(
      velkorin::ToQString(velkorin::Text(velkorin::TextId::WindowHelpDescription, language)));
  options.addHelpOption();
  options.addVersionOption();
  options.addOption(portOption);
  options.addOption(langOption);
}

bool AsksForHelpOrVersion(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--")
      return false;
    if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
        arg == "--version") {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // --lang first, before anything else: the help, the refusals and a second copy all go by it.
  velkorin::Language language = velkorin::SystemLanguage();
  if (const auto asked = velkorin::LangArgument(argc, argv)) {
    const auto chosen = velkorin::ParseLanguage(*asked);
    if (!chosen) {
      std::cerr << velkorin::CurrentApplicationName(argv[0]) << ": "
                << velkorin::FormatText(velkorin::Text(velkorin::TextId::LangRefused, language),
                                        {*asked})
                << '\n';
      return 2;
    }
    language = *chosen;
  }
  const QCommandLineOption portOption(
      QStringLiteral("port"),
      velkorin::ToQString(velkorin::Text(velkorin::TextId::WindowHelpPort, language)),
      QStringLiteral("PATH"));
  const QCommandLineOption langOption(
      QStringLiteral("lang"),
      velkorin::ToQString(velkorin::Text(velkorin::TextId::WindowHelpLang, language)),
      QStringLiteral("LANG"));

  // --help and --version print and end here, without a display and whether or not another copy
  // runs.
  if (AsksForHelpOrVersion(argc, argv)) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(
        QString::fromStdString(velkorin::CurrentApplicationName(argv[0])));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKORIN_VERSION));
    // Qt's own words in the help ("Usage:", "Options:") follow the language too.
    if (language == velkorin::Language::Korean)
      velkorin::InstallKoreanButtonTexts(core);
    QCommandLineParser options;
    DescribeOptions(options, portOption, langOption, language);
    options.process(core);  // exits
  }

  // A second copy ends here, silently, before it opens a display or touches the settings.
  velkorin::SingleInstanceGuard guard;
  if (!guard.IsFirstInstance())
    return 0;
  velkorin::HoldTerminationSignals();

  QApplication app(argc, argv);
  const std::string applicationName = velkorin::CurrentApplicationName(argv[0]);
  // The name titles every message box and names the settings file.
  QApplication::setApplicationName(QString::fromStdString(applicationName));
  QApplication::setApplicationVersion(QStringLiteral(VELKORIN_VERSION));

  QCommandLineParser options;
  DescribeOptions(options, portOption, langOption, language);
  options.process(app);
  // Qt's own button texts ("Show Details...") follow: its Korean only for a Korean window.
  if (language == velkorin::Language::Korean)
    velkorin::InstallKoreanButtonTexts(app);

  const int osFamily = velkorin::DetectOsFamily();
  const std::unique_ptr<velkorin::ProfileStore> store =
      velkorin::OpenUserProfileStore(applicationName);

  std::vector<std::string> requested;
  for (const QString& path : options.values(portOption))
    requested.push_back(path.toStdString());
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
