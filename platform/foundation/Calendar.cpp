#include "platform/foundation/Calendar.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

constexpr int kNoOverride = INT32_MIN;
std::atomic<int> utcOffsetOverride{kNoOverride};

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

int64_t calendarDay(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e15) {
        return 0;
    }
    auto seconds = static_cast<int64_t>(std::floor(secondsSince1970));
    int offset = utcOffsetOverride.load();
    if (offset == kNoOverride) {
        std::time_t t = static_cast<std::time_t>(seconds);
        std::tm local{};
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

void setCalendarUtcOffset(std::optional<int> seconds) {
    utcOffsetOverride = seconds ? *seconds : kNoOverride;
}

}  // namespace platform
