// Colours: Color3B and Color4B (bytes) and Color4F (floats 0..1), their conversions and the
// nine named constants. Byte conversions from floats truncate (0.999 -> 254), they don't round;
// floats are clamped to 0..1 first so out-of-range input cannot wrap.
#pragma once

#include <cstdint>

namespace engine {

struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    explicit Color3B(const Color4B& color);
    explicit Color3B(const Color4F& color);

    bool operator==(const Color3B& rhs) const { return r == rhs.r && g == rhs.g && b == rhs.b; }
    bool operator!=(const Color3B& rhs) const { return !(*this == rhs); }
    bool operator==(const Color4B& rhs) const;
    bool operator==(const Color4F& rhs) const;
    bool equals(const Color3B& other) const { return *this == other; }

    static const Color3B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

struct Color4B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    explicit constexpr Color4B(const Color3B& color, uint8_t alpha = 255)
        : r(color.r), g(color.g), b(color.b), a(alpha) {}
    explicit Color4B(const Color4F& color);

    bool operator==(const Color4B& rhs) const { return r == rhs.r && g == rhs.g && b == rhs.b && a == rhs.a; }
    bool operator!=(const Color4B& rhs) const { return !(*this == rhs); }
    // True unless every float component times 255, truncated, equals the byte.
    bool operator!=(const Color4F& rhs) const;
    bool operator==(const Color4F& rhs) const { return !(*this != rhs); }

    static const Color4B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    explicit Color4F(const Color3B& color, float alpha = 1.0f);
    explicit Color4F(const Color4B& color);

    bool operator==(const Color4F& rhs) const { return r == rhs.r && g == rhs.g && b == rhs.b && a == rhs.a; }
    bool operator!=(const Color4F& rhs) const { return !(*this == rhs); }
    // True unless every float equals the byte divided by 255 exactly.
    bool operator!=(const Color4B& rhs) const;
    bool operator==(const Color4B& rhs) const { return !(*this != rhs); }

    static const Color4F WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

// A float colour component (0..1) as a byte, truncating; NaN and values below 0 give 0.
uint8_t colorFloatToByte(float value);

}  // namespace engine
