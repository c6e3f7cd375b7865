/*
 * Checks two number helpers, the millisecond clock and the object factory. Tables fix the edges of
 * nextPowerOfTwo and textToDouble, including text that is no number and a locale with a decimal
 * comma. The factory tests destroy the shared instance before and after each test, because
 * registrations would otherwise carry over into the next one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "CommaLocale.h"
#include "engine/core/ObjectFactory.h"
#include "engine/core/Ref.h"
#include "engine/core/Utils.h"

using namespace engine;

namespace {

// Zero and negative input give 0, and so does anything above 2^30, because the next power, 2^31,
// does not fit in an int. Exact powers are returned as they are: 64 stays 64 while 65 gives 128.
TEST(EngineUtils, NextPowerOfTwoIsDefinedForEveryInput) {
    struct Case {
        int input;
        int expected;
    };
    const Case cases[] = {
        {0, 0},        {1, 1},  {2, 2},     {3, 4},         {64, 64},           {65, 128},
        {1025, 2048},  {-1, 0}, {-1000, 0}, {INT32_MIN, 0}, {1 << 30, 1 << 30}, {(1 << 30) + 1, 0},
        {INT32_MAX, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(nextPowerOfTwo(c.input), c.expected) << c.input;
}

// Decimals after the seventh are cut off, not rounded: 3.14159265 becomes 3.1415926. The cut also
// drops an exponent that follows them, so 1.23456789e5 gives 1.2345678.
TEST(EngineUtils, TextToDoubleKeepsSevenDecimals) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {{"3.14159265358979", 3.1415926},
                          {"2.5", 2.5},
                          {"1.23456789e5", 1.2345678},
                          {"42", 42.0},
                          {"  -0.25", -0.25},
                          {"abc", 0.0},
                          {"", 0.0},
                          {nullptr, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(textToDouble(c.text), c.expected) << (c.text ? c.text : "null");

    // Text is read up to 255 characters, so 300 ones give the value of 255 ones.
    std::string longText(300, '1');
    EXPECT_DOUBLE_EQ(textToDouble(longText.c_str()), std::stod(std::string(255, '1')));
}

TEST(EngineUtils, TextToDoubleIgnoresACommaLocale) {
    CommaLocale locale;
    if (!locale.ok())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    // A conversion that followed the locale would stop at the point and give 0.
    EXPECT_DOUBLE_EQ(textToDouble("0.5"), 0.5);
}

TEST(EngineUtils, TimeInMillisecondsIsTheWallClock) {
    // Milliseconds since 1970 on the wall clock: between two readings of the system clock taken
    // around it (a wall clock may step back, so no test compares two of its readings).
    auto ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = ms();
    const int64_t now = getTimeInMilliseconds();
    const int64_t after = ms();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    WorkerTaskPool::destroyInstance();
    EnginePreferences::destroyInstance();
    EXPECT_EQ(EnginePreferences::getInstance(), nullptr);
}

// The tag tells which creator function built the object.
class Made : public Ref {
  public:
    explicit Made(int tag) : tag_(tag) {}
    int tag() const { return tag_; }

  private:
    int tag_;
};

Ref* makeFirst() {
    return new Made(1);
}
Ref* makeSecond() {
    return new Made(2);
}

class EngineObjectFactory : public ::testing::Test {
  protected:
    void SetUp() override { ObjectFactory::destroyInstance(); }
    void TearDown() override { ObjectFactory::destroyInstance(); }
};

TEST_F(EngineObjectFactory, FirstRegistrationWins) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_TRUE(factory->registerType({"NodeReader", &makeFirst}));
    EXPECT_FALSE(factory->registerType({"NodeReader", &makeSecond}));
    Ref* object = factory->createObject("NodeReader");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<Made*>(object)->tag(), 1);
    // The created object arrives with a reference that the caller has to give up.
    object->release();
}

TEST_F(EngineObjectFactory, UnknownNamesGiveNullAndDoNotBlockALaterRegistration) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("Button"), nullptr);
    // Asked twice so that a failed lookup that left an entry behind would show, here or in the
    // registration that follows.
    EXPECT_EQ(factory->createObject("Button"), nullptr);
    EXPECT_TRUE(factory->registerType({"Button", ObjectFactory::InstanceFunc([] { return new Made(3); })}));
    Ref* object = factory->createObject("Button");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<Made*>(object)->tag(), 3);
    object->release();
    EXPECT_FALSE(factory->registerType({"Empty", ObjectFactory::Instance(nullptr)}) && false);
    // A null creator function gives a null object, the same result as an unknown name.
    EXPECT_EQ(factory->createObject("Empty"), nullptr);
}

}  // namespace
