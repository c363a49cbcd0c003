// velkorin-cli: the read and write exchanges for scripts and for people at a terminal, and the
// tools for setting up many gateways: profiles, plans and the commissioning station.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app/startup.h"
#include "cli/cli_values.h"
#include "cli/console.h"
#include "cli/fault_report.h"
#include "cli/interrupt.h"
#include "cli/json_text.h"
#include "cli/profile.h"
#include "cli/station_log.h"
#include "cli/tracing_link.h"
#include "cli/unit_job.h"
#include "ports/port_details.h"
#include "ports/port_list.h"
#include "protocol/exchange.h"
#include "protocol/probe.h"
#include "protocol/text_catalog.h"
#include "serial/serial_link.h"

namespace velkorin::cli {
namespace {

using OJson = nlohmann::ordered_json;

// The language of the texts a person reads: --lang, else the system's. JSON keys and values,
// exit codes, names and flags stay as they are.
Language& TextLanguage() {
  static Language language = Language::Korean;
  return language;
}

std::string T(TextId id) {
  return std::string(Text(id, TextLanguage()));
}

std::string Say(TextId id, std::initializer_list<std::string_view> args) {
  return FormatText(Text(id, TextLanguage()), args);
}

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

// Prints the exchange's message as the window would show it; values are printed at the end.
class ConsoleView : public ExchangeView {
 public:
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override {}
  void ShowSerial(const GatewaySettings&) override {}
  void ShowMessage(const ExchangeMessage& message) override {
    std::cerr << Translate(message.text, TextLanguage()) << '\n' << std::flush;
  }
};

// For many units at once: each unit's outcome is printed as one line of its own instead.
class SilentView : public ExchangeView {
 public:
  void ShowMac(const GatewaySettings&) override {}
  void ShowNetwork(const GatewaySettings&) override {}
  void ShowSerial(const GatewaySettings&) override {}
  void ShowMessage(const ExchangeMessage&) override {}
};

std::string Printable(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0')
    bytes.remove_suffix(1);
  return EscapeBytes(bytes);
}

int ExitCodeOf(const UnitReport& report) {
  switch (report.status) {
    case UnitStatus::Done:
    case UnitStatus::Unchanged:
      return kExitDone;
    case UnitStatus::OtherUnit:
      return kExitOtherUnit;
    case UnitStatus::Failed:
      return ExitCodeFor(report.failure.outcome, report.failure.linkError.fault);
    case UnitStatus::PartlyWritten:
      return kExitPartlyWritten;
    case UnitStatus::Mismatch:
      return kExitEchoDiffers;
  }
  return kExitReceiveFailed;
}

// One line that tells a person what went wrong and where.
std::string Detail(const ExchangeResult& r, const std::string& port) {
  std::string d;
  const std::string command = std::string(":") + r.command;
  const std::string reply = Printable(r.reply);
  switch (r.outcome) {
    case ExchangeOutcome::OpenFailed:
      d = Say(TextId::DetailOpenFailed, {port});
      break;
    case ExchangeOutcome::SendFailed:
      d = Say(TextId::DetailNotSent, {command});
      break;
    case ExchangeOutcome::ReceiveFailed:
      d = reply.empty() ? Say(TextId::DetailNoReply, {command})
                        : Say(TextId::DetailMalformedReply, {command, reply});
      break;
    case ExchangeOutcome::BadData:
      d = Say(TextId::DetailBadChecksum, {command, reply});
      break;
    case ExchangeOutcome::Done:
      break;
  }
  if (r.linkError.code != 0 || !r.linkError.text.empty()) {
    d += " (" +
         (r.linkError.code != 0
              ? Say(TextId::DetailSystemError, {r.linkError.text, std::to_string(r.linkError.code)})
              : r.linkError.text) +
         ")";
  }
  if (const std::string_view hint = FaultHint(r.linkError.fault, TextLanguage()); !hint.empty())
    d += "; " + std::string(hint);
  return d;
}

std::string JoinCommands(const std::string& accepted) {
  std::string text;
  for (const std::string& c : AcceptedCommands(accepted))
    text += (text.empty() ? "" : ", ") + c;
  return text.empty() ? T(TextId::NoCommands) : text;
}

OJson FailureJson(const ExchangeResult& r, const std::string& port, int code) {
  OJson j = {{"error", code},
             {"message", std::string(Translate(FailureMessage(r.outcome), TextLanguage()))},
             {"command", nullptr},
             {"detail", Detail(r, port)}};
  if (r.command != 0)
    j["command"] = std::string(":") + r.command;
  return j;
}

int ReportFailure(const ExchangeResult& r, const std::string& port, bool json) {
  const int code = ExitCodeFor(r.outcome, r.linkError.fault);
  std::cerr << Say(TextId::DetailLine, {Detail(r, port)}) << '\n';
  if (json)
    std::cout << Dump(FailureJson(r, port, code)) << '\n';
  return code;
}

void PrintSettings(const GatewaySettings& s, bool json) {
  if (json) {
    std::cout << SettingsJson(s) << '\n';
    return;
  }
  for (const std::string& line : SettingsLines(s, TextLanguage()))
    std::cout << line << '\n';
}

int UsageError(const std::string& message, bool json) {
  std::cerr << "velkorin-cli: " << message << '\n';
  if (json) {
    std::cout << Dump(OJson{{"error", kExitUsage}, {"message", message}, {"command", nullptr}})
              << '\n';
  }
  return kExitUsage;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = Say(TextId::CannotBeRead, {path});
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// The wire, as --verbose and a terminal want to see it.
struct Tracing {
  bool frames = false;
  bool waits = false;
};
std::mutex stderrLock;

int RunRead(const std::string& port, bool json, const Tracing& tracing) {
  SerialLink serial;
  TracingLink link(serial, std::cerr, stderrLock, tracing.frames, tracing.waits, TextLanguage());
  ConsoleView view;
  GatewaySettings settings;
  const ExchangeResult r = RunReadExchange(link, port, settings, view);
  if (r.outcome != ExchangeOutcome::Done)
    return ReportFailure(r, port, json);
  PrintSettings(settings, json);
  return kExitDone;
}

void WarnFindings(const std::vector<AddressFinding>& findings) {
  for (const AddressFinding& f : findings)
    std::cerr << "velkorin-cli: " << Say(TextId::WarningLine, {DescribeFinding(f, TextLanguage())})
              << '\n';
}

// Keeps the stop report of a single write current.
class SingleWriteHooks : public UnitHooks {
 public:
  // The address warnings need the gateway's values where the request leaves them out, so they
  // come once the unit has been read, before anything is sent.
  bool WriteStarting(const GatewaySettings& wanted) override {
    WarnFindings(CheckAddresses(wanted));
    warned = true;
    EnterWrite();
    Publish();
    return true;
  }
  void Accepted(char letter) override {
    accepted_ += letter;
    Publish();
  }
  void WriteEnded() override { LeaveWrite(); }
  bool warned = false;

 private:
  void Publish() {
    SetStopReport(
        "velkorin-cli: " +
            (accepted_.empty() ? T(TextId::StopDuringWriteNothing)
                               : Say(TextId::StopDuringWrite, {JoinCommands(accepted_)})) +
            "\n",
        kExitPartlyWritten);
  }
  std::string accepted_;
};

struct WriteRequest {
  std::string port;
  WriteValues values;
  std::optional<std::string> expectMac;
  bool force = false;
  bool json = false;
  bool diffOnly = false;
};

int RunWriteOrDiff(const WriteRequest& request, const Tracing& tracing) {
  const bool json = request.json;
  SetStopReport("velkorin-cli: " + T(TextId::StopBeforeWrite) + "\n", kExitInterrupted);
  SerialLink serial;
  TracingLink link(serial, std::cerr, stderrLock, tracing.frames, tracing.waits, TextLanguage());
  ConsoleView view;
  SingleWriteHooks hooks;
  UnitOptions options;
  options.force = request.force;
  options.expectMac = request.expectMac;
  WriteValues values = request.values;
  if (request.diffOnly) {
    // A diff reads and compares; the write steps are never reached.
    options.expectMac.reset();
  }
  UnitReport report;
  if (request.diffOnly) {
    GatewaySettings current;
    const ExchangeResult r =
        RunExchangeSteps(link, request.port, current, view, ReadExchangeSteps(), {});
    if (r.outcome != ExchangeOutcome::Done)
      return ReportFailure(r, request.port, json);
    GatewaySettings wanted = current;
    ApplyWriteValues(values, wanted);
    WarnFindings(CheckAddresses(wanted));
    const auto changes = DiffSettings(current, wanted);
    if (json) {
      OJson list = OJson::array();
      for (const FieldChange& c : changes)
        list.push_back({{"key", InfoOf(c.field).key}, {"from", c.from}, {"to", c.to}});
      std::cout << Dump(OJson{
                       {"mac", FormatMac(current)}, {"same", changes.empty()}, {"changes", list}})
                << '\n';
    } else if (changes.empty()) {
      std::cout << Say(TextId::DiffSame, {FormatMac(current)}) << '\n';
    } else {
      for (const FieldChange& c : changes)
        std::cout << InfoOf(c.field).key << ": " << c.from << " -> " << c.to << '\n';
    }
    return changes.empty() ? kExitDone : kExitDiffers;
  }

  report = RunUnit(link, request.port, values, options, view, &hooks);
  if (report.haveBefore && !hooks.warned)
    WarnFindings(CheckAddresses(report.wanted));
  const int code = ExitCodeOf(report);
  if (InterruptCount() > 0 && !report.accepted.empty())
    std::cerr << "velkorin-cli: " << T(TextId::InterruptedWriteFinished) << '\n';
  switch (report.status) {
    case UnitStatus::Failed:
      return ReportFailure(report.failure, request.port, json);
    case UnitStatus::OtherUnit:
      std::cerr << "velkorin-cli: "
                << Say(TextId::OtherUnitAnswered,
                       {request.port, FormatMac(report.before), *request.expectMac})
                << '\n';
      if (json) {
        std::cout << Dump(OJson{{"error", code},
                                {"message", T(TextId::OtherUnitMessage)},
                                {"command", nullptr},
                                {"mac", FormatMac(report.before)}})
                  << '\n';
      }
      return code;
    case UnitStatus::PartlyWritten: {
      std::cerr << Say(TextId::DetailLine, {Detail(report.failure, request.port)}) << '\n';
      std::cerr << "velkorin-cli: "
                << (report.accepted.empty()
                        ? T(TextId::PartlyWrittenNothing)
                        : Say(TextId::PartlyWritten, {JoinCommands(report.accepted)}))
                << '\n';
      if (json) {
        OJson j = FailureJson(report.failure, request.port, code);
        j["accepted"] = AcceptedCommands(report.accepted);
        j["unconfirmed"] = std::string(":") + report.failure.command;
        std::cout << Dump(j) << '\n';
      }
      return code;
    }
    case UnitStatus::Unchanged:
      std::cerr << "velkorin-cli: " << T(TextId::AlreadyHoldsEveryValue) << '\n';
      PrintSettings(report.before, json);
      return code;
    case UnitStatus::Done:
    case UnitStatus::Mismatch:
      PrintSettings(report.after, json);
      if (report.status == UnitStatus::Mismatch)
        std::cerr << "velkorin-cli: " << T(TextId::EchoDiffers) << '\n';
      return code;
  }
  return code;
}

int RunPorts(bool json, bool verbose) {
  const PortNameList list = BuildPortNameList(DetectOsFamily());
  if (!list.failure.empty())
    std::cerr << "velkorin-cli: " << Say(TextId::PortDiscoveryFailed, {list.failure}) << '\n';
  std::vector<PortDetails> details;
  for (std::size_t i = 0; i < list.names.size(); ++i)
    details.push_back(
        DescribePort(list.ports[i].portName.empty() ? list.names[i] : list.ports[i].portName));
  if (json) {
    OJson array = OJson::array();
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      OJson port = {{"name", list.names[i]},
                    {"devicePath", list.ports[i].devicePath},
                    {"friendlyName", list.ports[i].friendlyName},
                    {"console", details[i].isConsole}};
      if (verbose) {
        port["usbVendorId"] = details[i].usbVendorId;
        port["usbProductId"] = details[i].usbProductId;
        port["serialNumber"] = details[i].serialNumber;
        port["byIdLink"] = details[i].byIdLink;
      }
      array.push_back(std::move(port));
    }
    std::cout << Dump(array) << '\n';
    return kExitDone;
  }
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    std::cout << list.names[i];
    if (!list.ports[i].devicePath.empty())
      std::cout << '\t' << list.ports[i].devicePath;
    if (!list.ports[i].friendlyName.empty())
      std::cout << '\t' << list.ports[i].friendlyName;
    if (details[i].isConsole)
      std::cout << '\t' << T(TextId::PortConsole);
    std::cout << '\n';
    if (!verbose)
      continue;
    if (!details[i].usbVendorId.empty()) {
      std::cout << "  usb " << details[i].usbVendorId << ':' << details[i].usbProductId;
      if (!details[i].serialNumber.empty())
        std::cout << ' ' << Say(TextId::PortSerialNumber, {details[i].serialNumber});
      std::cout << '\n';
    }
    if (!details[i].byIdLink.empty())
      std::cout << "  by-id " << details[i].byIdLink << '\n';
  }
  return kExitDone;
}

// ---- scan -----------------------------------------------------------------------------------

std::string_view ProbeStatusName(ProbeStatus status) {
  switch (status) {
    case ProbeStatus::Gateway:
      return "gateway";
    case ProbeStatus::NoAnswer:
      return "no answer";
    case ProbeStatus::OtherReply:
      return "not a gateway";
    case ProbeStatus::OpenFailed:
      return "not opened";
    case ProbeStatus::SendFailed:
      return "send failed";
  }
  return "no answer";
}

// The same, as a person reads it.
std::string ProbeStatusText(ProbeStatus status) {
  switch (status) {
    case ProbeStatus::Gateway:
      return T(TextId::ScanGateway);
    case ProbeStatus::NoAnswer:
      return T(TextId::ScanNoAnswer);
    case ProbeStatus::OtherReply:
      return T(TextId::ScanNotGateway);
    case ProbeStatus::OpenFailed:
      return T(TextId::ScanNotOpened);
    case ProbeStatus::SendFailed:
      return T(TextId::ScanSendFailed);
  }
  return T(TextId::ScanNoAnswer);
}

// One ":O" on each port that may be asked: the ones named, else the listed ones that are not the
// console. 0 when a gateway answered somewhere, 1 when none did.
int RunScan(const std::vector<std::string>& named, bool json) {
  std::vector<std::string> probed = named;
  std::vector<std::string> consoles;
  if (named.empty()) {
    const PortNameList list = BuildPortNameList(DetectOsFamily());
    if (!list.failure.empty())
      std::cerr << "velkorin-cli: " << Say(TextId::PortDiscoveryFailed, {list.failure}) << '\n';
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      const std::string& portName =
          list.ports[i].portName.empty() ? list.names[i] : list.ports[i].portName;
      if (DescribePort(portName).isConsole)
        consoles.push_back(list.names[i]);
      else
        probed.push_back(list.names[i]);
    }
  }
  const std::vector<ProbeResult> results =
      ProbeGateways(probed, [] { return std::make_unique<SerialLink>(); });
  const bool found = std::any_of(results.begin(), results.end(), [](const ProbeResult& r) {
    return r.status == ProbeStatus::Gateway;
  });
  if (json) {
    OJson array = OJson::array();
    for (const ProbeResult& r : results) {
      OJson port = {{"port", r.portName}, {"status", ProbeStatusName(r.status)}};
      if (r.status == ProbeStatus::Gateway)
        port["mac"] = FormatMac(r.settings);
      if (!r.linkError.text.empty() && r.status != ProbeStatus::Gateway)
        port["detail"] = r.linkError.text;
      array.push_back(std::move(port));
    }
    for (const std::string& name : consoles)
      array.push_back({{"port", name}, {"status", "console, not probed"}});
    std::cout << Dump(array) << '\n';
    return found ? kExitDone : 1;
  }
  for (const ProbeResult& r : results) {
    std::cout << r.portName << '\t' << ProbeStatusText(r.status);
    if (r.status == ProbeStatus::Gateway)
      std::cout << '\t' << FormatMac(r.settings);
    else if (r.status == ProbeStatus::OpenFailed && !r.linkError.text.empty())
      std::cout << '\t' << r.linkError.text;
    std::cout << '\n';
  }
  for (const std::string& name : consoles)
    std::cout << name << '\t' << T(TextId::ScanConsole) << '\n';
  return found ? kExitDone : 1;
}

