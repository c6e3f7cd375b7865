/*
 * Checks the text parsers for points, sizes and rectangles, and the two C-style growing arrays.
 * The parsers must answer zero for malformed text whatever the locale. The array tests trace
 * capacity and reference counts step by step, so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "CommaLocale.h"
#include "engine/core/GeometryParser.h"
#include "engine/core/Macros.h"
#include "engine/core/ObjectArray.h"
#include "engine/core/Ref.h"

using namespace engine;

namespace {

class Item : public Ref {
  public:
    Item() = default;
};

struct PointCase {
    const char* text;
    float x;
    float y;
};

TEST(EngineGeometryParser, PointsFromText) {
    // A point is two numbers in one pair of braces, and text outside the braces is ignored. A
    // missing or extra number, nested or reversed braces, or letters give zero. The last case
    // expects 0.123456789 to compare equal to 0.1234567.
    const PointCase cases[] = {
        {"{1.5,-2}", 1.5f, -2.0f},
        {"{ 3 , 4 }", 3.0f, 4.0f},
        {"p{1,2}q", 1.0f, 2.0f},
        {"{1,2,3}", 0, 0},
        {"{1,}", 0, 0},
        {"{,1}", 0, 0},
        {"{{1,2}}", 0, 0},
        {"1,2", 0, 0},
        {"", 0, 0},
        {"}1,2{", 0, 0},
        {"{}", 0, 0},
        {"{a,b}", 0, 0},
        {"{0.123456789,2}", 0.1234567f, 2.0f},
    };
    for (const PointCase& c : cases) {
        Vec2 p = pointFromString(c.text);
        EXPECT_EQ(p, Vec2(c.x, c.y)) << '"' << c.text << '"';
    }
    EXPECT_EQ(sizeFromString("{10,20}"), Size(10, 20));
    EXPECT_EQ(sizeFromString("{10}"), Size::ZERO);
}

TEST(EngineGeometryParser, RectanglesFromText) {
    struct Case {
        const char* text;
        Rect expected;
    };
    // Both inner pairs, the comma between them and the closing outer brace are required; spaces
    // are allowed.
    const Case cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{ {1.5, 2} , {3,4.25} }", Rect(1.5f, 2, 3, 4.25f)},
        {"{1,2}", Rect::ZERO},
        {"{{1,2},{3,4}", Rect::ZERO},
        {"{{1,2}{3,4}}", Rect::ZERO},
        {"{{1,2},{3}}", Rect::ZERO},
        {"", Rect::ZERO},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rectFromString(c.text), c.expected) << '"' << c.text << '"';
}

TEST(EngineGeometryParser, IgnoresACommaLocale) {
    CommaLocale locale;
    if (!locale.ok())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    // A conversion that followed the locale would stop at the dot and read 0.5 as 0.
    EXPECT_EQ(pointFromString("{0.5,1.25}"), Vec2(0.5f, 1.25f));
}

TEST(EngineObjectArray, CapacityReferencesAndRemoval) {
    ObjectArray* array = objectArrayNew(0);
    EXPECT_EQ(array->capacity, 7);
    objectArrayDoubleCapacity(array);
    EXPECT_EQ(array->capacity, 14);
    // The array is empty with room for 14, so asking for 20 more doubles it once, to 28.
    objectArrayEnsureExtraCapacity(array, 20);
    EXPECT_EQ(array->capacity, 28);

    // The test owns one reference to each item and every append adds one, so a, appended twice,
    // reaches 3.
    auto* a = new Item();
    auto* b = new Item();
    objectArrayAppend(array, a);
    objectArrayAppend(array, b);
    objectArrayAppend(array, a);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(objectArrayIndexOf(array, a), 0);
    EXPECT_EQ(objectArrayIndexOf(array, b), 1);
    EXPECT_FALSE(objectArrayContains(array, nullptr));

    // With false the entry goes but its reference is not released. Later entries move down, which
    // puts b at index 0.
    objectArrayRemoveAt(array, 0, false);
    EXPECT_EQ(a->getReferenceCount(), 3u);  // caller keeps that reference
    a->release();
    EXPECT_EQ(array->count, 2);
    EXPECT_EQ(objectArrayIndexOf(array, b), 0);
    objectArrayRemoveAt(array, 0, true);
    EXPECT_EQ(b->getReferenceCount(), 1u);

    EXPECT_EQ(a->getReferenceCount(), 2u);  // one entry left
    // Freeing releases the entry still held and sets the caller's pointer to null.
    objectArrayFree(array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    b->release();
}

#if ENGINE_DEBUG
TEST(EngineObjectArrayDeathTest, AppendWithoutRoomIsCaughtInDebugBuilds) {
    // The threadsafe style runs the test afresh in a new process, so the child does not depend on
    // threads lost in a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ObjectArray* array = objectArrayNew(1);
            Item item;
            objectArrayAppend(array, &item);
            objectArrayAppend(array, &item);
        },
        "make room before appending");
}
#endif

TEST(EngineValueArray, GrowsBeforeItRunsFull) {
    ValueArray* array = valueArrayNew(0);
    EXPECT_EQ(array->capacity, 7);
    // The array stores addresses and the values are never read, so they can stay uninitialised.
    int values[8];
    for (int i = 0; i < 6; ++i)
        valueArrayInsertAt(array, &values[i], array->count);
    EXPECT_EQ(array->capacity, 7);
    // Seven values would fit into 7 slots, but the array doubles as soon as an insert would fill
    // it. Inserting at 0 moves the others up.
    valueArrayInsertAt(array, &values[6], 0);  // the seventh value
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->count, 7);
    EXPECT_EQ(array->items[0], &values[6]);
    EXPECT_EQ(array->items[1], &values[0]);
    valueArrayRemoveAt(array, 0);
    EXPECT_EQ(array->items[0], &values[0]);
    EXPECT_EQ(array->count, 6);
    valueArrayFree(array);
    valueArrayFree(nullptr);
}

}  // namespace
