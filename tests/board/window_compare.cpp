// Compares a windowed host's screenshot with the headless host's snapshot of the same run: a
// grid of points must match within a tolerance, and the picture must not be one flat colour.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics/Image.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_compare WINDOW.png HEADLESS.png\n");
        return 2;
    }
    auto window = platform::Image::load(argv[1]);
    auto headless = platform::Image::load(argv[2]);
    if (!window || !headless) {
        std::fprintf(stderr, "cannot read the pictures\n");
        return 2;
    }
    // The window shows points one to one; the snapshot is at the device scale.
    double sx = double(headless->pixelWidth()) / window->pixelWidth();
    double sy = double(headless->pixelHeight()) / window->pixelHeight();
    if (std::fabs(sx - sy) > 0.01 || sx < 1) {
        std::fprintf(stderr, "sizes differ: %dx%d and %dx%d\n", window->pixelWidth(), window->pixelHeight(),
                     headless->pixelWidth(), headless->pixelHeight());
        return 1;
    }
    int w = window->pixelWidth(), h = window->pixelHeight(), bad = 0, points = 0;
    double minLuma = 1, maxLuma = 0;
    for (int gy = 1; gy < 12; ++gy) {
        for (int gx = 1; gx < 16; ++gx) {
            int x = w * gx / 16, y = h * gy / 12;
            auto a = window->pixelAt(x, y), b = headless->pixelAt(int(x * sx), int(y * sy));
            // The headless snapshot may keep transparent areas; the window shows them black.
            double ba = b.alpha;
            double br = b.red * ba, bg = b.green * ba, bb = b.blue * ba;
            double d = std::max({std::fabs(a.red - br), std::fabs(a.green - bg), std::fabs(a.blue - bb)});
            ++points;
            if (d > 0.1) {
                ++bad;
                std::fprintf(stderr, "(%d,%d): window %.2f %.2f %.2f, headless %.2f %.2f %.2f\n", x, y, a.red,
                             a.green, a.blue, br, bg, bb);
            }
            double luma = 0.3 * a.red + 0.59 * a.green + 0.11 * a.blue;
            minLuma = std::min(minLuma, luma);
            maxLuma = std::max(maxLuma, luma);
        }
    }
    std::printf("%d of %d points differ; luma %.2f..%.2f\n", bad, points, minLuma, maxLuma);
    // The window is the snapshot scaled down, so points on card edges may differ; most must match.
    return bad * 5 <= points && maxLuma - minLuma > 0.1 ? 0 : 1;
}