// ---- plans ----------------------------------------------------------------------------------

std::string ResultName(UnitStatus status) {
  switch (status) {
    case UnitStatus::Done:
      return "done";
    case UnitStatus::Unchanged:
      return "unchanged";
    case UnitStatus::OtherUnit:
      return "other-unit";
    case UnitStatus::Failed:
      return "failed";
    case UnitStatus::PartlyWritten:
      return "partly-written";
    case UnitStatus::Mismatch:
      return "mismatch";
  }
  return "failed";
}

// A result as a person reads it; the JSON and the station's log keep the names above.
std::string ResultText(const std::string& result) {
  const std::pair<std::string_view, TextId> names[] = {
      {"done", TextId::ResultDone},
      {"unchanged", TextId::ResultUnchanged},
      {"other-unit", TextId::ResultOtherUnit},
      {"failed", TextId::ResultFailed},
      {"partly-written", TextId::ResultPartlyWritten},
      {"mismatch", TextId::ResultMismatch},
      {"skipped", TextId::ResultSkipped},
      {"interrupted", TextId::ResultInterrupted},
      {"no-row", TextId::ResultNoRow},
  };
  for (const auto& [name, id] : names) {
    if (name == result)
      return T(id);
  }
  return result;
}

OJson ProfileValuesJson(const WriteValues& values) {
  OJson j = OJson::object();
  GatewaySettings s;
  ApplyWriteValues(values, s);
  for (const FieldInfo& f : Fields()) {
    if (!values.Has(f.field))
      continue;
    const std::string text = FieldText(f.field, s);
    const bool isText = f.field == Field::Ip || f.field == Field::Subnet ||
                        f.field == Field::Gateway || f.field == Field::ServerIp ||
                        f.field == Field::Parity;
    if (isText)
      j[f.key] = text;
    else
      j[f.key] = std::stoll(text);
  }
  return j;
}

