#pragma once
// A moment as calendar parts, the one place that knows each system's thread-safe call for it.

#include <ctime>

namespace velkorin {

// `when` as year, month, day and time of day in UTC.
std::tm UtcCalendarTime(std::time_t when);

// The same in this machine's time zone.
std::tm LocalCalendarTime(std::time_t when);

}  // namespace velkorin
