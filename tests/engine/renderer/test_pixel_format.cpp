// The pixel-format table and the conversions between plain formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/renderer/PixelFormat.h"

namespace {

using engine::PixelFormat;

TEST(PixelFormatTable, ThirteenRowsAndNoneForBlockFormats) {
    const auto& table = engine::pixelFormatInfoMap();
    EXPECT_EQ(table.size(), 13u);
    // These enumerators have no row, so the lookup gives a null pointer and the size falls back to
    // 0 bits. Code that dereferences the result directly must be sure that the format has a row.
    for (PixelFormat f : {PixelFormat::ETC, PixelFormat::S3TC_DXT1, PixelFormat::ATC_RGB, PixelFormat::AUTO,
                          PixelFormat::NONE}) {
        EXPECT_EQ(engine::pixelFormatInfo(f), nullptr);
        EXPECT_EQ(engine::bitsPerPixel(f), 0);
    }
    EXPECT_EQ(engine::pixelFormatInfo(PixelFormat::BGRA8888)->internalFormat, 0x80E1u);
    EXPECT_FALSE(engine::pixelFormatInfo(PixelFormat::A8)->alpha);
    EXPECT_TRUE(engine::pixelFormatInfo(PixelFormat::PVRTC4A)->compressed);
    EXPECT_EQ(engine::pixelFormatInfo(PixelFormat::PVRTC2)->format, 0xFFFFFFFFu);
}

// Takes the input by value, so the copy stays alive until the result has been read. A successful
// conversion to a packed 16-bit format comes back as words, anything else as bytes.
std::vector<unsigned> convert(std::vector<unsigned char> in, PixelFormat from, PixelFormat to,
                              PixelFormat* resultFormat = nullptr) {
    unsigned char* out = nullptr;
    std::size_t outLength = 0;
    const PixelFormat f = engine::convertDataToFormat(in.data(), in.size(), from, to, &out, &outLength);
    if (resultFormat)
        *resultFormat = f;
    std::vector<unsigned> values;
    const bool wide = to == PixelFormat::RGB565 || to == PixelFormat::RGBA4444 || to == PixelFormat::RGB5A1;
    // A pass-through reports the source format and returns the source bytes, which must not be
    // paired into words, so the target alone does not decide.
    if (f == to && wide) {
        for (std::size_t i = 0; i + 1 < outLength; i += 2) {
            uint16_t w;
            std::memcpy(&w, out + i, 2);
            values.push_back(w);
        }
    } else {
        values.assign(out, out + outLength);
    }
    // After a pass-through out points into the vector, which frees its own storage. Otherwise the
    // caller owns the buffer and must release it with free.
    if (out != in.data())
        std::free(out);
    return values;
}

TEST(PixelFormatConversion, TableOfConversions) {
    using P = PixelFormat;
    struct Case {
        std::vector<unsigned char> in;
        P from, to;
        std::vector<unsigned> expected;
    };
    // Packed words hold red in the highest bits: 255, 128, 0, 255 keeps the top four bits of each
    // channel and gives 0xF80F. In RGB5A1 alpha 127 falls to 0, so magenta gives 0xF83E. Grey is
    // weighted, not averaged: 10, 20, 30 gives 18, where the mean would be 20. Sources without
    // alpha become opaque.
    const Case cases[] = {
        {{255, 128, 0, 255}, P::RGBA8888, P::RGBA4444, {0xF80F}},
        {{10, 20, 30}, P::RGB888, P::I8, {18}},
        {{10, 20, 30}, P::RGB888, P::A8, {18}},
        {{10, 20, 30}, P::RGB888, P::AI88, {18, 255}},
        {{10, 20, 30}, P::RGB888, P::RGBA8888, {10, 20, 30, 255}},
        {{255, 255, 255}, P::RGB888, P::RGB5A1, {0xFFFF}},
        {{10, 20, 30, 40}, P::RGBA8888, P::A8, {40}},
        {{10, 20, 30, 200}, P::RGBA8888, P::AI88, {18, 200}},
        {{255, 0, 255, 127}, P::RGBA8888, P::RGB5A1, {0xF83E}},
        {{255, 255, 0, 9}, P::RGBA8888, P::RGB565, {0xFFE0}},
        {{9, 8, 7, 6}, P::RGBA8888, P::RGB888, {9, 8, 7}},
        {{100}, P::I8, P::AI88, {100, 255}},
        {{255}, P::I8, P::RGBA4444, {0xFFFF}},
        {{0}, P::I8, P::RGB5A1, {0x0001}},
        {{200, 17}, P::AI88, P::A8, {17}},
        {{200, 17}, P::AI88, P::I8, {200}},
        {{255, 128}, P::AI88, P::RGBA4444, {0xFFF8}},
        {{50, 60}, P::AI88, P::RGBA8888, {50, 50, 50, 60}},
    };
    for (const Case& c : cases) {
        PixelFormat result;
        EXPECT_EQ(convert(c.in, c.from, c.to, &result), c.expected)
            << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        // Rules out a silent pass-through, which would report c.from instead.
        EXPECT_EQ(result, c.to);
    }
}

TEST(PixelFormatConversion, PassThroughCases) {
    using P = PixelFormat;
    struct Case {
        P from, to;
    };
    // Same format, AUTO, a source with no converter, a target the converter does not handle.
    const Case cases[] = {{P::RGBA8888, P::RGBA8888},
                          {P::RGBA8888, P::AUTO},
                          {P::RGB565, P::RGBA8888},
                          {P::I8, P::A8},
                          {P::RGB888, P::BGRA8888}};
    for (const Case& c : cases) {
        std::vector<unsigned char> in = {1, 2, 3, 4};
        unsigned char* out = nullptr;
        std::size_t length = 0;
        EXPECT_EQ(engine::convertDataToFormat(in.data(), in.size(), c.from, c.to, &out, &length), c.from);
        // The unchanged pointer is what tells a caller that there is no new buffer to free.
        EXPECT_EQ(out, in.data());
        EXPECT_EQ(length, in.size());
    }
    // A trailing partial pixel is ignored.
    EXPECT_EQ(convert({1, 2, 3, 4, 5}, P::RGBA8888, P::A8), (std::vector<unsigned>{4}));
}

}  // namespace
