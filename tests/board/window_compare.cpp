// Compares a windowed host's screenshot with the headless host's snapshot of the same run at the
// same scale, everywhere: the mean colour of every 8 x 8 block must match within 24/255. The two
// compositors sample the card pictures differently (the paper's grain differs pixel by pixel, the
// blocks' means by up to 17/255), while a card that is not where it should be, a stale one, a
// missing menu or a frame drawn out of place moves a block's mean far more. The picture must not
// be one flat colour either.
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
    const int w = window->pixelWidth(), h = window->pixelHeight();
    if (headless->pixelWidth() != w || headless->pixelHeight() != h) {
        std::fprintf(stderr, "sizes differ: %dx%d and %dx%d\n", w, h, headless->pixelWidth(),
                     headless->pixelHeight());
        return 1;
    }
    constexpr int kBlock = 8;
    constexpr double kTolerance = 24.0 / 255;
    int bad = 0, blocks = 0;
    double worst = 0, minLuma = 1, maxLuma = 0;
    for (int by = 0; by < h; by += kBlock) {
        for (int bx = 0; bx < w; bx += kBlock) {
            double sum[2][3] = {};
            int n = 0;
            for (int y = by; y < std::min(h, by + kBlock); ++y) {
                for (int x = bx; x < std::min(w, bx + kBlock); ++x, ++n) {
                    auto a = window->pixelAt(x, y), b = headless->pixelAt(x, y);
                    // The headless snapshot may keep transparent areas; the window shows them black.
                    const double pa[3] = {a.red, a.green, a.blue};
                    const double pb[3] = {b.red * b.alpha, b.green * b.alpha, b.blue * b.alpha};
                    for (int c = 0; c < 3; ++c) {
                        sum[0][c] += pa[c];
                        sum[1][c] += pb[c];
                    }
                    const double luma = 0.3 * a.red + 0.59 * a.green + 0.11 * a.blue;
                    minLuma = std::min(minLuma, luma);
                    maxLuma = std::max(maxLuma, luma);
                }
            }
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::fabs(sum[0][c] - sum[1][c]) / n);
            worst = std::max(worst, d);
            ++blocks;
            if (d > kTolerance && ++bad <= 5)
                std::fprintf(stderr, "block at (%d,%d): means differ by %.3f\n", bx, by, d);
        }
    }
    std::printf("%d of %d blocks differ (worst %.3f); luma %.2f..%.2f\n", bad, blocks, worst, minLuma,
                maxLuma);
    return bad == 0 && maxLuma - minLuma > 0.1 ? 0 : 1;
}
