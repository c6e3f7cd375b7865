// Private to platform/graphics: the blurred alpha mask a shadow is painted through.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct ShadowMask {
    // A8 rows, `stride` bytes apart; width 0 when there is nothing to cast a shadow.
    std::vector<uint8_t> alpha;
    int width = 0;
    int height = 0;
    int stride = 0;
    // Top-left of the mask in the source's pixels (negative where the blur spreads out).
    int originX = 0;
    int originY = 0;
};

// The alpha of a premultiplied ARGB32 picture, cut to its non-clear part and blurred by
// a Gaussian of deviation blurPixels / 2 (three box passes each way).
ShadowMask makeShadowMask(const unsigned char* argb, int width, int height, int stride, double blurPixels);

}  // namespace platform
