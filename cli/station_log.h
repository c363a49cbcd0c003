#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velkorin::cli {

// The station's record of what it did, one JSON object a line. It is also the station's memory:
// a restart reads it to go on where it stopped.
struct StationEntry {
  std::string time;  // UTC, ISO 8601
  std::string mac;
  int row = 0;         // the plan row given to the unit; 0 for none
  std::string result;  // started, done, unchanged, failed, interrupted, mismatch, no-row
  std::string values;  // the row's values as a JSON object text, when a row was given
  std::string detail;
};

std::string StationEntryJson(const StationEntry& entry);

// What the log says so far.
struct StationMemory {
  std::map<std::string, int> rowOfMac;  // every MAC that was given a row
  std::set<int> givenRows;
  std::set<std::string> doneMacs;  // whose last result is done or unchanged
  // The values each given row had when it was given, as canonical JSON text (keys sorted), so a
  // restart can tell that the plan under a row number has changed.
  std::map<int, std::string> valuesOfRow;
  int unreadable = 0;  // lines that are not entries (a torn last line, say)
};

StationMemory ReadStationLog(std::string_view text);

// `valuesJson` (a row's values as JSON text) in the form `StationMemory::valuesOfRow` keeps.
std::string CanonicalValues(std::string_view valuesJson);

}  // namespace velkorin::cli
