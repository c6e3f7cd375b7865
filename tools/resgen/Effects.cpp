// Textures of the particle effects under effects/ (their scripts and materials are checked in
// under resources/effects): grey-to-white shapes whose colour and alpha fall off together, so
// the effects tint them by their particles' colours. Drawn pixel by pixel from formulas, not
// through the drawing library, so the falloff is exact and the bytes are the same on every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <system_error>
#include <vector>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"

namespace resgen {

namespace {

constexpr int kEffectTextureSize = 64;

// Writes a picture whose alpha at each pixel centre is coverage(dx, dy), with dx and dy
// the offsets from the picture's centre in units of its half size (-1 .. 1).
bool writeWhiteMask(const std::filesystem::path& path,
                    const std::function<double(double, double)>& coverage) {
    const int size = kEffectTextureSize;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5 - size / 2.0) / (size / 2.0);
            const double dy = (y + 0.5 - size / 2.0) / (size / 2.0);
            const double alpha = std::clamp(coverage(dx, dy), 0.0, 1.0);
            // The colour falls off with the alpha (grey a at alpha a), so the shape is soft both
            // when blended by its alpha and when added; premultiplied, each channel is a * a.
            const uint32_t a = static_cast<uint32_t>(std::lround(alpha * 255.0));
            const uint32_t c = static_cast<uint32_t>(std::lround(alpha * alpha * 255.0));
            pixels[static_cast<size_t>(y) * size + x] = (a << 24) | (c << 16) | (c << 8) | c;
        }
    }
    auto image = platform::Image::fromARGB32(size, size, pixels.data());
    return image && saveImage(*image, path);
}

// A round spot, opaque in the middle and clear at the rim: (1 - r^2)^2 is smooth at both ends.
double softSpot(double dx, double dy) {
    const double r2 = dx * dx + dy * dy;
    return r2 >= 1.0 ? 0.0 : (1.0 - r2) * (1.0 - r2);
}

// A four-pointed glint: a small bright core with thin rays along the axes that fade out
// towards the rim.
double glint(double dx, double dy) {
    const double r = std::sqrt(dx * dx + dy * dy);
    const double core = std::pow(std::max(0.0, 1.0 - r / 0.45), 2.0);
    const double rayX = std::exp(-std::abs(dy) * 22.0) * std::max(0.0, 1.0 - std::abs(dx));
    const double rayY = std::exp(-std::abs(dx) * 22.0) * std::max(0.0, 1.0 - std::abs(dy));
    return core + rayX + rayY;
}

}  // namespace

bool generateEffects(const std::filesystem::path& out) {
    const std::filesystem::path folder = out / "effects" / "textures";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "resgen: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    bool ok = writeWhiteMask(folder / "particle_soft.png", softSpot);
    ok = writeWhiteMask(folder / "particle_glint.png", glint) && ok;
    return ok;
}

}  // namespace resgen
