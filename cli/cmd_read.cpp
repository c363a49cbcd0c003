// read: one unit's values.
#include <iostream>

#include "cli/command.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/value_options.h"
#include "cli/write_stops.h"
#include "commissioning/json_text.h"

namespace velkorin::cli {

std::function<int()> DefineRead(CLI::App& command, CommandContext& context) {
  auto port = std::make_shared<std::string>();
  command.add_option("--port", *port, T(TextId::CliPortOption))->required()->check(PortNameCheck());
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

}  // namespace velkorin::cli
