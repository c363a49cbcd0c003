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
      EXPECT_EQ(ParseDottedQuad(FormatDottedQuad(*c.value)), c.value);
    }
  }
}

}  // namespace
}  // namespace velkorin
