#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/port_list.h"
#include "protocol/link.h"
#include "settings/settings_store.h"
#include "settings/unfinished_writes.h"
#include "text/text_catalog.h"
#include "window/port_entries.h"

namespace velkorin {

// What both desktop programs hand their window: the language, the settings store, the record of
// unfinished writes (velkorin-cli's too), the ports found and how to find them again, the ports
// named on the command line, and how to open a link to a port.
struct DesktopStart {
  std::string applicationName;
  Language language = Language::Korean;
  std::vector<std::string> requestedPorts;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<UnfinishedWrites> unfinished;
  // The ports discovery finds, and the ones named on the command line that it does not.
  std::function<PortNameList()> discover;
  PortNameList ports;  // as found at the start
  // A new, closed link to a serial port: the window's own, and one per port a search tries.
  std::function<std::unique_ptr<Link>()> makeLink;
  // The ports as the window's list shows them, found afresh (with each port's note).
  std::vector<PortEntry> PortEntries() const;
  // The port the window starts on: the first one named, else none (the saved one).
  std::string RequestedPort() const {
    return requestedPorts.empty() ? std::string() : requestedPorts.front();
  }
};

// How a program answers without a window (the help, the version, a refusal): on its terminal,
// or where it has none, in a message box.
using TellWithoutWindow = std::function<void(const std::string& text, bool refusal)>;

// One start-up for both toolkits. Answers --help, --version and a refusal through `tell` with the
// exit codes of velkorin-cli (0, 0, 2) and opens nothing; ends a second copy at once with 0,
// before it touches the settings; else gathers what the window needs and runs `runWindow` while
// the single-instance guard is held, and returns its exit code. `arguments` are the program's
// own (without argv[0] and the toolkit's options); `helpName` is how the help names the program.
int RunDesktop(const std::vector<std::string>& arguments, const std::string& applicationName,
               const std::string& helpName, const std::string& version,
               const TellWithoutWindow& tell,
               const std::function<int(DesktopStart&)>& runWindow);

}  // namespace velkorin
