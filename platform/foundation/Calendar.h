// Calendar days for "today" and "yesterday" checks on stored dates. Standard library only.
// Days are counted in the local time zone, or in a fixed UTC offset that tests set so that their results
// do not depend on the machine. "Now" is the main run loop's wall time (virtual in tests).
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Days since 1970-01-01 in the calendar's time zone for a time in seconds since 1970 (UTC).
int64_t calendarDay(double secondsSince1970);
bool isSameCalendarDay(double a, double b);
bool isToday(double secondsSince1970);
bool isYesterday(double secondsSince1970);

// Fixes the time zone to a UTC offset in seconds (east positive); nullopt returns to the local zone.
void setCalendarUtcOffset(std::optional<int> seconds);

}  // namespace platform
