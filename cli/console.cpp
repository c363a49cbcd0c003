#include "cli/console.h"

namespace velkorin::cli {

std::size_t WholeUtf8Prefix(std::string_view text) {
  // Step back over at most three continuation bytes to the lead byte of the last character; keep
  // it only when all its bytes are there.
  std::size_t lead = text.size();
  for (int back = 0; back < 4 && lead > 0; ++back) {
    --lead;
    const auto byte = static_cast<unsigned char>(text[lead]);
    if ((byte & 0xC0) == 0x80)
      continue;
    const std::size_t length = byte < 0x80           ? 1
                               : (byte & 0xE0) == 0xC0 ? 2
                               : (byte & 0xF0) == 0xE0 ? 3
                               : (byte & 0xF8) == 0xF0 ? 4
                                                       : 1;  // not a lead byte: no use waiting
    return lead + length <= text.size() ? text.size() : lead;
  }
  // Only continuation bytes at the end, with no lead in reach: they will never complete.
  return text.size();
}

}  // namespace velkorin::cli
