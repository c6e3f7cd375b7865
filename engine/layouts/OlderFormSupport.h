// Small helpers shared by the readers of the older layout forms.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/layouts/JsonDictionaryHelper.h"

namespace authoring::older {

inline JsonDictionaryHelper* json() {
    return JsonDictionaryHelper::getInstance();
}
inline bool keyIs(const char* key, const char* name) {
    return std::strcmp(key, name) == 0;
}
// Colour components and opacities keep their low 8 bits.
inline uint8_t byteOf(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// Numbers from JSON cut to an integer, held inside the int range (NaN gives 0).
inline int truncatedInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return 2147483647;
    }
    if (value <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

}  // namespace authoring::older
