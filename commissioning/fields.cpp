/*
 * Holds the table of writable fields and the rules that move values between text, WriteValues and
 * GatewaySettings. Text from flags or a profile enters WriteValues through SetText, and Overlay
 * lays the flags over the profile. ApplyWriteValues checks every given value and stores them into
 * the settings all at once. FieldText and DiffSettings compare settings field by field in table
 * order.
 */
#include "commissioning/fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace velkorin::commissioning {

const std::array<FieldInfo, 10>& Fields() {
  // Entries follow the order of the Field enum, because InfoOf indexes this array by the enum's
  // value; a reordered entry would give another field's flag and key.
  static const std::array<FieldInfo, 10> kFields{{
      {Field::Ip, "ip", "ipAddress", TextId::CliIpOption},
      {Field::Subnet, "subnet", "subnetMask", TextId::CliSubnetOption},
      {Field::Gateway, "gateway", "gatewayAddress", TextId::CliGatewayOption},
      {Field::ServerIp, "server-ip", "serverIpAddress", TextId::CliServerIpOption},
      {Field::ServerPort, "server-port", "serverPort", TextId::CliServerPortOption},
      {Field::UnitId, "unit-id", "mbtAduId", TextId::CliUnitIdOption},
      {Field::Baud, "baud", "baudRate", TextId::CliBaudOption},
      {Field::TimeoutMs, "timeout-ms", "timeoutMs", TextId::CliTimeoutOption},
      {Field::Station, "station", "rs485Id", TextId::CliStationOption},
      {Field::Parity, "parity", "parity", TextId::CliParityOption},
  }};
  return kFields;
}

const FieldInfo& InfoOf(Field field) {
  return Fields()[static_cast<std::size_t>(field)];
}

std::string NameOf(Field field, Naming naming, Language language) {
  const FieldInfo& info = InfoOf(field);
  // The flag form only adds "--"; the key form is worded through the catalog's KeyName text in
  // `language`.
  return naming == Naming::Flag ? std::string("--") + info.flag
                                : FormatText(Text(TextId::KeyName, language), {info.key});
}

std::optional<long long> ParseWholeNumber(std::string_view text) {
  // Nine digits keep any accepted value far inside long long and refuse longer text before
  // parsing: "1234567890" fails here, and "-5" fails below.
  if (text.empty() || text.size() > 9)
    return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a leading '-'; a sign of either kind is not a whole decimal number here.
  if (error != std::errc{} || end != text.data() + text.size() || text.front() == '-')
    return std::nullopt;
  return value;
}

namespace {

// Exactly one pointer is set by SlotOf: text for the address and parity fields, number for the
// others.
struct Slot {
  std::optional<std::string>* text = nullptr;
  std::optional<long long>* number = nullptr;
};

Slot SlotOf(WriteValues& v, Field field) {
  switch (field) {
    case Field::Ip:
      return {&v.ip, nullptr};
    case Field::Subnet:
      return {&v.subnet, nullptr};
    case Field::Gateway:
      return {&v.gateway, nullptr};
    case Field::ServerIp:
      return {&v.serverIp, nullptr};
    case Field::ServerPort:
      return {nullptr, &v.serverPort};
    case Field::UnitId:
      return {nullptr, &v.unitId};
    case Field::Baud:
      return {nullptr, &v.baud};
    case Field::TimeoutMs:
      return {nullptr, &v.timeoutMs};
    case Field::Station:
      return {nullptr, &v.station};
    case Field::Parity:
      return {&v.parity, nullptr};
  }
  return {};
}

}  // namespace

bool WriteValues::Empty() const {
  return std::none_of(Fields().begin(), Fields().end(),
                      [this](const FieldInfo& f) { return Has(f.field); });
}

bool WriteValues::Has(Field field) const {
  // A parity given only as a code counts as given, though its text slot is empty.
  if (field == Field::Parity && parityCode)
    return true;
  // The const_cast only lets the one SlotOf serve; the slot is only read here.
  const Slot slot = SlotOf(const_cast<WriteValues&>(*this), field);
  return slot.text != nullptr ? slot.text->has_value() : slot.number->has_value();
}

bool WriteValues::SetText(Field field, std::string_view text) {
  const Slot slot = SlotOf(*this, field);
  // Text fields take any text, and their check waits for ApplyWriteValues. A number field keeps
  // its old value on bad text: "12abc" for baud returns false and leaves baud as it was.
  if (slot.text != nullptr) {
    *slot.text = std::string(text);
    return true;
  }
  const auto number = ParseWholeNumber(text);
  if (!number)
    return false;
  *slot.number = *number;
  return true;
}

void WriteValues::Overlay(const WriteValues& over) {
  for (const FieldInfo& f : Fields()) {
    const Slot from = SlotOf(const_cast<WriteValues&>(over), f.field);
    const Slot to = SlotOf(*this, f.field);
    if (from.text != nullptr && from.text->has_value())
      *to.text = *from.text;
    if (from.number != nullptr && from.number->has_value())
      *to.number = *from.number;
  }
  // The loop copies parity by name only, so it is handled here as a pair. When `over` gives only
  // parityCode 3, this parity name becomes empty and the code becomes 3.
  if (over.Has(Field::Parity)) {
    parity = over.parity;
    parityCode = over.parityCode;
  }
}

