#include "platform/graphics/Resample.h"

#include "platform/foundation/WorkSplit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// SSE2 where the target has it (every x86-64), unless the build asks for the plain path
// (VELMORA_RESAMPLE_PLAIN); the plain path does the same integer sums, so both give the same pixels.
#if defined(__SSE2__) && !defined(VELMORA_RESAMPLE_PLAIN)
#define VELMORA_RESAMPLE_SSE2 1
#include <emmintrin.h>
#endif

namespace platform::graphics_detail {

namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kOne = 1 << kWeightBits;

// Each output pixel's source pixels along one side: taps [first[i], first[i] + count) with
// weights summing to kOne exactly, so a flat area stays flat.
struct Taps {
    int count = 0;
    std::vector<int> first;
    std::vector<int32_t> weights;  // count per output pixel
};

// The taps of output pixels [from, from + n) along a side of `in` source pixels, output pixel i
// covering the source from origin + i * step to origin + (i + 1) * step (stored from index 0).
Taps tapsFor(int in, const ResampleAxis& axis, int from, int n) {
    Taps taps;
    const double step = axis.step, origin = axis.origin;  // source pixels per output pixel
    taps.count = step > 1 ? static_cast<int>(std::ceil(step)) + 1 : 2;
    taps.first.resize(static_cast<size_t>(n));
    taps.weights.assign(static_cast<size_t>(n) * taps.count, 0);
    std::vector<double> w(static_cast<size_t>(taps.count)), folded(w.size());
    for (int i = from; i < from + n; ++i) {
        std::fill(w.begin(), w.end(), 0.0);
        int first = 0;
        if (step > 1) {
            // The source span the output pixel covers, each pixel weighed by its share of it.
            const double a = origin + i * step, b = a + step;
            first = static_cast<int>(std::floor(a));
            for (int k = 0; k < taps.count; ++k) {
                const double lo = std::max(a, static_cast<double>(first + k)),
                             hi = std::min(b, static_cast<double>(first + k + 1));
                w[static_cast<size_t>(k)] = std::max(0.0, hi - lo) / step;
            }
        } else {
            // Between the two source centres around the output pixel's centre.
            const double c = origin + (i + 0.5) * step - 0.5;
            first = static_cast<int>(std::floor(c));
            const double f = c - first;
            w[0] = 1 - f;
            w[1] = f;
        }
        // Taps past an edge fold onto the edge pixel, so every tap lies in the source: the window
        // [lo, lo + count) holds every clamped index.
        const int lo = std::clamp(first, 0, std::max(0, in - taps.count));
        std::fill(folded.begin(), folded.end(), 0.0);
        for (int k = 0; k < taps.count; ++k)
            folded[static_cast<size_t>(std::clamp(first + k, 0, in - 1) - lo)] += w[static_cast<size_t>(k)];
        taps.first[static_cast<size_t>(i - from)] = lo;
        int32_t* weights = &taps.weights[static_cast<size_t>(i - from) * taps.count];
        int32_t sum = 0, largest = 0;
        for (int k = 0; k < taps.count; ++k) {
            weights[k] = static_cast<int32_t>(std::lround(folded[static_cast<size_t>(k)] * kOne));
            sum += weights[k];
            if (weights[k] > weights[largest])
                largest = k;
        }
        weights[largest] += kOne - sum;
    }
    return taps;
}

#ifdef VELMORA_RESAMPLE_SSE2

// Two pixels' channels, weighed by w0 and w1 and added to four 32-bit sums.
inline __m128i weighPair(__m128i sums, const uint32_t* p0, const uint32_t* p1, int32_t w0, int32_t w1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*p0)),
                                            _mm_cvtsi32_si128(static_cast<int>(*p1)));
    const __m128i wide = _mm_unpacklo_epi8(both, zero);                              // p0 | p1, 16 bits
    const __m128i pairs = _mm_unpacklo_epi16(wide, _mm_unpackhi_epi64(wide, wide));  // p0c p1c ...
    const __m128i weights =
        _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(w1) << 16) | static_cast<uint16_t>(w0)));
    return _mm_add_epi32(sums, _mm_madd_epi16(pairs, weights));
}

inline uint32_t toPixel(__m128i sums) {
    const __m128i v = _mm_srai_epi32(sums, kWeightBits);
    const __m128i words = _mm_packs_epi32(v, v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// Two neighbouring pixels in[first] and in[first + 1], weighed by the pair packed in `weights`
// (the second's weight in the high half), in four 32-bit sums from a half (for rounding).
inline __m128i weighNeighbours(const uint32_t* in, int first, __m128i weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + first)), zero);
    const __m128i pairs = _mm_unpacklo_epi16(wide, _mm_unpackhi_epi64(wide, wide));  // p0c p1c ...
    return _mm_add_epi32(_mm_set1_epi32(kOne / 2), _mm_madd_epi16(pairs, weights));
}

