/*
 * Keeps the stop report of an interrupted write current as the write moves on, and sets the report
 * used before any write. WriteStarting enters the write through the interruption and publishes a
 * report. Each accepted command publishes it again, and WriteEnded leaves the write. Each Publish
 * replaces the report through SetStopReport with kExitPartlyWritten.
 */
#include "cli/write_stops.h"

#include "cli/exit_codes.h"
#include "cli/failure.h"
#include "commissioning/fields.h"
#include "commissioning/json_text.h"

namespace velkorin::cli {

WriteStopReports::WriteStopReports(Interruption& interruption, Language language, bool json)
    : interruption_(interruption), language_(language), json_(json) {}

bool WriteStopReports::WriteStarting(const GatewaySettings&) {
  // Nothing is on the wire yet: an interrupt that came meanwhile stops it here.
  if (!interruption_.BeginWrite())
    return false;
  Publish();
  return true;
}

void WriteStopReports::Accepted(char letter) {
  accepted_ += letter;
  Publish();
}

void WriteStopReports::WriteEnded() {
  interruption_.LeaveWrite();
}

void WriteStopReports::Publish() {
  std::string commands;
  for (const std::string& c : AcceptedCommands(accepted_))
    commands += (commands.empty() ? "" : ", ") + c;
  const std::string text =
      accepted_.empty() ? std::string(Text(TextId::StopDuringWriteNothing, language_))
                        : FormatText(Text(TextId::StopDuringWrite, language_), {commands});
  std::string json;
  if (json_) {
    // The unconfirmed command follows the last one accepted. With none accepted it is ":Y", with
    // one it is ":Z", and with two or more it is ":S".
    const char inFlight = accepted_.empty() ? 'Y' : accepted_.size() == 1 ? 'Z' : 'S';
    Failure stop{kExitPartlyWritten, text, inFlight};
    stop.extra = {{"written", !accepted_.empty()},
                  {"accepted", AcceptedCommands(accepted_)},
                  {"unconfirmed", std::string(":") + inFlight}};
    json = Dump(stop.Json()) + "\n";
  }
  SetStopReport("velkorin-cli: " + text + "\n", kExitPartlyWritten, json);
}

void SetBeforeWriteStop(Language language, bool json) {
  const std::string text(Text(TextId::StopBeforeWrite, language));
  Failure stop{kExitInterrupted, text};
  stop.extra = {{"written", false}};
  SetStopReport("velkorin-cli: " + text + "\n", kExitInterrupted,
                json ? Dump(stop.Json()) + "\n" : "");
}

}  // namespace velkorin::cli
