#include "commissioning/profile.h"

#include "text/result_words.h"

#include <set>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace velkorin::commissioning {
namespace {

using Json = nlohmann::json;

const FieldInfo* FieldByKey(std::string_view key) {
  for (const FieldInfo& f : Fields()) {
    if (key == f.key)
      return &f;
  }
  return nullptr;
}

bool IsTextField(Field field) {
  return field == Field::Ip || field == Field::Subnet || field == Field::Gateway ||
         field == Field::ServerIp || field == Field::Parity;
}

// Takes one key of an object or a CSV row. `text` is the value as written; for JSON a number
// field takes only a JSON number and a text field only a string, so a quoted "502" is as wrong
// in a profile as it would be in what `read --json` prints.
bool TakeValue(Profile& p, std::string_view key, const std::string& text, bool allowPort,
               std::string& error, Language language) {
  const auto say = [language](TextId id, std::initializer_list<std::string_view> args) {
    return FormatText(Text(id, language), args);
  };
  const auto keyName = [&](std::string_view name) { return say(TextId::KeyName, {name}); };
  if (key == "mac") {
    const auto mac = NormaliseMac(text);
    if (!mac) {
      error = say(TextId::Expected, {keyName("mac"), Text(TextId::ExpectMac, language)});
      return false;
    }
    p.mac = *mac;
    return true;
  }
  if (key == "port" && allowPort) {
    if (text.empty()) {
      error = say(TextId::KeyEmpty, {keyName("port")});
      return false;
    }
    // A network port that cannot be one is refused with the plan, before any port is opened.
    if (std::string refusal = DescribePortNameFault(text, language); !refusal.empty()) {
      error = std::move(refusal);
      return false;
    }
    p.port = text;
    return true;
  }
  const FieldInfo* f = FieldByKey(key);
  if (f == nullptr) {
    error = say(TextId::UnknownKey, {key});
    return false;
  }
  if (!p.values.SetText(f->field, text)) {
    error =
        say(TextId::InvalidValue, {keyName(f->key), Text(TextId::ExpectWholeDecimal, language)});
    return false;
  }
  return true;
}

std::optional<Profile> ProfileFromObject(const Json& object, bool allowPort, bool requirePort,
                                         std::string& error, Language language) {
  const auto say = [language](TextId id, std::initializer_list<std::string_view> args) {
    return FormatText(Text(id, language), args);
  };
  const auto keyName = [&](std::string_view name) { return say(TextId::KeyName, {name}); };
  if (!object.is_object()) {
    error = Text(TextId::ExpectJsonObject, language);
    return std::nullopt;
  }
  Profile p;
  for (const auto& [key, value] : object.items()) {
    // What `write --json` adds to the values it prints: whether it wrote. Not a setting.
    if (key == "written" && value.is_boolean())
      continue;
    // A parity code past odd, as `read --json` gives it beside "parity".
    if (key == "parityCode") {
      if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xFF) {
        error = say(TextId::Expected, {keyName(key), Text(TextId::ExpectParityCode, language)});
        return std::nullopt;
      }
      p.values.parityCode = static_cast<std::uint8_t>(value.get<std::uint64_t>());
      continue;
    }
    const FieldInfo* f = FieldByKey(key);
    // A key that names nothing is that, whatever its value holds.
    if (f == nullptr && key != "mac" && !(key == "port" && allowPort)) {
      error = say(TextId::UnknownKey, {key});
      return std::nullopt;
    }
    std::string text;
    if (f != nullptr && !IsTextField(f->field)) {
      if (!value.is_number_unsigned()) {
        error = say(TextId::Expected, {keyName(key), Text(TextId::ExpectWholeNumber, language)});
        return std::nullopt;
      }
      const auto number = value.get<std::uint64_t>();
      if (number > 999999999) {
        error = say(TextId::OutOfRange, {keyName(key), std::to_string(number)});
        return std::nullopt;
      }
      text = std::to_string(number);
    } else {
      if (!value.is_string()) {
        error = say(TextId::Expected, {keyName(key), Text(TextId::ExpectString, language)});
        return std::nullopt;
      }
      text = value.get<std::string>();
    }
    if (!TakeValue(p, key, text, allowPort, error, language))
      return std::nullopt;
  }
  GatewaySettings probe;
  if (auto refusal = ApplyWriteValues(p.values, probe, Naming::Key, language)) {
    error = *refusal;
    return std::nullopt;
  }
  if (requirePort && !p.port) {
    error = Text(TextId::NoPortKey, language);
    return std::nullopt;
  }
  return p;
}

