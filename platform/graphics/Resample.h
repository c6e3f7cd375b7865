// Resampling premultiplied ARGB32 pixels to another size in two separable passes, rows then
// columns: an enlarged side is interpolated linearly between pixel centres, a reduced side
// averages the source pixels each output pixel covers. Edges repeat their last pixel. The
// weights are fixed point, so the same input gives the same pixels on every machine: the SSE2
// sums where the target has SSE2, else (or built with VELMORA_RESAMPLE_PLAIN) the same sums in
// plain C++. A large picture is resampled in bands of rows on the program's worker threads
// (platform/foundation/WorkSplit.h); safe to call from any thread.
#pragma once

#include <cstdint>

namespace platform::graphics_detail {

// Which path this build resamples with: "sse2" or "plain".
const char* resampleKernel();

// Writes dstW x dstH pixels (rows packed) from srcW x srcH (rows packed). Sizes at least 1.
void resampleARGB32(const uint32_t* src, int srcW, int srcH, uint32_t* dst, int dstW, int dstH);

// Only the part of that dstW x dstH picture whose columns start at `x` and rows at `y`, w x h
// pixels (inside it), into `dst` (rows packed): the same pixels the whole picture has there.
void resampleARGB32Part(const uint32_t* src, int srcW, int srcH, int dstW, int dstH, int x, int y, int w,
                        int h, uint32_t* dst);

// Where one side's output pixels lie in the source: output pixel i covers source pixels from
// origin + i * step to origin + (i + 1) * step (fractions of a pixel included). A whole picture
// resampled to n pixels from m is origin 0, step m / n.
struct ResampleAxis {
    double origin = 0;
    double step = 1;
};

// The part (columns from `x`, rows from `y`, w x h pixels) of a picture whose pixels lie in the
// source as `across` and `down` say, into `dst` (rows packed): a region of the source cut at any
// fraction of a pixel and resampled as above. Taps past the source's edges repeat its edge pixels.
void resampleARGB32Region(const uint32_t* src, int srcW, int srcH, const ResampleAxis& across,
                          const ResampleAxis& down, int x, int y, int w, int h, uint32_t* dst);

}  // namespace platform::graphics_detail
