/*
 * Fills a zeroed std::tm with gmtime_s and localtime_s, which take their arguments in the opposite
 * order to POSIX.
 */
#include "platform/calendar_time.h"

namespace velkorin {

std::tm UtcCalendarTime(std::time_t when) {
  std::tm parts{};
  gmtime_s(&parts, &when);
  return parts;
}

std::tm LocalCalendarTime(std::time_t when) {
  std::tm parts{};
  localtime_s(&parts, &when);
  return parts;
}

}  // namespace velkorin
