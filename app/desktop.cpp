#include "app/desktop.h"

#include "app/startup.h"
#include "ports/port_details.h"
#include "serial/serial_link.h"

namespace velkorin {

std::vector<PortEntry> DesktopStart::PortEntries() const {
  return MakePortEntries(discover(), DescribePort);
}

int RunDesktop(const std::vector<std::string>& arguments, const std::string& applicationName,
               const std::string& helpName, const std::string& version,
               const TellWithoutWindow& tell,
               const std::function<int(DesktopStart&)>& runWindow) {
  const WindowArguments asked = ParseWindowArguments(arguments);
  const Language language = asked.language.value_or(SystemLanguage());
  switch (asked.ask) {
    case WindowArguments::Ask::Help:
      tell(WindowHelpText(helpName, language), false);
      return 0;
    case WindowArguments::Ask::Version:
      tell(applicationName + " " + version + "\n", false);
      return 0;
    case WindowArguments::Ask::BadLanguage:
    case WindowArguments::Ask::BadOption:
    case WindowArguments::Ask::BadPort:
      tell(applicationName + ": " + WindowRefusalText(asked, language) + "\n", true);
      return 2;
    case WindowArguments::Ask::Window:
      break;
  }
  // A second copy ends here, silently, before it opens a window or touches the settings.
  SingleInstanceGuard guard;
  if (!guard.IsFirstInstance())
    return 0;

  DesktopStart start;
  start.applicationName = applicationName;
  start.language = language;
  start.requestedPorts = asked.ports;
  start.store = OpenUserSettingsStore(applicationName);
  // The same record of unfinished writes as velkorin-cli's, in the machine's place: a cut-off
  // write is finished by the next write of that unit from either, under any user. It outlives the
  // window, which says when a record had to go to the user's own place.
  start.unfinished = OpenUnfinishedWrites(DefaultUnfinishedWritesPlaces());
  const int osFamily = DetectOsFamily();
  start.discover = [osFamily, requested = asked.ports] {
    return WithRequestedPorts(BuildPortNameList(osFamily), requested);
  };
  start.ports = start.discover();
  start.makeLink = [] { return std::make_unique<SerialLink>(); };
  return runWindow(start);
}

}  // namespace velkorin
