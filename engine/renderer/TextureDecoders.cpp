/*
 * Software decoders that turn ETC1, S3TC, ATC and PVRTC blocks into plain pixels, plus readers for
 * the PKM header. ETC1, S3TC and ATC blocks are decoded one by one; the last two share one block
 * loop and differ in how they build the four-colour palette. PVRTC mixes the colours of
 * neighbouring blocks and so works pixel by pixel through a grid view. Nothing is allocated and no
 * state is kept. The decoders are not told the length of their buffers, so the caller must supply
 * at least what the matching input size function returns.
 */
#include "engine/renderer/TextureDecoders.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

std::uint64_t readLE64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

std::uint32_t readLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint16_t readLE16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint16_t readBE16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

unsigned char clampByte(int v) {
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

// --- ETC1 -------------------------------------------------------------------------------

constexpr int kEtcModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Decodes one block into rgb[16][3], pixel index = y * 4 + x.
void decodeEtc1Block(const unsigned char* b, unsigned char rgb[16][3]) {
    const std::uint32_t high =
        (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    const std::uint32_t low =
        (std::uint32_t(b[4]) << 24) | (std::uint32_t(b[5]) << 16) | (std::uint32_t(b[6]) << 8) | b[7];
    const bool diff = (high >> 1) & 1;
    const bool flip = high & 1;
    int base[2][3];
    for (int c = 0; c < 3; ++c) {
        const int shift = 24 - c * 8;  // R in bits 31..24, G 23..16, B 15..8
        if (diff) {
            // Differential mode stores a 5-bit base and a signed 3-bit step to the second half's
            // base, so a stored 7 means -1. The mask keeps the sum in 5 bits.
            const int v = (high >> (shift + 3)) & 0x1F;
            int d = (high >> shift) & 7;
            if (d >= 4) {
                d -= 8;
            }
            const int v2 = (v + d) & 0x1F;
            // Copying the top bits into the low ones stretches 5 bits over the full byte range: 31
            // becomes 255 and 16 becomes 132.
            base[0][c] = (v << 3) | (v >> 2);
            base[1][c] = (v2 << 3) | (v2 >> 2);
        } else {
            const int v1 = (high >> (shift + 4)) & 0xF;
            const int v2 = (high >> shift) & 0xF;
            base[0][c] = (v1 << 4) | v1;
            base[1][c] = (v2 << 4) | v2;
        }
    }
    const int table[2] = {static_cast<int>((high >> 5) & 7), static_cast<int>((high >> 2) & 7)};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const int i = x * 4 + y;  // selectors are stored in column order
            // Each selector is split over two planes, its high bit 16 places above its low one.
            // Pixel x = 1, y = 2 has i = 6 and takes bits 22 and 6.
            const int msb = (low >> (16 + i)) & 1;
            const int lsb = (low >> i) & 1;
            const int sub = flip ? (y >= 2) : (x >= 2);
            // The high selector bit is the sign and the low one the size, so with table 0 the
            // selectors 0 to 3 add 2, 8, -2 and -8.
            const int mod = kEtcModifiers[table[sub]][(msb << 1) | lsb];
            for (int c = 0; c < 3; ++c) {
                rgb[y * 4 + x][c] = clampByte(base[sub][c] + mod);
            }
        }
    }
}

// --- S3TC and ATC -----------------------------------------------------------------------

struct Rgba {
    unsigned char v[4];
};

// Mode 3 stores sixteen plain 4-bit alphas. Every other mode is read as two end values and sixteen
// 3-bit indices into a table of eight.
void decodeAlphaBlock(const unsigned char* block, int mode, unsigned char alpha[16]) {
    if (mode == 3) {
        const std::uint64_t bits = readLE64(block);
        for (int i = 0; i < 16; ++i) {
            alpha[i] = static_cast<unsigned char>(((bits >> (4 * i)) & 0xF) * 17);
        }
        return;
    }
    const int a0 = block[0];
    const int a1 = block[1];
    int table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    // The order of the two ends selects the table. With a0 = 255 and a1 = 0 there are six mixes,
    // the first 6 * 255 / 7 = 218. With a0 = 0 and a1 = 255 there are four, the first 51, and
    // exact 0 and 255 fill the last two entries.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) {
            table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
    const std::uint64_t bits = readLE64(block) >> 16;
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<unsigned char>(table[(bits >> (3 * i)) & 7]);
    }
}