OJson UnitJson(const UnitReport& report, const std::string& port) {
  OJson j = {{"result", ResultName(report.status)}};
  j["mac"] = report.haveBefore ? OJson(FormatMac(report.before)) : OJson(nullptr);
  OJson changed = OJson::array();
  const bool wrote = report.status == UnitStatus::Done || report.status == UnitStatus::Mismatch ||
                     report.status == UnitStatus::PartlyWritten;
  for (const FieldChange& c : wrote ? report.changes : std::vector<FieldChange>{})
    changed.push_back(InfoOf(c.field).key);
  j["changed"] = changed;
  j["accepted"] = AcceptedCommands(report.accepted);
  if (report.status == UnitStatus::PartlyWritten)
    j["unconfirmed"] = std::string(":") + report.failure.command;
  if (report.status == UnitStatus::Failed || report.status == UnitStatus::PartlyWritten) {
    j["error"] = ExitCodeOf(report);
    j["message"] = std::string(Translate(FailureMessage(report.failure.outcome), TextLanguage()));
    j["detail"] = Detail(report.failure, port);
  }
  if (report.status == UnitStatus::Mismatch) {
    OJson list = OJson::array();
    for (const FieldChange& c : report.mismatches)
      list.push_back({{"key", InfoOf(c.field).key}, {"wanted", c.from}, {"found", c.to}});
    j["mismatches"] = list;
  }
  return j;
}

