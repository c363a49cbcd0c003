// diff: what a write would change, without writing.
#include <iostream>

#include "cli/command.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/value_options.h"
#include "cli/write_stops.h"
#include "commissioning/json_text.h"

namespace velkorin::cli {
namespace {

// Reads the unit, lays the requested values over a copy of what it holds, and prints the
// difference. Only ReadExchangeSteps run, and nothing is written. It returns kExitDone only when
// no field would change and no unfinished write is recorded for the unit's MAC. Otherwise it
// returns kExitDiffers, or the code from ReportFailure when the read fails.
int RunDiff(CommandContext& context, const WriteRequest& request) {
  const bool json = context.json;
  const auto link = context.makeLink(context.tracing.waits);
  ConsoleView view;
  GatewaySettings current;
  // The read fills `current`. Any outcome other than Done ends the command here with the
  // exchange's failure report, before anything is compared.
  const ExchangeResult r =
      RunExchangeSteps(*link, request.port, current, view, ReadExchangeSteps());
  if (r.outcome != ExchangeOutcome::Done)
    return ReportFailure(r, request.port, json);
  // With no record in the context, no unfinished write can be flagged. The check is keyed by the
  // MAC the unit has just reported, not by anything in the request.
  const bool unfinished =
      context.record != nullptr && context.record->IsUnfinished(FormatMac(current));
  if (unfinished)
    NoteUnfinished(request.port, current);
  // `wanted` starts as a full copy of the unit's values, so any field the request leaves out stays
  // equal to `current` and never shows as a change. For example, a request that sets one field
  // yields at most one FieldChange.
  GatewaySettings wanted = current;
  ApplyWriteValues(request.values, wanted);
  // Findings are checked on the combined result, since they need the unit's values where the
  // request is silent. They are warned in both output modes, and under --json they are also
  // listed.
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
    // "current" is parsed from SettingsJson's text so it nests as an object rather than as a
    // quoted string.
    OJson j{{"mac", FormatMac(current)},
            {"same", changes.empty()},
            {"changes", list},
            {"current", OJson::parse(SettingsJson(current))},
            {"findings", odd}};
    // The key is written only when true, so callers must treat its absence as false.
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

}  // namespace

// The Options live behind a shared_ptr because CLI11 binds into them now and the returned lambda
// reads them after parsing. `context` is captured by reference and must outlive the lambda.
std::function<int()> DefineDiff(CLI::App& command, CommandContext& context) {
  struct Options {
    std::string port;
    ValueOptions values;
  };
  auto o = std::make_shared<Options>();
  command.add_option("--port", o->port, T(TextId::CliPortOption))
      ->required()
      ->check(PortNameCheck());
  o->values.from = command.add_option("--from", o->values.fromPath, T(TextId::CliFromOption));
  command.add_flag("--json", context.json, T(TextId::CliJsonObjectFlag));
  AddValueFlags(command, o->values.flagValues);
  return [&context, o] {
    const bool json = context.json;
    WriteRequest request;
    request.port = o->port;
    std::optional<std::string> profileMac;
    // This is refused before any file is read or port opened. A --from given alone passes, even if
    // the profile then holds no values.
    if (o->values.from->count() == 0 && o->values.flagValues.Empty())
      return UsageError(T(TextId::DiffNeedsValues), json);
    if (const auto refused = LoadValues(o->values, json, request.values, profileMac))
      return *refused;
    return RunDiff(context, request);
  };
}

}  // namespace velkorin::cli
