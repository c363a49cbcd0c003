#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/outcome.h"

namespace velkorin::commissioning {

// The station's record of what it did, one JSON object a line. It is also the station's memory:
// a restart reads it to go on where it stopped.
// The same file is a site's ledger: apply, the station, read and release all append to it.
struct StationEntry {
  std::string time;  // ISO 8601 with this machine's offset (older lines: UTC, "Z")
  std::string mac;
  int row = 0;  // the plan row (its line) given to the unit; 0 for none
  Outcome result = Outcome::Started;
  std::string values;  // the row's values as a JSON object text, when a row was given
  std::string detail;
  std::string plan;  // the plan file's absolute path, when a row was given (older lines: none)
  // The unit's values as it holds them after the line's work, as a JSON object text in the form
  // `read --json` prints; empty when not known (older lines, a unit that did not answer).
  std::string held;
};

std::string StationEntryJson(const StationEntry& entry);

// Every entry of a ledger, in the file's order, with the line it stands on. Damaged lines and
// the log's own "passed-over" lines are left out (ReadStationLog says where the damage is).
struct LedgerLine {
  int line = 0;
  StationEntry entry;
};
std::vector<LedgerLine> ReadLedgerLines(std::string_view text);

// An entry's time as milliseconds since 1970 UTC, whether it carries "Z" or an offset; none for a
// time that is not of the form "YYYY-MM-DDTHH:MM:SS[.fff](Z|+HH:MM|-HH:MM)".
std::optional<long long> InstantOf(std::string_view time);

// What the log says so far.
struct StationMemory {
  std::map<std::string, int> rowOfMac;  // every MAC that was given a row
  std::set<int> givenRows;
  std::set<std::string> doneMacs;  // whose last result is done or unchanged
  // The values each given row had when it was given, as canonical JSON text (keys sorted), so a
  // restart can tell that the plan under a row number has changed.
  std::map<int, std::string> valuesOfRow;
  // "started" lines with no outcome after them: the station stopped (or died) during that unit.
  // Each is the MAC's last "started" entry.
  std::map<std::string, StationEntry> openStarts;
  int entries = 0;
  // The first line (1-based) that is not an entry, other than a last line torn by a crash; 0
  // when there is none. A log damaged in the middle cannot be trusted to name every given row.
  int damagedLine = 0;
  // The first of the lines after the last entry that are not entries: the tail a crash or a full
  // disk cut short (0 when there is none), and how many lines it spans.
  int tornLine = 0;
  int tornLines = 0;
};

StationMemory ReadStationLog(std::string_view text);

// Whether `firstLine` is an entry of a station's log (and not, say, a line of apply's report,
// which names a port and no time).
bool IsStationLogLine(std::string_view firstLine);

// A tail torn by a crash is ended, and this entry follows it, so the fragment reads as passed
// over rather than as damage on the next start.
StationEntry PassedOverEntry(std::string time, int line, int lines = 1);

// `valuesJson` (a row's values as JSON text) in the form `StationMemory::valuesOfRow` keeps.
std::string CanonicalValues(std::string_view valuesJson);

}  // namespace velkorin::commissioning
