// velkorin: the desktop program. Start-up in its fixed order: the single-instance guard, the
// Windows family, the settings root, port discovery, then the configuration window for the
// whole run.
#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "app/startup.h"
#include "ports/port_list.h"
#include "serial/serial_link.h"
#include "settings/profile_store.h"
#include "ui/config_dialog.h"
#include "ui/message_box.h"
#include "ui/termination_signals.h"

namespace {

void DescribeOptions(QCommandLineParser& options, const QCommandLineOption& portOption) {
  options.setApplicationDescription(
      QStringLiteral("Reads and writes the configuration of an RS485 to MODBUS-RTU TCP/IP client "
                     "gateway over a serial port."));
  options.addHelpOption();
  options.addVersionOption();
  options.addOption(portOption);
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
  const QCommandLineOption portOption(
      QStringLiteral("port"),
      QStringLiteral("Select PATH in the port list, adding it when it is not there (a "
                     "pseudo-terminal, a /dev/serial/by-id link). May be given more than once: "
                     "the first is selected, the others are offered."),
      QStringLiteral("PATH"));

  // --help and --version print and end here, without a display and whether or not another copy
  // runs.
  if (AsksForHelpOrVersion(argc, argv)) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(
        QString::fromStdString(velkorin::CurrentApplicationName(argv[0])));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKORIN_VERSION));
    QCommandLineParser options;
    DescribeOptions(options, portOption);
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
  velkorin::InstallKoreanButtonTexts(app);

  QCommandLineParser options;
  DescribeOptions(options, portOption);
  options.process(app);

  const int osFamily = velkorin::DetectOsFamily();
  const std::unique_ptr<velkorin::ProfileStore> store =
      velkorin::OpenUserProfileStore(applicationName);

  velkorin::PortNameList ports = velkorin::BuildPortNameList(osFamily);
  if (!ports.failure.empty())
    std::cerr << applicationName << ": " << ports.failure << '\n';
  const QStringList requested = options.values(portOption);
  for (const QString& path : requested) {
    const std::string name = path.toStdString();
    if (std::find(ports.names.begin(), ports.names.end(), name) != ports.names.end())
      continue;
    ports.names.push_back(name);
    ports.ports.push_back({name, name, name});
  }

  {
    velkorin::ConfigDialog dialog(
        *store, ports.names, std::make_unique<velkorin::SerialLink>(), nullptr,
        requested.isEmpty() ? std::string() : requested.front().toStdString());
    velkorin::CloseOnTerminationSignals(dialog);
    dialog.exec();
    // The window has saved the settings on its way out; the dialog goes here, before the rest.
  }

  ports.names.clear();
  ports.ports.clear();
  return 0;
}
