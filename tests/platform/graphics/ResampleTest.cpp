#include "platform/graphics/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace platform::graphics_detail {
namespace {

// The filter as it is defined, in doubles: a reduced side averages the source span an output
// pixel covers; an enlarged one interpolates between the centres around it, edges repeated.
std::vector<std::vector<double>> weightsFor(int in, int out) {
    std::vector<std::vector<double>> w(static_cast<size_t>(out),
                                       std::vector<double>(static_cast<size_t>(in)));
    const double step = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) {
        auto& row = w[static_cast<size_t>(i)];
        if (step > 1) {
            const double a = i * step, b = a + step;
            for (int s = 0; s < in; ++s)
                row[static_cast<size_t>(s)] =
                    std::max(0.0, std::min(b, s + 1.0) - std::max(a, double(s))) / step;
        } else {
            const double c = (i + 0.5) * step - 0.5;
            const int s0 = static_cast<int>(std::floor(c));
            const double f = c - s0;
            row[static_cast<size_t>(std::clamp(s0, 0, in - 1))] += 1 - f;
            row[static_cast<size_t>(std::clamp(s0 + 1, 0, in - 1))] += f;
        }
    }
    return w;
}

std::vector<uint32_t> reference(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh) {
    const auto across = weightsFor(sw, dw), down = weightsFor(sh, dh);
    std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            uint32_t v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                double sum = 0;
                for (int sy = 0; sy < sh; ++sy) {
                    const double wy = down[static_cast<size_t>(y)][static_cast<size_t>(sy)];
                    if (wy == 0)
                        continue;
                    for (int sx = 0; sx < sw; ++sx)
                        sum += wy * across[static_cast<size_t>(x)][static_cast<size_t>(sx)] *
                               ((src[static_cast<size_t>(sy) * sw + sx] >> shift) & 0xff);
                }
                v |= static_cast<uint32_t>(std::clamp(std::lround(sum), 0L, 255L)) << shift;
            }
            out[static_cast<size_t>(y) * dw + x] = v;
        }
    return out;
}

struct PixelPart {
    int x = 0, y = 0, w = 0, h = 0;
};

// Random premultiplied pixels: no channel above its alpha.
std::vector<uint32_t> randomPicture(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (auto& p : pixels) {
        const uint32_t a = random() % 256;
        p = a << 24;
        for (int shift = 0; shift < 24; shift += 8)
            p |= (random() % (a + 1)) << shift;
    }
    return pixels;
}

// Every size change the table makes (cards shrunk a little, a wallpaper filled, a bar stretched,
// a side of one pixel, one side kept) matches the filter's definition within the two passes'
// rounding, and stays premultiplied.
TEST(ResampleTest, MatchesTheFilterAndStaysPremultiplied) {
    struct Case {
        int sw, sh, dw, dh;
    };
    for (const Case c :
         {Case{20, 29, 14, 21}, Case{19, 11, 40, 23}, Case{64, 48, 45, 48}, Case{50, 5, 72, 5},
          Case{1, 9, 7, 3}, Case{9, 1, 2, 6}, Case{3, 3, 1, 1}, Case{33, 17, 8, 51}, Case{7, 7, 7, 9}}) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const auto src = randomPicture(c.sw, c.sh, static_cast<unsigned>(c.sw * 131 + c.dh));
        std::vector<uint32_t> out(static_cast<size_t>(c.dw) * c.dh);
        resampleARGB32(src.data(), c.sw, c.sh, out.data(), c.dw, c.dh);
        const auto expected = reference(src, c.sw, c.sh, c.dw, c.dh);
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const int got = static_cast<int>((out[i] >> shift) & 0xff);
                worst = std::max(worst, std::abs(got - static_cast<int>((expected[i] >> shift) & 0xff)));
                if (shift < 24) {
                    ASSERT_LE(got, static_cast<int>(out[i] >> 24)) << "pixel " << i << " above its alpha";
                }
            }
        EXPECT_LE(worst, 2);
    }
}

