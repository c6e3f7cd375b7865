#include "engine/core/Utils.h"

#include <sys/time.h>

#include <cstring>

#include "engine/core/NumberParsing.h"

namespace engine {

int nextPowerOfTwo(int x) {
    if (x <= 0 || x > (1 << 30))
        return 0;
    // Unsigned arithmetic: the bit smearing never shifts into or out of a sign bit.
    unsigned int y = static_cast<unsigned int>(x) - 1u;
    y |= y >> 1;
    y |= y >> 2;
    y |= y >> 4;
    y |= y >> 8;
    y |= y >> 16;
    return static_cast<int>(y + 1u);
}

double textToDouble(const char* text) {
    if (!text)
        return 0.0;
    char buffer[256];
    std::strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    // Keep the point and at most 7 following characters: further digits are dropped, not rounded.
    if (char* point = std::strchr(buffer, '.'); point && point - buffer <= 247)
        point[8] = '\0';
    return parseDoublePrefix(buffer);
}

int64_t getTimeInMilliseconds() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

void WorkerTaskPool::destroyInstance() {
    // No operation of the engine creates a worker pool; there is nothing to stop.
}

namespace {
EnginePreferences* gEnginePreferences = nullptr;
}

EnginePreferences* EnginePreferences::getInstance() {
    return gEnginePreferences;
}

void EnginePreferences::setInstance(EnginePreferences* preferences) {
    if (gEnginePreferences != preferences)
        delete gEnginePreferences;
    gEnginePreferences = preferences;
}

void EnginePreferences::destroyInstance() {
    delete gEnginePreferences;
    gEnginePreferences = nullptr;
}

}  // namespace engine
