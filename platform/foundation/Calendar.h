// Calendar days for "today" and "yesterday" checks on stored dates. Standard library only.
// Days are counted in the local time zone, or in a fixed UTC offset that tests set so that their results
// do not depend on the machine. "Now" is the main run loop's wall time (virtual in tests).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Days since 1970-01-01 in the calendar's time zone for a time in seconds since 1970 (UTC).
int64_t calendarDay(double secondsSince1970);
bool isSameCalendarDay(double a, double b);
bool isToday(double secondsSince1970);
bool isYesterday(double secondsSince1970);

// The calendar date of a day number, "YYYY-MM-DD".
std::string calendarDate(int64_t day);
// Seconds from `secondsSince1970` to the next midnight of the calendar (never 0: at midnight, a day).
double secondsToNextMidnight(double secondsSince1970);

// The platform's day-change notification: posted at each midnight while a DayChangeNotifier runs
// (the host runs one, as the phone's system posts it).
inline constexpr const char* kSignificantTimeChangeNotification = "SignificantTimeChangeNotification";

// Posts kSignificantTimeChangeNotification on the main run loop at every calendar midnight,
// as read on the run loop's wall clock (virtual in tests). Stops when destroyed.
class DayChangeNotifier {
  public:
    DayChangeNotifier();
    ~DayChangeNotifier();
    DayChangeNotifier(const DayChangeNotifier&) = delete;
    DayChangeNotifier& operator=(const DayChangeNotifier&) = delete;

  private:
    void schedule();
    std::shared_ptr<class Timer> timer_;
};

// Fixes the time zone to a UTC offset in seconds (east positive); nullopt returns to the local zone.
void setCalendarUtcOffset(std::optional<int> seconds);

}  // namespace platform
