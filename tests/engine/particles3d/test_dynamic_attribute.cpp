/*
 * Checks the attributes that give a number for an x: fixed, random, curved and oscillating. Curves
 * depend on an order of calls: points are added first, then prepareCurve sorts them, sets the
 * range and fills the spline before values are read. Copying a curve adds its points to those of
 * the target, while a copy into another kind of attribute does nothing. Random values come from
 * the shared particleRandomEngine, so an exact comparison needs it seeded first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {
namespace {

using Mode = PUDynamicAttributeCurved::InterpolationMode;
using Points = std::vector<PUDynamicAttributeCurved::ControlPoint>;

PUDynamicAttributeCurved curve(Mode mode, const Points& points) {
    PUDynamicAttributeCurved attribute(mode);
    for (const auto& [x, y] : points) {
        attribute.addControlPoint(x, y);
    }
    // Comes last because it works on the finished list: a point added later would be missing from
    // the sorting, the range and the spline.
    attribute.prepareCurve();
    return attribute;
}

TEST(DynamicAttribute, FixedGivesItsValueForEveryX) {
    PUDynamicAttributeFixed fixed;
    EXPECT_EQ(fixed.getValue(5.0f), 0.0f);
    fixed.setValue(3.0f);
    for (float x : {-1.0f, 0.0f, 100.0f}) {
        EXPECT_EQ(fixed.getValue(x), 3.0f);
    }
    EXPECT_EQ(evaluateDynamicAttribute(&fixed, 0.0f, 9.0f), 3.0f);
    EXPECT_EQ(evaluateDynamicAttribute(nullptr, 0.0f, 9.0f), 9.0f);
}

TEST(DynamicAttribute, RandomDrawsFromTheEngineGeneratorScaledBy2ToMinus32) {
    PUDynamicAttributeRandom random;
    random.setMin(2.0f);
    random.setMax(2.0f);
    EXPECT_EQ(random.getValue(), 2.0f);

    random.setMin(-1.0f);
    random.setMax(3.0f);
    // Seeded after the check above, so it does not matter whether that call used up a draw.
    particleRandomEngine().seed(1234);
    std::mt19937 reference(1234);
    float lowest = 3.0f, highest = -1.0f;
    for (int i = 0; i < 2000; ++i) {
        // One 32-bit draw per value: a draw of 2^31 gives -1 + 4 x 0.5 = 1. The comparison is
        // exact, so a change in the order of the float steps can fail it. Draws within 128 of 2^32
        // round up to 2^32 as floats, which lets the maximum itself come out.
        const float expected = -1.0f + 4.0f * (static_cast<float>(reference()) * 0x1p-32f);
        const float value = random.getValue();
        ASSERT_EQ(value, expected) << "draw " << i;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_LT(lowest, -0.9f);
    EXPECT_GT(highest, 2.9f);
}

struct CurveCase {
    const char* name;
    Mode mode;
    Points points;
    float x;
    float expected;
};

TEST(DynamicAttribute, CurvedValuesAtTheTableOfCases) {
    // NaN compares false with every number, so a search for the next point finds none and the last
    // value holds.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Below the first point a line runs on along its first segment, so x -0.5 gives -5; beyond the
    // last point both modes hold the last value. In between, x 0.75 gives 3 - 3 x 0.25 / 0.5 =
    // 1.5. A spline takes x divided by the range as its place on the curve, without taking off the
    // first x: points at 1 and 3 have range 2, so x 1 lands at 0.5 and gives 5. A range of zero
    // gives the last point's value.
    const std::vector<CurveCase> cases = {
        {"linear empty", Mode::Linear, {}, 0.5f, 0.0f},
        {"spline empty", Mode::Spline, {}, 0.5f, 0.0f},
        {"linear one point", Mode::Linear, {{0.5f, 7.0f}}, -3.0f, 7.0f},
        {"spline one point", Mode::Spline, {{0.5f, 7.0f}}, 0.0f, 7.0f},
        {"spline one point far", Mode::Spline, {{0.5f, 7.0f}}, 4.0f, 7.0f},
        {"linear quarter", Mode::Linear, {{0, 0}, {1, 10}}, 0.25f, 2.5f},
        {"linear below extends first segment", Mode::Linear, {{0, 0}, {1, 10}}, -0.5f, -5.0f},
        {"linear beyond holds last", Mode::Linear, {{0, 0}, {1, 10}}, 2.0f, 10.0f},
        {"linear exact middle point", Mode::Linear, {{0, 1}, {0.5f, 3}, {1, 0}}, 0.5f, 3.0f},
        {"linear second segment", Mode::Linear, {{0, 1}, {0.5f, 3}, {1, 0}}, 0.75f, 1.5f},
        {"linear sorted on prepare", Mode::Linear, {{1, 10}, {0, 0}}, 0.25f, 2.5f},
        {"spline midpoint", Mode::Spline, {{0, 0}, {1, 10}}, 0.5f, 5.0f},
        {"spline end", Mode::Spline, {{0, 0}, {1, 10}}, 1.0f, 10.0f},
        {"spline beyond range", Mode::Spline, {{0, 0}, {1, 10}}, 5.0f, 10.0f},
        {"spline zero range", Mode::Spline, {{1, 2}, {1, 5}}, 0.0f, 5.0f},
        {"spline zero range NaN quotient", Mode::Spline, {{0, 2}, {0, 5}}, 0.0f, 5.0f},
        {"spline x is not offset by first x", Mode::Spline, {{1, 0}, {3, 10}}, 1.0f, 5.0f},
        // Two points at one x ahead of x used to divide by zero.
        {"linear duplicate first x below", Mode::Linear, {{0, 4}, {0, 6}, {1, 10}}, -1.0f, 4.0f},
        {"linear NaN x holds last", Mode::Linear, {{0, 0}, {1, 10}}, nan, 10.0f},
    };
    for (const CurveCase& c : cases) {
        PUDynamicAttributeCurved attribute = curve(c.mode, c.points);
        EXPECT_FLOAT_EQ(attribute.getValue(c.x), c.expected) << c.name;
    }
}

TEST(DynamicAttribute, PrepareSortsAndSetsTheRange) {
    PUDynamicAttributeCurved attribute = curve(Mode::Spline, {{1, 10}, {-1, 0}, {0.5f, 3}});
    EXPECT_EQ(attribute.getControlPoints(), (Points{{-1, 0}, {0.5f, 3}, {1, 10}}));
    // The range is the last x minus the first after sorting: 1 - (-1) = 2.
    EXPECT_EQ(attribute.getRange(), 2.0f);
    ASSERT_EQ(attribute.getSpline().getNumPoints(), 3);
    EXPECT_EQ(attribute.getSpline().getPoint(1).y, 3.0f);
}

TEST(DynamicAttribute, CurveCopiesAppendAndSort) {
    PUDynamicAttributeCurved source = curve(Mode::Linear, {{0.2f, 1}, {0.9f, 2}, {0.5f, 3}});
    PUDynamicAttributeCurved target = curve(Mode::Linear, {{0.1f, 5}, {0.7f, 6}});
    // The target keeps its two points and takes in the three of the source, so this is a merge and
    // not a replacement.
    source.copyAttributesTo(&target);
    EXPECT_EQ(target.getControlPoints(), (Points{{0.1f, 5}, {0.2f, 1}, {0.5f, 3}, {0.7f, 6}, {0.9f, 2}}));

    // A clone of a curve never prepared comes out sorted.
    PUDynamicAttributeCurved unprepared(Mode::Spline);
    unprepared.addControlPoint(1, 10);
    unprepared.addControlPoint(0, 0);
    // clone has to prepare the copy too, as getValue is called below with no prepareCurve in
    // between.
    auto clone = unprepared.clone();
    ASSERT_NE(clone, nullptr);
    auto& cloned = static_cast<PUDynamicAttributeCurved&>(*clone);
    EXPECT_EQ(cloned.getControlPoints(), (Points{{0, 0}, {1, 10}}));
    EXPECT_EQ(cloned.getInterpolationMode(), Mode::Spline);
    EXPECT_FLOAT_EQ(cloned.getValue(0.5f), 5.0f);

    // Copying a curve into itself would read the list while growing it: nothing happens.
    source.copyAttributesTo(&source);
    EXPECT_EQ(source.getControlPoints().size(), 3u);
}

TEST(DynamicAttribute, CopyIntoAnotherKindOrNullChangesNothing) {
    PUDynamicAttributeRandom random;
    random.setMin(1.0f);
    random.setMax(2.0f);
    PUDynamicAttributeFixed fixed;
    fixed.setValue(4.0f);
    // A fixed attribute has no min or max to receive, so the copy has to notice the other kind, or
    // null, and leave without writing.
    random.copyAttributesTo(&fixed);
    random.copyAttributesTo(nullptr);
    EXPECT_EQ(fixed.getValue(), 4.0f);

    auto copy = random.clone();
    ASSERT_EQ(copy->getType(), PUDynamicAttribute::Type::Random);
    EXPECT_EQ(static_cast<PUDynamicAttributeRandom&>(*copy).getMax(), 2.0f);
}

TEST(DynamicAttribute, OscillateSineAndSquare) {
    using Osc = PUDynamicAttributeOscillate::OscillationType;
    struct Case {
        Osc type;
        float base, amplitude, x, expected;
    };
    const Case cases[] = {
        {Osc::Sine, 0, 1, 0.0f, 0.0f},    {Osc::Sine, 0, 1, 0.25f, 1.0f},
        {Osc::Square, 0, 1, 0.0f, -1.0f},  // an exact 0 counts as negative
        {Osc::Square, 0, 1, 0.25f, 1.0f}, {Osc::Square, 0, 1, 0.1f, 0.58778525f},  // the sine itself, not 1
        {Osc::Square, 5, 2, 0.5f, 7.0f},  // sin(pi) is a tiny positive number
    };
    for (const Case& c : cases) {
        PUDynamicAttributeOscillate oscillate;
        oscillate.setOscillationType(c.type);
        oscillate.setBase(c.base);
        oscillate.setAmplitude(c.amplitude);
        EXPECT_NEAR(oscillate.getValue(c.x), c.expected, 1e-6f) << static_cast<int>(c.type) << " at " << c.x;
    }

    PUDynamicAttributeOscillate shifted;
    shifted.setFrequency(2.0f);
    shifted.setPhase(static_cast<float>(M_PI / 2));
    shifted.setBase(1.0f);
    shifted.setAmplitude(3.0f);
    // The angle is 2 pi x 2 x 0.25 + pi / 2 = 3 pi / 2, whose sine is -1, so the result is 1 - 3 =
    // -2.
    EXPECT_NEAR(shifted.getValue(0.25f), 1.0f - 3.0f, 1e-5f);  // cos(pi) = -1
    auto clone = shifted.clone();
    EXPECT_NEAR(clone->getValue(0.25f), -2.0f, 1e-5f);
}

}  // namespace
}  // namespace engine
