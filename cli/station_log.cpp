/*
 * Writes each station entry as one JSON line and rebuilds, from the whole log text, what the
 * station has already done. ReadStationLog walks the lines in order, so a later entry about a MAC
 * overrides an earlier result. CanonicalValues gives a row's values in the same form that
 * valuesOfRow keeps, so the two can be compared as strings.
 */
#include "cli/station_log.h"
#include "cli/json_text.h"

#include <nlohmann/json.hpp>

namespace velkorin::cli {

std::string StationEntryJson(const StationEntry& e) {
  nlohmann::ordered_json j = {
      {"time", e.time}, {"mac", e.mac}, {"row", e.row}, {"result", e.result}};
  if (!e.values.empty())
    j["values"] = nlohmann::ordered_json::parse(e.values, nullptr, false);
  if (!e.detail.empty())
    j["detail"] = e.detail;
  return Dump(j);
}

StationMemory ReadStationLog(std::string_view text) {
  StationMemory memory;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line need not end in a newline: npos there empties the rest, so the loop ends after
    // it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos)
      continue;
    const auto j = nlohmann::json::parse(line, nullptr, false);
    // A line without a string mac, an integer row and a string result, a torn one included, is
    // counted and skipped; it does not stop the read.
    if (!j.is_object() || !j.contains("mac") || !j["mac"].is_string() || !j.contains("row") ||
        !j["row"].is_number_integer() || !j.contains("result") || !j["result"].is_string()) {
      ++memory.unreadable;
      continue;
    }
    const std::string mac = j["mac"].get<std::string>();
    const int row = j["row"].get<int>();
    const std::string result = j["result"].get<std::string>();
    // Row 0 means no row. emplace keeps the first row a MAC got, so a later entry with another row
    // neither moves it nor adds to givenRows.
    if (row > 0) {
      // A row once given stays with its MAC, whatever became of the write.
      if (memory.rowOfMac.emplace(mac, row).second)
        memory.givenRows.insert(row);
      if (j.contains("values") && j["values"].is_object())
        memory.valuesOfRow.emplace(row, j["values"].dump());
    }
    // "started" leaves the MAC's state as it was, and any other result withdraws an earlier done:
    // done and then failed leaves the MAC out of doneMacs.
    if (result == "done" || result == "unchanged")
      memory.doneMacs.insert(mac);
    else if (result != "started")
      memory.doneMacs.erase(mac);
  }
  return memory;
}

std::string CanonicalValues(std::string_view valuesJson) {
  const auto j = nlohmann::json::parse(valuesJson, nullptr, false);
  // Text that is not JSON gives an empty string. Dumping an nlohmann::json sorts its keys, as the
  // dump in ReadStationLog does.
  return j.is_discarded() ? std::string() : j.dump();
}

}  // namespace velkorin::cli
