/*
 * Parses and formats the text forms of gateway values: dotted-quad addresses, parity names and
 * MACs. Each parser walks the text by hand and returns nullopt at the first character out of
 * place, so a result comes only from text that matches the whole form.
 */
#include "gateway/values.h"

#include <cstdio>
#include <string>

#include "gateway/gateway_settings.h"

namespace velkorin {

std::optional<std::uint32_t> ParseDottedQuad(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.')
        return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      // The digit count is checked before the range test, so "0255" fails even though its value
      // fits. With at most four digits read, value cannot overflow.
      if (++digits > 3)
        return std::nullopt;
    }
    if (digits == 0 || value > 255)
      return std::nullopt;
    text.remove_prefix(digits);
    address = (address << 8) | value;
  }
  // Any text after the fourth part, such as ":502", rejects the whole address.
  if (!text.empty())
    return std::nullopt;
  return address;
}

std::string FormatDottedQuad(std::uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF,
                (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

std::string_view ParityName(std::uint8_t parity) {
  return kParityNames[ShownParity(parity)];
}

std::optional<std::uint8_t> ParityFromName(std::string_view name) {
  // Any case, and as the window words it ("None Parity"): people copy what they see.
  std::string word;
  for (const char c : name)
    word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  constexpr std::string_view kSuffix = " parity";
  // The suffix is stripped only when something comes before it, so "parity" alone stays unmatched.
  if (word.size() > kSuffix.size() && word.compare(word.size() - kSuffix.size(), kSuffix.size(),
                                                   kSuffix) == 0)
    word.resize(word.size() - kSuffix.size());
  for (std::size_t i = 0; i < kParityNames.size(); ++i) {
    if (kParityNames[i] == word)
      return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::optional<std::array<std::uint8_t, 6>> ParseMac(std::string_view text) {
  if (text.size() != 17)
    return std::nullopt;
  std::array<std::uint8_t, 6> bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // Positions 2, 5, 8, 11 and 14 hold separators, and each is checked on its own, so dashes and
    // colons may be mixed.
    if (k > 0 && text[3 * k - 1] != '-' && text[3 * k - 1] != ':')
      return std::nullopt;
    unsigned value = 0;
    for (std::size_t d = 0; d < 2; ++d) {
      const char c = text[3 * k + d];
      int digit = -1;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      if (digit < 0)
        return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    bytes[k] = static_cast<std::uint8_t>(value);
  }
  return bytes;
}

std::optional<std::string> NormaliseMac(std::string_view text) {
  const auto bytes = ParseMac(text);
  if (!bytes)
    return std::nullopt;
  return FormatMac(*bytes);
}

}  // namespace velkorin
