// Small shared engine functions: power-of-two rounding (texture sizes), the decimal parser
// (keeps 7 digits after the point; independent of the process locale), wall-clock
// milliseconds, and the clean-up entry points of the worker pool and engine preferences.
#pragma once

#include <cstdint>

namespace engine {

// Smallest power of two >= x; 0 for x <= 0 and for x above 2^30 (no 32-bit result).
int nextPowerOfTwo(int x);

// Decimal number at the start of text (leading blanks skipped, digits beyond the seventh after
// the point dropped); 0 for null or text without a number. Always uses '.' as the point.
double textToDouble(const char* text);

// Wall-clock milliseconds (seconds * 1000 + microseconds / 1000).
int64_t getTimeInMilliseconds();

// Process-wide worker pool; nothing in the system creates one, the director's reset only
// destroys it.
class WorkerTaskPool {
  public:
    static void destroyInstance();
};

// Engine preferences store: only its clean-up is part of the engine.
class EnginePreferences {
  public:
    virtual ~EnginePreferences() = default;
    static EnginePreferences* getInstance();  // null unless one was installed
    static void setInstance(EnginePreferences* preferences);
    static void destroyInstance();
};

}  // namespace engine
