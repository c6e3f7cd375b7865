/*
 * Converts design coordinates to board points using the shared margin and scales. Until compute
 * runs, or after reset, the scales are 1 and the margin 0.
 */
#include "board/LayoutScale.h"

#include <cmath>

float LayoutScale::margin = 0;
float LayoutScale::xScale = 1;
float LayoutScale::yScale = 1;

// A board narrower than 4:3 gets a negative margin. For 1366 x 768 the margin is 171 and both
// scales are 1.
void LayoutScale::compute(double w, double h) {
    double designWidth = h * 4.0 / 3.0;
    margin = static_cast<float>((w - designWidth) * 0.5);
    xScale = static_cast<float>(designWidth / 1024.0);
    yScale = static_cast<float>(h / 768.0);
}

void LayoutScale::reset() {
    margin = 0;
    xScale = yScale = 1;
}

platform::Point ScaledLayoutPoint(double x, double y) {
    // The margin is added after the evening, so x can be odd: with margin 171, x 101 becomes 100,
    // then 271.
    double px = static_cast<int>(LayoutScale::margin + EvenInt(std::floor(LayoutScale::xScale * x + 0.5)));
    return {px, static_cast<double>(EvenInt(std::floor(LayoutScale::yScale * y + 0.5)))};
}

platform::Point ScaledLayoutPointFlipped(double x, double y, double height) {
    return {static_cast<double>(EvenInt(std::floor(LayoutScale::xScale * x + 0.5))),
            static_cast<double>(EvenInt(std::floor(LayoutScale::yScale * (height - y) + 0.5)))};
}

// No margin here; the origin rounds down, the size to nearest, before evening.
platform::Rect ScaledLayoutRect(double x, double y, double w, double h) {
    return {static_cast<double>(EvenInt(std::floor(LayoutScale::xScale * x))),
            static_cast<double>(EvenInt(std::floor(LayoutScale::yScale * y))),
            static_cast<double>(EvenInt(std::floor(LayoutScale::xScale * w + 0.5))),
            static_cast<double>(EvenInt(std::floor(LayoutScale::yScale * h + 0.5)))};
}
