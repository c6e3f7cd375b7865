// Compares two host snapshots of the same table: the one with the engine's statistics shown must
// have white glyph pixels in the bottom-left corner that the plain one lacks, and match it
// elsewhere. Exit 0 when it does; the reason on stderr otherwise.
#include <cstdio>
#include <cstdlib>

#include "platform/graphics/Image.h"

namespace {
bool white(const platform::Color& c) {
    return c.red > 0.9 && c.green > 0.9 && c.blue > 0.9;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: engine_stats_check PLAIN.png STATS.png\n");
        return 2;
    }
    auto plain = platform::Image::load(argv[1]);
    auto stats = platform::Image::load(argv[2]);
    if (!plain || !stats || plain->pixelWidth() != stats->pixelWidth() ||
        plain->pixelHeight() != stats->pixelHeight()) {
        std::fprintf(stderr, "the snapshots are missing or differ in size\n");
        return 1;
    }
    const int w = plain->pixelWidth();
    const int h = plain->pixelHeight();
    // The three labels: about 80 x 80 pixels at the bottom left (2 pixels per point).
    int glyphs = 0;
    for (int y = h - 80; y < h; ++y)
        for (int x = 0; x < 80; ++x)
            glyphs += white(stats->pixelAt(x, y)) && !white(plain->pixelAt(x, y));
    int elsewhere = 0;
    for (int y = 0; y < h - 100; y += 4)
        for (int x = 100; x < w; x += 4)
            elsewhere += stats->rawPixelAt(x, y) != plain->rawPixelAt(x, y);
    if (glyphs < 50 || elsewhere > 0) {
        std::fprintf(stderr, "statistics glyph pixels %d (want 50 or more), other pixels changed %d\n",
                     glyphs, elsewhere);
        return 1;
    }
    std::printf("statistics drawn over the table: %d glyph pixels\n", glyphs);
    return 0;
}
