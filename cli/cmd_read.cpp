// read: one unit's values.
#include <iostream>

#include "cli/command.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/site_ledger.h"
#include "cli/value_options.h"
#include "cli/write_stops.h"
#include "commissioning/json_text.h"
#include "gateway/settings_json.h"

namespace velkorin::cli {

// Shared pointers give the option bindings and the lambda one storage that outlives this function.
// `log` is kept so that an absent --log can be told apart from one given with an empty path.
std::function<int()> DefineRead(CLI::App& command, CommandContext& context) {
  auto port = std::make_shared<std::string>();
  auto logPath = std::make_shared<std::string>();
  command.add_option("--port", *port, T(TextId::CliPortOption))->required()->check(PortNameCheck());
  command.add_flag("--json", context.json, T(TextId::CliJsonObjectFlag));
  auto* log = command.add_option("--log", *logPath, T(TextId::CliReadLogOption));
  return [&context, port, logPath, log] {
    // The ledger is taken before the unit is read: one it cannot be written to sends nothing.
    SiteLedger ledger;
    // --log given with an empty path is a usage error, not "no ledger". Without --log the ledger
    // stays unopened and nothing is recorded.
    if (log->count() > 0) {
      if (logPath->empty())
        return UsageError(Say(TextId::EmptyPath, {"--log"}), context.json);
      if (const auto refused = OpenSiteLedger(*logPath, "", context.json, ledger))
        return *refused;
    }
    const auto link = context.makeLink(context.tracing.waits);
    ConsoleView view;
    GatewaySettings settings;
    // A failed read returns before the ledger is touched, so no Checked line is ever written
    // without values.
    const ExchangeResult r = RunReadExchange(*link, *port, settings, view);
    if (r.outcome != ExchangeOutcome::Done)
      return ReportFailure(r, *port, context.json);
    if (context.record != nullptr && context.record->IsUnfinished(FormatMac(settings)))
      NoteUnfinished(*port, settings);
    // Only an opened ledger gets a line: the time, the MAC, and the values read, serialised as
    // JSON into `held`.
    if (ledger.record.file) {
      StationEntry checked;
      checked.time = LocalNowText();
      checked.mac = FormatMac(settings);
      checked.result = Outcome::Checked;
      checked.held = SettingsToJson(settings).dump();
      // When the append fails, text mode still prints the values before the record error, so the
      // read is not lost. Under --json only the error is reported.
      if (!ledger.record.file->Append(StationEntryJson(checked) + "\n")) {
        if (!context.json)
          PrintSettings(settings, context.json);
        return RecordError(
            Say(TextId::RecordLineFailed, {*logPath, ledger.record.file->LastError()}),
            context.json);
      }
    }
    PrintSettings(settings, context.json);
    return static_cast<int>(kExitDone);
  };
}

}  // namespace velkorin::cli
