// Photo-like pictures and their cover fit worked out independently, in floating point, for the
// tests that check a picked photo becomes the photo cover-fitted (stored, and on screen).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/graphics/Image.h"

namespace photo_fixture {

// A photo-like picture: broad shading, texture of a few pixels and seeded grain, in
// each channel differently, so a part placed or scaled a fraction of a pixel off shows.
inline platform::Image photoLike(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    uint32_t seed = 77;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t argb = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double v = 120 + 60 * std::sin(x * 0.011 + c) * std::cos(y * 0.017 - c) +
                                 30 * std::sin(x * 0.23 + y * 0.41 + 2 * c) +
                                 20 * std::sin(x * 0.07 - y * 0.13 + c) + static_cast<int>(seed >> 30);
                argb |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << (16 - 8 * c);
            }
            px[size_t(y) * w + x] = argb;
        }
    return *platform::Image::fromARGB32(w, h, px.data());
}

// A picture as straight RGB, 0-255, three per pixel, rows packed.
struct Rgb {
    int width = 0, height = 0;
    std::vector<double> values;
    double at(int x, int y, int c) const { return values[(size_t(y) * width + x) * 3 + size_t(c)]; }
};

// An opaque picture's pixels as straight RGB.
inline Rgb rgbOf(const platform::Image& picture) {
    Rgb out{picture.pixelWidth(), picture.pixelHeight(), {}};
    out.values.reserve(size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const uint32_t p = picture.rawPixelAt(x, y);
            for (int c = 0; c < 3; ++c)
                out.values.push_back(double((p >> (16 - 8 * c)) & 0xff));
        }
    return out;
}

// The cover fit of `photo` onto w x h: scaled by the larger factor, centred, each pixel out the
// area mean of the photo it covers (reduced) or the linear mix between the photo's pixel centres
// (enlarged).
inline Rgb coverFitOf(const Rgb& photo, int w, int h) {
    const int pw = photo.width, ph = photo.height;
    const double f = std::max(double(w) / pw, double(h) / ph);
    const double ox = (pw * f - w) / 2, oy = (ph * f - h) / 2;
    // Each side's source weights for each pixel out.
    auto weights = [&](int out, double origin, int in) {
        std::vector<std::vector<std::pair<int, double>>> all(size_t(out),
                                                             std::vector<std::pair<int, double>>{});
        for (int i = 0; i < out; ++i) {
            if (f < 1) {
                const double a = (origin + i) / f, b = (origin + i + 1) / f;
                for (int k = int(std::floor(a)); k < b; ++k) {
                    const double share = std::min(b, k + 1.0) - std::max(a, double(k));
                    if (share > 0)
                        all[size_t(i)].push_back({std::clamp(k, 0, in - 1), share / (b - a)});
                }
            } else {
                const double c = (origin + i + 0.5) / f - 0.5;
                const int k = int(std::floor(c));
                all[size_t(i)] = {{std::clamp(k, 0, in - 1), 1 - (c - k)},
                                  {std::clamp(k + 1, 0, in - 1), c - k}};
            }
        }
        return all;
    };
    const auto across = weights(w, ox, pw), down = weights(h, oy, ph);
    Rgb out{w, h, std::vector<double>(size_t(w) * h * 3, 0.0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (const auto& [sy, wy] : down[size_t(y)])
                for (const auto& [sx, wx] : across[size_t(x)])
                    for (int c = 0; c < 3; ++c)
                        out.values[(size_t(y) * w + x) * 3 + size_t(c)] += wx * wy * photo.at(sx, sy, c);
    return out;
}

inline Rgb coverFitOf(const platform::Image& photo, int w, int h) {
    return coverFitOf(rgbOf(photo), w, h);
}

// The mean difference, in levels, of `made` from `expected` over expected's rows [top, bottom) of
// its columns [left, right), expected's pixel (0, 0) lying at made's (atX, atY): of each channel,
// or (luma) of the pixels' luma, which a JPEG keeps at every pixel (its colour it keeps at half
// size).
inline double meanLevels(const platform::Image& made, const Rgb& expected, int left, int right, int top,
                         int bottom, bool luma, int atX = 0, int atY = 0) {
    const double weights[3] = {0.299, 0.587, 0.114};
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t p = made.rawPixelAt(atX + x, atY + y);
            double mixed = 0;
            for (int c = 0; c < 3; ++c) {
                const double d = double((p >> (16 - 8 * c)) & 0xff) - expected.at(x, y, c);
                if (luma)
                    mixed += weights[c] * d;
                else
                    sum += std::abs(d) / 3;
            }
            sum += std::abs(mixed);
        }
    return sum / (double(right - left) * (bottom - top));
}

}  // namespace photo_fixture
