#include "commissioning/ledger.h"
#include "commissioning/json_text.h"

#include <nlohmann/json.hpp>

namespace velkorin::commissioning {

std::string StationEntryJson(const StationEntry& e) {
  nlohmann::ordered_json j = {
      {"time", e.time}, {"mac", e.mac}, {"row", e.row}, {"result", OutcomeName(e.result)}};
  if (!e.values.empty())
    j["values"] = nlohmann::ordered_json::parse(e.values, nullptr, false);
  if (!e.detail.empty())
    j["detail"] = e.detail;
  return Dump(j);
}

namespace {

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
  if (e.mac.empty() || e.row < 0)
    return std::nullopt;
  return e;
}

}  // namespace

StationMemory ReadStationLog(std::string_view text) {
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
    if (entry->result == Outcome::PassedOver) {
      pending.clear();
      continue;
    }
    // Damage with entries after it is not a crash's: the log cannot be trusted to name every row.
    if (!pending.empty() && memory.damagedLine == 0)
      memory.damagedLine = pending.front();
    pending.clear();
    ++memory.entries;
    const std::string& mac = entry->mac;
    if (entry->row > 0) {
      // A row once given stays with its MAC, whatever became of the write.
      if (memory.rowOfMac.emplace(mac, entry->row).second)
        memory.givenRows.insert(entry->row);
      if (!entry->values.empty())
        memory.valuesOfRow.emplace(entry->row, entry->values);
    }
    if (entry->result == Outcome::Started) {
      memory.openStarts[mac] = *entry;
      continue;
    }
    memory.openStarts.erase(mac);
    if (Settled(entry->result))
      memory.doneMacs.insert(mac);
    else
      memory.doneMacs.erase(mac);
  }
  if (!pending.empty()) {
    memory.tornLine = pending.front();
    memory.tornLines = static_cast<int>(pending.size());
  }
  return memory;
}

bool IsStationLogLine(std::string_view firstLine) {
  const auto j = nlohmann::json::parse(firstLine, nullptr, false);
  return j.is_object() && j.contains("time") && !j.contains("port") && EntryOf(firstLine);
}

StationEntry PassedOverEntry(std::string time, int line, int lines) {
  const std::string which = lines > 1 ? "lines " + std::to_string(line) + " to " +
                                            std::to_string(line + lines - 1) + " were"
                                      : "line " + std::to_string(line) + " was";
  return StationEntry{std::move(time), "-", 0, Outcome::PassedOver, "", which + " cut short"};
}

std::string CanonicalValues(std::string_view valuesJson) {
  const auto j = nlohmann::json::parse(valuesJson, nullptr, false);
  return j.is_discarded() ? std::string() : j.dump();
}

}  // namespace velkorin::commissioning
