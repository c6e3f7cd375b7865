/*
 * Converts colours between bytes and floats and compares them across types. Float to byte goes
 * through one clamping, truncating helper; byte to float divides by 255. Where floats are compared
 * with bytes, the left operand decides how: Color4B turns the float side into bytes, while Color3B
 * and Color4F compare exact floats, so swapping the operands can change the answer.
 */
#include "engine/core/Color.h"

#include <cmath>

namespace engine {

// The first test is written as a negation so that NaN, for which value > 0 is false, is caught
// too. Truncation turns 0.5 * 255 = 127.5 into 127.
uint8_t colorFloatToByte(float value) {
    // Truncate like the stored colours expect; clamp first so out-of-range input can't wrap.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color)
    : r(colorFloatToByte(color.r)), g(colorFloatToByte(color.g)), b(colorFloatToByte(color.b)) {}

// With no alpha of its own, a Color3B matches opaque colours only.
bool Color3B::operator==(const Color4B& rhs) const {
    return r == rhs.r && g == rhs.g && b == rhs.b && rhs.a == 255;
}

// The floats must match exactly: 127 / 255 is not 0.5, although 0.5 converts to 127.
bool Color3B::operator==(const Color4F& rhs) const {
    return rhs.a == 1.0f && Color4F(*this) == rhs;
}

Color4B::Color4B(const Color4F& color)
    : r(colorFloatToByte(color.r)),
      g(colorFloatToByte(color.g)),
      b(colorFloatToByte(color.b)),
      a(colorFloatToByte(color.a)) {}

bool Color4B::operator!=(const Color4F& rhs) const {
    return *this != Color4B(rhs);
}

Color4F::Color4F(const Color3B& color, float alpha)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(alpha) {}

Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f) {}

bool Color4F::operator!=(const Color4B& rhs) const {
    return !(r == rhs.r / 255.0f && g == rhs.g / 255.0f && b == rhs.b / 255.0f && a == rhs.a / 255.0f);
}

// Constexpr constructors with constant arguments make these ready before any dynamic
// initialization, so static objects elsewhere can use them.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
// 0.65 truncates to the byte 165, so this does not equal Color4B::GRAY, which has 166.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

}  // namespace engine