std::optional<Json> ParseJson(std::string_view text, std::string& error, Language language) {
  // The parser keeps the last of two equal keys; a profile that says two things of one value is
  // refused instead, naming the key.
  std::vector<std::set<std::string>> keysAtDepth;
  std::optional<std::string> duplicate;
  const Json::parser_callback_t noDuplicates = [&](int depth, Json::parse_event_t event,
                                                   Json& parsed) {
    const auto level = static_cast<std::size_t>(depth);
    if (event == Json::parse_event_t::object_start) {
      keysAtDepth.resize(level + 1);
      keysAtDepth[level].clear();
    } else if (event == Json::parse_event_t::key && level >= 1 && level <= keysAtDepth.size()) {
      const std::string key = parsed.get<std::string>();
      if (!keysAtDepth[level - 1].insert(key).second && !duplicate)
        duplicate = key;
    }
    return true;
  };
  try {
    Json json = Json::parse(text.begin(), text.end(), noDuplicates);
    if (duplicate) {
      error = FormatText(Text(TextId::DuplicateKey, language), {*duplicate});
      return std::nullopt;
    }
    return json;
  } catch (const Json::parse_error& e) {
    // The library's text gives the line and column; drop its "[json.exception...]" prefix.
    std::string what = e.what();
    if (const auto at = what.find("] "); at != std::string::npos)
      what.erase(0, at + 2);
    error = FormatText(Text(TextId::NotValidJson, language), {what});
    return std::nullopt;
  }
}

// One CSV line split into cells; double quotes may enclose a cell, "" inside is a quote.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == '"' && cells.back().empty()) {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  if (quoted)
    return std::nullopt;
  // Blanks around a cell are a spreadsheet's habit, not part of the value.
  for (std::string& cell : cells) {
    const auto first = cell.find_first_not_of(" \t");
    const auto last = cell.find_last_not_of(" \t");
    cell = first == std::string::npos ? std::string() : cell.substr(first, last - first + 1);
  }
  return cells;
}

std::optional<std::vector<Profile>> PlanFromCsv(std::string_view text, std::string& error,
                                                bool requirePort, Language language) {
  const auto say = [language](TextId id, std::initializer_list<std::string_view> args) {
    return FormatText(Text(id, language), args);
  };
  std::vector<std::string> header;
  std::vector<Profile> plan;
  int lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
      continue;
    const std::string number = std::to_string(lineNumber);
    const auto at = [&](std::string_view what) { return say(TextId::AtLine, {number, what}); };
    auto cells = SplitCsvLine(line);
    if (!cells) {
      error = at(Text(TextId::QuoteNotClosed, language));
      return std::nullopt;
    }
    if (header.empty()) {
      header = *cells;
      bool hasPort = false;
      for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& key = header[i];
        if (key != "port" && key != "mac" && FieldByKey(key) == nullptr) {
          error = at(say(TextId::UnknownColumn, {key}));
          return std::nullopt;
        }
        for (std::size_t j = 0; j < i; ++j) {
          if (header[j] == key) {
            error = at(say(TextId::ColumnTwice, {key}));
            return std::nullopt;
          }
        }
        hasPort = hasPort || key == "port";
      }
      if (!hasPort && requirePort) {
        error = at(Text(TextId::NoPortColumn, language));
        return std::nullopt;
      }
      continue;
    }
    if (cells->size() != header.size()) {
      error = at(
          say(TextId::CellCount, {std::to_string(cells->size()), std::to_string(header.size())}));
      return std::nullopt;
    }
    Profile p;
    p.line = lineNumber;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if ((*cells)[i].empty() && header[i] != "port")
        continue;
      if (!TakeValue(p, header[i], (*cells)[i], true, error, language)) {
        error = at(error);
        return std::nullopt;
      }
    }
    GatewaySettings probe;
    if (auto refusal = ApplyWriteValues(p.values, probe, Naming::Key, language)) {
      error = at(*refusal);
      return std::nullopt;
    }
    plan.push_back(std::move(p));
  }
  if (header.empty()) {
    error = Text(TextId::PlanEmpty, language);
    return std::nullopt;
  }
  return plan;
}

// Spreadsheets and Windows editors save "UTF-8" with a byte-order mark in front; it is not part
// of the first column's name or of the JSON.
std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}

}  // namespace