// Entries 0 and 1 are the stored 5-6-5 ends, 2 and 3 are derived from them. For DXT1 the
// comparison of the raw 16-bit words picks the mode: c0 <= c1 gives one halfway colour and a
// transparent black, otherwise both are mixes about a third apart.
void s3tcPalette(const unsigned char* colourBlock, bool dxt1, Rgba palette[4]) {
    const unsigned c0 = readLE16(colourBlock);
    const unsigned c1 = readLE16(colourBlock + 2);
    auto expand = [](unsigned c, Rgba& out) {
        out.v[0] = static_cast<unsigned char>(((c >> 11) & 0x1F) << 3);
        out.v[1] = static_cast<unsigned char>((((c >> 5) & 0x3F) << 2) | ((c >> 9) & 3));
        out.v[2] = static_cast<unsigned char>((c & 0x1F) << 3);
        out.v[3] = 255;
    };
    expand(c0, palette[0]);
    expand(c1, palette[1]);
    for (int ch = 0; ch < 3; ++ch) {
        const int a = palette[0].v[ch];
        const int b = palette[1].v[ch];
        if (dxt1 && c0 <= c1) {
            palette[2].v[ch] = static_cast<unsigned char>((a + b) >> 1);
            palette[3].v[ch] = 0;
        } else {
            // 21 / 64 stands in for a third. Ends of 240 and 0 give 157 and 78.
            palette[2].v[ch] = static_cast<unsigned char>(((2 * a + b) * 21) >> 6);
            palette[3].v[ch] = static_cast<unsigned char>(((a + 2 * b) * 21) >> 6);
        }
    }
    palette[2].v[3] = 255;
    palette[3].v[3] = (dxt1 && c0 <= c1) ? 0 : 255;
}

