// Easing curves in single precision: the values the curves are known for, and easeByType's
// choices and fallbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Easing.h"

namespace engine::easing {
namespace {

// The value is held as a function so that the curve runs inside the loop, under the trace that
// names the case.
struct Exact {
    const char* name;
    std::function<float()> value;
    float expected;
};

// The comparison is exact, with no tolerance, so a curve's end points have to come out precisely.
// expoEaseInOut stops short of 0 and 1 by half of 2^-10, which is 0.00048828125. The elastic
// formula with period 0.3 would give about -0.0005 at time 0, so an exact 0 needs the ends handled
// apart from the formula. The in-out elastic ends must hold even with a period of 0.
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
    // Samples the curves at 1001 points. The strict comparisons keep the first time at which an
    // extreme is reached.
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
    // The back curve t^2((s + 1)t - s) with s = 1.70158 is lowest at t = 2s / (3(s + 1)) = 0.42,
    // where it is -0.1. The ease-out is its mirror image, hence the peak of 1.1.
    EXPECT_NEAR(lowestAt, 0.42f, 0.01f);
    EXPECT_NEAR(backOutHighest, 1.1f, 0.001f);
    EXPECT_NEAR(highest, 1.373f, 0.002f);
    // The sine alone would peak at t = 0.15, but the 2^(-10t) decay pulls the highest point
    // forward to about 0.135.
    EXPECT_NEAR(highestAt, 0.135f, 0.01f);
}

TEST(EasingTest, EaseByTypeChoosesCurvesAndFallsBack) {
    const float t = 0.3f;
    // Type 0 hands the time back unchanged, while numbers that name no curve, such as 10000 and
    // -2, fall back to the sine in-out.
    EXPECT_EQ(easeByType(t, 0, nullptr), t);
    EXPECT_EQ(easeByType(t, 10000, nullptr), sineEaseInOut(t));
    EXPECT_EQ(easeByType(t, -2, nullptr), sineEaseInOut(t));
    EXPECT_EQ(easeByType(t, 11, nullptr), quartEaseOut(t));
    EXPECT_EQ(easeByType(t, 30, nullptr), bounceEaseInOut(t));
    // Elastic without parameters uses the period 0.3; in-out with 0 uses 0.45000002.
    EXPECT_EQ(easeByType(t, 22, nullptr), elasticEaseIn(t, 0.3f));
    EXPECT_EQ(easeByType(t, 23, nullptr), elasticEaseOut(t, 0.3f));
    const float zero = 0.0f;
    // 0.45000002f equals 0.3f * 1.5f in float arithmetic, one step above 0.45f. The exact
    // comparison therefore needs the longer literal.
    EXPECT_EQ(easeByType(t, 24, &zero), elasticEaseInOut(t, 0.45000002f));
    const float period = 0.5f;
    EXPECT_EQ(easeByType(t, 23, &period), elasticEaseOut(t, 0.5f));
    // Custom: the y values at indices 1, 3, 5, 7.
    const float points[8] = {0, 0, 0.3f, 0.1f, 0.6f, 0.9f, 1, 1};
    EXPECT_EQ(easeByType(t, -1, points), customEase(t, points));
    // At the ends the curve returns the first and last y values, here 0 and 1.
    EXPECT_EQ(easeByType(0.0f, -1, points), 0.0f);
    EXPECT_EQ(easeByType(1.0f, -1, points), 1.0f);
    // A list too short for the curve counts as none and is never read past its end.
    EXPECT_EQ(easeByType(t, -1, points, 4), t);
    // A count of 0 makes even a non-null list behave like a missing one, so the default period
    // applies. For the custom curve 8 floats are just enough, since the last y value sits at index
    // 7.
    EXPECT_EQ(easeByType(t, 22, points, 0), elasticEaseIn(t, 0.3f));
    EXPECT_EQ(easeByType(t, -1, points, 8), customEase(t, points));
}

// Every curve of easeByType against the formulas worked in double precision here, at points inside
// each in-out half and on both sides of the bounce pieces.
double referenceCurve(int type, double t) {
    const double pi = 3.14159265358979323846;
    const double u = 2 * t;
    // Four parabolas of equal steepness, 7.5625 being 2.75 squared, that meet at the height 1. At
    // x = 1 / 2.75 the first gives 1, and the second gives 7.5625 x (0.5 / 2.75)^2 + 0.75 = 1 as
    // well.
    auto bounce = [](double x) {
        if (x < 1 / 2.75)
            return 7.5625 * x * x;
        if (x < 2 / 2.75)
            return 7.5625 * (x - 1.5 / 2.75) * (x - 1.5 / 2.75) + 0.75;
        if (x < 2.5 / 2.75)
            return 7.5625 * (x - 2.25 / 2.75) * (x - 2.25 / 2.75) + 0.9375;
        return 7.5625 * (x - 2.625 / 2.75) * (x - 2.625 / 2.75) + 0.984375;
    };
    // Builds an in-out curve from its ease-in: the first half is the curve at half size, the
    // second the same turned about the middle. For the square at t = 0.75 that is 1 - 0.5^2 / 2 =
    // 0.875.
    auto inOut = [&](auto in) { return t < 0.5 ? in(u) / 2 : 1 - in(2 - u) / 2; };
    const double p = 0.3;
    // Shifting by a quarter period puts the sine at -1 when x = 1, so the curve ends at exactly 1.
    auto elasticIn = [&](double x) {
        return -std::pow(2.0, 10 * (x - 1)) * std::sin((x - 1 - p / 4) * 2 * pi / p);
    };
    const double s = 1.70158;
    const double s2 = 1.70158 * 1.525;
    // The types come in groups of three, ease-in, ease-out and in-out: sine from 1, then powers
    // two to five, exponential from 16, circular from 19, elastic from 22, back from 25 and bounce
    // from 28.
    switch (type) {
        case 1:
            return 1 - std::cos(t * pi / 2);
        case 2:
            return std::sin(t * pi / 2);
        case 3:
            return (1 - std::cos(pi * t)) / 2;
        case 4:
            return t * t;
        case 5:
            return 1 - (1 - t) * (1 - t);
        case 6:
            return inOut([](double x) { return x * x; });
        case 7:
            return t * t * t;
        case 8:
            return 1 + std::pow(t - 1, 3);
        case 9:
            return inOut([](double x) { return x * x * x; });
        case 10:
            return std::pow(t, 4);
        case 11:
            return 1 - std::pow(t - 1, 4);
        case 12:
            return inOut([](double x) { return std::pow(x, 4); });
        case 13:
            return std::pow(t, 5);
        case 14:
            return 1 + std::pow(t - 1, 5);
        case 15:
            return inOut([](double x) { return std::pow(x, 5); });
        case 16:
            // Only the ease-in carries the 0.001 offset; the in-out in case 18 is built without
            // it.
            return std::pow(2.0, 10 * (t - 1)) - 0.001;
        case 17:
            // At t = 1 this gives 0.99902, not the exact 1 expected of expoEaseOut(1). The sample
            // times stay inside the range, so the two never meet.
            return 1 - std::pow(2.0, -10 * t);
        case 18:
            return inOut([](double x) { return std::pow(2.0, 10 * (x - 1)); });
        case 19:
            return 1 - std::sqrt(1 - t * t);
        case 20:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case 21:
            return inOut([](double x) { return 1 - std::sqrt(1 - x * x); });
        case 22:
            return elasticIn(t);
        case 23:
            return std::pow(2.0, -10 * t) * std::sin((t - p / 4) * 2 * pi / p) + 1;
        case 24: {
            // Must equal the period that EveryCurveFollowsItsFormula passes for this type. Both
            // branches reach 0.5 at v = 0, where the wave is -1.
            const double q = 0.3;  // passed as the parameter
            const double v = u - 1;
            const double wave = std::sin((v - q / 4) * 2 * pi / q);
            return v < 0 ? -0.5 * std::pow(2.0, 10 * v) * wave : 0.5 * std::pow(2.0, -10 * v) * wave + 1;
        }
        case 25:
            return t * t * ((s + 1) * t - s);
        case 26:
            return 1 - referenceCurve(25, 1 - t);
        case 27:
            return inOut([&](double x) { return x * x * ((s2 + 1) * x - s2); });
        case 28:
            return 1 - bounce(1 - t);
        case 29:
            return bounce(t);
        case 30:
            return t < 0.5 ? (1 - bounce(1 - 2 * t)) / 2 : bounce(2 * t - 1) / 2 + 0.5;
        // Repeats case 3, because an unknown type is expected to fall back to the sine in-out.
        default:
            return (1 - std::cos(pi * t)) / 2;
    }
}

TEST(EasingTest, EveryCurveFollowsItsFormula) {
    // With the bounce breaks at 0.364, 0.727 and 0.909, these times put two samples in each of the
    // first two pieces and one in each of the last two. Three lie on either side of 0.5.
    const float ts[] = {0.1f, 0.3f, 0.45f, 0.6f, 0.8f, 0.95f};
    const float period = 0.3f;
    // Runs one past the last curve, so that 31 exercises the fallback.
    for (int type = 1; type <= 31; ++type) {
        for (float t : ts) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " at " << t);
            // Types 22 and 23 get no parameter and rely on the default period of 0.3, the same as
            // p in the reference. The tolerance leaves room for float rounding against the double
            // result.
            EXPECT_NEAR(easeByType(t, type, type == 24 ? &period : nullptr), referenceCurve(type, t), 2e-6);
        }
    }
    // Custom: a cubic Bezier through the y values 0, 0.1, 0.9 and 1 (x values unused).
    const float points[8] = {0, 0, 0.3f, 0.1f, 0.6f, 0.9f, 1, 1};
    for (float t : ts) {
        const double m = 1 - double(t);
        // The term for the first y value is missing because that value is 0. The cast keeps the
        // cube in double precision; t * t * t alone would be rounded as float.
        const double expected = 3 * 0.1 * t * m * m + 3 * 0.9 * t * t * m + double(t) * t * t;
        EXPECT_NEAR(easeByType(t, -1, points), expected, 2e-6) << t;
    }
}

}  // namespace
}  // namespace engine::easing
