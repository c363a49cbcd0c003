#pragma once
// The site's ledger as the commands that append to it open it: apply, station, read and release.

#include <optional>
#include <string>

#include "cli/files.h"
#include "commissioning/ledger.h"

namespace velkorin::cli {

using commissioning::StationEntry;
using commissioning::StationMemory;

struct SiteLedger {
  std::string path;
  OpenedRecord record;  // locked for as long as this lives
  StationMemory memory;
};

// Opens the ledger at `path` under its lock, reads what it says (lines of no plan taken as
// `plan`'s, for an older station log) and makes its own repairs: a torn last line is passed over,
// a "started" with no outcome is closed as interrupted. A file that is not a ledger, a damaged
// one, one locked by another program, or a repair that cannot be written is refused, told, and
// its exit code returned.
std::optional<int> OpenSiteLedger(const std::string& path, const std::string& plan, bool json,
                                  SiteLedger& ledger);

// A plan's path as the ledger names it: absolute, links followed, so one plan is one plan
// however it is named.
std::string LedgerPlanPath(const std::string& path);

// A row's key in words: its address, or "row N of PLAN".
std::string DescribeRowKey(const std::string& key);

// Why the ledger will not give the row known by `key` to `mac`, worded, naming the release that
// would let it.
std::string DescribeLedgerConflict(const std::string& mac, const std::string& key,
                                   const commissioning::LedgerConflict& conflict,
                                   const std::string& ledgerPath);

}  // namespace velkorin::cli