void atcPalette(const unsigned char* colourBlock, Rgba palette[4]) {
    const std::uint32_t c0 = readLE16(colourBlock);
    const std::uint32_t c1 = readLE16(colourBlock + 2);
    unsigned char p0[3], p1[3];
    p0[0] = static_cast<unsigned char>((c0 & 0x1F) << 3);
    p0[1] = static_cast<unsigned char>((((c0 >> 4) & 0x3F) << 2) | ((c0 >> 8) & 3));
    p0[2] = static_cast<unsigned char>(((c0 >> 10) & 0x1F) << 3);
    p1[0] = static_cast<unsigned char>((c1 & 0x1F) << 3);
    p1[1] = static_cast<unsigned char>((((c1 >> 5) & 0x3F) << 2) | ((c1 >> 9) & 3));
    p1[2] = static_cast<unsigned char>(((c1 >> 11) & 0x1F) << 3);
    auto set = [](Rgba& out, int a, int b, int c) {
        out.v[0] = static_cast<unsigned char>(a);
        out.v[1] = static_cast<unsigned char>(b);
        out.v[2] = static_cast<unsigned char>(c);
        out.v[3] = 255;
    };
    // The top bit of c0 is the mode flag. When it is clear the palette runs evenly from one end to
    // the other, so the ends are entries 0 and 3, not 0 and 1 as in S3TC.
    if ((c0 & 0x8000) == 0) {
        set(palette[0], p0[0], p0[1], p0[2]);
        set(palette[1], (42 * p0[0] + 21 * p1[0]) >> 6, ((2 * p0[1] + p1[1]) * 21) >> 6,
            (42 * p0[2] + 21 * p1[2]) >> 6);
        set(palette[2], (21 * p0[0] + 42 * p1[0]) >> 6, ((p0[1] + 2 * p1[1]) * 21) >> 6,
            (21 * p0[2] + 42 * p1[2]) >> 6);
        set(palette[3], p1[0], p1[1], p1[2]);
    } else {
        // Packed words: F holds the first and third bytes, S the second byte.
        const std::uint32_t f0 = p0[0] | (std::uint32_t(p0[2]) << 16);
        const std::uint32_t f1 = p1[0] | (std::uint32_t(p1[2]) << 16);
        const std::uint32_t s0 = std::uint32_t(p0[1]) << 8;
        const std::uint32_t s1 = std::uint32_t(p1[1]) << 8;
        // Entry 1 is the first end less a quarter of the second, worked out in the packed words:
        // 200 and 96 give 200 - 24 = 176. The masks drop bits that the shift moved into a
        // neighbouring byte's place.
        const std::uint32_t packed = ((f0 - (f1 >> 2)) & 0xFF00FE) | ((s0 - (s1 >> 2)) & 0xFF00);
        std::memset(palette[0].v, 0, 4);
        set(palette[1], packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
        set(palette[2], p0[0], p0[1], p0[2]);
        set(palette[3], p1[0], p1[1], p1[2]);
    }
}

// Mode 1 blocks are 8 bytes of colour; other modes put 8 bytes of alpha in front. The output is
// four bytes a pixel in rows without padding.
template <class PaletteFn>
void decodeBlocks(const unsigned char* blocks, unsigned char* out, std::uint32_t width, std::uint32_t height,
                  int mode, PaletteFn palette) {
    const std::uint32_t blockBytes = mode == 1 ? 8 : 16;
    // The row length is rounded up because a partial block at the right edge is still stored. At
    // width 10 a row has 3 blocks, so row 1 starts at block 3 although the loop writes only the 2
    // whole ones.
    const std::uint64_t blocksPerRow = (std::uint64_t(width) + 3) / 4;
    for (std::uint32_t by = 0; by < height / 4; ++by) {
        for (std::uint32_t bx = 0; bx < width / 4; ++bx) {
            const unsigned char* block = blocks + (by * blocksPerRow + bx) * blockBytes;
            unsigned char alpha[16];
            const unsigned char* colour = block;
            if (mode != 1) {
                decodeAlphaBlock(block, mode, alpha);
                colour = block + 8;
            }
            Rgba pal[4];
            palette(colour, pal);
            const std::uint32_t indices = readLE32(colour + 4);
            for (int i = 0; i < 16; ++i) {
                const Rgba& p = pal[(indices >> (2 * i)) & 3];
                const std::uint64_t x = bx * 4 + (i & 3);
                const std::uint64_t y = by * 4 + (i >> 2);
                unsigned char* d = out + (y * width + x) * 4;
                d[0] = p.v[0];
                d[1] = p.v[1];
                d[2] = p.v[2];
                d[3] = mode == 1 ? p.v[3] : alpha[i];
            }
        }
    }
}

// --- PVRTC ------------------------------------------------------------------------------

// A colour in 5-bit RGB and 4-bit alpha.
struct Colour5554 {
    int r, g, b, a;
};

// Colour B is the upper half of the colour word. Its top bit set means opaque 5-5-5; clear means 3
// bits of alpha and 4-4-4, widened to the 5-bit scale, 8 becoming 17. The 3-bit alpha is doubled,
// so 7 becomes 14 and 15 stays for opaque colours.
Colour5554 pvrtcColourB(std::uint32_t word) {
    const std::uint32_t w = word >> 16;
    if (w & 0x8000) {
        return {int((w >> 10) & 31), int((w >> 5) & 31), int(w & 31), 15};
    }
    const int r = (w >> 8) & 0xF, g = (w >> 4) & 0xF, b = w & 0xF;
    return {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (b << 1) | (b >> 3), int((w >> 12) & 7) << 1};
}

// Colour A is the lower half, whose bit 0 is the block's mode flag, so blue has one bit less than
// in colour B. A 3-bit blue is widened twice: 5 becomes 11, then 23.
Colour5554 pvrtcColourA(std::uint32_t word) {
    const std::uint32_t w = word & 0xFFFF;
    if (w & 0x8000) {
        const int b = (w >> 1) & 0xF;
        return {int((w >> 10) & 31), int((w >> 5) & 31), (b << 1) | (b >> 3), 15};
    }
    const int r = (w >> 8) & 0xF, g = (w >> 4) & 0xF, b3 = (w >> 1) & 7;
    const int b = (b3 << 1) | (b3 >> 2);
    return {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (b << 1) | (b >> 3), int((w >> 12) & 7) << 1};
}

// A view of the caller's blocks with wrapping access; it owns nothing. The block counts must not
// be zero, since they are used as divisors.
struct PvrtcGrid {
    const unsigned char* blocks;
    std::uint32_t blocksX, blocksY;
    std::uint32_t blockW, blockH;

    // Morton order: bits of y and x interleaved (y lower) up to the smaller side, the rest of the
    // larger coordinate above them.
    std::uint64_t index(std::uint32_t bx, std::uint32_t by) const {
        // In a 4 x 4 grid the block bx = 1, by = 2 has index 2 + 4 = 6. In an 8 x 4 grid bx = 5,
        // by = 0 interleaves to 2, and the remaining 1 from bx adds 16, giving 18.
        const std::uint32_t minDim = std::min(blocksX, blocksY);
        std::uint64_t result = 0;
        int shift = 0;
        std::uint32_t bit = 1;
        for (; bit < minDim; bit <<= 1, ++shift) {
            result |= std::uint64_t((by >> shift) & 1) << (2 * shift);
            result |= std::uint64_t((bx >> shift) & 1) << (2 * shift + 1);
        }
        const std::uint32_t rest = blocksX > blocksY ? (bx >> shift) : (by >> shift);
        result |= std::uint64_t(rest) << (2 * shift);
        return result;
    }
    // The block's 64 bits (modulation word, colour word); zero past the end for sides that are not
    // powers of two.
    void block(std::uint32_t bx, std::uint32_t by, std::uint32_t& modulation, std::uint32_t& colour) const {
        bx %= blocksX;
        by %= blocksY;
        const std::uint64_t i = index(bx, by);
        // In a 3 x 3 grid, block 2, 2 has index 12, past the 9 blocks there are, and reading it
        // would leave the buffer.
        if (i >= std::uint64_t(blocksX) * blocksY) {
            modulation = colour = 0;
            return;
        }
        modulation = readLE32(blocks + i * 8);
        colour = readLE32(blocks + i * 8 + 4);
    }
    // Modulation weight in eighths of the stored pixel (x, y), wrapping; punch-through marks a
    // pixel whose alpha becomes 0. Valid for every pixel except the interpolated ones of 2 bpp.
    int storedWeight(std::int64_t x, std::int64_t y, bool& punch) const {
        const std::int64_t w = std::int64_t(blocksX) * blockW, h = std::int64_t(blocksY) * blockH;
        // % keeps the sign in C++, so the width is added before the second %: with w = 16, x = -1
        // becomes 15.
        x = ((x % w) + w) % w;
        y = ((y % h) + h) % h;
        std::uint32_t mod, col;
        block(std::uint32_t(x / blockW), std::uint32_t(y / blockH), mod, col);
        const int px = int(x % blockW), py = int(y % blockH);
        const bool modeBit = col & 1;
        punch = false;
        if (blockW == 4) {
            const int v = (mod >> (2 * (py * 4 + px))) & 3;
            if (modeBit) {
                punch = v == 2;
                static constexpr int kPunch[4] = {0, 4, 4, 8};
                return kPunch[v];
            }
            static constexpr int kWeights[4] = {0, 3, 5, 8};
            return kWeights[v];
        }
        if (!modeBit) {
            return ((mod >> (py * 8 + px)) & 1) ? 8 : 0;
        }
        // Checkerboard samples: 16 two-bit values in raster order of the even pixels.
        const int slot = (py * 8 + px) / 2;
        static constexpr int kWeights[4] = {0, 3, 5, 8};
        return kWeights[(mod >> (2 * slot)) & 3];
    }
};

}  // namespace

