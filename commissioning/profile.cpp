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

std::string Lowered(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// The names a plan's column or a profile's key may have ("port" only where a port is taken).
std::vector<std::string> KnownNames(bool withPort) {
  std::vector<std::string> names;
  if (withPort)
    names.push_back("port");
  names.push_back("mac");
  for (const FieldInfo& f : Fields())
    names.emplace_back(f.key);
  return names;
}

// The known name `name` stands for: itself, or the one name it matches without regard to case;
// none when it matches none, or several.
std::optional<std::string> KnownName(std::string_view name, const std::vector<std::string>& known) {
  if (std::find(known.begin(), known.end(), name) != known.end())
    return std::string(name);
  std::optional<std::string> match;
  for (const std::string& k : known) {
    if (Lowered(k) == Lowered(name)) {
      if (match)
        return std::nullopt;
      match = k;
    }
  }
  return match;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The known name nearest an unknown one: the first that it begins, then the first that holds it
// ("ip" is "ipAddress", not "mac"), else the fewest edits away, all without regard to case.
std::string NearestName(std::string_view name, const std::vector<std::string>& known) {
  const std::string lower = Lowered(name);
  if (!lower.empty()) {
    for (const std::string& k : known) {
      if (Lowered(k).rfind(lower, 0) == 0)
        return k;
    }
    for (const std::string& k : known) {
      if (Lowered(k).find(lower) != std::string::npos)
        return k;
    }
  }
  std::string nearest = known.front();
  std::size_t best = EditDistance(lower, Lowered(nearest));
  for (const std::string& k : known) {
    const std::size_t d = EditDistance(lower, Lowered(k));
    if (d < best) {
      best = d;
      nearest = k;
    }
  }
  return nearest;
}

// An unknown column or key in words: the nearest known name, and all of them.
std::string UnknownName(TextId id, std::string_view name, const std::vector<std::string>& known,
                        Language language) {
  std::string list;
  for (const std::string& k : known)
    list += (list.empty() ? "" : ", ") + k;
  return FormatText(Text(id, language), {name, NearestName(name, known), list});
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
    error = UnknownName(TextId::UnknownKey, key, KnownNames(allowPort), language);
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
  // Every key that names nothing is said at once, each with the nearest name; "BaudRate" is
  // "baudRate", and given beside it, a key given twice.
  std::vector<std::string> known = KnownNames(allowPort);
  known.push_back("parityCode");
  std::string unknown;
  std::set<std::string> seen;
  for (const auto& [key, value] : object.items()) {
    if (key == "written" && value.is_boolean())
      continue;
    const auto name = KnownName(key, known);
    if (!name) {
      unknown += (unknown.empty() ? "" : "; ") +
                 UnknownName(TextId::UnknownKey, key, known, language);
    } else if (!seen.insert(*name).second) {
      error = say(TextId::DuplicateKey, {*name});
      return std::nullopt;
    }
  }
  if (!unknown.empty()) {
    error = std::move(unknown);
    return std::nullopt;
  }
  Profile p;
  for (const auto& [given, value] : object.items()) {
    // What `write --json` adds to the values it prints: whether it wrote. Not a setting.
    if (given == "written" && value.is_boolean())
      continue;
    const std::string key = KnownName(given, known).value_or(given);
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
      error = UnknownName(TextId::UnknownKey, key, known, language);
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

// One CSV line split into cells at `separator`; double quotes may enclose a cell, "" inside is a
// quote.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line, char separator) {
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
    } else if (c == separator) {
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

// The header's first separator outside quotes: ';' where a spreadsheet of many locales writes
// it, else ','. A header of one column reads as ','.
char SeparatorOf(std::string_view header) {
  bool quoted = false;
  for (const char c : header) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && (c == ',' || c == ';'))
      return c;
  }
  return ',';
}

std::optional<std::vector<Profile>> PlanFromCsv(std::string_view text, std::string& error,
                                                bool requirePort, Language language) {
  const auto say = [language](TextId id, std::initializer_list<std::string_view> args) {
    return FormatText(Text(id, language), args);
  };
  std::vector<std::string> header;
  std::vector<Profile> plan;
  int lineNumber = 0;
  char separator = ',';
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
    if (header.empty())
      separator = SeparatorOf(line);
    auto cells = SplitCsvLine(line, separator);
    if (!cells) {
      error = at(Text(TextId::QuoteNotClosed, language));
      return std::nullopt;
    }
    if (header.empty()) {
      header = *cells;
      bool hasPort = false;
      const std::vector<std::string> known = KnownNames(true);
      for (std::size_t i = 0; i < header.size(); ++i) {
        // "Port" and "BaudRate" are the columns they plainly name.
        const auto name = KnownName(header[i], known);
        if (!name) {
          error = at(UnknownName(TextId::UnknownColumn, header[i], known, language));
          return std::nullopt;
        }
        header[i] = *name;
        const std::string& key = header[i];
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
      // An empty port is refused where rows run on their ports; a station does not use it.
      if ((*cells)[i].empty() && (header[i] != "port" || !requirePort))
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

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 (after its byte order mark) as UTF-8; none for an odd length or a lone surrogate.
std::optional<std::string> FromUtf16(std::string_view bytes, bool littleEndian) {
  if (bytes.size() % 2 != 0)
    return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) {
    const auto lo = static_cast<std::uint8_t>(bytes[littleEndian ? i : i + 1]);
    const auto hi = static_cast<std::uint8_t>(bytes[littleEndian ? i + 1 : i]);
    return static_cast<std::uint32_t>(hi << 8 | lo);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF)
      return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 3 >= bytes.size())
        return std::nullopt;
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF)
        return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size() || (length == 2 && b < 0xC2))
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80)
        return false;
    }
    i += length;
  }
  return true;
}

