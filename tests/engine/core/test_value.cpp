/*
 * Pins down what engine::Value returns when it is read as another kind, and what becomes of its
 * contents on copy, move and nested assignment. A table drives the conversions: each row runs as
 * its own test and gives the expected result of one value through the scalar accessors. The tests
 * after it deal with what a row cannot show, such as saturation, locale, ownership and
 * descriptions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "CommaLocale.h"
#include "engine/core/Value.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueMapIntKey;
using engine::ValueVector;

namespace {

// The label ends up in the generated test name, so it must be unique and hold only letters, digits
// and underscores: 1.5 becomes 1_5.
struct ConversionCase {
    const char* label;
    Value value;
    unsigned char asByte;
    int asInt;
    unsigned int asUnsigned;
    double asDouble;
    bool asBool;
    const char* asString;
};

class ValueConversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ValueConversions, MatchesTable) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.value.asByte(), c.asByte);
    EXPECT_EQ(c.value.asInt(), c.asInt);
    EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
    EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
    EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
    EXPECT_EQ(c.value.asBool(), c.asBool);
    EXPECT_EQ(c.value.asString(), c.asString);
}

// Integers wrap while floating-point values clamp. Int 300 as a byte keeps its low 8 bits, 300 -
// 256 = 44, and int -1 reads as unsigned 4294967295, but float -3.5 is cut to -3 as an int and
// becomes 0 as an unsigned. Text is read up to the first character that does not fit, so "12abc"
// gives 12. Among the strings only "0" and "false" are false; "00", "False" and even the empty
// string are true, though a none value is false.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueConversions,
    ::testing::Values(ConversionCase{"none", Value(), 0, 0, 0, 0.0, false, ""},
                      ConversionCase{"byte65", Value(static_cast<unsigned char>(65)), 65, 65, 65, 65.0, true,
                                     "A"},
                      ConversionCase{"int300", Value(300), 44, 300, 300, 300.0, true, "300"},
                      ConversionCase{"intMinus1", Value(-1), 255, -1, 4294967295u, -1.0, true, "-1"},
                      ConversionCase{"unsignedMax", Value(4294967295u), 255, -1, 4294967295u, 4294967295.0,
                                     true, "4294967295"},
                      ConversionCase{"float1_5", Value(1.5f), 1, 1, 1, 1.5, true, "1.5000000"},
                      ConversionCase{"float300_7", Value(300.7f), 44, 300, 300, static_cast<double>(300.7f),
                                     true, "300.7000122"},
                      ConversionCase{"floatMinus3_5", Value(-3.5f), 253, -3, 0, -3.5, true, "-3.5000000"},
                      ConversionCase{"double1_5", Value(1.5), 1, 1, 1, 1.5, true, "1.5000000000000000"},
                      ConversionCase{"boolTrue", Value(true), 1, 1, 1, 1.0, true, "true"},
                      ConversionCase{"boolFalse", Value(false), 0, 0, 0, 0.0, false, "false"},
                      ConversionCase{"string12abc", Value("12abc"), 12, 12, 12, 12.0, true, "12abc"},
                      ConversionCase{"stringAbc", Value("abc"), 0, 0, 0, 0.0, true, "abc"},
                      ConversionCase{"stringMinus1", Value("-1"), 255, -1, 4294967295u, -1.0, true, "-1"},
                      ConversionCase{"stringBlanks", Value("  +7"), 7, 7, 7, 7.0, true, "  +7"},
                      ConversionCase{"stringZero", Value("0"), 0, 0, 0, 0.0, false, "0"},
                      ConversionCase{"stringFalse", Value("false"), 0, 0, 0, 0.0, false, "false"},
                      ConversionCase{"stringFalseCapital", Value("False"), 0, 0, 0, 0.0, true, "False"},
                      ConversionCase{"stringDoubleZero", Value("00"), 0, 0, 0, 0.0, true, "00"},
                      ConversionCase{"stringNo", Value("no"), 0, 0, 0, 0.0, true, "no"},
                      ConversionCase{"stringEmpty", Value(""), 0, 0, 0, 0.0, true, ""},
                      ConversionCase{"vector", Value(ValueVector{Value(1)}), 0, 0, 0, 0.0, false, ""},
                      ConversionCase{"map", Value(ValueMap{{"a", Value(1)}}), 0, 0, 0, 0.0, false, ""}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.label); });

// Numbers beyond the target's range stop at its limit. 3e9 is above INT_MAX (2147483647) but fits
// an unsigned int, so only the signed read is clamped; NaN reads as 0. Negative text differs from
// a negative double: "-99999999999" gives UINT_MAX as unsigned where -1e20 gives 0.
TEST(EngineValue, OutOfRangeNumbersSaturate) {
    struct Case {
        Value value;
        int asInt;
        unsigned int asUnsigned;
    };
    const Case cases[] = {
        {Value(1e20), INT_MAX, UINT_MAX},           {Value(-1e20), INT_MIN, 0u},
        {Value(3e9f), INT_MAX, 3000000000u},        {Value(std::nan("")), 0, 0u},
        {Value(INFINITY), INT_MAX, UINT_MAX},       {Value("99999999999999999999"), INT_MAX, UINT_MAX},
        {Value("-99999999999"), INT_MIN, UINT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.getDescription());
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
    }
    // The expected number is the largest finite float: a double too large for a float must not
    // become infinity.
    EXPECT_EQ(Value(1e300).asFloat(), 3.40282347e38f);
    EXPECT_EQ(Value(1e20).asByte(), 255);  // saturated int, then its low 8 bits
}

TEST(EngineValue, StringToFloatKeepsSevenDecimals) {
    // Digits past the seventh decimal are cut, not rounded: rounding would give 0.1234568 here and
    // 3.1415927 for the double below.
    EXPECT_FLOAT_EQ(Value("0.123456789").asFloat(), 0.1234567f);
    EXPECT_DOUBLE_EQ(Value("3.14159265358979").asDouble(), 3.1415926);
}

TEST(EngineValue, NumbersIgnoreTheProcessLocale) {
    // The C library's number functions follow the process locale. With a decimal comma, strtod
    // would read "0.5" as 0 and printf would write 1,5000000.
    CommaLocale locale;
    if (!locale.ok())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    EXPECT_DOUBLE_EQ(Value("0.5").asDouble(), 0.5);
    EXPECT_FLOAT_EQ(Value("2.25").asFloat(), 2.25f);
    EXPECT_EQ(Value(1.5f).asString(), "1.5000000");
}

TEST(EngineValue, CopyIsDeepAndMoveEmptiesTheSource) {
    Value source(ValueMap{{"k", Value("v")}});
    Value target("text");
    target = source;
    ASSERT_EQ(target.getType(), Value::Type::MAP);
    // Writing through the copy shows whether the map is shared: the source must still hold "v"
    // afterwards.
    target.asValueMap()["k"] = Value(2);
    EXPECT_EQ(source.asValueMap().at("k").asString(), "v");

    Value moved(std::move(source));
    EXPECT_EQ(source.getType(), Value::Type::NONE);
    EXPECT_EQ(source.getDescription(), "\n\n");
    EXPECT_EQ(moved.asValueMap().at("k").asString(), "v");

    Value self(ValueVector{Value(1), Value(2)});
    // The reference makes the value copy from itself. Clearing the target before reading the
    // source would lose both entries.
    const Value& alias = self;
    self = alias;
    EXPECT_EQ(self.asValueVector().size(), 2u);
}

TEST(EngineValue, TakingOverAMapLeavesItEmpty) {
    ValueMap map{{"a", Value(1)}};
    Value value(std::move(map));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(value.asValueMap().size(), 1u);
}

TEST(EngineValue, MissingMapKeyIsNone) {
    ValueMap map;
    // Looking up an absent key with [] inserts a default-made Value, so the reference points at a
    // real entry of kind none.
    const Value& missing = map["absent"];
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.asInt(), 0);
    EXPECT_EQ(missing.asString(), "");
    ValueMapIntKey intMap;
    EXPECT_TRUE(intMap[7].isNull());
}

TEST(EngineValue, WrongContainerReadNeverDestroysData) {
    const Value text("abc");
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_TRUE(text.asValueVector().empty());
    // A reader asking an entry of the caller's map for the wrong container leaves the entry.
    ValueMap settings{{"name", Value("abc")}, {"frames", Value(ValueVector{Value(1)})}};
    // [] on a non-const map gives a mutable entry, so these calls could convert it in place; they
    // must return an empty container and leave the text alone.
    EXPECT_TRUE(settings["name"].asValueVector().empty());
    EXPECT_TRUE(settings["name"].asValueMap().empty());
    EXPECT_TRUE(settings["name"].asIntKeyMap().empty());
    settings["name"].asValueVector().push_back(Value(1));
    EXPECT_EQ(settings["name"].asString(), "abc");
    EXPECT_TRUE(settings["frames"].asValueMap().empty());
    EXPECT_EQ(settings["frames"].asValueVector().size(), 1u);
    // A value of kind none becomes the container asked for: that is how values are built.
    Value built;
    built.asValueMap()["k"] = Value(1);
    EXPECT_EQ(built.getType(), Value::Type::MAP);
    Value list;
    list.asValueVector().push_back(Value(2));
    EXPECT_EQ(list.asValueVector().size(), 1u);
}

// Walking down a nested value by assigning it one of its own entries, by copy or by move, the
// way the property-list and layout readers do (freed memory was read here).
TEST(EngineValue, AssignedFromItsOwnEntry) {
    auto nested = [] {
        return Value(
            ValueMap{{"frames", Value(ValueMap{{"a.png", Value(ValueVector{Value(1), Value("x")})}})},
                     {"metadata", Value(3)}});
    };
    Value v = nested();
    // The right side lives inside the map that v is about to drop, so the assignment must secure
    // the entry before it frees the old contents. Each step peels off one layer: map, map, vector,
    // string.
    v = v.asValueMap()["frames"];
    ASSERT_EQ(v.getType(), Value::Type::MAP);
    v = v.asValueMap()["a.png"];
    ASSERT_EQ(v.getType(), Value::Type::VECTOR);
    v = v.asValueVector()[1];
    EXPECT_EQ(v.asString(), "x");

    Value w = nested();
    w = std::move(w.asValueMap()["frames"]);
    ASSERT_EQ(w.getType(), Value::Type::MAP);
    w = std::move(w.asValueMap()["a.png"].asValueVector()[0]);
    EXPECT_EQ(w.asInt(), 1);

    Value x = nested();
    x = x.asValueMap()["metadata"];  // a scalar entry replaces the map holding it
    EXPECT_EQ(x.asInt(), 3);
}

TEST(EngineValue, Descriptions) {
    // Entries are indented by one tab per level. The maps hold one entry each, so the expected
    // text does not depend on iteration order.
    EXPECT_EQ(Value(ValueMap{{"a", Value(1)}}).getDescription(), "\n{\n\ta: 1\n}\n");
    EXPECT_EQ(Value(ValueMap{{"v", Value(ValueVector{Value(1)})}}).getDescription(),
              "\n{\n\tv: \n\t[\n\t\t0: 1\n\t]\n}\n");
    EXPECT_EQ(Value(ValueVector{Value(true), Value("x")}).getDescription(), "\n[\n\t0: true\n\t1: x\n]\n");
    EXPECT_EQ(Value(ValueMapIntKey{{5, Value(2.5f)}}).getDescription(), "\n{\n\t5: 2.5000000\n}\n");
}

}  // namespace
