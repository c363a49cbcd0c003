#pragma once
// What the commands of velkorin-cli share: the language, the wire's tracing, the words for a
// failure, and the JSON every way out prints.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/failure.h"
#include "cli/settings_text.h"
#include "commissioning/fields.h"
#include "commissioning/plan.h"
#include "commissioning/profile.h"
#include "commissioning/unit.h"
#include "gateway/address_checks.h"
#include "protocol/exchange.h"
#include "serial/serial_link.h"
#include "settings/unfinished_writes.h"
#include "text/address_words.h"
#include "text/text_catalog.h"

namespace velkorin::cli {

// The commands are the engine's front end: they speak its terms.
using namespace commissioning;

using OJson = nlohmann::ordered_json;

// The language of the texts a person reads: --lang, else the system's. JSON keys and values,
// exit codes, names and flags stay as they are.
Language& TextLanguage();
std::string T(TextId id);
std::string Say(TextId id, std::initializer_list<std::string_view> args);
// "velkorin-cli: " and the text, on stderr.
void Complain(const std::string& text);

// The wire, as --verbose and a terminal want to see it.
struct Tracing {
  bool frames = false;
  bool waits = false;
};
std::mutex& StderrLock();

// What every command gets: the options the program itself takes, and the services it runs on.
struct CommandContext {
  bool verbose = false;
  bool json = false;
  Tracing tracing;
  // The serial link for a port, traced as asked (waits only when `waits`).
  std::function<std::unique_ptr<Link>(bool waits)> makeLink;
  UnfinishedWrites* record = nullptr;
  // Who holds which port, found once for the run (and again per unit at a station).
  std::shared_ptr<PortHolders> holders;
  // The units written so far ("\n  " before each), said on stderr when the output cannot be
  // written: nothing written may drop out of sight with it.
  std::string written;
};

// One command: its name, its help, and how it adds its options. `Define` returns the function
// that runs it once the command line is parsed.
struct CommandEntry {
  const char* name;
  TextId help;
  std::function<int()> (*Define)(CLI::App& command, CommandContext& context);
};
std::function<int()> DefineRead(CLI::App& command, CommandContext& context);
std::function<int()> DefineWrite(CLI::App& command, CommandContext& context);
std::function<int()> DefineDiff(CLI::App& command, CommandContext& context);
std::function<int()> DefineApply(CLI::App& command, CommandContext& context);
std::function<int()> DefineStation(CLI::App& command, CommandContext& context);
std::function<int()> DefineRelease(CLI::App& command, CommandContext& context);
std::function<int()> DefinePorts(CLI::App& command, CommandContext& context);
std::function<int()> DefineScan(CLI::App& command, CommandContext& context);
std::function<int()> DefineHandover(CLI::App& command, CommandContext& context);
// The first refusal of a value flag of write or diff, worded whole (CLI11 only learns that there
// was one); empty when there was none.
const std::string& ValueFlagRefusal();

// Prints the exchange's message as the window would show it; values are printed at the end.
class ConsoleView : public ExchangeView {
 public:
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override {}
  void ShowSerial(const GatewaySettings&) override {}
  void ShowResult(const ExchangeResult& result) override;
};

// One line that tells a person what went wrong and where.
std::string Detail(const ExchangeResult& r, const std::string& port);
std::string UnitDetail(const UnitReport& report, const std::string& port);
std::string JoinCommands(const std::string& accepted);

Failure ExchangeFailure(const ExchangeResult& r, const std::string& port);
// Prints `failure` (the message only when not `said` already) and returns its code.
int Tell(const Failure& failure, bool json, bool said = false);
int ReportFailure(const ExchangeResult& r, const std::string& port, bool json);
void PrintSettings(const GatewaySettings& s, bool json);
// A refusal before anything was opened: the message on stderr, and under --json its object.
int UsageError(const std::string& message, bool json);
// A record that could not be written (a report, a log, the record of unfinished writes).
int RecordError(const std::string& message, bool json);
// Address findings as warnings; `own`: of values the unit holds and the write leaves alone.
void WarnFindings(const std::vector<AddressFinding>& findings, bool own = false);
// Says, for a unit just read, that it has an unfinished write.
void NoteUnfinished(const std::string& port, const GatewaySettings& read);

// A result as a person reads it; the JSON and the station's log keep the names.
std::string ResultText(Outcome result);
OJson ProfileValuesJson(const WriteValues& values);
OJson UnitJson(const UnitReport& report, Outcome result, const std::string& port);
std::string UnitText(const UnitReport& report, Outcome result, const std::string& port);

// Loads a plan and checks it whole; the refusals are printed and false returned.
bool LoadPlan(const std::string& path, bool allowOdd, bool requirePort, std::vector<Profile>& plan,
              std::string& refusal);
// Refuses two of `paths` (flag name, path) that name one file.
std::optional<std::string> SameFileRefusal(
    std::initializer_list<std::pair<std::string_view, const std::string*>> paths);

}  // namespace velkorin::cli