// A profile or a plan as people's tools save it: UTF-8 with or without a byte order mark (a
// spreadsheet's habit), or UTF-16 with one (Windows PowerShell 5.1's `>`, Excel's "Unicode
// text"). Anything else is named for what it is, never echoed as raw bytes.
std::optional<std::string> DecodedText(std::string_view bytes, std::string& error,
                                       Language language) {
  constexpr std::string_view kUtf8 = "\xEF\xBB\xBF", kUtf16Le = "\xFF\xFE", kUtf16Be = "\xFE\xFF";
  std::optional<std::string> text;
  if (bytes.substr(0, kUtf8.size()) == kUtf8)
    text = std::string(bytes.substr(kUtf8.size()));
  else if (bytes.substr(0, kUtf16Le.size()) == kUtf16Le)
    text = FromUtf16(bytes.substr(kUtf16Le.size()), true);
  else if (bytes.substr(0, kUtf16Be.size()) == kUtf16Be)
    text = FromUtf16(bytes.substr(kUtf16Be.size()), false);
  else if (bytes.find('\0') != std::string_view::npos) {
    // Every other byte zero: UTF-16 whose byte order mark was left off.
    const bool utf16 = bytes.size() >= 2 && bytes.size() % 2 == 0 &&
                       ((bytes[0] != '\0' && bytes[1] == '\0') || (bytes[0] == '\0' && bytes[1] != '\0'));
    error = Text(utf16 ? TextId::TextUtf16WithoutMark : TextId::TextNotText, language);
    return std::nullopt;
  } else
    text = std::string(bytes);
  if (!text || text->find('\0') != std::string::npos) {
    error = Text(TextId::TextNotText, language);
    return std::nullopt;
  }
  if (!IsUtf8(*text)) {
    error = Text(TextId::TextNotUtf8, language);
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<Profile> ProfileFromJson(std::string_view bytes, std::string& error,
                                       Language language) {
  const auto text = DecodedText(bytes, error, language);
  if (!text)
    return std::nullopt;
  const auto json = ParseJson(*text, error, language);
  if (!json)
    return std::nullopt;
  return ProfileFromObject(*json, false, false, error, language);
}

std::optional<std::vector<Profile>> PlanFromText(std::string_view bytes, std::string& error,
                                                 bool requirePort, Language language) {
  const auto decoded = DecodedText(bytes, error, language);
  if (!decoded)
    return std::nullopt;
  const std::string_view text = *decoded;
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
      case AddressFindingKind::ServerUnreachable:
        known = v.ip && v.subnet && v.gateway && v.serverIp;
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