inline __m128i packedWeights(const int32_t* w) {
    return _mm_set1_epi32(
        static_cast<int>((static_cast<uint32_t>(w[1]) << 16) | static_cast<uint16_t>(w[0])));
}

// One row resampled along its length, outW pixels from their taps (sums start at a half for
// rounding).
void resampleRow(const uint32_t* in, int inW, uint32_t* out, int outW, const Taps& taps) {
    if (taps.count == 2 && inW >= 2) {
        // Two taps a pixel (every enlarged side), both inside the row: four pixels a step, their
        // sums narrowed together. The same sums as below, so the same pixels.
        const int32_t* w = taps.weights.data();
        const int* first = taps.first.data();
        int x = 0;
        for (; x + 4 <= outW; x += 4, w += 8) {
            const __m128i s0 = weighNeighbours(in, first[x], packedWeights(w));
            const __m128i s1 = weighNeighbours(in, first[x + 1], packedWeights(w + 2));
            const __m128i s2 = weighNeighbours(in, first[x + 2], packedWeights(w + 4));
            const __m128i s3 = weighNeighbours(in, first[x + 3], packedWeights(w + 6));
            const __m128i words0 =
                _mm_packs_epi32(_mm_srai_epi32(s0, kWeightBits), _mm_srai_epi32(s1, kWeightBits));
            const __m128i words1 =
                _mm_packs_epi32(_mm_srai_epi32(s2, kWeightBits), _mm_srai_epi32(s3, kWeightBits));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words0, words1));
        }
        for (; x < outW; ++x, w += 2)
            out[x] = toPixel(weighNeighbours(in, first[x], packedWeights(w)));
        return;
    }
    for (int x = 0; x < outW; ++x) {
        const int32_t* w = &taps.weights[static_cast<size_t>(x) * taps.count];
        const int first = taps.first[static_cast<size_t>(x)];
        __m128i sums = _mm_set1_epi32(kOne / 2);
        for (int k = 0; k < taps.count; k += 2) {
            // A tap past the source's last pixel has no weight: read the last pixel for it.
            const int a = std::min(first + k, inW - 1), b = std::min(first + k + 1, inW - 1);
            sums = weighPair(sums, in + a, in + b, w[k], k + 1 < taps.count ? w[k + 1] : 0);
        }
        out[x] = toPixel(sums);
    }
}

// One output row from whole source rows, 16 bytes at a time in 32-bit sums (two rows a step).
void weighRows(const uint8_t* const* rows, const int32_t* weights, int count, uint8_t* out, size_t bytes) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(kOne / 2);
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i s0 = half, s1 = half, s2 = half, s3 = half;
        for (int k = 0; k < count; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            const __m128i b =
                k + 1 < count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i)) : zero;
            const int32_t wb = k + 1 < count ? weights[k + 1] : 0;
            const __m128i w = _mm_set1_epi32(
                static_cast<int>((static_cast<uint32_t>(wb) << 16) | static_cast<uint16_t>(weights[k])));
            const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);  // a0 b0 a1 b1 ...
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        const __m128i words0 =
            _mm_packs_epi32(_mm_srai_epi32(s0, kWeightBits), _mm_srai_epi32(s1, kWeightBits));
        const __m128i words1 =
            _mm_packs_epi32(_mm_srai_epi32(s2, kWeightBits), _mm_srai_epi32(s3, kWeightBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words0, words1));
    }
    for (; i < bytes; ++i) {
        int32_t sum = kOne / 2;
        for (int k = 0; k < count; ++k)
            sum += weights[k] * rows[k][i];
        out[i] = static_cast<uint8_t>(std::clamp(sum >> kWeightBits, 0, 255));
    }
}

#else

// One row resampled along its length, outW pixels from their taps: each channel a sum of 14-bit
// weights times 8-bit values from a half (for rounding), shifted down and clamped to a byte.
void resampleRow(const uint32_t* in, int inW, uint32_t* out, int outW, const Taps& taps) {
    for (int x = 0; x < outW; ++x) {
        const int32_t* w = &taps.weights[static_cast<size_t>(x) * taps.count];
        const int first = taps.first[static_cast<size_t>(x)];
        int32_t sums[4] = {kOne / 2, kOne / 2, kOne / 2, kOne / 2};
        for (int k = 0; k < taps.count; ++k) {
            // A tap past the source's last pixel has no weight: read the last pixel for it.
            const uint32_t p = in[std::min(first + k, inW - 1)];
            for (int c = 0; c < 4; ++c)
                sums[c] += w[k] * static_cast<int32_t>((p >> (8 * c)) & 0xFF);
        }
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c)
            pixel |= static_cast<uint32_t>(std::clamp(sums[c] >> kWeightBits, 0, 255)) << (8 * c);
        out[x] = pixel;
    }
}

