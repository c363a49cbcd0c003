#pragma once
// The handover document: a site's ledger(s) read into the latest state of each unit and the
// history of the work, written out as one self-contained HTML page for printing and as a CSV
// asset register. Reads ledger texts only; never touches a file.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/ledger.h"
#include "gateway/address_checks.h"
#include "text/text_catalog.h"

namespace velkorin::commissioning {

// One ledger as read: the name it is shown under (its path) and its text.
struct HandoverLedger {
  std::string name;
  std::string text;
};

// The values of a unit the table shows, from the unit's `held` values, in the table's order.
enum class HeldValue {
  Ip,
  Mask,
  Gateway,
  ServerIp,
  ServerPort,
  UnitId,
  Speed,
  Parity,
  Station,
  Timeout
};
inline constexpr int kHeldValues = 10;

struct HandoverUnit {
  std::string mac;
  Outcome result = Outcome::Started;  // of its latest entry
  std::string time;                   // when its latest entry was written
  // Its latest entry is a "started" line with no outcome after it: the work on it stopped (or is
  // going on now) and nothing says how it ended.
  bool noOutcome = false;
  // Whether the unit is listed first and marked: its latest result is neither done nor
  // unchanged (a check or a release is what it says, not a problem), or no outcome came.
  bool needsCheck = false;
  // The values shown, from the latest entry for the MAC that has `held`; none where not known.
  std::array<std::optional<std::string>, kHeldValues> values;
  // The address findings on those values, by the value they are about.
  std::array<std::vector<AddressFinding>, kHeldValues> findings;
};

struct HandoverEntry {
  std::size_t ledger = 0;  // index into the ledgers given
  int line = 0;
  StationEntry entry;
};

struct HandoverModel {
  std::vector<std::string> ledgers;    // the names, as given
  std::vector<HandoverUnit> units;     // in the table's order: the ones to check first
  std::vector<HandoverEntry> history;  // by instant, a ledger's own order within one instant
  std::string firstTime, lastTime;     // of the work: the earliest and latest instants
};

enum class HandoverProblem { None, NotLedger, Damaged, NoUnits };

struct HandoverRead {
  HandoverProblem problem = HandoverProblem::None;
  std::size_t ledger = 0;  // which ledger the problem is in
  int line = 0;            // the damaged line
  HandoverModel model;
};

// Reads the ledgers into the document's model. A ledger that is not one, or one damaged before
// its last entry, makes the whole read a refusal; a torn last line (a station appending right
// now, or a crash) is passed over.
HandoverRead ReadHandover(const std::vector<HandoverLedger>& ledgers);

// What the document says about itself.
struct HandoverHeader {
  std::string site;
  std::string by;  // may be empty
  std::string version;
  Language language = Language::Korean;
};

std::string HandoverHtml(const HandoverModel& model, const HandoverHeader& header);
// One row per unit in the table's order and columns, UTF-8 with a byte order mark, CRLF lines.
std::string HandoverCsv(const HandoverModel& model, const HandoverHeader& header);

// `text` safe anywhere in HTML text or a quoted attribute.
std::string HtmlEscaped(std::string_view text);
// One CSV cell, quoted where RFC 4180 needs it; a cell a spreadsheet would take for a formula is
// given a leading apostrophe so that it stays text.
std::string CsvCell(std::string_view text);

}  // namespace velkorin::commissioning
