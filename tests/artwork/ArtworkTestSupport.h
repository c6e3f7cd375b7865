// Helpers for the artwork tests: draw into a transparent bitmap and probe pixels in design units.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/GraphicsContext.h"

namespace artwork_test {

// A bitmap of w x h points at `scale` pixels per point, current while `draw` runs.
struct Canvas {
    std::unique_ptr<platform::GraphicsContext> ctx;
    double scale;

    Canvas(double w, double h, double s = 2)
        : ctx(platform::GraphicsContext::createBitmap(static_cast<int>(std::ceil(w * s)),
                                                      static_cast<int>(std::ceil(h * s)), s)),
          scale(s) {}

    void draw(const std::function<void()>& fn) {
        platform::pushCurrentContext(ctx.get());
        fn();
        platform::popCurrentContext();
    }
    // The pixel under the point (x, y) in points.
    platform::Color at(double x, double y) const {
        return ctx->pixelAt(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)));
    }
};

inline std::string describe(const platform::Color& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f, %.3f)", c.red, c.green, c.blue, c.alpha);
    return buf;
}

// Compares premultiplied components, so the colour of a nearly clear pixel does not matter.
inline ::testing::AssertionResult near(const platform::Color& actual, const platform::Color& expected,
                                       double tolerance = 0.03) {
    const double a[4] = {actual.red * actual.alpha, actual.green * actual.alpha, actual.blue * actual.alpha,
                         actual.alpha};
    const double e[4] = {expected.red * expected.alpha, expected.green * expected.alpha,
                         expected.blue * expected.alpha, expected.alpha};
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(a[i] - e[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel " << describe(actual) << ", expected " << describe(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

inline const platform::Color kClear{0, 0, 0, 0};

}  // namespace artwork_test
