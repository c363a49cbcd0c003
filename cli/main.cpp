// velkorin-cli: the read and write exchanges for scripts and for people at a terminal, and the
// tools for setting up many gateways: profiles, plans and the commissioning station. This file is
// the command table and the dispatch; each command lives in a file of its own.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/tracing_link.h"
#include "commissioning/json_text.h"
#include "protocol/port_name.h"
#include "serial/serial_link.h"

namespace velkorin::cli {
namespace {

// In the order the help lists them.
const CommandEntry kCommands[] = {
    {"read", TextId::CliReadCommand, DefineRead},
    {"write", TextId::CliWriteCommand, DefineWrite},
    {"diff", TextId::CliDiffCommand, DefineDiff},
    {"apply", TextId::CliApplyCommand, DefineApply},
    {"station", TextId::CliStationCommand, DefineStation},
    {"release", TextId::CliReleaseCommand, DefineRelease},
    {"handover", TextId::CliHandoverCommand, DefineHandover},
    {"ports", TextId::CliPortsCommand, DefinePorts},
    {"scan", TextId::CliScanCommand, DefineScan},
};

// The language asked for, before or after the command; the help is built in it. A value that
// names no language leaves the system's, and the parse refuses it.
Language LanguageOfArguments(int argc, char** argv) {
  const auto asked = LangArgument(argc, argv);
  return (asked ? ParseLanguage(*asked) : std::nullopt).value_or(SystemLanguage());
}

// CLI11's help with its columns kept where a terminal shows them: CLI11 pads by bytes, and a
// Hangul syllable is three bytes that take two columns.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool isPositional) const override {
    const std::string name = "  " + make_option_name(opt, isPositional) + make_option_opts(opt);
    const std::string description = make_option_desc(opt);
    std::string out = name;
    const std::size_t width = TextColumns(name);
    if (!description.empty() && width >= column_width_)
      out += "\n" + std::string(column_width_, ' ');
    else if (width < column_width_)
      out += std::string(column_width_ - width, ' ');
    for (const char c : description) {
      out += c;
      if (c == '\n')
        out += std::string(column_width_, ' ');
    }
    return out + "\n";
  }
};

// CLI11's own words in the help, in the chosen language. A type name may carry a validator's
// description ("INT:INT in [1 - 64]"); its words are translated where they stand.
void TranslateHelpWords(CLI::App& app) {
  auto& formatter = *app.get_formatter();
  formatter.label("Usage", T(TextId::HelpUsage));
  formatter.label("OPTIONS", T(TextId::HelpOptionsWord));
  formatter.label("SUBCOMMAND", T(TextId::HelpCommandWord));
  formatter.label("REQUIRED", T(TextId::HelpRequired));
  const auto translate = [](std::string typeName) {
    const std::pair<std::string_view, TextId> words[] = {{"TEXT", TextId::HelpText},
                                                         {"INT", TextId::HelpNumber}};
    for (const auto& [word, id] : words) {
      for (auto at = typeName.find(word); at != std::string::npos;
           at = typeName.find(word, at + 1)) {
        const std::string text = T(id);
        typeName.replace(at, word.size(), text);
        at += text.size() - 1;
      }
    }
    // A range's description: "INT in [1 - 64]".
    if (const auto at = typeName.find(" in ["); at != std::string::npos)
      typeName.replace(at + 1, 2, T(TextId::HelpRangeIn));
    return typeName;
  };
  std::vector<CLI::App*> apps{&app};
  for (CLI::App* command : app.get_subcommands({})) {
    apps.push_back(command);
    // A command took its help flag before the options' group name was known.
    command->get_help_ptr()->group(T(TextId::HelpOptions));
  }
  for (const CLI::App* a : apps) {
    for (const CLI::Option* option : a->get_options()) {
      const std::string typeName = option->get_type_name();
      if (!typeName.empty())
        formatter.label(typeName, translate(typeName));
    }
  }
}

// The port a word names when it looks like one: "ttyUSB0", "COM3", "/dev/ttyS0", a network
// port's URL, or another program's way of giving it ("/port:COM3").
std::optional<std::string> PortInWord(const std::string& word) {
  std::string lower = word;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view prefix : {"/port:", "/port=", "-port:", "port="}) {
    if (lower.starts_with(prefix) && lower.size() > prefix.size())
      return word.substr(prefix.size());
  }
  const bool com = lower.starts_with("com") && lower.size() > 3 &&
                   lower.find_first_not_of("0123456789", 3) == std::string::npos;
  if (com || lower.starts_with("tty") || lower.starts_with("/dev/") ||
      lower.starts_with("\\\\.\\") || IsNetworkPortName(word))
    return word;
  return std::nullopt;
}

// A word that no option takes: none of the commands takes one. A port's name given without
// --port gets the fix.
std::string StrayWord(const std::string& word, const CLI::App& command) {
  if (command.get_option_no_throw("--port") != nullptr) {
    if (const auto port = PortInWord(word))
      return Say(TextId::PortWithoutOption, {word, command.get_name(), *port});
  }
  return Say(TextId::UnexpectedArgument, {word, command.get_name()});
}

