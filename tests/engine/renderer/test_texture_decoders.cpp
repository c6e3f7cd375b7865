// The software block decoders: palettes and alpha tables of S3TC, the block walk and its edges,
// ETC1 pixel counts and refusals, ATC's two palette modes, PVRTC basics.
#include <gtest/gtest.h>

#include <vector>

#include "engine/renderer/TextureDecoders.h"
#include "tests/engine/renderer/ImageFixtures.h"

namespace {

using fixtures::Bytes;

// Alpha indices 0..7 on pixels 0..7 of a DXT5 block.
Bytes dxt5AlphaBlock(unsigned char a0, unsigned char a1) {
    Bytes b(16, 0);
    b[0] = a0;
    b[1] = a1;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(i) << (3 * i);
    for (int i = 0; i < 6; ++i)
        b[2 + i] = (bits >> (8 * i)) & 0xFF;
    return b;
}

std::vector<int> alphas(const Bytes& rgba, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(rgba[i * 4 + 3]);
    return out;
}

TEST(S3tcDecoder, Dxt5AlphaTables) {
    Bytes out(64, 0);
    engine::decodeS3tc(dxt5AlphaBlock(255, 0).data(), out.data(), 4, 4, 5);
    EXPECT_EQ(alphas(out, 8), (std::vector<int>{255, 0, 218, 182, 145, 109, 72, 36}));
    engine::decodeS3tc(dxt5AlphaBlock(128, 128).data(), out.data(), 4, 4, 5);
    EXPECT_EQ(alphas(out, 8), (std::vector<int>{128, 128, 128, 128, 128, 128, 0, 255}));
}

TEST(S3tcDecoder, Dxt1PalettesAndTransparentIndex) {
    struct Case {
        uint16_t c0, c1;
        std::vector<int> index3;  // RGBA of index 3
        std::vector<int> index2;
    };
    const Case cases[] = {
        // c0 == c1: three colours and transparent black.
        {0xF800, 0xF800, {0, 0, 0, 0}, {248, 0, 0, 255}},
        // c0 < c1: the midpoint and transparent black.
        {0x001F, 0xF800, {0, 0, 0, 0}, {124, 0, 124, 255}},
        // c0 > c1: four opaque colours in thirds.
        {0xF800, 0x001F, {81, 0, 162, 255}, {162, 0, 81, 255}},
    };
    for (const Case& c : cases) {
        Bytes block(8, 0);
        fixtures::putLE16(block, 0, c.c0);
        fixtures::putLE16(block, 2, c.c1);
        fixtures::putLE32(block, 4, 0xE4);  // pixels 0..3 use indices 0, 1, 2, 3
        Bytes out(64, 0xAA);
        engine::decodeS3tc(block.data(), out.data(), 4, 4, 1);
        EXPECT_EQ((std::vector<int>{out[12], out[13], out[14], out[15]}), c.index3) << c.c0 << "/" << c.c1;
        EXPECT_EQ((std::vector<int>{out[8], out[9], out[10], out[11]}), c.index2) << c.c0 << "/" << c.c1;
    }
}

TEST(S3tcDecoder, Dxt3TakesFourBitAlphaTimes17) {
    Bytes block(16, 0);
    block[0] = 0x1F;  // pixel 0 alpha 15, pixel 1 alpha 1
    Bytes out(64, 0);
    engine::decodeS3tc(block.data(), out.data(), 4, 4, 3);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 17);
}

