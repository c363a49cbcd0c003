#pragma once

// The tests' per-user settings store: the values in memory, and every write and commit in order.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/settings_store.h"

namespace velkorin::testing {

class MemorySettingsStore : public SettingsStore {
 public:
  using Value = std::variant<std::string, std::uint32_t>;
  // The section the program keeps its values in, as other copies of it read them. Anything read
  // from or written to another section is kept apart, so a value under the wrong one shows.
  static constexpr std::string_view kSection = "Tessamor";

  std::map<std::string, Value> values;     // the section's values by entry name
  std::map<std::string, Value> elsewhere;  // any other section's, by "section/entry"
  // Each write and commit in order: "text Tessamor/Port", "number Tessamor/IP Addr", "commit".
  std::vector<std::string> calls;
  int commits = 0;

  std::string GetText(std::string_view section, std::string_view entry,
                      std::string_view defaultValue) override {
    const Value* value = Find(section, entry);
    if (value == nullptr || !std::holds_alternative<std::string>(*value))
      return std::string(defaultValue);
    return std::get<std::string>(*value);
  }
  std::uint32_t GetNumber(std::string_view section, std::string_view entry,
                          std::uint32_t defaultValue) override {
    const Value* value = Find(section, entry);
    if (value == nullptr || !std::holds_alternative<std::uint32_t>(*value))
      return defaultValue;
    return std::get<std::uint32_t>(*value);
  }
  bool SetText(std::string_view section, std::string_view entry, std::string_view value) override {
    calls.push_back("text " + Key(section, entry));
    Slot(section, entry) = std::string(value);
    return true;
  }
  bool SetNumber(std::string_view section, std::string_view entry, std::uint32_t value) override {
    calls.push_back("number " + Key(section, entry));
    Slot(section, entry) = value;
    return true;
  }
  bool Commit() override {
    calls.push_back("commit");
    ++commits;
    return true;
  }

  // A value of the section, of the kind it must have.
  std::uint32_t Int(const std::string& entry) const {
    return std::get<std::uint32_t>(values.at(entry));
  }
  std::string Text(const std::string& entry) const {
    return std::get<std::string>(values.at(entry));
  }

 private:
  static std::string Key(std::string_view section, std::string_view entry) {
    return std::string(section) + '/' + std::string(entry);
  }
  const Value* Find(std::string_view section, std::string_view entry) const {
    const auto& in = section == kSection ? values : elsewhere;
    const auto found = in.find(section == kSection ? std::string(entry) : Key(section, entry));
    return found != in.end() ? &found->second : nullptr;
  }
  Value& Slot(std::string_view section, std::string_view entry) {
    return section == kSection ? values[std::string(entry)] : elsewhere[Key(section, entry)];
  }
};

}  // namespace velkorin::testing