// "--lang" more than once: which one was meant is a guess.
bool LangGivenTwice(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--")
      break;
    if (word == "--lang") {
      ++count;
      ++i;
    } else if (word.starts_with("--lang=")) {
      ++count;
    }
  }
  return count > 1;
}

// Where the command stands: the first word that is no option nor --lang's value; argc for none.
int CommandWordAt(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--lang") {
      ++i;  // its value is no command
      continue;
    }
    if (!word.empty() && word[0] != '-')
      return i;
  }
  return argc;
}

// Whether one of `options` is given from `from` on, before a "--" that ends the options.
bool OptionGiven(int argc, char** argv, int from, std::initializer_list<std::string_view> options) {
  for (int k = from; k < argc && std::string_view(argv[k]) != "--"; ++k) {
    if (std::find(options.begin(), options.end(), std::string_view(argv[k])) != options.end())
      return true;
  }
  return false;
}

// CLI11 would only say that a command is missing; name the word it did not know. And an option
// the command does not have, which CLI11 reports only after a missing required one ("--prot"
// would read as "--port is required").
std::optional<std::string> UnknownWord(const CLI::App& app, int argc, char** argv) {
  const int at = CommandWordAt(argc, argv);
  if (at == argc)
    return std::nullopt;
  const std::string word = argv[at];
  const auto commands = app.get_subcommands({});
  const auto known = std::find_if(commands.begin(), commands.end(),
                                  [&](const CLI::App* c) { return c->get_name() == word; });
  if (known == commands.end()) {
    std::string names;
    for (const CommandEntry& entry : kCommands)
      names.append(names.empty() ? "" : ", ").append(entry.name);
    return Say(TextId::UnknownCommand, {word, names});
  }
  // Asked for its help, the command shows it, whatever else was given.
  if (OptionGiven(argc, argv, at + 1, {"-h", "--help"}))
    return std::nullopt;
  bool optionsEnded = false;
  for (int k = at + 1; k < argc; ++k) {
    const std::string given = argv[k];
    if (given == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || given.size() < 2 || given[0] != '-')
      return StrayWord(given, **known);
    const std::string option = given.substr(0, given.find('='));
    const CLI::Option* taker = (*known)->get_option_no_throw(option);
    if (taker == nullptr)
      taker = app.get_option_no_throw(option);
    if (taker == nullptr)
      return Say(TextId::UnknownOption, {option, word});
    // The words the option takes are its own ("--port a b" for scan's ports).
    if (given.find('=') != std::string::npos)
      continue;
    const int takes = taker->get_items_expected_max();
    if (takes == 1)
      ++k;
    while (takes > 1 && k + 1 < argc && argv[k + 1][0] != '-')
      ++k;
  }
  return std::nullopt;
}

// CLI11 reads "--port=" as "--port" given without a value, and so takes the next word for it
// ("--port= --json" would open a port named "--json"). An option that takes a value and is given
// an empty one gets the empty word it was given; a flag is left as it is.
std::vector<std::string> WithEmptyValues(const CLI::App& app, std::vector<std::string> words) {
  std::vector<const CLI::App*> apps = app.get_subcommands({});
  apps.push_back(&app);
  // The first word is the program's name.
  for (auto word = words.begin() + (words.empty() ? 0 : 1); word != words.end(); ++word) {
    if (*word == "--")
      break;
    if (word->size() < 4 || word->rfind("--", 0) != 0 || word->find('=') != word->size() - 1)
      continue;
    const std::string name = word->substr(0, word->size() - 1);
    const bool takesValue = std::any_of(apps.begin(), apps.end(), [&](const CLI::App* a) {
      const CLI::Option* option = a->get_option_no_throw(name);
      return option != nullptr && option->get_items_expected_max() > 0;
    });
    if (takesValue) {
      *word = name;
      word = words.insert(word + 1, std::string());
    }
  }
  return words;
}

// No command among the words, and no call for help or the version: the commands, each with what it
// does, so the next try can be the right one.
std::optional<std::string> MissingCommand(int argc, char** argv) {
  if (CommandWordAt(argc, argv) < argc ||
      OptionGiven(argc, argv, 1, {"-h", "--help", "-V", "--version"}))
    return std::nullopt;
  std::size_t width = 0;
  for (const CommandEntry& entry : kCommands)
    width = std::max(width, std::string_view(entry.name).size());
  std::string list;
  for (const CommandEntry& entry : kCommands) {
    const std::string_view name = entry.name;
    list.append(list.empty() ? "" : "\n")
        .append("  ")
        .append(name)
        .append(width + 2 - name.size(), ' ')
        .append(T(entry.help));
  }
  return Say(TextId::NoCommandGiven, {list});
}

// CLI11's refusal of the arguments: its words on stderr, and under --json its object.
int ParseRefused(CLI::App& app, const CLI::ParseError& e, bool json) {
  app.exit(e);
  if (json)
    std::cout << Dump(Failure{kExitUsage, e.what()}.Json()) << '\n';
  return kExitUsage;
}