std::string UnitText(const UnitReport& report, const std::string& port) {
  std::string text = ResultText(ResultName(report.status));
  if (report.haveBefore)
    text += " " + FormatMac(report.before);
  const bool wrote = report.status == UnitStatus::Done || report.status == UnitStatus::Mismatch ||
                     report.status == UnitStatus::PartlyWritten;
  if (!report.changes.empty() && wrote) {
    text += " (";
    for (std::size_t i = 0; i < report.changes.size(); ++i)
      text += (i ? ", " : "") + std::string(InfoOf(report.changes[i].field).key);
    text += ")";
  }
  if (report.status == UnitStatus::Failed || report.status == UnitStatus::PartlyWritten)
    text += ": " + Detail(report.failure, port);
  if (report.status == UnitStatus::PartlyWritten)
    text += "; " + Say(TextId::UnitAccepted, {JoinCommands(report.accepted)});
  if (report.status == UnitStatus::Mismatch) {
    text += ": " + T(TextId::UnitReadBack);
    for (const FieldChange& c : report.mismatches)
      text += " " + Say(TextId::UnitWanted, {InfoOf(c.field).key, c.to, c.from});
  }
  return text;
}

// Loads a plan and checks it whole; the refusals are printed and false returned.
bool LoadPlan(const std::string& path, bool allowOdd, bool requirePort,
              std::vector<Profile>& plan) {
  std::string text, error;
  if (!ReadWholeFile(path, text, error)) {
    std::cerr << "velkorin-cli: " << error << '\n';
    return false;
  }
  auto parsed = PlanFromText(text, error, requirePort, TextLanguage());
  if (!parsed) {
    std::cerr << "velkorin-cli: " << Say(TextId::PlanNothingOpened, {path, error}) << '\n';
    return false;
  }
  plan = std::move(*parsed);
  bool conflicts = false, oddAddresses = false;
  for (const std::string& conflict : FindPlanConflicts(plan, TextLanguage())) {
    std::cerr << "velkorin-cli: " << path << ": " << conflict << '\n';
    conflicts = true;
  }
  for (const Profile& p : plan) {
    for (const AddressFinding& f : CheckProfileAddresses(p.values)) {
      std::cerr << "velkorin-cli: "
                << Say(allowOdd ? TextId::PlanRowWarning : TextId::PlanRowFinding,
                       {path, std::to_string(p.line), DescribeFinding(f, TextLanguage())})
                << '\n';
      oddAddresses = oddAddresses || !allowOdd;
    }
  }
  // The flag is named only where it would help: it lets odd addresses through, not conflicts.
  if (oddAddresses)
    std::cerr << "velkorin-cli: " << Say(TextId::PlanRefused, {path}) << '\n';
  else if (conflicts)
    std::cerr << "velkorin-cli: " << Say(TextId::PlanRefusedConflicts, {path}) << '\n';
  return !conflicts && !oddAddresses;
}