// A flat colour stays exactly that colour at any size: the weights of each pixel sum to one.
TEST(ResampleTest, AFlatColourStaysFlat) {
    const uint32_t colour = 0xc0604020u;
    for (const auto& [sw, sh, dw, dh] :
         std::vector<std::array<int, 4>>{{13, 7, 5, 3}, {3, 5, 31, 17}, {1, 1, 9, 4}}) {
        const std::vector<uint32_t> src(static_cast<size_t>(sw) * sh, colour);
        std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
        resampleARGB32(src.data(), sw, sh, out.data(), dw, dh);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](uint32_t p) { return p == colour; }))
            << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

// A part made alone (a stripe of a redrawn area) has the whole picture's pixels at its place, so
// an area drawn again in parts shows what was drawn whole.
TEST(ResampleTest, APartIsTheWholePicturesPixelsThere) {
    struct Case {
        int sw, sh, dw, dh, x, y, w, h;
    };
    for (const Case c : {Case{19, 11, 40, 23, 7, 5, 20, 9}, Case{19, 11, 40, 23, 39, 22, 1, 1},
                         Case{20, 29, 20, 61, 3, 17, 11, 30}, Case{64, 48, 45, 31, 0, 0, 45, 31}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << c.x << "," << c.y);
        const auto src = randomPicture(c.sw, c.sh, 7);
        std::vector<uint32_t> whole(static_cast<size_t>(c.dw) * c.dh), part(static_cast<size_t>(c.w) * c.h);
        resampleARGB32(src.data(), c.sw, c.sh, whole.data(), c.dw, c.dh);
        resampleARGB32Part(src.data(), c.sw, c.sh, c.dw, c.dh, c.x, c.y, c.w, c.h, part.data());
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(part[static_cast<size_t>(y) * c.w + x],
                          whole[static_cast<size_t>(c.y + y) * c.dw + c.x + x])
                    << "at " << x << "," << y;
    }
}

// Every path (SSE2, plain C++) gives the same pixels: the sums of each case, wide rows and narrow,
// enlarged, reduced and both, whole and in a part, hashed and held against the hashes the SSE2
// path gave. The build that forces the plain path runs this file too.
TEST(ResampleTest, EveryPathGivesTheSamePixels) {
#ifdef VELMORA_RESAMPLE_PLAIN
    EXPECT_STREQ(resampleKernel(), "plain");
#endif
    struct Case {
        int sw, sh, dw, dh;
        PixelPart part;  // w 0: the whole picture
        uint64_t hash;
    };
    const Case cases[] = {
        {19, 11, 40, 23, {}, 0x6204889d353d9e0dull},
        {37, 29, 131, 97, {}, 0x691065bc8c8e3f70ull},
        {300, 200, 77, 61, {}, 0x265ef53eb30f7f38ull},
        {33, 17, 8, 51, {}, 0xfdc4f5f6bcb9d12aull},
        {5, 300, 211, 7, {}, 0xf230b1610607abedull},
        {37, 29, 131, 97, {13, 40, 101, 9}, 0x6c81cd36fc00d8ccull},
        // Large enough to be resampled in bands on several threads: the bands hold the one pass's
        // hashes (taken before the resampler split its work).
        {640, 360, 1283, 721, {}, 0x5fbe1e0d844223e4ull},
        {200, 150, 601, 451, {37, 21, 533, 400}, 0x8e69ef2dc775d138ull},
        {1000, 800, 413, 290, {}, 0x6e676900ce129e00ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " ("
                                          << resampleKernel() << ")");
        const auto src = randomPicture(c.sw, c.sh, static_cast<unsigned>(c.sw * 7 + c.dh));
        std::vector<uint32_t> out;
        if (c.part.w == 0) {
            out.resize(static_cast<size_t>(c.dw) * c.dh);
            resampleARGB32(src.data(), c.sw, c.sh, out.data(), c.dw, c.dh);
        } else {
            out.resize(static_cast<size_t>(c.part.w) * c.part.h);
            resampleARGB32Part(src.data(), c.sw, c.sh, c.dw, c.dh, c.part.x, c.part.y, c.part.w, c.part.h,
                               out.data());
        }
        // FNV-1a over the pixels' values (not their bytes: the same on either byte order).
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t p : out)
            for (int shift = 0; shift < 32; shift += 8) {
                hash ^= (p >> shift) & 0xFF;
                hash *= 1099511628211ull;
            }
        EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
    }
}

}  // namespace
}  // namespace platform::graphics_detail
