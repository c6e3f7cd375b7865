// Checks a host snapshot of the slot machine: in each reel's window, the picture shown on the pay
// line (the middle of three rows) must be the clear strip's row for the reel's content offset,
// and must not match the reel's other rows. Reads the bundle's strips "b0.png" to "b2.png".
//   slot_reels_check SNAPSHOT.png BUNDLE SCALE  X Y OFFSET  X Y OFFSET  X Y OFFSET
// X Y: the window's top-left in window points; OFFSET: the reel's content offset (points).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace {

constexpr double kRow = 78;

// Mean colour difference between the snapshot's pay-line row of a window and the strip's picture
// at strip offset `top` (points), sampled every two points across the row.
double difference(const platform::Image& shot, double scale, double x, double y, const platform::Image& strip,
                  double top) {
    double total = 0;
    int n = 0;
    const double stripScale = strip.pixelWidth() / strip.size().width;
    for (double dy = 4; dy < kRow - 4; dy += 2) {
        for (double dx = 2; dx < strip.size().width - 2; dx += 2) {
            const auto a =
                shot.pixelAt(static_cast<int>((x + dx) * scale), static_cast<int>((y + kRow + dy) * scale));
            const auto b =
                strip.pixelAt(static_cast<int>(dx * stripScale), static_cast<int>((top + dy) * stripScale));
            total +=
                (std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue)) / 3;
            ++n;
        }
    }
    return n ? total / n : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 13) {
        std::fprintf(stderr, "usage: slot_reels_check SNAPSHOT.png BUNDLE SCALE (X Y OFFSET) x 3\n");
        return 2;
    }
    auto shot = platform::Image::load(argv[1]);
    const std::string bundle = argv[2];
    const double scale = std::atof(argv[3]);
    if (!shot || scale <= 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    bool ok = true;
    for (int reel = 0; reel < 3; ++reel) {
        const double x = std::atof(argv[4 + reel * 3]);
        const double y = std::atof(argv[5 + reel * 3]);
        const double offset = std::atof(argv[6 + reel * 3]);
        auto strip = platform::Image::load(bundle + "/b" + std::to_string(reel) + ".png");
        if (!strip) {
            std::fprintf(stderr, "no strip picture for reel %d\n", reel);
            return 2;
        }
        // The pay line shows the strip from offset + one row.
        const double shown = difference(*shot, scale, x, y, *strip, offset + kRow);
        double closestOther = 1;
        for (int row = 0; row < 5; ++row) {
            const double top = row * kRow;
            if (std::fmod(std::fabs(top - (offset + kRow)), 5 * kRow) < 1)
                continue;
            closestOther = std::min(closestOther, difference(*shot, scale, x, y, *strip, top));
        }
        std::printf("reel %d: offset %.0f differs %.3f from its row, at least %.3f from the others\n", reel,
                    offset, shown, closestOther);
        if (shown > 0.04 || closestOther < shown + 0.05)
            ok = false;
    }
    return ok ? 0 : 1;
}