// Rows being written, for the report of a stop at once.
class PlanStopReport {
 public:
  void Begin(int row, const std::string& port) {
    const std::lock_guard lock(mutex_);
    inFlight_[row] = port;
    Publish();
  }
  void End(int row) {
    const std::lock_guard lock(mutex_);
    inFlight_.erase(row);
    Publish();
  }

 private:
  void Publish() {
    std::string rows;
    for (const auto& [row, port] : inFlight_)
      rows += " " + Say(TextId::RowOnPort, {std::to_string(row), port});
    const std::string text =
        "velkorin-cli: " +
        (inFlight_.empty() ? T(TextId::StopNoRow) : Say(TextId::StopRows, {rows})) + "\n";
    SetStopReport(text, inFlight_.empty() ? kExitInterrupted : kExitPartlyWritten);
  }
  std::mutex mutex_;
  std::map<int, std::string> inFlight_;
};

class RowHooks : public UnitHooks {
 public:
  RowHooks(PlanStopReport& stop, int row, std::string port)
      : stop_(stop), row_(row), port_(std::move(port)) {}
  // After a first Ctrl+C, rows whose write is yet to start are left alone: the interrupt lets
  // the writes already on the line finish, it does not start new ones.
  bool WriteStarting(const GatewaySettings&) override {
    EnterWrite();
    if (InterruptCount() > 0) {
      LeaveWrite();
      return false;
    }
    stop_.Begin(row_, port_);
    return true;
  }
  void WriteEnded() override {
    stop_.End(row_);
    LeaveWrite();
  }

 private:
  PlanStopReport& stop_;
  int row_;
  std::string port_;
};

struct ApplyRequest {
  std::string planPath, reportPath;
  int jobs = 4;
  bool json = false, force = false, allowOdd = false;
};

