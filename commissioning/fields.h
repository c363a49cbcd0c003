#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/gateway_settings.h"
#include "gateway/values.h"
#include "text/text_catalog.h"

namespace velkorin::commissioning {

// The values a write can carry, in the order the program prints them. Each has a command-line
// flag and a JSON key; the key is also the CSV column of a plan.
enum class Field {
  Ip,
  Subnet,
  Gateway,
  ServerIp,
  ServerPort,
  UnitId,
  Baud,
  TimeoutMs,
  Station,
  Parity
};
struct FieldInfo {
  Field field;
  const char* flag;  // without the leading "--"
  const char* key;
  TextId help;
};
const std::array<FieldInfo, 10>& Fields();
const FieldInfo& InfoOf(Field field);
// How a refusal names a value: by its flag ("--server-port") or its key ("serverPort").
enum class Naming { Flag, Key };
std::string NameOf(Field field, Naming naming, Language language = Language::English);

// A whole decimal number of at most nine digits, nothing else ("12abc", "", "+5" are not).
std::optional<long long> ParseWholeNumber(std::string_view text);

// The values a write may change; each unset one keeps what the gateway has.
struct WriteValues {
  std::optional<std::string> ip, subnet, gateway, serverIp;
  std::optional<long long> serverPort, unitId, baud, timeoutMs, station;
  std::optional<std::string> parity;
  // The parity as the code the unit holds, from a profile's "parityCode": a code past odd that
  // only a unit can report. It is what is written; `parity`, if given too, must name it (a code
  // of 3 or more is odd).
  std::optional<std::uint8_t> parityCode;
  bool Empty() const;
  // True when `field` is given (parity: by name or by code).
  bool Has(Field field) const;
  // Stores the text of one value (a number as decimal text); false when a number field gets
  // something that is not a whole decimal number.
  bool SetText(Field field, std::string_view text);
  // Takes every value that `over` gives, keeping the rest; a parity it gives replaces both forms.
  void Overlay(const WriteValues& over);
};

// Tests every given value against what the window offers and, when all pass, stores them into
// `settings`. On a refusal returns the message (in `language`) naming the option and leaves
// `settings` alone.
std::optional<std::string> ApplyWriteValues(const WriteValues& values, GatewaySettings& settings,
                                            Naming naming = Naming::Flag,
                                            Language language = Language::English);

// The value of one field as the JSON output writes it: an address as a dotted quad, parity by
// name, a number in decimal.
std::string FieldText(Field field, const GatewaySettings& settings);

// One value a write would change.
struct FieldChange {
  Field field;
  std::string from, to;
};
// The fields (MAC aside) in which `wanted` differs from `current`, in table order.
std::vector<FieldChange> DiffSettings(const GatewaySettings& current,
                                      const GatewaySettings& wanted);

// True when the fields a write carries (everything but the MAC) are equal.
bool SameWrittenFields(const GatewaySettings& a, const GatewaySettings& b);

}  // namespace velkorin::commissioning
