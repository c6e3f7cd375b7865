// Small helpers shared by the readers of the older layout forms.
#pragma once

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

}  // namespace authoring::older
