/*
 * Records and reads a station's JSON-lines ledger. PlanLedger writes a Started line before a unit
 * is written and an outcome line after it, both through StationEntryJson, and passes each written
 * entry to Remember so the shared StationMemory follows what reached the file. ReadStationLog
 * rebuilds that memory from a ledger's text and tells damage inside the file apart from a torn
 * last line. ReadLedgerLines and InstantOf give the handover report each line with its number and
 * a comparable time. Row keys tie a MAC to a plan row by the row's IP address when it has one, and
 * otherwise by line and plan.
 */
#include "commissioning/ledger.h"
#include "commissioning/json_text.h"

#include <nlohmann/json.hpp>

#include "gateway/settings_json.h"
#include "settings/calendar_days.h"

namespace velkorin::commissioning {

std::string StationEntryJson(const StationEntry& e) {
  // ordered_json keeps insertion order, so every line starts with time, mac, row and result; the
  // optional fields appear only when non-empty.
  nlohmann::ordered_json j = {
      {"time", e.time}, {"mac", e.mac}, {"row", e.row}, {"result", OutcomeName(e.result)}};
  if (!e.plan.empty())
    j["plan"] = e.plan;
  // values and held are stored as JSON text and embedded here as objects, not as quoted strings.
  if (!e.values.empty())
    j["values"] = nlohmann::ordered_json::parse(e.values, nullptr, false);
  if (!e.held.empty())
    j["held"] = nlohmann::ordered_json::parse(e.held, nullptr, false);
  if (!e.detail.empty())
    j["detail"] = e.detail;
  return Dump(j);
}

namespace {

// mac, row and result are required with their types. An optional field of the wrong type is
// dropped without rejecting the line, and values and held are serialised again in compact form.
std::optional<StationEntry> EntryOf(std::string_view line) {
  const auto j = nlohmann::json::parse(line, nullptr, false);
  if (!j.is_object() || !j.contains("mac") || !j["mac"].is_string() || !j.contains("row") ||
      !j["row"].is_number_integer() || !j.contains("result") || !j["result"].is_string())
    return std::nullopt;
  StationEntry e;
  e.mac = j["mac"].get<std::string>();
  e.row = j["row"].get<int>();
  // A result this program never writes is not one of its entries.
  const auto result = OutcomeFromName(j["result"].get<std::string>());
  if (!result)
    return std::nullopt;
  e.result = *result;
  if (j.contains("time") && j["time"].is_string())
    e.time = j["time"].get<std::string>();
  if (j.contains("values") && j["values"].is_object())
    e.values = j["values"].dump();
  if (j.contains("plan") && j["plan"].is_string())
    e.plan = j["plan"].get<std::string>();
  if (j.contains("held") && j["held"].is_object())
    e.held = j["held"].dump();
  if (j.contains("detail") && j["detail"].is_string())
    e.detail = j["detail"].get<std::string>();
  // An empty MAC or a negative row rejects the line even when its JSON is well formed.
  if (e.mac.empty() || e.row < 0)
    return std::nullopt;
  return e;
}

}  // namespace

std::string RowKey(std::string_view plan, int line, std::string_view valuesJson,
                   std::string_view currentPlan) {
  const auto j = nlohmann::json::parse(valuesJson, nullptr, false);
  std::string key;
  if (j.is_object() && j.contains("ipAddress") && j["ipAddress"].is_string()) {
    key.append(1, '@').append(j["ipAddress"].get<std::string>());
    return key;
  }
  key.append(1, '#').append(std::to_string(line)).append(1, '#');
  key.append(plan.empty() ? currentPlan : plan);
  return key;
}

std::optional<std::string> AddressOfKey(std::string_view key) {
  if (key.empty() || key.front() != '@')
    return std::nullopt;
  return std::string(key.substr(1));
}

// The inverse for line keys: "#7#a.csv" gives {7, "a.csv"}, while a key without the leading '#'
// and a second '#' gives {0, ""}.
std::pair<int, std::string> LineOfKey(std::string_view key) {
  const auto second = key.find('#', 1);
  if (key.empty() || key.front() != '#' || second == std::string_view::npos)
    return {0, ""};
  return {std::stoi(std::string(key.substr(1, second - 1))), std::string(key.substr(second + 1))};
}

namespace {

// Drops every claim a MAC has: its key in both maps, its row and its firm status. The done and
// open-start state are left to the caller.
void Free(StationMemory& memory, const std::string& mac) {
  if (const auto it = memory.keyOfMac.find(mac); it != memory.keyOfMac.end()) {
    memory.macOfKey.erase(it->second);
    memory.keyOfMac.erase(it);
  }
  memory.rowOfMac.erase(mac);
  memory.firmMacs.erase(mac);
}

}  // namespace

// PassedOver and Checked change nothing, and Released drops everything known about the MAC; keys
// are made only for rows above 0.
void Remember(StationMemory& memory, const StationEntry& entry, std::string_view currentPlan) {
  const std::string& mac = entry.mac;
  switch (entry.result) {
    case Outcome::PassedOver:
    case Outcome::Checked:
      return;
    case Outcome::Released:
      Free(memory, mac);
      memory.doneMacs.erase(mac);
      memory.openStarts.erase(mac);
      return;
    default:
      break;
  }
  const std::string key =
      entry.row > 0 ? RowKey(entry.plan, entry.row, entry.values, currentPlan) : std::string();
  const auto held = memory.keyOfMac.find(mac);
  const bool holdsThis = held != memory.keyOfMac.end() && held->second == key;
  if (entry.result == Outcome::Started) {
    // The first row a MAC was given stays its own; a row is never given to a second MAC.
    if (!key.empty() && held == memory.keyOfMac.end() && memory.macOfKey.count(key) == 0) {
      memory.keyOfMac[mac] = key;
      memory.macOfKey[key] = mac;
      memory.rowOfMac[mac] = entry.row;
    }
    // The latest Started line is kept per MAC even when its row claim was not granted.
    memory.openStarts[mac] = entry;
    return;
  }
  memory.openStarts.erase(mac);
  // Only an outcome for the row the MAC holds touches the claim. One that sent something makes it
  // firm, so a later send-nothing outcome no longer frees it; a send-nothing outcome before that
  // frees the row for another MAC.
  if (holdsThis) {
    if (!SentNothing(entry.result))
      memory.firmMacs.insert(mac);
    else if (memory.firmMacs.count(mac) == 0)
      Free(memory, mac);
  }
  // Done status follows the latest outcome, so a settled unit whose next outcome is not settled is
  // no longer done.
  if (Settled(entry.result))
    memory.doneMacs.insert(mac);
  else
    memory.doneMacs.erase(mac);
}

// Lines are numbered from 1, blank ones included, as in ReadLedgerLines. Entry, garbage, entry
// gives damagedLine 2; entry, garbage, garbage gives tornLine 2 with tornLines 2 and damagedLine
// 0.
StationMemory ReadStationLog(std::string_view text, std::string_view currentPlan) {
  StationMemory memory;
  int number = 0;
  // Damaged lines since the last entry. Forgiven when an entry says they were passed over; at
  // the end of the file they are the tail a crash (or a full disk) cut short.
  std::vector<int> pending;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const bool last = end == std::string_view::npos;
    text = last ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos)
      continue;
    const auto entry = EntryOf(line);
    if (!entry) {
      pending.push_back(number);
      continue;
    }
    // A passed-over line forgives the damage before it and is not counted as an entry.
    if (entry->result == Outcome::PassedOver) {
      pending.clear();
      continue;
    }
    // Damage with entries after it is not a crash's: the log cannot be trusted to name every row.
    if (!pending.empty() && memory.damagedLine == 0)
      memory.damagedLine = pending.front();
    pending.clear();
    ++memory.entries;
    Remember(memory, *entry, currentPlan);
  }
  if (!pending.empty()) {
    memory.tornLine = pending.front();
    memory.tornLines = static_cast<int>(pending.size());
  }
  return memory;
}

