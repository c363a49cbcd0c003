/*
 * Turns raw start-up inputs into what the desktop start-up needs: a Windows version triple into a
 * family code, an executable path into a program name, and the window program's arguments into one
 * WindowArguments, from which the help and refusal texts are built. The parser gathers ports and
 * the language as it goes, but keeps only the first help, version or refusal it meets. RunDesktop
 * then switches on that ask. Every text comes from the catalog in the chosen language.
 */
#include "app/startup.h"

#include <algorithm>

#include "protocol/port_name.h"
#include "text/result_words.h"

namespace velkorin {

int OsFamilyFromVersion(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor) {
  constexpr std::uint32_t kWin32Windows = 1;  // VER_PLATFORM_WIN32_WINDOWS: 95, 98, Me
  constexpr std::uint32_t kWin32Nt = 2;       // VER_PLATFORM_WIN32_NT
  if (platformId == kWin32Windows) {
    // All three are version 4; only the minor number tells them apart (0, 10, 90).
    if (minor < 10) {
      return 0;
    }
    // Platform 1 with minor 10 gives 1 (98); minor 90 or above gives 2 (Me).
    return minor < 90 ? 1 : 2;
  }
  if (platformId == kWin32Nt) {
    if (major < 5) {
      return 3;
    }
    // NT 5.0 to 5.2 give 4, and 6 or above gives 5, so 6.1 gives 5.
    return major == 5 ? 4 : 5;
  }
  return kDefaultOsFamily;
}

std::string ApplicationNameFromPath(std::string_view executablePath) {
  // Both separators on every platform: the path may come from the other kind of system.
  const std::size_t slash = executablePath.find_last_of("/\\");
  std::string_view fileName =
      slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
  // Only the last dot is cut, so "velkorin.v2.exe" gives "velkorin.v2". A name with no dot stays
  // whole, and ".x" gives an empty name.
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos) {
    fileName = fileName.substr(0, dot);
  }
  return std::string(fileName);
}

}  // namespace velkorin

namespace velkorin {

WindowArguments ParseWindowArguments(const std::vector<std::string>& arguments) {
  WindowArguments result;
  // Once ask has left Window, later calls change nothing, so "--help --bogus" still shows the help
  // and "refused" holds the first refusal only.
  const auto settle = [&result](WindowArguments::Ask ask, std::string refused = {}) {
    if (result.ask == WindowArguments::Ask::Window) {
      result.ask = ask;
      result.refused = std::move(refused);
    }
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    std::optional<std::string> value;
    std::string name = arg;
    // Only an argument starting with "--" splits, at its first '='. "--port=" gives an empty
    // value, which is dropped without a refusal.
    if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (name == "--port" || name == "--lang") {
      if (!value) {
        // A value-taking option at the end of the line has nothing to take and is refused under
        // its own text.
        if (i + 1 >= arguments.size()) {
          settle(WindowArguments::Ask::BadOption, arg);
          continue;
        }
        // The next argument is taken even when it starts with '-', so "--lang --help" reads
        // "--help" as a language.
        value = arguments[++i];
      }
      if (name == "--port") {
        // A network port that cannot be one is refused as velkorin-cli refuses it.
        if (IsNetworkPortName(*value) && ParseNetworkPortName(*value).fault != PortNameFault::None)
          settle(WindowArguments::Ask::BadPort, *value);
        else if (!value->empty())
          result.ports.push_back(*value);
      } else if (const auto language = ParseLanguage(*value)) {
        // A later valid --lang replaces an earlier one.
        result.language = language;
      } else {
        settle(WindowArguments::Ask::BadLanguage, *value);
      }
    } else if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "/?") {
      settle(WindowArguments::Ask::Help);
    } else if (arg == "-V" || arg == "--version") {
      settle(WindowArguments::Ask::Version);
    } else {
      // The window takes no file or other operand either.
      settle(WindowArguments::Ask::BadOption, arg);
    }
  }
  return result;
}

std::string WindowRefusalText(const WindowArguments& arguments, Language language) {
  if (arguments.ask == WindowArguments::Ask::BadPort)
    return DescribePortNameFault(arguments.refused, language);
  const TextId id = arguments.ask == WindowArguments::Ask::BadLanguage ? TextId::LangRefused
                                                                      : TextId::WindowBadOption;
  return FormatText(Text(id, language), {arguments.refused});
}

std::string WindowHelpText(std::string_view program, Language language) {
  const auto line = [](std::string_view option, std::string_view text) {
    std::string padded = "  " + std::string(option);
    // The text column starts at 18. "  --port PATH" (13 characters) is padded to 18, and a longer
    // option still gets one space.
    padded.resize(std::max<std::size_t>(padded.size() + 1, 18), ' ');
    return padded + std::string(text) + "\n";
  };
  return std::string(Text(TextId::HelpUsage, language)) + ": " + std::string(program) +
         " [--port PATH]... [--lang LANG]\n\n" +
         std::string(Text(TextId::WindowHelpDescription, language)) + "\n\n" +
         line("--port PATH", Text(TextId::WindowHelpPort, language)) +
         line("--lang LANG", Text(TextId::WindowHelpLang, language)) +
         line("-h, --help", Text(TextId::CliHelpFlag, language)) +
         line("-V, --version", Text(TextId::CliVersionFlag, language));
}

}  // namespace velkorin
