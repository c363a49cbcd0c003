/*
 * Fills a zeroed std::tm from a time_t with the reentrant gmtime_r and localtime_r calls.
 */
#include "platform/calendar_time.h"

namespace velkorin {

std::tm UtcCalendarTime(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  return parts;
}

std::tm LocalCalendarTime(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  return parts;
}

}  // namespace velkorin