// Empty means nothing held is known: there was no first read, or the write stopped part-way or
// could not be verified.
std::string HeldValuesJson(const UnitReport& report, Outcome result) {
  if (!report.haveBefore || result == Outcome::PartlyWritten || result == Outcome::Unverified)
    return {};
  // Done and Mismatch: after holds the read-back. Anything else wrote nothing: after is what was
  // read first (or, for another unit answering mid-way, what that unit reported).
  return SettingsToJson(report.after).dump();
}

std::optional<LedgerConflict> FindLedgerConflict(const StationMemory& memory,
                                                 const std::string& mac, const std::string& key) {
  // There is a conflict when the MAC already holds another row (reported by that key) or the row
  // belongs to another MAC (reported by that MAC); a MAC holding this very key is no conflict.
  if (const auto own = memory.keyOfMac.find(mac); own != memory.keyOfMac.end()) {
    if (own->second == key)
      return std::nullopt;
    return LedgerConflict{own->second, ""};
  }
  if (const auto other = memory.macOfKey.find(key); other != memory.macOfKey.end())
    return LedgerConflict{"", other->second};
  return std::nullopt;
}

// memory and file are held by reference, so both must outlive the PlanLedger.
PlanLedger::PlanLedger(StationMemory& memory, RecordFile& file, std::string plan,
                       std::function<std::string()> now, Refusal refusal)
    : memory_(memory),
      file_(file),
      plan_(std::move(plan)),
      now_(std::move(now)),
      refusal_(std::move(refusal)) {}

