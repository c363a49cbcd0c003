#include "settings/unfinished_writes.h"

namespace velkorin {

bool IsUnitRecordName(const std::string& mac) {
  if (mac.size() != 17)
    return false;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const char c = mac[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i % 3 == 2 ? c != '-' : !hex)
      return false;
  }
  return true;
}

}  // namespace velkorin
