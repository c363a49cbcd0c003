#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/outcome.h"
#include "commissioning/profile.h"
#include "commissioning/record_file.h"
#include "commissioning/unit.h"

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

// What a unit holds after its work, for a line's `held`: what was read back or read (a unit left
// unchanged or refused); empty when its values are not known (a write cut off, or not checked).
std::string HeldValuesJson(const UnitReport& report, Outcome result);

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

// What the ledger says so far. Its promise, for apply and the station alike: a row is known by
// its address, or, when it gives none, by its plan and line; the row is given to a MAC when its
// "started" line is written, and stays given unless that row ended before any write command was
// sent (nothing reached the unit); a row given to one MAC is never given to another, and a MAC
// holds one row, until a "released" line frees it.
struct StationMemory {
  std::map<std::string, std::string> keyOfMac;  // every MAC that holds a row: the row's key
  std::map<std::string, std::string> macOfKey;  // and the other way round
  std::map<std::string, int> rowOfMac;          // the line of that row in its plan
  // MACs whose row a line after its "started" confirmed: a failure of a later visit keeps it.
  std::set<std::string> firmMacs;
  std::set<std::string> doneMacs;  // whose last result is done or unchanged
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

// The key a row is known by: "@" and its address when its values (a JSON object text) give
// "ipAddress", else "#", its line and its plan. `plan` empty: a line of an older log, which kept
// one plan, taken as `currentPlan`'s.
std::string RowKey(std::string_view plan, int line, std::string_view valuesJson,
                   std::string_view currentPlan = {});
// The address of a key, or nullopt for a row known by its plan and line.
std::optional<std::string> AddressOfKey(std::string_view key);
// For a key of a row with no address: its line and its plan.
std::pair<int, std::string> LineOfKey(std::string_view key);

// The memory as it stands after one more entry.
void Remember(StationMemory& memory, const StationEntry& entry, std::string_view currentPlan = {});

// Why the ledger will not give the row known by `key` to `mac`: the unit holds another row
// (`heldKey`), or the row is given to another unit (`otherMac`).
struct LedgerConflict {
  std::string heldKey;   // the key the unit holds, when it holds another
  std::string otherMac;  // the MAC the row is given to, when it is another's
};
std::optional<LedgerConflict> FindLedgerConflict(const StationMemory& memory,
                                                 const std::string& mac, const std::string& key);

// apply's hand on a site's ledger (locked by its caller): the promise checked and "started" on
// disk before anything is sent to a row's unit, and the row's outcome after, with what the unit
// holds. Its caller serialises the calls (the plan runner calls its observer under one lock).
class PlanLedger {
 public:
  // A conflict in words, for the unit `mac` and the row known by `key`.
  using Refusal = std::function<std::string(const std::string& mac, const std::string& key,
                                            const LedgerConflict& conflict)>;
  PlanLedger(StationMemory& memory, RecordFile& file, std::string plan,
             std::function<std::string()> now, Refusal refusal);
  // Before anything is sent to the unit `mac` for `row` (its values as `valuesJson`): nullopt
  // lets it go on, "started" now on disk; AddressHeld with `refusal` worded; RecordFailed when
  // the line could not be written (Error() says why).
  std::optional<Outcome> Start(const Profile& row, const std::string& valuesJson,
                               const std::string& mac, std::string& refusal);
  // The row's outcome, for a unit that answered; false when the line could not be written.
  bool Finish(const Profile& row, const std::string& valuesJson, const UnitReport& report,
              Outcome result, const std::string& detail);
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }

 private:
  bool Append(const StationEntry& entry);
  StationMemory& memory_;
  RecordFile& file_;
  std::string plan_;
  std::function<std::string()> now_;
  Refusal refusal_;
  bool failed_ = false;
  std::string error_;
};

// `currentPlan`: the plan an older log's lines (which name none) are taken to be of.
StationMemory ReadStationLog(std::string_view text, std::string_view currentPlan = {});

// Whether `firstLine` is an entry of a station's log (and not, say, a line of apply's report,
// which names a port and no time).
bool IsStationLogLine(std::string_view firstLine);

// A tail torn by a crash is ended, and this entry follows it, so the fragment reads as passed
// over rather than as damage on the next start.
StationEntry PassedOverEntry(std::string time, int line, int lines = 1);

}  // namespace velkorin::commissioning