// Partial blocks count as whole: 5 x 5 pixels take 2 x 2 blocks, 32 bytes. The 64-bit product
// cannot overflow for any 32-bit sides.
std::uint64_t etc1InputSize(std::uint32_t width, std::uint32_t height) {
    return ((std::uint64_t(width) + 3) / 4) * ((std::uint64_t(height) + 3) / 4) * 8;
}

std::uint64_t blockInputSize(std::uint32_t width, std::uint32_t height, int mode) {
    return ((std::uint64_t(width) + 3) / 4) * ((std::uint64_t(height) + 3) / 4) * (mode == 1 ? 8 : 16);
}

// At least two blocks each way, the same rule decompressPvrtc uses for its grid; the two must stay
// in step, or the decoder reads more than this size. 16 x 16 pixels need 128 bytes at 4 bpp and 64
// at 2 bpp.
std::uint64_t pvrtcInputSize(std::uint32_t width, std::uint32_t height, bool twoBit) {
    const std::uint64_t bx = std::max<std::uint64_t>(2, width / (twoBit ? 8 : 4));
    const std::uint64_t by = std::max<std::uint64_t>(2, height / 4);
    return bx * by * 8;
}

// stride is in bytes. Pixel size 3 writes RGB888 and 2 writes RGB565; other sizes return -1 with
// nothing written.
int decodeEtc1Image(const unsigned char* blocks, unsigned char* out, std::uint32_t width,
                    std::uint32_t height, int pixelSize, std::uint32_t stride) {
    if (pixelSize != 2 && pixelSize != 3) {
        return -1;
    }
    const std::uint32_t blocksX = (width + 3) / 4;
    const std::uint32_t blocksY = (height + 3) / 4;
    for (std::uint32_t by = 0; by < blocksY; ++by) {
        for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
            unsigned char rgb[16][3];
            decodeEtc1Block(blocks + (std::uint64_t(by) * blocksX + bx) * 8, rgb);
            const std::uint32_t xEnd = std::min<std::uint32_t>(4, width - bx * 4);
            const std::uint32_t yEnd = std::min<std::uint32_t>(4, height - by * 4);
            for (std::uint32_t y = 0; y < yEnd; ++y) {
                unsigned char* row =
                    out + std::uint64_t(by * 4 + y) * stride + std::uint64_t(bx) * 4 * pixelSize;
                for (std::uint32_t x = 0; x < xEnd; ++x) {
                    const unsigned char* p = rgb[y * 4 + x];
                    unsigned char* d = row + x * pixelSize;
                    if (pixelSize == 3) {
                        d[0] = p[0], d[1] = p[1], d[2] = p[2];
                    } else {
                        // The 16-bit value goes out low byte first. The cast drops the upper green
                        // bits, which the next line puts in the high byte. Pure red becomes 00 F8.
                        d[0] = static_cast<unsigned char>(((p[1] >> 2) << 5) | (p[2] >> 3));
                        d[1] = static_cast<unsigned char>((p[0] & 0xF8) | (p[1] >> 5));
                    }
                }
            }
        }
    }
    return 0;
}