std::optional<Profile> ProfileFromJson(std::string_view text, std::string& error,
                                       Language language) {
  text = WithoutByteOrderMark(text);
  const auto json = ParseJson(text, error, language);
  if (!json)
    return std::nullopt;
  return ProfileFromObject(*json, false, false, error, language);
}

std::optional<std::vector<Profile>> PlanFromText(std::string_view text, std::string& error,
                                                 bool requirePort, Language language) {
  text = WithoutByteOrderMark(text);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '[')
    return PlanFromCsv(text, error, requirePort, language);
  const auto json = ParseJson(text, error, language);
  if (!json)
    return std::nullopt;
  std::vector<Profile> plan;
  int entry = 0;
  for (const Json& object : *json) {
    ++entry;
    auto p = ProfileFromObject(object, true, requirePort, error, language);
    if (!p) {
      error = FormatText(Text(TextId::AtEntry, language), {std::to_string(entry), error});
      return std::nullopt;
    }
    p->line = entry;
    plan.push_back(std::move(*p));
  }
  if (plan.empty()) {
    error = Text(TextId::PlanEmpty, language);
    return std::nullopt;
  }
  return plan;
}

std::vector<AddressFinding> CheckProfileAddresses(const WriteValues& v) {
  GatewaySettings s;
  // The values are already checked; unparsable ones cannot reach here.
  ApplyWriteValues(v, s);
  std::vector<AddressFinding> kept;
  for (const AddressFinding& f : CheckAddresses(s)) {
    bool known = false;
    switch (f.kind) {
      case AddressFindingKind::NonContiguousMask:
        known = v.subnet.has_value();
        break;
      case AddressFindingKind::IpIsNetworkAddress:
      case AddressFindingKind::IpIsBroadcastAddress:
        known = v.ip && v.subnet;
        break;
      case AddressFindingKind::GatewayOutsideSubnet:
        known = v.ip && v.subnet && v.gateway;
        break;
      case AddressFindingKind::ServerAtOwnIp:
        known = v.ip && v.serverIp;
        break;
      case AddressFindingKind::IpNotUsable:
      case AddressFindingKind::IpReserved:
        known = v.ip.has_value();
        break;
      case AddressFindingKind::MaskZero:
      case AddressFindingKind::MaskAllOnes:
        known = v.subnet.has_value();
        break;
      case AddressFindingKind::ServerNotUsable:
        known = v.serverIp.has_value();
        break;
      case AddressFindingKind::GatewayIsOwnIp:
        known = v.ip && v.gateway;
        break;
    }
    if (known)
      kept.push_back(f);
  }
  return kept;
}

std::vector<std::string> FindPlanConflicts(const std::vector<Profile>& plan, Language language,
                                           bool rowsHavePorts) {
  std::vector<std::string> conflicts;
  std::map<std::string, int> ips, macs;
  // A port's rows run one after another on whatever unit answers there: of two rows that name
  // no MAC, the second would write over the first one's unit.
  std::map<std::string, std::vector<const Profile*>> rowsOfPort;
  for (const Profile& p : plan) {
    if (rowsHavePorts && p.port && !p.mac)
      rowsOfPort[*p.port].push_back(&p);
    if (p.values.ip) {
      // Compare the addresses, not the texts: "010.0.0.1" and "10.0.0.1" are one address.
      const std::string ip = FormatDottedQuad(ParseDottedQuad(*p.values.ip).value_or(0));
      if (const auto [it, fresh] = ips.emplace(ip, p.line); !fresh) {
        conflicts.push_back(FormatText(Text(TextId::ConflictSameIp, language),
                                       {std::to_string(it->second), std::to_string(p.line), ip}));
      }
    }
    if (p.mac) {
      if (const auto [it, fresh] = macs.emplace(*p.mac, p.line); !fresh) {
        conflicts.push_back(
            FormatText(Text(TextId::ConflictSameMac, language),
                       {std::to_string(it->second), std::to_string(p.line), *p.mac}));
      }
    }
  }
  for (const auto& [port, rows] : rowsOfPort) {
    if (rows.size() >= 2) {
      conflicts.push_back(
          FormatText(Text(TextId::ConflictPortWithoutMac, language),
                     {std::to_string(rows[0]->line), std::to_string(rows[1]->line), port}));
    }
  }
  return conflicts;
}

}  // namespace velkorin::commissioning
