// read, write and diff: one unit on one port.
#include <iostream>

#include "cli/command.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "commissioning/json_text.h"
#include "cli/write_stops.h"

namespace velkorin::cli {
namespace {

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

void AddValueFlags(CLI::App& command, WriteValues& values) {
  for (const FieldInfo& f : Fields()) {
    command
        .add_option_function<std::string>(
            std::string("--") + f.flag,
            [&values, field = f.field](const std::string& text) { values.SetText(field, text); },
            T(f.help))
        ->check(FieldValidator(f.field));
  }
}

// The single write's stop reports, with the address warnings once the unit has been read (they
// need the gateway's values where the request leaves them out), before anything is sent.
class SingleWriteHooks : public WriteStopReports {
 public:
  explicit SingleWriteHooks(bool json)
      : WriteStopReports(ProcessInterruption(), TextLanguage(), json) {}
  bool WriteStarting(const GatewaySettings& wanted) override {
    WarnFindings(CheckAddresses(wanted));
    warned = true;
    return WriteStopReports::WriteStarting(wanted);
  }
  bool warned = false;
};

struct WriteRequest {
  std::string port;
  WriteValues values;
  std::optional<std::string> expectMac;
  bool force = false;
};

int RunDiff(CommandContext& context, const WriteRequest& request) {
  const bool json = context.json;
  const auto link = context.makeLink(context.tracing.waits);
  ConsoleView view;
  GatewaySettings current;
  const ExchangeResult r =
      RunExchangeSteps(*link, request.port, current, view, ReadExchangeSteps());
  if (r.outcome != ExchangeOutcome::Done)
    return ReportFailure(r, request.port, json);
  const bool unfinished =
      context.record != nullptr && context.record->IsUnfinished(FormatMac(current));
  if (unfinished)
    NoteUnfinished(request.port, current);
  GatewaySettings wanted = current;
  ApplyWriteValues(request.values, wanted);
  const std::vector<AddressFinding> findings = CheckAddresses(wanted);
  WarnFindings(findings);
  const auto changes = DiffSettings(current, wanted);
  if (json) {
    OJson list = OJson::array();
    for (const FieldChange& c : changes)
      list.push_back({{"key", InfoOf(c.field).key}, {"from", c.from}, {"to", c.to}});
    // What the unit holds now and what would be odd about the result, so a caller can decide
    // before it writes without reading the unit a second time.
    OJson odd = OJson::array();
    for (const AddressFinding& f : findings)
      odd.push_back(DescribeAddressFinding(f, TextLanguage()));
    OJson j{{"mac", FormatMac(current)}, {"same", changes.empty()}, {"changes", list},
            {"current", OJson::parse(SettingsJson(current))}, {"findings", odd}};
    if (unfinished)
      j["unfinishedWrite"] = true;
    std::cout << Dump(j) << '\n';
  } else if (changes.empty()) {
    std::cout << Say(TextId::DiffSame, {FormatMac(current)}) << '\n';
  } else {
    for (const FieldChange& c : changes)
      std::cout << InfoOf(c.field).key << ": " << c.from << " -> " << c.to << '\n';
  }
  // A unit whose last write was not saved differs from what a write would leave.
  return changes.empty() && !unfinished ? kExitDone : kExitDiffers;
}

// A refusal of the write with nothing sent: the message on stderr (unless said already), and
// under --json its object.
int Refused(int code, const std::string& message, bool json, OJson extra = OJson::object(),
            bool said = false) {
  Failure refusal{code, message};
  refusal.extra = std::move(extra);
  refusal.extra["written"] = false;
  return Tell(refusal, json, said);
}

// A failed exchange (its message said by the exchange's view): the detail line, and under --json
// the failure with what the gateway took.
int ExchangeFailed(const UnitReport& report, const std::string& port, bool json, int code) {
  Failure failure = ExchangeFailure(report.failure, port);
  failure.code = code;
  failure.extra["written"] = Wrote(report.status);
  const bool partly = report.status == Outcome::PartlyWritten;
  if (partly) {
    failure.extra["accepted"] = AcceptedCommands(report.accepted);
    failure.extra["unconfirmed"] = std::string(":") + report.failure.command;
  }
  Tell(failure, json && !partly, true);
  if (partly) {
    Complain(report.accepted.empty() ? T(TextId::PartlyWrittenNothing)
                                     : Say(TextId::PartlyWritten, {JoinCommands(report.accepted)}));
    if (json)
      std::cout << Dump(failure.Json()) << '\n';
  }
  return code;
}

// The values the gateway holds now, as read prints them; under --json with "written".
void PrintHeld(const GatewaySettings& held, bool written, bool json) {
  if (!json) {
    PrintSettings(held, false);
    return;
  }
  OJson j = OJson::parse(SettingsJson(held));
  j["written"] = written;
  std::cout << Dump(j) << '\n';
}

// What became of the write, told once: on stderr for a person, on stdout as values or JSON.
int TellWrite(CommandContext& context, const UnitReport& report, const WriteRequest& request,
              bool json) {
  const int code = ExitCodeOfUnit(report);
  if (InterruptCount() > 0 && !report.accepted.empty())
    Complain(T(TextId::InterruptedWriteFinished));
  if (report.finishedEarlierWrite)
    Complain(Say(TextId::UnfinishedWriteFound, {request.port, FormatMac(report.before)}));
  if (!report.recordError.empty() && report.status != Outcome::RecordFailed)
    Complain(Say(TextId::RecordNotCleared, {report.recordError}));
  if (Wrote(report.status))
    context.written += "\n  " + request.port + " " + FormatMac(report.before);
  switch (report.status) {
    case Outcome::Skipped:
      return Refused(code, T(TextId::StopBeforeWrite), json);
    case Outcome::Failed:
    case Outcome::PartlyWritten:
      return ExchangeFailed(report, request.port, json, code);
    case Outcome::RecordFailed:
      return Refused(code, Say(TextId::RecordNotWrittenNothingSent, {report.recordError}), json);
    case Outcome::OtherUnit:
      Complain(Say(TextId::OtherUnitAnswered,
                   {request.port, FormatMac(report.before), request.expectMac.value_or("")}));
      return Refused(code, T(TextId::OtherUnitMessage), json,
                     OJson{{"mac", FormatMac(report.before)}}, true);
    case Outcome::Unchanged:
      Complain(T(TextId::AlreadyHoldsEveryValue));
      PrintHeld(report.before, false, json);
      return code;
    case Outcome::Done:
    case Outcome::Mismatch:
      PrintHeld(report.after, true, json);
      if (report.status == Outcome::Mismatch)
        Complain(T(TextId::EchoDiffers));
      return code;
    default:  // a single write never ends in the outcomes of plans and stations
      return code;
  }
}

int RunWrite(CommandContext& context, const WriteRequest& request) {
  SetBeforeWriteStop(TextLanguage(), context.json);
  const auto link = context.makeLink(context.tracing.waits);
  ConsoleView view;
  SingleWriteHooks hooks(context.json);
  UnitOptions options;
  options.force = request.force;
  options.expectMac = request.expectMac;
  options.record = context.record;
  const UnitReport report = RunUnit(*link, request.port, request.values, options, view, &hooks);
  if (report.haveBefore && !hooks.warned)
    WarnFindings(CheckAddresses(report.wanted));
  return TellWrite(context, report, request, context.json);
}

// The values of write and diff: the profile first, then the flags over it.
struct ValueOptions {
  std::string fromPath;
  WriteValues flagValues;
  CLI::Option* from = nullptr;
};

// Reads the profile, if one is given; its MAC into `profileMac`.
std::optional<int> LoadValues(const ValueOptions& options, bool json, WriteValues& values,
                              std::optional<std::string>& profileMac) {
  if (options.from->count() > 0) {
    std::string text, error;
    if (!ReadInputFile(options.fromPath, text, error, TextLanguage()))
      return UsageError(options.fromPath.empty() ? Say(TextId::EmptyPath, {"--from"}) : error,
                        json);
    auto profile = ProfileFromJson(text, error, TextLanguage());
    if (!profile)
      return UsageError(Say(TextId::NothingSent, {options.fromPath, error}), json);
    values = profile->values;
    profileMac = profile->mac;
  }
  values.Overlay(options.flagValues);
  return std::nullopt;
}

}  // namespace

std::function<int()> DefineRead(CLI::App& command, CommandContext& context) {
  auto port = std::make_shared<std::string>();
  command.add_option("--port", *port, T(TextId::CliPortOption))->required();
  command.add_flag("--json", context.json, T(TextId::CliJsonObjectFlag));
  return [&context, port] {
    const auto link = context.makeLink(context.tracing.waits);
    ConsoleView view;
    GatewaySettings settings;
    const ExchangeResult r = RunReadExchange(*link, *port, settings, view);
    if (r.outcome != ExchangeOutcome::Done)
      return ReportFailure(r, *port, context.json);
    if (context.record != nullptr && context.record->IsUnfinished(FormatMac(settings)))
      NoteUnfinished(*port, settings);
    PrintSettings(settings, context.json);
    return static_cast<int>(kExitDone);
  };
}

std::function<int()> DefineWrite(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string port, expectMac;
    bool force = false;
    ValueOptions values;
    CLI::Option* expect = nullptr;
  };
  auto o = std::make_shared<Options>();
  command.add_option("--port", o->port, T(TextId::CliPortOption))->required();
  command.add_flag("--json", context.json, T(TextId::CliJsonObjectFlag));
  o->values.from = command.add_option("--from", o->values.fromPath, T(TextId::CliFromOption));
  o->expect = command.add_option("--expect-mac", o->expectMac, T(TextId::CliExpectMacOption))
                  ->expected(0, 1);
  command.add_flag("--force", o->force, T(TextId::CliForceFlag));
  AddValueFlags(command, o->values.flagValues);
  return [&context, o] {
    const bool json = context.json;
    WriteRequest request;
    request.port = o->port;
    request.force = o->force;
    std::optional<std::string> profileMac;
    if (const auto refused = LoadValues(o->values, json, request.values, profileMac))
      return *refused;
    std::string expectMac = o->expectMac;
    // The profile's MAC only binds when asked to: a profile is often read from one unit to be
    // written to others.
    if (o->expect->count() > 0 && expectMac.empty() && profileMac)
      expectMac = *profileMac;
    if (o->expect->count() > 0 && expectMac.empty())
      return UsageError(T(TextId::ExpectMacNeedsMac), json);
    if (!expectMac.empty()) {
      const auto mac = NormaliseMac(expectMac);
      if (!mac)
        return UsageError(Say(TextId::InvalidValue, {"--expect-mac", T(TextId::ExpectMac)}), json);
      request.expectMac = *mac;
    }
    if (request.values.Empty())
      return UsageError(T(TextId::WriteNeedsValues), json);
    return RunWrite(context, request);
  };
}

std::function<int()> DefineDiff(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string port;
    ValueOptions values;
  };
  auto o = std::make_shared<Options>();
  command.add_option("--port", o->port, T(TextId::CliPortOption))->required();
  o->values.from = command.add_option("--from", o->values.fromPath, T(TextId::CliFromOption));
  command.add_flag("--json", context.json, T(TextId::CliJsonObjectFlag));
  AddValueFlags(command, o->values.flagValues);
  return [&context, o] {
    const bool json = context.json;
    WriteRequest request;
    request.port = o->port;
    std::optional<std::string> profileMac;
    if (o->values.from->count() == 0 && o->values.flagValues.Empty())
      return UsageError(T(TextId::DiffNeedsValues), json);
    if (const auto refused = LoadValues(o->values, json, request.values, profileMac))
      return *refused;
    return RunDiff(context, request);
  };
}

// The value flags' refusal, if one was the reason the command line was refused.
const std::string& ValueFlagRefusal() {
  return FlagRefusal();
}

}  // namespace velkorin::cli