TEST(S3tcDecoder, OnlyWholeBlocksAreWritten) {
    // 8 x 8 has four blocks: each gets its own colour.
    Bytes blocks;
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (uint16_t c : colours) {
        Bytes b(8, 0);
        fixtures::putLE16(b, 0, c);
        fixtures::putLE16(b, 2, 0);
        fixtures::append(blocks, b);
    }
    Bytes out(8 * 8 * 4, 0);
    engine::decodeS3tc(blocks.data(), out.data(), 8, 8, 1);
    auto pixel = [&](int x, int y) {
        return std::vector<int>{out[(y * 8 + x) * 4], out[(y * 8 + x) * 4 + 1], out[(y * 8 + x) * 4 + 2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{248, 0, 0}));
    EXPECT_EQ(pixel(7, 0), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(pixel(0, 7), (std::vector<int>{0, 0, 248}));
    EXPECT_EQ(pixel(7, 7), (std::vector<int>{248, 255, 248})) << "low bits of 5-bit channels stay 0";

    // A 2 x 2 level has no whole block: nothing is written.
    Bytes small(2 * 2 * 4, 0x11);
    engine::decodeS3tc(blocks.data(), small.data(), 2, 2, 1);
    EXPECT_EQ(small, Bytes(16, 0x11));
    // 6 x 4: one whole block, the last two columns keep their fill; the second block of the row is
    // skipped over by the row stride, not read as the next row.
    Bytes wide(6 * 4 * 4, 0x11);
    engine::decodeS3tc(blocks.data(), wide.data(), 6, 4, 1);
    EXPECT_EQ(wide[0], 248);
    EXPECT_EQ(wide[(0 * 6 + 5) * 4], 0x11);
    EXPECT_EQ(engine::blockInputSize(6, 4, 1), 16u);
}

TEST(Etc1Decoder, PixelSizesAndVisiblePixels) {
    const Bytes block = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    Bytes out(100, 0x55);
    EXPECT_EQ(engine::decodeEtc1Image(block.data(), out.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(out, Bytes(100, 0x55)) << "nothing written for pixel size 4";

    // 6 x 6 walks 2 x 2 blocks and writes exactly the 36 visible pixels.
    Bytes four;
    for (int i = 0; i < 4; ++i)
        fixtures::append(four, block);
    Bytes image(6 * 6 * 3 + 16, 0x55);
    ASSERT_EQ(engine::decodeEtc1Image(four.data(), image.data(), 6, 6, 3, 18), 0);
    int written = 0;
    for (int i = 0; i < 6 * 6 * 3; ++i)
        written += image[i] == 0x8A;
    EXPECT_EQ(written, 108);
    for (int i = 6 * 6 * 3; i < int(image.size()); ++i)
        ASSERT_EQ(image[i], 0x55) << "past the image";

    // RGB565 bytes: first (g >> 2) << 5 | (b >> 3), then (r & 0xF8) | (g >> 5).
    Bytes rgb565(4 * 4 * 2, 0);
    ASSERT_EQ(engine::decodeEtc1Image(block.data(), rgb565.data(), 4, 4, 2, 8), 0);
    EXPECT_EQ(rgb565[0], static_cast<unsigned char>(((0x8A >> 2) << 5) | (0x8A >> 3)));
    EXPECT_EQ(rgb565[1], (0x8A & 0xF8) | (0x8A >> 5));
}

TEST(Etc1Decoder, DifferentialModeFlipAndModifiers) {
    // Differential: base 5-bit 16 (-> 132), delta -1 (-> 15 -> 123); table 7; flip: rows 0-1 use
    // sub-block 1, rows 2-3 sub-block 2. Pixel (0,0) selector 3 (-183), pixel (0,2) selector 0 (+47).
    Bytes block = {(16 << 3) | 7, (16 << 3) | 7, (16 << 3) | 7, (7 << 5) | (7 << 2) | 2 | 1, 0, 0, 0, 0};
    // Pixel (x=0, y=0) is selector bit 0: msb 1 (bit 16), lsb 1 (bit 0).
    block[5] = 0x01;  // msb bits 23..16 -> bit 16
    block[7] = 0x01;  // lsb bit 0
    Bytes out(4 * 4 * 3, 0);
    ASSERT_EQ(engine::decodeEtc1Image(block.data(), out.data(), 4, 4, 3, 12), 0);
    EXPECT_EQ(out[0], 0) << "132 - 183 clamps to 0";
    EXPECT_EQ(out[(2 * 4 + 0) * 3], 123 + 47);
    EXPECT_EQ(out[(0 * 4 + 1) * 3], 132 + 47);
}

TEST(AtcDecoder, BothPaletteModes) {
    Bytes block(8, 0);
    fixtures::putLE16(block, 0, 0x7C00);  // mode bit clear; third byte from bits 14..10
    fixtures::putLE16(block, 2, 0x001F);  // colour 1: first byte from bits 4..0
    fixtures::putLE32(block, 4, 0xC0);    // pixel 3 uses index 3
    Bytes out(64, 0);
    engine::decodeAtitc(block.data(), out.data(), 4, 4, 1);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), (std::vector<int>{0, 0, 248, 255}));
    EXPECT_EQ((std::vector<int>{out[12], out[13], out[14]}), (std::vector<int>{248, 0, 0}));

    fixtures::putLE16(block, 0, 0x8000 | 0x7C00);  // mode bit set: index 0 is transparent black
    engine::decodeAtitc(block.data(), out.data(), 4, 4, 1);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(PvrtcDecoder, SizesAndPunchThrough) {
    EXPECT_EQ(engine::pvrtcInputSize(4, 4, false), 32u) << "at least 2 x 2 blocks";
    EXPECT_EQ(engine::pvrtcInputSize(32, 16, true), 4u * 4u * 8u);
    // Punch-through mode (colour bit 0) with every modulation index 2: alpha 0 everywhere.
    Bytes blocks;
    for (int i = 0; i < 4; ++i) {
        Bytes b(8, 0);
        fixtures::putLE32(b, 0, 0xAAAAAAAA);
        fixtures::putLE32(b, 4, 0xFFFFFFFF);
        fixtures::append(blocks, b);
    }
    Bytes out(8 * 8 * 4, 0x33);
    EXPECT_EQ(engine::decompressPvrtc(blocks.data(), 8, 8, out.data(), false), 32);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[i * 4 + 3], 0) << i;
    // 2 bpp, 16 x 8: direct mode, all modulation bits set: colour B everywhere (opaque white).
    for (int i = 0; i < 4; ++i) {
        fixtures::putLE32(blocks, i * 8, 0xFFFFFFFF);
        fixtures::putLE32(blocks, i * 8 + 4, 0xFFFF0000 | 0x8000);
    }
    Bytes twoBit(16 * 8 * 4, 0);
    engine::decompressPvrtc(blocks.data(), 16, 8, twoBit.data(), true);
    for (unsigned char v : twoBit)
        ASSERT_EQ(v, 255);
}

TEST(PkmHeader, ValidityRules) {
    struct Case {
        uint16_t w, h, pw, ph;
        bool valid;
    };
    const Case cases[] = {{4, 4, 4, 4, true}, {5, 7, 8, 8, true}, {4, 4, 8, 4, false}, {8, 8, 4, 8, false}};
    for (const Case& c : cases) {
        const Bytes header = fixtures::pkm(c.w, c.h, c.pw, c.ph, {});
        EXPECT_EQ(engine::isValidPkmHeader(header.data()), c.valid) << c.w << "x" << c.h;
    }
    Bytes wrongType = fixtures::pkm(4, 4, 4, 4, {});
    fixtures::putBE16(wrongType, 6, 1);
    EXPECT_FALSE(engine::isValidPkmHeader(wrongType.data()));
}

}  // namespace
