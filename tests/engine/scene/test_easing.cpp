// Easing curves in single precision: the values the curves are known for, and easeByType's
// choices and fallbacks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Easing.h"

namespace engine::easing {
namespace {

struct Exact {
    const char* name;
    std::function<float()> value;
    float expected;
};

TEST(EasingTest, KnownValuesInFloatArithmetic) {
    const std::vector<Exact> cases = {
        {"expoEaseIn(0)", [] { return expoEaseIn(0.0f); }, 0.0f},
        {"expoEaseIn(1)", [] { return expoEaseIn(1.0f); }, 1.0f - 0.001f},
        {"expoEaseOut(1)", [] { return expoEaseOut(1.0f); }, 1.0f},
        {"expoEaseInOut(0)", [] { return expoEaseInOut(0.0f); }, 0.00048828125f},
        {"expoEaseInOut(1)", [] { return expoEaseInOut(1.0f); }, 0.99951171875f},
        {"elasticEaseIn(0)", [] { return elasticEaseIn(0.0f, 0.3f); }, 0.0f},
        {"elasticEaseIn(1)", [] { return elasticEaseIn(1.0f, 0.3f); }, 1.0f},
        {"elasticEaseOut(0)", [] { return elasticEaseOut(0.0f, 0.3f); }, 0.0f},
        {"elasticEaseOut(1)", [] { return elasticEaseOut(1.0f, 0.3f); }, 1.0f},
        {"elasticEaseInOut(0)", [] { return elasticEaseInOut(0.0f, 0.0f); }, 0.0f},
        {"elasticEaseInOut(1)", [] { return elasticEaseInOut(1.0f, 0.0f); }, 1.0f},
        {"bounceEaseInOut(0.5)", [] { return bounceEaseInOut(0.5f); }, 0.5f},
        {"bounceTime(1)", [] { return bounceTime(1.0f); }, 1.0f},
        {"easeInOutWithRate(0.25, 2)", [] { return easeInOutWithRate(0.25f, 2.0f); }, 0.125f},
        {"easeInOutWithRate(0.5, 3)", [] { return easeInOutWithRate(0.5f, 3.0f); }, 0.5f},
        {"easeInOutWithRate(0.75, 2)", [] { return easeInOutWithRate(0.75f, 2.0f); }, 0.875f},
        {"customEase(0.3, null)", [] { return customEase(0.3f, nullptr); }, 0.3f},
        {"quadEaseInOut(0.25)", [] { return quadEaseInOut(0.25f); }, 0.125f},
        {"cubicEaseOut(0.5)", [] { return cubicEaseOut(0.5f); }, 0.875f},
        {"quartEaseOut(0.5)", [] { return quartEaseOut(0.5f); }, 0.9375f},
        {"bezierAt end", [] { return bezierAt(0.1f, 0.2f, 0.3f, 0.7f, 1.0f); }, 0.7f},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value(), c.expected);
    }
}

TEST(EasingTest, OvershootingCurvesLeaveTheUnitRange) {
    float lowest = 1.0f;
    float lowestAt = 0.0f;
    float highest = 0.0f;
    float highestAt = 0.0f;
    float backOutHighest = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        float t = i / 1000.0f;
        if (backEaseIn(t) < lowest) {
            lowest = backEaseIn(t);
            lowestAt = t;
        }
        if (elasticEaseOut(t, 0.3f) > highest) {
            highest = elasticEaseOut(t, 0.3f);
            highestAt = t;
        }
        backOutHighest = std::max(backOutHighest, backEaseOut(t));
    }
    EXPECT_NEAR(lowest, -0.1f, 0.001f);
    EXPECT_NEAR(lowestAt, 0.42f, 0.01f);
    EXPECT_NEAR(backOutHighest, 1.1f, 0.001f);
    EXPECT_NEAR(highest, 1.373f, 0.002f);
    EXPECT_NEAR(highestAt, 0.135f, 0.01f);
}

TEST(EasingTest, EaseByTypeChoosesCurvesAndFallsBack) {
    const float t = 0.3f;
    EXPECT_EQ(easeByType(t, 0, nullptr), t);
    EXPECT_EQ(easeByType(t, 10000, nullptr), sineEaseInOut(t));
    EXPECT_EQ(easeByType(t, -2, nullptr), sineEaseInOut(t));
    EXPECT_EQ(easeByType(t, 11, nullptr), quartEaseOut(t));
    EXPECT_EQ(easeByType(t, 30, nullptr), bounceEaseInOut(t));
    // Elastic without parameters uses the period 0.3; in-out with 0 uses 0.45000002.
    EXPECT_EQ(easeByType(t, 22, nullptr), elasticEaseIn(t, 0.3f));
    EXPECT_EQ(easeByType(t, 23, nullptr), elasticEaseOut(t, 0.3f));
    const float zero = 0.0f;
    EXPECT_EQ(easeByType(t, 24, &zero), elasticEaseInOut(t, 0.45000002f));
    const float period = 0.5f;
    EXPECT_EQ(easeByType(t, 23, &period), elasticEaseOut(t, 0.5f));
    // Custom: the y values at indices 1, 3, 5, 7.
    const float points[8] = {0, 0, 0.3f, 0.1f, 0.6f, 0.9f, 1, 1};
    EXPECT_EQ(easeByType(t, -1, points), customEase(t, points));
    EXPECT_EQ(easeByType(0.0f, -1, points), 0.0f);
    EXPECT_EQ(easeByType(1.0f, -1, points), 1.0f);
    // A list too short for the curve counts as none and is never read past its end.
    EXPECT_EQ(easeByType(t, -1, points, 4), t);
    EXPECT_EQ(easeByType(t, 22, points, 0), elasticEaseIn(t, 0.3f));
    EXPECT_EQ(easeByType(t, -1, points, 8), customEase(t, points));
}

}  // namespace
}  // namespace engine::easing
