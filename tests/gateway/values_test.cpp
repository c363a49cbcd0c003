/*
 * Checks ParseDottedQuad against texts it must accept or refuse, and that each accepted value
 * survives formatting and parsing again; then checks ParityFromName against parity names written
 * in several ways.
 */
#include "gateway/values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace velkorin {
namespace {

TEST(DottedQuad, Table) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  // Parts are read as decimal even with a leading zero, so "010" gives 10; four digits, a sign,
  // spaces, empty parts or a part above 255 are refused.
  const Case cases[] = {
      {"192.168.0.100", 0xC0A80064},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},
      {"010.1.2.3", 0x0A010203},
      {"256.1.1.1", {}},
      {"1.2.3", {}},
      {"1.2.3.4.5", {}},
      {"1.2.3.", {}},
      {" 1.2.3.4", {}},
      {"1.2.3.4 ", {}},
      {"1..3.4", {}},
      {"+1.2.3.4", {}},
      {"0001.2.3.4", {}},
      {"a.b.c.d", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDottedQuad(c.text), c.value) << c.text;
    if (c.value) {
      // The value, not the text, is compared, so a text with a leading zero need not format back
      // the same.
      EXPECT_EQ(ParseDottedQuad(FormatDottedQuad(*c.value)), c.value);
    }
  }
}

// A parity by name in any case, or as the window words it, as people copy it.
TEST(Parity, NamesInAnyCaseAndAsTheWindowWordsThem) {
  // Codes 0, 1 and 2 stand for none, even and odd; "Parity" may follow after exactly one space,
  // and the bare word is refused.
  const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
      {"none", 0},     {"None", 0},          {"NONE", 0},        {"None Parity", 0},
      {"even", 1},     {"Even Parity", 1},   {"odd parity", 2},  {"ODD", 2},
      {"", std::nullopt}, {"parity", std::nullopt}, {" parity", std::nullopt},
      {"nonee", std::nullopt}, {"None  Parity", std::nullopt}, {"mark", std::nullopt},
  };
  for (const auto& [name, code] : cases)
    EXPECT_EQ(ParityFromName(name), code) << name;
}

}  // namespace
}  // namespace velkorin
