/*
 * Checks the reading and writing of varints, zigzag integers and 64-bit fixed values at the edges
 * of their ranges. The first test feeds hand-made bytes to a ByteReader and compares both the
 * answer and the value; the second appends values to a byte vector and a string and reads them
 * back. A reader moves forward with each read, so values must be read in the order they were
 * written, and atEnd() shows that nothing was left over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ByteCoding.h"

using platform::ByteReader;

// Each read over bytes as a damaged file may hold them: a read answers true only with all its bytes
// in the buffer and a value that fits 64 bits. (The buffer is exactly the bytes, so the sanitised
// build also sees a read one byte past them.)
TEST(ByteCodingTest, ReadsTakeOnlyWholeValuesWithinTheirBytes) {
    enum class Read { Varint, Zigzag, Fixed64 };
    struct Case {
        const char* what;
        Read read;
        std::vector<uint8_t> bytes;
        bool ok;
        uint64_t value;  // zigzag: the signed value's bits
    };
    // Ten bytes hold the largest value: nine give 7 bits each, 63 in all, and the last supplies
    // bit 63. With 0x02 as the last byte the set bit would be number 64, which no longer fits. As
    // zigzag, the same bytes stand for the most negative number.
    const std::vector<uint8_t> most{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01};
    const Case cases[] = {
        {"varint zero", Read::Varint, {0x00}, true, 0},
        {"varint of two bytes", Read::Varint, {0xac, 0x02}, true, 300},
        {"varint of 64 bits", Read::Varint, most, true, std::numeric_limits<uint64_t>::max()},
        {"varint with no bytes", Read::Varint, {}, false, 0},
        {"varint cut after a byte that says more follows", Read::Varint, {0x80}, false, 0},
        {"varint cut in its ninth byte",
         Read::Varint,
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
         false,
         0},
        {"varint of 65 bits",
         Read::Varint,
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02},
         false,
         0},
        {"varint of eleven bytes (overlong zero)",
         Read::Varint,
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
         false,
         0},
        {"zigzag minus one", Read::Zigzag, {0x01}, true, static_cast<uint64_t>(int64_t{-1})},
        {"zigzag most negative", Read::Zigzag, most, true,
         static_cast<uint64_t>(std::numeric_limits<int64_t>::min())},
        {"zigzag cut", Read::Zigzag, {0x81}, false, 0},
        {"fixed64, little-endian", Read::Fixed64, {1, 2, 3, 4, 5, 6, 7, 8}, true, 0x0807060504030201},
        {"fixed64 with 7 bytes", Read::Fixed64, {1, 2, 3, 4, 5, 6, 7}, false, 0},
        {"fixed64 with none", Read::Fixed64, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of exactly its bytes on the heap, so a read past them is seen.
        const auto bytes = std::make_unique<uint8_t[]>(c.bytes.size());
        // The vector's own storage may have spare room behind its elements, which could hide a
        // read past the end.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        ByteReader in(bytes.get(), c.bytes.size());
        uint64_t value = 0;
        bool ok = false;
        switch (c.read) {
            case Read::Varint:
                ok = in.varint(value);
                break;
            case Read::Fixed64:
                ok = in.fixed64(value);
                break;
            case Read::Zigzag: {
                int64_t v = 0;
                ok = in.zigzag(v);
                // The cast keeps the bits, so -1 compares as the largest unsigned value and one
                // field can serve all three kinds of read.
                value = static_cast<uint64_t>(v);
                break;
            }
        }
        EXPECT_EQ(ok, c.ok) << (ok ? "read, from bytes that do not hold it" : "refused");
        // Value and position are checked only after an expected success. A refused read is tested
        // for its false answer alone, so nothing is required of the value it leaves.
        if (c.ok && ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(in.atEnd()) << in.remaining() << " byte(s) left unread";
        }
    }
}

// What the writers write, the reader reads back, the extremes included, onto either kind of output.
TEST(ByteCodingTest, WrittenValuesReadBack) {
    // 127 and 128 lie on either side of the step from one varint byte to two, 16383 and 16384 on
    // the step from two to three.
    const uint64_t unsignedValues[] = {
        0, 1, 127, 128, 16383, 16384, uint64_t{1} << 63, std::numeric_limits<uint64_t>::max()};
    // Zigzag turns -64 into 127 and 64 into 128, so this pair too falls on either side of the
    // one-byte limit.
    const int64_t signedValues[] = {
        0, -1, 1, -64, 64, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    std::vector<uint8_t> out;
    std::string text;
    for (uint64_t v : unsignedValues) {
        platform::appendVarint(out, v);
        // Varints and fixed values alternate in one buffer, so a read that takes a byte too many
        // or too few spoils the values after it. The second loop must follow the same order.
        platform::appendFixed64(out, v);
        platform::appendVarint(text, v);
    }
    for (int64_t v : signedValues)
        platform::appendZigzag(out, v);

    ByteReader in(out.data(), out.size());
    for (uint64_t v : unsignedValues) {
        uint64_t varint = 0, fixed = 0;
        ASSERT_TRUE(in.varint(varint)) << v;
        EXPECT_EQ(varint, v);
        ASSERT_TRUE(in.fixed64(fixed)) << v;
        EXPECT_EQ(fixed, v);
    }
    for (int64_t v : signedValues) {
        int64_t read = 0;
        ASSERT_TRUE(in.zigzag(read)) << v;
        EXPECT_EQ(read, v);
    }
    EXPECT_TRUE(in.atEnd());

    ByteReader fromText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (uint64_t v : unsignedValues) {
        uint64_t read = 0;
        ASSERT_TRUE(fromText.varint(read)) << v;
        EXPECT_EQ(read, v);
    }
    const uint8_t* taken = nullptr;
    // The text has been read to its end by now, so even a single byte has to be refused.
    EXPECT_FALSE(fromText.take(1, taken)) << "took a byte past the end";
}
