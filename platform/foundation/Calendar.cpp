/*
 * Turns times in seconds since 1970 into whole day numbers, and those into dates, under either the
 * local zone or a fixed offset held in one atomic. The day checks and the search for midnight go
 * through calendarDay, so they follow the same zone. DayChangeNotifier uses that search to set a
 * timer on the main run loop, posts when it fires and then sets the next one.
 */
#include "platform/foundation/Calendar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

#include <cstdio>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

constexpr int kNoOverride = INT32_MIN;
std::atomic<int> utcOffsetOverride{kNoOverride};

// Rounds towards minus infinity, where C++ division truncates towards zero: -1 / 86400 is 0 with a
// remainder, so the result becomes -1 and the second before 1970 falls on day -1, not day 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

int64_t calendarDay(double secondsSince1970) {
    // Converting NaN, an infinity or a value beyond int64_t's range to an integer is undefined, so
    // such times count as day 0.
    if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e15) {
        return 0;
    }
    auto seconds = static_cast<int64_t>(std::floor(secondsSince1970));
    int offset = utcOffsetOverride.load();
    if (offset == kNoOverride) {
        std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
        // The offset is the one in force at that moment, so summer and winter dates may use
        // different ones.
        offset = localtime_r(&t, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
    }
    return floorDiv(seconds + offset, 86400);
}

bool isSameCalendarDay(double a, double b) {
    return calendarDay(a) == calendarDay(b);
}

bool isToday(double secondsSince1970) {
    return calendarDay(secondsSince1970) == calendarDay(RunLoop::main().wallTime());
}

bool isYesterday(double secondsSince1970) {
    return calendarDay(secondsSince1970) == calendarDay(RunLoop::main().wallTime()) - 1;
}

std::string calendarDate(int64_t day) {
    // Days since 1970-01-01 to the proleptic Gregorian date (the civil-from-days method).
    int64_t z = day + 719468;
    // Years are counted from 1 March, which puts the leap day last, in eras of 400 years (146097
    // days). Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10: the 1st of month 1,
    // in year 369 + 1600 + 1 = 1970.
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return text;
}

double secondsToNextMidnight(double secondsSince1970) {
    // Walks forward by hours, minutes, then seconds to the first second of the next day, so the
    // zone's offset (and a change of it on the way) needs no arithmetic of its own.
    const int64_t today = calendarDay(secondsSince1970);
    // From 22:30:15 one hour step reaches 23:30:15, 29 minute steps 23:59:15 and 44 second steps
    // 23:59:59; the final second makes midnight, 5385 seconds on.
    double next = std::floor(secondsSince1970);
    for (double step : {3600.0, 60.0, 1.0})
        for (int i = 0; i < 61 && calendarDay(next + step) == today; ++i)
            next += step;
    next += 1;
    return std::max(1.0, next - secondsSince1970);
}

DayChangeNotifier::DayChangeNotifier() {
    schedule();
}

// The timer's callback holds this, so it must not outlive the notifier.
DayChangeNotifier::~DayChangeNotifier() {
    if (timer_)
        timer_->invalidate();
}

void DayChangeNotifier::schedule() {
    auto& loop = RunLoop::main();
    timer_ = loop.scheduleTimer(secondsToNextMidnight(loop.wallTime()), false, [this](Timer&) {
        NotificationCenter::defaultCenter().post(kSignificantTimeChangeNotification);
        schedule();
    });
}

void setCalendarUtcOffset(std::optional<int> seconds) {
    utcOffsetOverride = seconds ? *seconds : kNoOverride;
}

}  // namespace platform