bool PlanLedger::Append(const StationEntry& entry) {
  // After one failed append, every later call returns false without writing, and error_ keeps the
  // first failure's text.
  if (failed_)
    return false;
  if (!file_.Append(StationEntryJson(entry) + "\n")) {
    failed_ = true;
    error_ = file_.LastError();
    return false;
  }
  // Memory is updated only after the line reached the file, so it never records a line the file
  // lacks.
  Remember(memory_, entry);
  return true;
}

std::optional<Outcome> PlanLedger::Start(const Profile& row, const std::string& valuesJson,
                                         const std::string& mac, std::string& refusal) {
  // A conflict is refused before anything is written, and nullopt tells the caller to go on with
  // the write.
  const std::string key = RowKey(plan_, row.line, valuesJson);
  if (const auto conflict = FindLedgerConflict(memory_, mac, key)) {
    refusal = refusal_(mac, key, *conflict);
    return Outcome::AddressHeld;
  }
  StationEntry started;
  started.time = now_();
  started.mac = mac;
  started.row = row.line;
  started.result = Outcome::Started;
  started.plan = plan_;
  started.values = valuesJson;
  if (!Append(started))
    return Outcome::RecordFailed;
  return std::nullopt;
}

bool PlanLedger::Finish(const Profile& row, const std::string& valuesJson,
                        const UnitReport& report, Outcome result, const std::string& detail) {
  // Without a first read no MAC is known, so nothing is recorded, and a skipped row writes nothing
  // either; both count as success.
  if (!report.haveBefore || result == Outcome::Skipped)
    return true;
  StationEntry entry;
  entry.time = now_();
  // The MAC comes from what the unit itself reported first.
  entry.mac = FormatMac(report.before);
  entry.row = row.line;
  entry.result = result;
  entry.plan = plan_;
  entry.values = valuesJson;
  entry.held = HeldValuesJson(report, result);
  entry.detail = detail;
  return Append(entry);
}

// Unreadable and passed-over lines are left out but still counted, so each number points at the
// file's own line.
std::vector<LedgerLine> ReadLedgerLines(std::string_view text) {
  std::vector<LedgerLine> lines;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (auto entry = EntryOf(line); entry && entry->result != Outcome::PassedOver)
      lines.push_back({number, std::move(*entry)});
  }
  return lines;
}

namespace {

// The digits of `text` from `at`, `count` of them, as a number; none when one is not a digit.
std::optional<int> DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size())
    return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// Needs the fixed date-T-time layout, an optional fraction, and a trailing Z or ±HH:MM; the day is
// only checked to lie within 1 to 31. Fraction digits past three are dropped and shorter fractions
// padded, so ".5" gives 500 ms. An offset of +09:00 subtracts 540 minutes, so two spellings of one
// moment compare equal.
std::optional<long long> InstantOf(std::string_view t) {
  const auto year = DigitsAt(t, 0, 4), month = DigitsAt(t, 5, 2), day = DigitsAt(t, 8, 2),
             hour = DigitsAt(t, 11, 2), minute = DigitsAt(t, 14, 2), second = DigitsAt(t, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || t.size() < 20 || t[4] != '-' ||
      t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || *month < 1 || *month > 12 ||
      *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
    return std::nullopt;
  std::size_t at = 19;
  long long millis = 0;
  if (t[at] == '.') {
    std::size_t digits = 0;
    for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at, ++digits) {
      if (digits < 3)
        millis = millis * 10 + (t[at] - '0');
    }
    if (digits == 0)
      return std::nullopt;
    for (; digits < 3; ++digits)
      millis *= 10;
  }
  long long offsetMinutes = 0;
  if (at == t.size() - 1 && t[at] == 'Z') {
    offsetMinutes = 0;
  } else if (at + 6 == t.size() && (t[at] == '+' || t[at] == '-') && t[at + 3] == ':') {
    const auto oh = DigitsAt(t, at + 1, 2), om = DigitsAt(t, at + 4, 2);
    if (!oh || !om || *oh > 23 || *om > 59)
      return std::nullopt;
    offsetMinutes = (*oh * 60 + *om) * (t[at] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const long long days =
      DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  const long long seconds =
      days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetMinutes * 60;
  return seconds * 1000 + millis;
}

// A line with a "port" key is not taken as a station entry, even when it otherwise parses as one.
bool IsStationLogLine(std::string_view firstLine) {
  const auto j = nlohmann::json::parse(firstLine, nullptr, false);
  return j.is_object() && j.contains("time") && !j.contains("port") && EntryOf(firstLine);
}

StationEntry PassedOverEntry(std::string time, int line, int lines) {
  const std::string which = lines > 1 ? "lines " + std::to_string(line) + " to " +
                                            std::to_string(line + lines - 1) + " were"
                                      : "line " + std::to_string(line) + " was";
  return StationEntry{std::move(time),      "-", 0, Outcome::PassedOver, "",
                      which + " cut short", "",  ""};
}

}  // namespace velkorin::commissioning