// Parses the arguments; the exit code when the run ends here (help, version, a refusal).
std::optional<int> ParseArguments(CLI::App& app, int argc, char** argv, bool json) {
  if (LangGivenTwice(argc, argv))
    return UsageError(T(TextId::LangGivenTwice), json);
  if (const auto unknown = UnknownWord(app, argc, argv))
    return UsageError(*unknown, json);
  if (const auto missing = MissingCommand(argc, argv))
    return UsageError(*missing, json);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ValidationError& e) {
    // The value flags' refusals read as they always have; other options keep CLI11's words.
    if (!ValueFlagRefusal().empty())
      return UsageError(ValueFlagRefusal(), json);
    return ParseRefused(app, e, json);
  } catch (const CLI::ParseError& e) {
    return ParseRefused(app, e, json);
  }
  return std::nullopt;
}

// The program, its options and its commands, each command's runner beside it.
void DefineProgram(CLI::App& app, CommandContext& context, std::string& lang,
                   std::vector<std::pair<CLI::App*, std::function<int()>>>& runners) {
  app.formatter(std::make_shared<HelpFormatter>());
  app.option_defaults()->group(T(TextId::HelpOptions));
  app.group(T(TextId::HelpCommands));  // the commands take it from the program
  app.set_help_flag("-h,--help", T(TextId::CliHelpFlag));
  app.set_version_flag("-V,--version", std::string("velkorin-cli ") + VELKORIN_VERSION,
                       T(TextId::CliVersionFlag));
  app.require_subcommand(1, 1);
  app.add_flag("-v,--verbose", context.verbose, T(TextId::CliVerboseFlag));
  app.add_option("--lang", lang, T(TextId::CliLangOption))->check(CLI::IsMember({"ko", "en"}));
  app.fallthrough();
  for (const CommandEntry& entry : kCommands) {
    CLI::App* command = app.add_subcommand(entry.name, T(entry.help));
    runners.emplace_back(command, entry.Define(*command, context));
  }
  TranslateHelpWords(app);
}

// What every command runs over: the links (traced as asked), the port holders, the stop report.
void PrepareRun(CommandContext& context) {
  // Under --json a stop at once before anything was written ends with its object too; the
  // commands that write keep a report of their own.
  if (context.json) {
    SetStopReport("velkorin-cli: " + T(TextId::Interrupted) + "\n", kExitInterrupted,
                  Dump(Failure{kExitInterrupted, T(TextId::Interrupted)}.Json()) + "\n");
  }
  context.tracing.frames = context.verbose;
  context.tracing.waits = !context.verbose && IsTerminal(stderr);
  context.makeLink = [&context](bool waits) -> std::unique_ptr<Link> {
    return std::make_unique<TracingLink>(std::make_unique<SerialLink>(context.holders), std::cerr,
                                         StderrLock(), context.tracing.frames, waits,
                                         TextLanguage());
  };
  context.holders = MakePortHolders();
}

// What the command printed must have reached its reader (a full disk, a closed pipe): a script
// that reads nothing must not take the run for a success.
int OutputChecked(const CommandContext& context, int code) {
  std::cout.flush();
  if (std::cout.good())
    return code;
  const int error = errno;
  Complain(Say(TextId::OutputFailed, {std::strerror(error)}));
  if (!context.written.empty())
    Complain(T(TextId::UnitsAlreadyWritten) + context.written);
  return kExitRecordFailed;
}

int Main(int argc, char** argv) {
  PrepareConsole();
  TextLanguage() = LanguageOfArguments(argc, argv);
  SystemTextsIn(TextLanguage());
  SetStopReport("velkorin-cli: " + T(TextId::Interrupted) + "\n", kExitInterrupted);
  SetLettingFinishText("velkorin-cli: " + T(TextId::LettingWriteFinish) + "\n");
  InstallInterruptHandling();
  CLI::App app{T(TextId::CliAbout), "velkorin-cli"};
  CommandContext context;
  std::string lang;
  std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
  DefineProgram(app, context, lang, runners);
  const bool wantsJson =
      std::any_of(argv + 1, argv + argc, [](const char* a) { return std::string(a) == "--json"; });
  std::vector<std::string> words =
      WithEmptyValues(app, std::vector<std::string>(argv, argv + argc));
  std::vector<char*> pointers;
  for (std::string& word : words)
    pointers.push_back(word.data());
  pointers.push_back(nullptr);
  if (const auto ended =
          ParseArguments(app, static_cast<int>(words.size()), pointers.data(), wantsJson))
    return *ended;
  PrepareRun(context);
  // Shared by every user of this machine; a record the user's own folder has to take is said.
  const auto record = OpenUnfinishedWrites(
      DefaultUnfinishedWritesPlaces(), [](const UnfinishedWrites::Fallback& fallback) {
        Complain(Say(TextId::RecordInUserFolder, {fallback.folder, fallback.why}));
      });
  context.record = record.get();
  for (auto& [command, run] : runners) {
    if (command->parsed())
      return OutputChecked(context, run());
  }
  return kExitUsage;
}

}  // namespace
}  // namespace velkorin::cli

int main(int argc, char** argv) {
  std::vector<std::string> arguments = velkorin::cli::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return velkorin::cli::Main(static_cast<int>(arguments.size()), pointers.data());
}
