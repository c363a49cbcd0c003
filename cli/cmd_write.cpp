// write: one unit on one port, through the engine.
#include <iostream>
#include <optional>

#include "cli/command.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/value_options.h"
#include "cli/write_stops.h"
#include "commissioning/json_text.h"

namespace velkorin::cli {
namespace {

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

// The console's messages, but the write's own success waits for the unit's end: an echo that
// differs from what was sent is no success, and its warning must not follow one.
class WriteConsoleView : public ConsoleView {
 public:
  void ShowResult(const ExchangeResult& result) override {
    if (result.kind == ExchangeKind::Write && result.outcome == ExchangeOutcome::Done) {
      held_ = result;
      return;
    }
    ConsoleView::ShowResult(result);
  }
  // Says the held success, once; nothing when the write did not end well.
  void TellSuccess() {
    if (held_)
      ConsoleView::ShowResult(*held_);
    held_.reset();
  }

 private:
  std::optional<ExchangeResult> held_;
};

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
              bool json, WriteConsoleView& view) {
  const int code = ExitCodeOfUnit(report);
  if (report.status == Outcome::Done)
    view.TellSuccess();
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
  WriteConsoleView view;
  SingleWriteHooks hooks(context.json);
  UnitOptions options;
  options.force = request.force;
  options.expectMac = request.expectMac;
  options.record = context.record;
  const UnitReport report = RunUnit(*link, request.port, request.values, options, view, &hooks);
  if (report.haveBefore && !hooks.warned)
    WarnFindings(CheckAddresses(report.wanted));
  return TellWrite(context, report, request, context.json, view);
}

}  // namespace

std::function<int()> DefineWrite(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string port, expectMac;
    bool force = false;
    ValueOptions values;
    CLI::Option* expect = nullptr;
  };
  auto o = std::make_shared<Options>();
  command.add_option("--port", o->port, T(TextId::CliPortOption))
      ->required()
      ->check(PortNameCheck());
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

}  // namespace velkorin::cli