void decodeS3tc(const unsigned char* blocks, unsigned char* out, std::uint32_t width, std::uint32_t height,
                int mode) {
    decodeBlocks(blocks, out, width, height, mode,
                 [mode](const unsigned char* c, Rgba* p) { s3tcPalette(c, mode == 1, p); });
}

void decodeAtitc(const unsigned char* blocks, unsigned char* out, std::uint32_t width, std::uint32_t height,
                 int mode) {
    decodeBlocks(blocks, out, width, height, mode, [](const unsigned char* c, Rgba* p) { atcPalette(c, p); });
}

int decompressPvrtc(const unsigned char* blocks, std::uint32_t width, std::uint32_t height,
                    unsigned char* out, bool twoBit) {
    PvrtcGrid grid{blocks, 0, 0, twoBit ? 8u : 4u, 4u};
    grid.blocksX = std::max<std::uint32_t>(2, width / grid.blockW);
    grid.blocksY = std::max<std::uint32_t>(2, height / grid.blockH);
    const std::int64_t bw = grid.blockW, bh = grid.blockH;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Colours A and B upscaled bilinearly between the centres of the four nearest blocks.
            const std::int64_t u = std::int64_t(x) - bw / 2, v = std::int64_t(y) - bh / 2;
            // u and v are never below minus half a block, where plain division would round to 0,
            // hence the fixed -1. At 4 bpp, x = 0 gives u = -2, block -1 and fx = 2, an even mix
            // of blocks -1 and 0; x = 2 takes block 0 alone.
            const std::int64_t bx0 = u >= 0 ? u / bw : -1, by0 = v >= 0 ? v / bh : -1;
            const std::int64_t fx = u - bx0 * bw, fy = v - by0 * bh;
            const std::int64_t wx[2] = {bw - fx, fx}, wy[2] = {bh - fy, fy};
            std::int64_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    const std::int64_t gx = ((bx0 + i) % grid.blocksX + grid.blocksX) % grid.blocksX;
                    const std::int64_t gy = ((by0 + j) % grid.blocksY + grid.blocksY) % grid.blocksY;
                    std::uint32_t mod, col;
                    grid.block(std::uint32_t(gx), std::uint32_t(gy), mod, col);
                    const Colour5554 ca = pvrtcColourA(col), cb = pvrtcColourB(col);
                    const std::int64_t w = wx[i] * wy[j];
                    a[0] += ca.r * w, a[1] += ca.g * w, a[2] += ca.b * w, a[3] += ca.a * w;
                    b[0] += cb.r * w, b[1] += cb.g * w, b[2] += cb.b * w, b[3] += cb.a * w;
                }
            }
            // Modulation of this pixel.
            bool punch = false;
            int weight = 0;
            std::uint32_t mod, col;
            grid.block((x / grid.blockW) % grid.blocksX, (y / grid.blockH) % grid.blocksY, mod, col);
            const bool interpolated = twoBit && (col & 1) && ((x + y) & 1);
            if (!interpolated) {
                weight = grid.storedWeight(x, y, punch);
            } else {
                // A pixel between the stored samples: the mean of its four neighbours, or of the
                // horizontal or vertical pair as the block's flag bits say.
                bool ignored;
                // A step of one pixel turns an odd x + y into an even one, so a neighbour in a
                // checkerboard block is a stored sample. Each neighbour is read by the mode of its
                // own block.
                const int left = grid.storedWeight(std::int64_t(x) - 1, y, ignored);
                const int right = grid.storedWeight(std::int64_t(x) + 1, y, ignored);
                const int up = grid.storedWeight(x, std::int64_t(y) - 1, ignored);
                const int down = grid.storedWeight(x, std::int64_t(y) + 1, ignored);
                if ((mod & 1) == 0) {
                    weight = (left + right + up + down + 2) / 4;
                } else if (mod & (1u << 20)) {
                    weight = (up + down + 1) / 2;
                } else {
                    weight = (left + right + 1) / 2;
                }
            }
            const std::int64_t total = bw * bh;
            unsigned char* d = out + (std::uint64_t(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                const std::int64_t mixed = a[c] * (8 - weight) + b[c] * weight;  // scaled by 8 * total
                const std::int64_t maxValue = c == 3 ? 15 : 31;
                // Scales to a byte with rounding: at 4 bpp a flat red of 16 gives 2048 * 255 /
                // 3968, which rounds to 132.
                d[c] = static_cast<unsigned char>((mixed * 255 + (8 * total * maxValue) / 2) /
                                                  (8 * total * maxValue));
            }
            // Only alpha is cleared; the colour keeps its halfway mix.
            if (punch) {
                d[3] = 0;
            }
        }
    }
    return static_cast<int>(std::uint64_t(width) * height / 2);
}

// header must have 16 readable bytes. The padded sides may exceed the real ones by at most 3: 5
// padded to 8 passes, 5 padded to 12 does not. Testing pw >= w first keeps the unsigned difference
// from wrapping.
bool isValidPkmHeader(const unsigned char* header) {
    if (std::memcmp(header, "PKM 10", 6) != 0 || readBE16(header + 6) != 0) {
        return false;
    }
    const unsigned w = readPkmWidth(header), h = readPkmHeight(header);
    const unsigned pw = readPkmPaddedWidth(header), ph = readPkmPaddedHeight(header);
    return pw >= w && pw - w < 4 && ph >= h && ph - h < 4;
}

std::uint16_t readPkmPaddedWidth(const unsigned char* header) {
    return readBE16(header + 8);
}
std::uint16_t readPkmPaddedHeight(const unsigned char* header) {
    return readBE16(header + 10);
}
std::uint16_t readPkmWidth(const unsigned char* header) {
    return readBE16(header + 12);
}
std::uint16_t readPkmHeight(const unsigned char* header) {
    return readBE16(header + 14);
}

}  // namespace engine
