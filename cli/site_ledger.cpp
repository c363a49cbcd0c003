#include "cli/site_ledger.h"

#include <filesystem>

#include "cli/command.h"
#include "cli/files.h"
#include "commissioning/station.h"
#include "settings/unfinished_writes.h"

namespace velkorin::cli {

std::optional<int> OpenSiteLedger(const std::string& path, const std::string& plan, bool json,
                                  SiteLedger& ledger) {
  ledger.path = path;
  // The ledger is the site's memory: a device or a FIFO would keep nothing, and two programs
  // would hand out the same rows.
  if (!IsRegularFileOrAbsent(path))
    return UsageError(Say(TextId::LogNotRegular, {path}), json);
  ledger.record = OpenRecordFile(path, true, TextLanguage());
  if (!ledger.record.file)
    return RecordError(ledger.record.error, json);
  const std::string& text = ledger.record.text;
  ledger.memory = commissioning::ReadStationLog(text, plan);
  StationMemory& memory = ledger.memory;
  // A file that holds anything but entries is not a ledger this program wrote: it is left as it
  // is (only the fragment of a first line cut short by a crash is taken for one).
  const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!blank && memory.entries == 0 &&
      (memory.damagedLine != 0 || text.rfind("{\"time\":", 0) != 0))
    return UsageError(Say(TextId::LogNotLedger, {path}), json);
  if (memory.damagedLine != 0)
    return UsageError(Say(TextId::LogDamaged, {path, std::to_string(memory.damagedLine)}), json);
  if (memory.tornLine != 0)
    Complain(Say(TextId::LogLinesPassedOver, {path, std::to_string(memory.tornLines)}));
  for (const auto& [mac, entry] : memory.openStarts)
    Complain(Say(TextId::LogStartClosed, {path, std::to_string(entry.row), mac}));
  std::string error;
  const bool endsInFragment = !text.empty() && text.back() != '\n';
  if (!commissioning::RepairStationLog(memory, endsInFragment, *ledger.record.file, LocalNowText,
                                       T(TextId::LogStartClosedDetail), error))
    return RecordError(Say(TextId::RecordLineFailed, {path, error}), json);
  return std::nullopt;
}

std::string LedgerPlanPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path given = PathOf(path);
  std::filesystem::path full = std::filesystem::weakly_canonical(given, error);
  if (error)
    full = std::filesystem::absolute(given, error).lexically_normal();
  if (error)
    return path;
  return Utf8Of(full);
}

std::string DescribeRowKey(const std::string& key) {
  if (const auto address = commissioning::AddressOfKey(key))
    return *address;
  const auto [line, plan] = commissioning::LineOfKey(key);
  return Say(TextId::LedgerRowOfPlan, {std::to_string(line), plan});
}

std::string DescribeLedgerConflict(const std::string& mac, const std::string& key,
                                   const commissioning::LedgerConflict& conflict,
                                   const std::string& ledgerPath) {
  if (!conflict.heldKey.empty())
    return Say(TextId::LedgerUnitHoldsOther, {mac, DescribeRowKey(conflict.heldKey), ledgerPath});
  return Say(TextId::LedgerGivenToOther, {DescribeRowKey(key), conflict.otherMac, ledgerPath});
}

}  // namespace velkorin::cli
