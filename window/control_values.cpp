/*
 * Turns the window's edit texts back into settings values without ever failing: blanks are the six
 * C whitespace characters, numbers are read the way atoi reads them but held at the int range, and
 * the server-port check runs the same conversion, so a text it passes is the value that gets
 * stored.
 */
#include "window/control_values.h"

#include <climits>
#include <cstdlib>

#include "gateway/values.h"

namespace velkorin {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

long long LeadingNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    // Stopping at INT_MAX + 1 keeps a long digit run from overflowing and lets the sign pick the
    // bound: "-99999999999" gives INT_MIN, "99999999999" gives INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  if (negative)
    return -value;
  return value > INT_MAX ? INT_MAX : value;
}

std::uint8_t MacByteFromText(std::string_view text) {
  const std::string trimmed(TrimBlanks(text));
  if (trimmed.empty())
    return 0;
  // Only the low byte is kept: "1FF" reads as 0x1FF and becomes 0xFF.
  return static_cast<std::uint8_t>(std::strtoul(trimmed.c_str(), nullptr, 16) & 0xFFu);
}

std::optional<std::uint16_t> ServerPortFromText(std::string_view text) {
  const std::string_view trimmed = TrimBlanks(text);
  if (trimmed.empty())
    return kDefaultServerPort;
  // "70000" reads as 70000 and "-1" as -1; both are refused rather than cut to 16 bits.
  const long long value = LeadingNumber(trimmed);
  if (value < 0 || value > 0xFFFF)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool IsServerPortUsable(std::string_view text) {
  // What the field converts to must be a port the command line would send as well: 0 is none.
  const auto port = ServerPortFromText(text);
  // Blank has to be refused here on its own, because the conversion turns it into 502, which the
  // range would accept.
  return !TrimBlanks(text).empty() && port && kServerPortRange.Holds(*port);
}

}  // namespace velkorin
