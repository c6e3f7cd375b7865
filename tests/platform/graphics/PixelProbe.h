// Pixel probes for the drawing tests: compare premultiplied values, so the colour of a
// nearly clear pixel does not matter.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/GraphicsContext.h"

namespace platform::testing {

inline std::string describe(const Color& c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) +
           ", " + std::to_string(c.alpha) + ")";
}

inline ::testing::AssertionResult pixelNear(const Color& actual, const Color& expected,
                                            double tolerance = 0.02) {
    const double a[4] = {actual.red * actual.alpha, actual.green * actual.alpha, actual.blue * actual.alpha,
                         actual.alpha};
    const double e[4] = {expected.red * expected.alpha, expected.green * expected.alpha,
                         expected.blue * expected.alpha, expected.alpha};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a[i] - e[i]) > tolerance) {
            // The message shows the colours as given, not the weighted values that were compared.
            return ::testing::AssertionFailure()
                   << "pixel " << describe(actual) << ", expected " << describe(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

// The full name lets tests in other namespaces use the macro. A failing probe evaluates x and y
// again for its message, so pass expressions without side effects.
#define EXPECT_PIXEL(ctx, x, y, expected)                                            \
    EXPECT_TRUE(::platform::testing::pixelNear((ctx).pixelAt((x), (y)), (expected))) \
        << "at " << (x) << ", " << (y)

#define EXPECT_PIXEL_TOL(ctx, x, y, expected, tol)                                          \
    EXPECT_TRUE(::platform::testing::pixelNear((ctx).pixelAt((x), (y)), (expected), (tol))) \
        << "at " << (x) << ", " << (y)

}  // namespace platform::testing