// One output row from whole source rows, byte by byte.
void weighRows(const uint8_t* const* rows, const int32_t* weights, int count, uint8_t* out, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        int32_t sum = kOne / 2;
        for (int k = 0; k < count; ++k)
            sum += weights[k] * rows[k][i];
        out[i] = static_cast<uint8_t>(std::clamp(sum >> kWeightBits, 0, 255));
    }
}

#endif

}  // namespace

const char* resampleKernel() {
#ifdef VELMORA_RESAMPLE_SSE2
    return "sse2";
#else
    return "plain";
#endif
}

void resampleARGB32(const uint32_t* src, int srcW, int srcH, uint32_t* dst, int dstW, int dstH) {
    if (srcW == dstW && srcH == dstH) {
        std::memcpy(dst, src, static_cast<size_t>(srcW) * srcH * 4);
        return;
    }
    resampleARGB32Part(src, srcW, srcH, dstW, dstH, 0, 0, dstW, dstH, dst);
}

namespace {

void resampleRows(const uint32_t* src, int srcW, int srcH, const ResampleAxis& acrossAxis,
                  const ResampleAxis& downAxis, int x, int y, int w, int h, uint32_t* dst) {
    // Each output pixel's taps are those it has in the whole picture, so a part's pixels are the
    // whole picture's.
    const Taps across = tapsFor(srcW, acrossAxis, x, w), down = tapsFor(srcH, downAxis, y, h);
    // Rows first, each source row an output row's taps weigh resampled along its length once,
    // into a ring of down.count rows: the rows one output row weighs lie within down.count of
    // each other and move only down, so a row's slot is free again once no later row needs it.
    // (A whole intermediate picture would cost a page fault per 4 KB on first touch.) A side
    // kept at its size needs no pass of its own.
    const bool sameWidth = acrossAxis.origin == 0 && acrossAxis.step == 1;
    const size_t slots = static_cast<size_t>(down.count);
    std::vector<uint32_t> ring(sameWidth ? 0 : slots * static_cast<size_t>(w));
    std::vector<int> held(slots, -1);
    auto row = [&](int sy) -> const uint8_t* {
        if (sameWidth)
            return reinterpret_cast<const uint8_t*>(src + static_cast<size_t>(sy) * srcW + x);
        const size_t slot = static_cast<size_t>(sy) % slots;
        uint32_t* out = &ring[slot * static_cast<size_t>(w)];
        if (held[slot] != sy) {
            resampleRow(src + static_cast<size_t>(sy) * srcW, srcW, out, w, across);
            held[slot] = sy;
        }
        return reinterpret_cast<const uint8_t*>(out);
    };
    // Then columns: each output row a weighed sum of whole rows.
    std::vector<const uint8_t*> taps(static_cast<size_t>(down.count));
    std::vector<int32_t> weights(static_cast<size_t>(down.count));
    for (int oy = y; oy < y + h; ++oy) {
        const int32_t* wt = &down.weights[static_cast<size_t>(oy - y) * down.count];
        const int first = down.first[static_cast<size_t>(oy - y)];
        int n = 0;
        for (int k = 0; k < down.count; ++k) {
            if (wt[k] == 0)
                continue;
            taps[static_cast<size_t>(n)] = row(std::min(first + k, srcH - 1));
            weights[static_cast<size_t>(n++)] = wt[k];
        }
        auto* out = reinterpret_cast<uint8_t*>(dst + static_cast<size_t>(oy - y) * w);
        if (n == 1 && weights[0] == kOne)
            std::memcpy(out, taps[0], static_cast<size_t>(w) * 4);
        else
            weighRows(taps.data(), weights.data(), n, out, static_cast<size_t>(w) * 4);
    }
}

// Below this many output pixels a part is resampled on the calling thread alone: a split costs
// some tens of microseconds, and each band resamples again the source rows its first output
// rows share with the band above.
constexpr long long kSplitPixels = 1 << 15;

}  // namespace

void resampleARGB32Part(const uint32_t* src, int srcW, int srcH, int dstW, int dstH, int x, int y, int w,
                        int h, uint32_t* dst) {
    resampleARGB32Region(src, srcW, srcH, {0, static_cast<double>(srcW) / dstW},
                         {0, static_cast<double>(srcH) / dstH}, x, y, w, h, dst);
}

void resampleARGB32Region(const uint32_t* src, int srcW, int srcH, const ResampleAxis& across,
                          const ResampleAxis& down, int x, int y, int w, int h, uint32_t* dst) {
    // A large part is resampled in bands of rows on several threads. A part's pixels are the whole
    // picture's, so the bands together are the same pixels as one pass.
    const long long pixels = static_cast<long long>(w) * h;
    const int bands = workSplitParts(pixels, kSplitPixels);
    splitWork(h, bands, [&](int begin, int end) {
        resampleRows(src, srcW, srcH, across, down, x, y + begin, w, end - begin,
                     dst + static_cast<size_t>(begin) * w);
    });
}

}  // namespace platform::graphics_detail
