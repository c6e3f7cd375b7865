/*
 * Turns a picture's alpha into a soft mask and says where it lies in the picture. makeShadowMask
 * finds the bounds of the pixels that are not clear, picks box radii for the blur and copies the
 * alpha into a buffer with room for the spread. Each round then blurs rows from the mask into a
 * scratch buffer and columns back again, so the result always ends up in the mask. Both directions
 * keep running sums, so the work per pixel does not grow with the radius.
 */
#include "platform/graphics/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Box widths whose three passes approximate a Gaussian of deviation sigma.
std::vector<int> boxRadiiForGaussian(double sigma, int passes) {
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // A box needs an odd width to be centred on its pixel. For sigma 2 the ideal width is 4.12, so
    // lower is 3 and upper 5.
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    // Solves for how many passes take the lower width so that the boxes' variances add up to sigma
    // squared. For sigma 2, m is 1.5, rounded to 2: widths 3, 3, 5 and radii 1, 1, 2.
    const double m = (12 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
                     (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i) {
        radii.push_back(((i < lowerCount ? lower : upper) - 1) / 2);
    }
    return radii;
}

// One running-sum box pass over `count` samples `step` apart; outside is clear.
// Division by the window as a multiply and shift: a divide per pixel dominated the blur.
uint32_t reciprocal(int window) {
    return static_cast<uint32_t>(((1u << 16) + window / 2) / window);
}

// A reciprocal rounded up can carry a full wide window past 255 (width 603 gives 256), which the
// cast would wrap to 0.
inline uint8_t average(int sum, uint32_t inverse) {
    return static_cast<uint8_t>(
        std::min<uint32_t>(255, (static_cast<uint32_t>(sum) * inverse + (1u << 15)) >> 16));
}

void boxPass(const uint8_t* in, uint8_t* out, int count, int step, int radius) {
    const uint32_t inverse = reciprocal(2 * radius + 1);
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i) {
        sum += in[i * step];
    }
    // Samples are dropped after earlier outputs are written, so `in` and `out` must not overlap.
    // With radius 1, the samples 0, 90, 0 become 30, 30, 30.
    for (int i = 0; i < count; ++i) {
        const int add = i + radius;
        if (add < count) {
            sum += in[add * step];
        }
        const int drop = i - radius - 1;
        if (drop >= 0) {
            sum -= in[drop * step];
        }
        out[i * step] = average(sum, inverse);
    }
}

// The same pass down the columns of a whole picture, a row at a time so memory is read in
// order.
void verticalBoxPass(const uint8_t* in, uint8_t* out, int width, int height, int stride, int radius,
                     std::vector<int>& sums) {
    const uint32_t inverse = reciprocal(2 * radius + 1);
    // One sum per column, cleared because the vector is reused between rounds.
    sums.assign(static_cast<size_t>(width), 0);
    for (int y = 0; y < std::min(radius, height); ++y) {
        const uint8_t* row = in + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            sums[x] += row[x];
        }
    }
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) {
            const uint8_t* row = in + static_cast<size_t>(y + radius) * stride;
            for (int x = 0; x < width; ++x) {
                sums[x] += row[x];
            }
        }
        if (y - radius - 1 >= 0) {
            const uint8_t* row = in + static_cast<size_t>(y - radius - 1) * stride;
            for (int x = 0; x < width; ++x) {
                sums[x] -= row[x];
            }
        }
        uint8_t* dst = out + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            dst[x] = average(sums[x], inverse);
        }
    }
}

}  // namespace

ShadowMask makeShadowMask(const unsigned char* argb, int width, int height, int stride, double blurPixels) {
    ShadowMask mask;
    // The part of the picture that is not clear.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = argb + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
            if ((v >> 24) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return mask;
    }
    const double sigma = blurPixels / 2;
    // Stays empty for a blur under half a pixel, which leaves the cut-out alpha sharp.
    std::vector<int> radii;
    if (sigma >= 0.25) {
        radii = boxRadiiForGaussian(sigma, 3);
    }
    // Each pass spreads the alpha by its radius on every side, so the margin is their sum. A blur
    // of 4 pads by 4: a shape 10 wide gets a mask 18 wide with a stride of 20.
    int pad = 0;
    for (int r : radii) {
        pad += r;
    }
    mask.width = x1 - x0 + 1 + 2 * pad;
    mask.height = y1 - y0 + 1 + 2 * pad;
    // Cairo wants A8 rows aligned to four bytes.
    mask.stride = (mask.width + 3) & ~3;
    mask.originX = x0 - pad;
    mask.originY = y0 - pad;
    mask.alpha.assign(static_cast<size_t>(mask.stride) * mask.height, 0);
    for (int y = y0; y <= y1; ++y) {
        const unsigned char* row = argb + static_cast<size_t>(y) * stride;
        uint8_t* dst = mask.alpha.data() + static_cast<size_t>(y - y0 + pad) * mask.stride + pad;
        for (int x = x0; x <= x1; ++x) {
            uint32_t v;
            std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
            dst[x - x0] = static_cast<uint8_t>(v >> 24);
        }
    }
    if (radii.empty()) {
        return mask;
    }
    std::vector<uint8_t> scratch(mask.alpha.size());
    std::vector<int> sums;
    for (int r : radii) {
        // A box one pixel wide changes nothing.
        if (r == 0) {
            continue;
        }
        for (int y = 0; y < mask.height; ++y) {
            const size_t offset = static_cast<size_t>(y) * mask.stride;
            boxPass(mask.alpha.data() + offset, scratch.data() + offset, mask.width, 1, r);
        }
        verticalBoxPass(scratch.data(), mask.alpha.data(), mask.width, mask.height, mask.stride, r, sums);
    }
    return mask;
}

}  // namespace platform
