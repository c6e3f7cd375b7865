// Device RGB colours with straight (not premultiplied) components from 0 to 1.
#pragma once

namespace platform {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const Color&, const Color&) = default;

    static constexpr Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static constexpr Color gray(double white, double a = 1) { return {white, white, white, a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }
    // Components clamped into 0..1 (NaN becomes 0), as they are when drawn.
    Color clamped() const;

    // Set the colour as the fill or stroke colour of the current context; no effect
    // when no context is current.
    void setFill() const;
    void setStroke() const;
};

}  // namespace platform