namespace {

std::string OutOfRange(Field field, Naming naming, Language language, std::string_view allowed) {
  return FormatText(Text(TextId::InvalidValue, language),
                    {NameOf(field, naming, language), allowed});
}

}  // namespace

std::optional<std::string> ApplyWriteValues(const WriteValues& v, GatewaySettings& settings,
                                            Naming naming, Language language) {
  // All work goes into a copy, so a refusal partway leaves `settings` as it was: a valid ip
  // followed by server port 0 changes nothing.
  GatewaySettings s = settings;
  const auto expected = [language](TextId id) { return Text(id, language); };
  struct Address {
    Field field;
    const std::optional<std::string>& text;
    std::uint32_t& value;
  };
  // The references bind to v's options and to the copy's fields, so the loop writes its parsed
  // addresses straight into s.
  const Address addresses[] = {{Field::Ip, v.ip, s.ipAddress},
                               {Field::Subnet, v.subnet, s.subnetMask},
                               {Field::Gateway, v.gateway, s.gatewayAddress},
                               {Field::ServerIp, v.serverIp, s.serverIpAddress}};
  for (const Address& a : addresses) {
    if (!a.text)
      continue;
    const auto value = ParseDottedQuad(*a.text);
    if (!value)
      return OutOfRange(a.field, naming, language, expected(TextId::ExpectDottedQuad));
    a.value = *value;
  }
  // Fields are checked in this fixed order, so the first value that fails decides the message.
  if (v.serverPort) {
    if (!kServerPortRange.Holds(*v.serverPort))
      return OutOfRange(Field::ServerPort, naming, language, "1-65535");
    s.serverPort = static_cast<std::uint16_t>(*v.serverPort);
  }
  if (v.unitId) {
    if (!kUnitIdRange.Holds(*v.unitId))
      return OutOfRange(Field::UnitId, naming, language, "1-255");
    s.mbtAduId = static_cast<std::uint8_t>(*v.unitId);
  }
  if (v.station) {
    if (!kStationRange.Holds(*v.station))
      return OutOfRange(Field::Station, naming, language, "1-255");
    s.rs485Id = static_cast<std::uint8_t>(*v.station);
  }
  if (v.baud) {
    if (!IsBaudRate(*v.baud)) {
      return OutOfRange(Field::Baud, naming, language, expected(TextId::ExpectBaudRate));
    }
    s.baudRate = static_cast<std::uint32_t>(*v.baud);
  }
  if (v.timeoutMs) {
    if (!kTimeoutRange.Holds(*v.timeoutMs)) {
      return OutOfRange(Field::TimeoutMs, naming, language, expected(TextId::ExpectTimeout));
    }
    s.timeoutMs = static_cast<std::uint16_t>(*v.timeoutMs);
  }
  if (v.parity) {
    const auto parity = ParityFromName(*v.parity);
    if (!parity)
      return OutOfRange(Field::Parity, naming, language, expected(TextId::ExpectParity));
    s.parity = *parity;
  }
  if (v.parityCode) {
    // When both forms are given, the name must name the parity that the code shows; otherwise the
    // refusal cites both.
    if (v.parity && ParityFromName(*v.parity) != ShownParity(*v.parityCode)) {
      return FormatText(Text(TextId::ParityCodeDisagrees, language),
                        {NameOf(Field::Parity, naming, language), *v.parity,
                         std::to_string(*v.parityCode), ParityName(*v.parityCode)});
    }
    // The code replaces whatever the name set, so a code that only a unit can report is written as
    // it stands.
    s.parity = *v.parityCode;
  }
  settings = s;
  return std::nullopt;
}

std::string FieldText(Field field, const GatewaySettings& s) {
  switch (field) {
    case Field::Ip:
      return FormatDottedQuad(s.ipAddress);
    case Field::Subnet:
      return FormatDottedQuad(s.subnetMask);
    case Field::Gateway:
      return FormatDottedQuad(s.gatewayAddress);
    case Field::ServerIp:
      return FormatDottedQuad(s.serverIpAddress);
    case Field::ServerPort:
      return std::to_string(s.serverPort);
    case Field::UnitId:
      return std::to_string(s.mbtAduId);
    case Field::Baud:
      return std::to_string(s.baudRate);
    case Field::TimeoutMs:
      return std::to_string(s.timeoutMs);
    case Field::Station:
      return std::to_string(s.rs485Id);
    case Field::Parity:
      return std::string(ParityName(s.parity));
  }
  return {};
}

std::vector<FieldChange> DiffSettings(const GatewaySettings& current,
                                      const GatewaySettings& wanted) {
  std::vector<FieldChange> changes;
  // Changes come out in table order, and each one keeps both texts as FieldText writes them.
  for (const FieldInfo& f : Fields()) {
    std::string from = FieldText(f.field, current);
    std::string to = FieldText(f.field, wanted);
    // Parity codes 2 and above all read as odd; compare the codes, not just the names.
    if (from != to || (f.field == Field::Parity && current.parity != wanted.parity))
      changes.push_back({f.field, std::move(from), std::move(to)});
  }
  return changes;
}

bool SameWrittenFields(const GatewaySettings& a, const GatewaySettings& b) {
  GatewaySettings x = a;
  // With b's MAC copied into x, the MAC cannot be what makes the two differ.
  x.mac = b.mac;
  return x == b;
}

}  // namespace velkorin::commissioning