int RunApply(const ApplyRequest& request, const Tracing& tracing) {
  std::vector<Profile> plan;
  if (!LoadPlan(request.planPath, request.allowOdd, true, plan))
    return kExitUsage;
  std::ofstream reportFile;
  if (!request.reportPath.empty()) {
    reportFile.open(request.reportPath, std::ios::trunc);
    if (!reportFile) {
      std::cerr << "velkorin-cli: " << Say(TextId::CannotBeWritten, {request.reportPath}) << '\n';
      return kExitUsage;
    }
  }
  SetStopReport("velkorin-cli: " + T(TextId::InterruptedNoRow) + "\n", kExitInterrupted);

  // One worker per port; a port's rows in plan order.
  std::vector<std::string> ports;
  std::map<std::string, std::vector<const Profile*>> rowsOfPort;
  for (const Profile& p : plan) {
    if (rowsOfPort.find(*p.port) == rowsOfPort.end())
      ports.push_back(*p.port);
    rowsOfPort[*p.port].push_back(&p);
  }
  std::mutex outputLock;
  std::map<std::string, int> counts;
  PlanStopReport stop;
  std::atomic<std::size_t> nextPort{0};
  auto worker = [&] {
    SilentView view;
    for (;;) {
      const std::size_t index = nextPort++;
      if (index >= ports.size())
        return;
      const std::string& port = ports[index];
      for (const Profile* row : rowsOfPort[port]) {
        UnitReport report;
        if (InterruptCount() == 0) {
          SerialLink serial;
          TracingLink link(serial, std::cerr, stderrLock, tracing.frames, false, TextLanguage());
          RowHooks hooks(stop, row->line, port);
          UnitOptions options;
          options.force = request.force;
          options.readBack = true;
          options.expectMac = row->mac;
          report = RunUnit(link, port, row->values, options, view, &hooks);
        }
        const bool skipped = report.stopped || (InterruptCount() > 0 && !report.haveBefore &&
                                                report.failure.outcome == ExchangeOutcome::Done);
        OJson j = {{"row", row->line}, {"port", port}};
        if (skipped) {
          j["result"] = "skipped";
        } else {
          j.update(UnitJson(report, port));
        }
        const std::lock_guard lock(outputLock);
        ++counts[j["result"].get<std::string>()];
        if (request.json) {
          std::cout << Dump(j) << '\n' << std::flush;
        } else {
          std::cout << Say(TextId::RowLine,
                           {std::to_string(row->line), port,
                            skipped ? T(TextId::RowSkipped) : UnitText(report, port)})
                    << '\n'
                    << std::flush;
        }
        if (reportFile.is_open())
          reportFile << Dump(j) << '\n' << std::flush;
      }
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(request.jobs), ports.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i)
    threads.emplace_back(worker);
  for (std::thread& t : threads)
    t.join();

  int failed = 0;
  for (const auto& [result, count] : counts) {
    if (result != "done" && result != "unchanged" && result != "skipped")
      failed += count;
  }
  if (request.json) {
    OJson summary = {{"rows", plan.size()}, {"failed", failed}};
    for (const auto& [result, count] : counts)
      summary[result] = count;
    std::cout << Dump(OJson{{"summary", summary}}) << '\n';
  } else {
    std::string tally;
    for (const auto& [result, count] : counts) {
      tally += (tally.empty() ? "" : ", ") +
               Say(TextId::ApplyCount, {std::to_string(count), ResultText(result)});
    }
    std::cout << Say(TextId::ApplySummary, {std::to_string(plan.size()), tally}) << '\n';
  }
  if (failed > 0)
    return kExitRowsFailed;
  return counts.count("skipped") ? kExitInterrupted : kExitDone;
}

// ---- the commissioning station ------------------------------------------------------------

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

struct StationRequest {
  std::string port, planPath, logPath;
  int pollMs = 500;
  bool allowOdd = false;
};

// The station's log, appended a line at a time and put on disk before the station goes on.
class StationLogFile {
 public:
  // `text` is what the file holds now. A last line torn by a crash is ended first, so the next
  // entry starts a line of its own instead of being lost with the fragment.
  bool Open(const std::string& path, std::string_view text) {
    file_ = std::fopen(path.c_str(), "ab");
    if (file_ == nullptr)
      return false;
    if (!text.empty() && text.back() != '\n')
      return std::fputc('\n', file_) != EOF && std::fflush(file_) == 0 && SyncToDisk(file_);
    return true;
  }
  ~StationLogFile() {
    if (file_ != nullptr)
      std::fclose(file_);
  }
  bool Append(const StationEntry& entry) {
    const std::string line = StationEntryJson(entry) + "\n";
    return std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
           std::fflush(file_) == 0 && SyncToDisk(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

int RunStation(const StationRequest& request, const Tracing& tracing) {
  std::vector<Profile> plan;
  if (!LoadPlan(request.planPath, request.allowOdd, false, plan))
    return kExitUsage;
  std::string text, error;
  std::ifstream existing(request.logPath, std::ios::binary);
  if (existing) {
    std::stringstream buffer;
    buffer << existing.rdbuf();
    text = buffer.str();
  }
  StationMemory memory = ReadStationLog(text);
  if (memory.unreadable > 0) {
    std::cerr << "velkorin-cli: "
              << Say(TextId::LogLinesPassedOver,
                     {request.logPath, std::to_string(memory.unreadable)})
              << '\n';
  }
  // A row number names a line of the plan. If the plan was edited since the log began, the line
  // that a unit was given may now hold another row, which the next unit would be given too.
  for (const auto& [line, values] : memory.valuesOfRow) {
    const auto row =
        std::find_if(plan.begin(), plan.end(), [&](const Profile& p) { return p.line == line; });
    if (row == plan.end() || CanonicalValues(Dump(ProfileValuesJson(row->values))) != values) {
      std::cerr << "velkorin-cli: "
                << Say(TextId::PlanChangedSinceLog,
                       {request.planPath, std::to_string(line), request.logPath})
                << '\n';
      return kExitUsage;
    }
  }
  StationLogFile log;
  if (!log.Open(request.logPath, text)) {
    std::cerr << "velkorin-cli: " << Say(TextId::CannotBeWritten, {request.logPath}) << '\n';
    return kExitUsage;
  }
  const bool bell = IsTerminal(stdout);
  SetStopReport("velkorin-cli: " + T(TextId::StationStopped) + "\n", kExitDone);
  std::cout << Say(TextId::StationWaiting, {request.port, std::to_string(plan.size()),
                                            std::to_string(memory.givenRows.size())})
            << std::endl;

  SerialLink serial;
  TracingLink link(serial, std::cerr, stderrLock, tracing.frames, false, TextLanguage());
  SilentView view;
  const auto macStep = ReadExchangeSteps().first(1);
  auto probe = [&]() -> std::optional<std::string> {
    GatewaySettings s;
    if (RunExchangeSteps(link, request.port, s, view, macStep, {}).outcome !=
        ExchangeOutcome::Done) {
      return std::nullopt;
    }
    return FormatMac(s);
  };
  auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(request.pollMs)); };

  while (InterruptCount() == 0) {
    const auto mac = probe();
    if (!mac) {
      pause();
      continue;
    }
    // The row: the one this MAC already has, the one that insists on it, or the next free one.
    const Profile* row = nullptr;
    if (const auto it = memory.rowOfMac.find(*mac); it != memory.rowOfMac.end()) {
      for (const Profile& p : plan)
        row = p.line == it->second ? &p : row;
    } else {
      for (const Profile& p : plan) {
        if (p.mac == *mac && !memory.givenRows.count(p.line))
          row = &p;
      }
      for (const Profile& p : plan) {
        if (row == nullptr && !p.mac && !memory.givenRows.count(p.line))
          row = &p;
      }
    }
    StationEntry entry{UtcNow(), *mac, 0, "", "", ""};
    std::string line;
    if (row == nullptr) {
      entry.result = "no-row";
      entry.detail =
          memory.rowOfMac.count(*mac) ? T(TextId::RowNoLongerInPlan) : T(TextId::NoRowLeftForUnit);
      log.Append(entry);
      line = Say(TextId::NoRowLeftUnplug, {*mac});
    } else {
      entry.row = row->line;
      entry.values = Dump(ProfileValuesJson(row->values));
      const bool recheck = memory.rowOfMac.count(*mac) > 0;
      // The row is the MAC's from here on, even if the station dies mid-write.
      EnterWrite();
      SetStopReport("velkorin-cli: " +
                        Say(TextId::StopWhileSettingUp, {*mac, std::to_string(row->line)}) + "\n",
                    kExitPartlyWritten);
      entry.result = "started";
      if (!log.Append(entry)) {
        LeaveWrite();
        std::cerr << "velkorin-cli: " << Say(TextId::CannotBeWritten, {request.logPath}) << '\n';
        return kExitUsage;
      }
      memory.rowOfMac[*mac] = row->line;
      memory.givenRows.insert(row->line);
      UnitOptions options;
      options.readBack = true;
      options.expectMac = *mac;
      const UnitReport report = RunUnit(link, request.port, row->values, options, view);
      switch (report.status) {
        case UnitStatus::Done:
        case UnitStatus::Unchanged:
        case UnitStatus::Mismatch:
        case UnitStatus::OtherUnit:
          entry.result = ResultName(report.status);
          break;
        case UnitStatus::Failed:
          entry.result = "failed";
          break;
        case UnitStatus::PartlyWritten:
          entry.result = "interrupted";
          break;
      }
      entry.time = UtcNow();
      // The row stays given even if this line is lost: its "started" line is on disk.
      entry.detail =
          report.status == UnitStatus::Failed || report.status == UnitStatus::PartlyWritten
              ? Say(TextId::DetailAccepted,
                    {Detail(report.failure, request.port), JoinCommands(report.accepted)})
              : "";
      if (!log.Append(entry))
        std::cerr << "velkorin-cli: " << Say(TextId::ResultNotWritten, {request.logPath}) << '\n';
      if (entry.result == "done" || entry.result == "unchanged")
        memory.doneMacs.insert(*mac);
      else
        memory.doneMacs.erase(*mac);
      LeaveWrite();
      SetStopReport("velkorin-cli: " + T(TextId::StationStopped) + "\n", kExitDone);
      line = Say(TextId::StationUnitLine,
                 {*mac, std::to_string(row->line), ResultText(entry.result)}) +
             (recheck ? " " + T(TextId::CheckedAgain) : "") + " " + entry.values;
      if (!entry.detail.empty())
        line += ": " + entry.detail;
    }
    std::cout << line << (bell ? "\a" : "") << std::endl;
    // Wait until this unit is unplugged (or another one answers in its place).
    while (InterruptCount() == 0) {
      const auto now = probe();
      if (!now || *now != *mac)
        break;
      pause();
    }
  }
  std::cout << Say(TextId::StationDone, {std::to_string(memory.doneMacs.size())}) << std::endl;
  return kExitDone;
}

// ---- the command line ---------------------------------------------------------------------

// The first refusal of a value flag, worded whole; CLI11 only learns that there was one.
std::string& FlagRefusal() {
  static std::string refusal;
  return refusal;
}

// A value flag: the text is checked by the same rules as a profile's, so a refusal reads the
// same from either ("invalid value for --server-port: expected 1-65535").
CLI::Validator FieldValidator(Field field) {
  return CLI::Validator(
      [field](std::string& text) -> std::string {
        WriteValues values;
        std::optional<std::string> refusal;
        GatewaySettings probe;
        if (!values.SetText(field, text)) {
          refusal = Say(TextId::InvalidValue, {NameOf(field, Naming::Flag, TextLanguage()),
                                               T(TextId::ExpectWholeDecimal)});
        } else {
          refusal = ApplyWriteValues(values, probe, Naming::Flag, TextLanguage());
        }
        if (!refusal)
          return {};
        if (FlagRefusal().empty())
          FlagRefusal() = *refusal;
        return *refusal;
      },
      "", "");
}

// Adds the ten value flags to `command`, each filling `values`.
void AddValueFlags(CLI::App* command, WriteValues& values) {
  for (const FieldInfo& f : Fields()) {
    command
        ->add_option_function<std::string>(
            std::string("--") + f.flag,
            [&values, field = f.field](const std::string& text) { values.SetText(field, text); },
            T(f.help))
        ->check(FieldValidator(f.field));
  }
}

int Main(int argc, char** argv) {
  PrepareConsole();
  TextLanguage() = LanguageOfArguments(argc, argv);
  SetStopReport("velkorin-cli: " + T(TextId::Interrupted) + "\n", kExitInterrupted);
  SetLettingFinishText("velkorin-cli: " + T(TextId::LettingWriteFinish) + "\n");
  InstallInterruptHandling();
  CLI::App app{T(TextId::CliAbout), "velkorin-cli"};
  app.formatter(std::make_shared<HelpFormatter>());
  app.option_defaults()->group(T(TextId::HelpOptions));
  app.group(T(TextId::HelpCommands));  // the commands take it from the program
  app.set_help_flag("-h,--help", T(TextId::CliHelpFlag));
  app.set_version_flag("-V,--version", std::string("velkorin-cli ") + VELKORIN_VERSION,
                       T(TextId::CliVersionFlag));
  app.require_subcommand(1, 1);
  bool verbose = false;
  app.add_flag("-v,--verbose", verbose, T(TextId::CliVerboseFlag));
  std::string lang;
  app.add_option("--lang", lang, T(TextId::CliLangOption))->check(CLI::IsMember({"ko", "en"}));
  app.fallthrough();

  std::string port;
  bool json = false;
  const std::string portHelp = T(TextId::CliPortOption);
  auto* read = app.add_subcommand("read", T(TextId::CliReadCommand));
  read->add_option("--port", port, portHelp)->required();
  read->add_flag("--json", json, T(TextId::CliJsonObjectFlag));

  WriteRequest writeRequest;
  std::string fromPath;
  auto* write = app.add_subcommand("write", T(TextId::CliWriteCommand));
  write->add_option("--port", port, portHelp)->required();
  write->add_flag("--json", json, T(TextId::CliJsonObjectFlag));
  write->add_option("--from", fromPath, T(TextId::CliFromOption));
  std::string expectMac;
  write->add_option("--expect-mac", expectMac, T(TextId::CliExpectMacOption))->expected(0, 1);
  write->add_flag("--force", writeRequest.force, T(TextId::CliForceFlag));
  WriteValues flagValues;
  AddValueFlags(write, flagValues);

  auto* diff = app.add_subcommand("diff", T(TextId::CliDiffCommand));
  diff->add_option("--port", port, portHelp)->required();
  diff->add_option("--from", fromPath, T(TextId::CliFromOption));
  diff->add_flag("--json", json, T(TextId::CliJsonObjectFlag));
  AddValueFlags(diff, flagValues);

  ApplyRequest applyRequest;
  auto* apply = app.add_subcommand("apply", T(TextId::CliApplyCommand));
  apply->add_option("--plan", applyRequest.planPath, T(TextId::CliPlanOption))->required();
  apply->add_option("--jobs", applyRequest.jobs, T(TextId::CliJobsOption))
      ->check(CLI::Range(1, 64));
  apply->add_option("--report", applyRequest.reportPath, T(TextId::CliReportOption));
  apply->add_flag("--json", json, T(TextId::CliJsonLinesFlag));
  apply->add_flag("--force", applyRequest.force, T(TextId::CliForceRowsFlag));
  apply->add_flag("--allow-odd-addresses", applyRequest.allowOdd, T(TextId::CliAllowOddFlag));

  StationRequest stationRequest;
  auto* station = app.add_subcommand("station", T(TextId::CliStationCommand));
  station->add_option("--port", stationRequest.port, portHelp)->required();
  station->add_option("--plan", stationRequest.planPath, T(TextId::CliPlanOption))->required();
  station->add_option("--log", stationRequest.logPath, T(TextId::CliLogOption))->required();
  station->add_option("--poll-ms", stationRequest.pollMs, T(TextId::CliPollMsOption))
      ->check(CLI::Range(10, 60000));
  station->add_flag("--allow-odd-addresses", stationRequest.allowOdd, T(TextId::CliAllowOddFlag));

  auto* ports = app.add_subcommand("ports", T(TextId::CliPortsCommand));
  ports->add_flag("--json", json, T(TextId::CliJsonArrayFlag));

  std::vector<std::string> scanPorts;
  auto* scan = app.add_subcommand("scan", T(TextId::CliScanCommand));
  scan->add_option("--port", scanPorts, T(TextId::CliScanPortOption));
  scan->add_flag("--json", json, T(TextId::CliJsonArrayFlag));
  TranslateHelpWords(app);

  // CLI11 would only say that a command is missing; name the word it did not know.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--lang") {
      ++i;  // its value is no command
      continue;
    }
    if (word.empty() || word[0] == '-')
      continue;
    bool known = false;
    for (const CLI::App* command : app.get_subcommands({}))
      known = known || command->get_name() == word;
    if (!known) {
      return UsageError(Say(TextId::UnknownCommand, {word}), false);
    }
    // And an option the command does not have, which CLI11 reports only after a missing
    // required one ("--prot" would read as "--port is required").
    const CLI::App* command = app.get_subcommand(word);
    for (int k = i + 1; k < argc; ++k) {
      std::string option = argv[k];
      if (option.size() < 2 || option[0] != '-' || option == "--")
        continue;
      option = option.substr(0, option.find('='));
      if (command->get_option_no_throw(option) == nullptr &&
          app.get_option_no_throw(option) == nullptr && option != "-h" && option != "--help") {
        return UsageError(Say(TextId::UnknownOption, {option, word}), false);
      }
    }
    break;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ValidationError& e) {
    const bool wantsJson = std::any_of(argv + 1, argv + argc,
                                       [](const char* a) { return std::string(a) == "--json"; });
    // The value flags' refusals read as they always have; other options keep CLI11's words.
    if (!FlagRefusal().empty())
      return UsageError(FlagRefusal(), wantsJson);
    app.exit(e);
    return kExitUsage;
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  }

  Tracing tracing;
  tracing.frames = verbose;
  tracing.waits = !verbose && IsTerminal(stderr);

  if (*read)
    return RunRead(port, json, tracing);
  if (*ports)
    return RunPorts(json, verbose);
  if (*scan)
    return RunScan(scanPorts, json);
  if (*apply) {
    applyRequest.json = json;
    return RunApply(applyRequest, tracing);
  }
  if (*station)
    return RunStation(stationRequest, tracing);

  // write and diff: the profile first, then the flags over it.
  writeRequest.port = port;
  writeRequest.json = json;
  writeRequest.diffOnly = diff->parsed();
  WriteValues values;
  if (!fromPath.empty()) {
    std::string text, error;
    if (!ReadWholeFile(fromPath, text, error))
      return UsageError(error, json);
    auto profile = ProfileFromJson(text, error, TextLanguage());
    if (!profile)
      return UsageError(Say(TextId::NothingSent, {fromPath, error}), json);
    values = profile->values;
    // The profile's MAC only binds when asked to: a profile is often read from one unit to be
    // written to others.
    if (write->get_option("--expect-mac")->count() > 0 && expectMac.empty() && profile->mac)
      expectMac = *profile->mac;
  } else if (*diff) {
    if (flagValues.Empty())
      return UsageError(T(TextId::DiffNeedsValues), json);
  }
  values.Overlay(flagValues);
  if (write->parsed() && write->get_option("--expect-mac")->count() > 0 && expectMac.empty()) {
    return UsageError(T(TextId::ExpectMacNeedsMac), json);
  }
  if (!expectMac.empty()) {
    const auto mac = NormaliseMac(expectMac);
    if (!mac)
      return UsageError(Say(TextId::InvalidValue, {"--expect-mac", T(TextId::ExpectMac)}), json);
    writeRequest.expectMac = *mac;
  }
  if (values.Empty())
    return UsageError(T(TextId::WriteNeedsValues), json);
  writeRequest.values = values;
  return RunWriteOrDiff(writeRequest, tracing);
}

}  // namespace
}  // namespace velkorin::cli

int main(int argc, char** argv) {
  return velkorin::cli::Main(argc, argv);
}
