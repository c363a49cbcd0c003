// release: a unit's row freed in a site's ledger (a unit replaced or removed), so its address may
// be given to another.
#include <iostream>

#include "cli/command.h"
#include "cli/site_ledger.h"
#include "settings/unfinished_writes.h"

namespace velkorin::cli {
namespace {

struct ReleaseRequest {
  std::string logPath, mac, why;
};

// Appends a Released line for a MAC the ledger currently ties to a row. No unit or port is
// involved, and nothing is printed except the result or a refusal.
int RunRelease(const ReleaseRequest& request) {
  if (request.logPath.empty())
    return UsageError(Say(TextId::EmptyPath, {"--log"}), false);
  // The MAC is normalised before lookup, so any spelling NormaliseMac accepts matches the ledger's
  // key. One it rejects is a usage error before the ledger is opened.
  const auto mac = NormaliseMac(request.mac);
  if (!mac)
    return UsageError(Say(TextId::InvalidValue, {"--mac", T(TextId::ExpectMac)}), false);
  SiteLedger ledger;
  if (const auto refused = OpenSiteLedger(request.logPath, "", false, ledger))
    return *refused;
  const auto held = ledger.memory.keyOfMac.find(*mac);
  // A MAC with no row is refused, and nothing is appended.
  if (held == ledger.memory.keyOfMac.end())
    return UsageError(Say(TextId::ReleaseNothingHeld, {request.logPath, *mac}), false);
  // The row key is kept for the confirmation message, which describes the freed row.
  const std::string key = held->second;
  StationEntry entry;
  entry.time = LocalNowText();
  entry.mac = *mac;
  entry.result = Outcome::Released;
  // --why is optional; without it the line's detail is empty.
  entry.detail = request.why;
  if (!ledger.record.file->Append(StationEntryJson(entry) + "\n")) {
    return RecordError(
        Say(TextId::RecordLineFailed, {request.logPath, ledger.record.file->LastError()}), false);
  }
  std::cout << Say(TextId::ReleaseDone, {request.logPath, *mac, DescribeRowKey(key)}) << '\n';
  return kExitDone;
}

}  // namespace

std::function<int()> DefineRelease(CLI::App& command, CommandContext&) {
  auto request = std::make_shared<ReleaseRequest>();
  command.add_option("--log", request->logPath, T(TextId::CliLogOption))->required();
  command.add_option("--mac", request->mac, T(TextId::CliReleaseMacOption))->required();
  command.add_option("--why", request->why, T(TextId::CliReleaseWhyOption));
  return [request] { return RunRelease(*request); };
}

}  // namespace velkorin::cli
