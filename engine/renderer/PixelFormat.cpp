/*
 * Describes the uploadable pixel formats and converts plain pixels between formats on the CPU. The
 * conversion takes one pixel at a time: it widens the source to 8-bit red, green, blue and alpha,
 * derives an intensity, and packs the target from these values, so no loop per format pair is
 * needed. handles decides beforehand which pairs may run, and the two byte-size helpers must agree
 * with it, because the buffer size and the pixel steps come from them. When nothing is converted
 * the caller gets its own input back under the source format.
 */
#include "engine/renderer/PixelFormat.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// GL enum values, spelled out so this file needs no GL header.
constexpr std::uint32_t kGlAlpha = 0x1906;
constexpr std::uint32_t kGlRgb = 0x1907;
constexpr std::uint32_t kGlRgba = 0x1908;
constexpr std::uint32_t kGlLuminance = 0x1909;
constexpr std::uint32_t kGlLuminanceAlpha = 0x190A;
constexpr std::uint32_t kGlBgra = 0x80E1;
constexpr std::uint32_t kGlUnsignedByte = 0x1401;
constexpr std::uint32_t kGlUnsignedShort4444 = 0x8033;
constexpr std::uint32_t kGlUnsignedShort5551 = 0x8034;
constexpr std::uint32_t kGlUnsignedShort565 = 0x8363;
constexpr std::uint32_t kGlPvrtcRgb4 = 0x8C00;
constexpr std::uint32_t kGlPvrtcRgb2 = 0x8C01;
constexpr std::uint32_t kGlPvrtcRgba4 = 0x8C02;
constexpr std::uint32_t kGlPvrtcRgba2 = 0x8C03;
constexpr std::uint32_t kNotApplicable = 0xFFFFFFFFu;

// The columns are internal format, format, type, bits per pixel, compressed and alpha, in the
// order of PixelFormatInfo's fields. The initialisers are positional, so a reordered struct needs
// reordered rows.
PixelFormatInfoMap buildTable() {
    using P = PixelFormat;
    return {
        {P::BGRA8888, {kGlBgra, kGlBgra, kGlUnsignedByte, 32, false, true}},
        {P::RGBA8888, {kGlRgba, kGlRgba, kGlUnsignedByte, 32, false, true}},
        {P::RGBA4444, {kGlRgba, kGlRgba, kGlUnsignedShort4444, 16, false, true}},
        {P::RGB5A1, {kGlRgba, kGlRgba, kGlUnsignedShort5551, 16, false, true}},
        {P::RGB565, {kGlRgb, kGlRgb, kGlUnsignedShort565, 16, false, false}},
        {P::RGB888, {kGlRgb, kGlRgb, kGlUnsignedByte, 24, false, false}},
        {P::A8, {kGlAlpha, kGlAlpha, kGlUnsignedByte, 8, false, false}},
        {P::I8, {kGlLuminance, kGlLuminance, kGlUnsignedByte, 8, false, false}},
        {P::AI88, {kGlLuminanceAlpha, kGlLuminanceAlpha, kGlUnsignedByte, 16, false, true}},
        {P::PVRTC2, {kGlPvrtcRgb2, kNotApplicable, kNotApplicable, 2, true, false}},
        {P::PVRTC2A, {kGlPvrtcRgba2, kNotApplicable, kNotApplicable, 2, true, true}},
        {P::PVRTC4, {kGlPvrtcRgb4, kNotApplicable, kNotApplicable, 4, true, false}},
        {P::PVRTC4A, {kGlPvrtcRgba4, kNotApplicable, kNotApplicable, 4, true, true}},
    };
}

// convertDataToFormat divides by this size, so a source added to handles needs a case here as
// well; 0 marks a format that cannot be read.
int sourceBytesPerPixel(PixelFormat f) {
    switch (f) {
        case PixelFormat::RGBA8888:
            return 4;
        case PixelFormat::RGB888:
            return 3;
        case PixelFormat::AI88:
            return 2;
        case PixelFormat::I8:
            return 1;
        default:
            return 0;
    }
}

// The output buffer is sized from this value. A target that handles accepts but that has no case
// here would get a one-byte buffer while the loop still writes whole pixels.
int targetBytesPerPixel(PixelFormat f) {
    switch (f) {
        case PixelFormat::RGBA8888:
            return 4;
        case PixelFormat::RGB888:
            return 3;
        case PixelFormat::AI88:
        case PixelFormat::RGB565:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1:
            return 2;
        case PixelFormat::A8:
        case PixelFormat::I8:
            return 1;
        default:
            return 0;
    }
}

// The weights add up to 1000 and the 500 rounds to the nearest value: pure red gives (76245 + 500)
// / 1000 = 76, and white gives exactly 255, so the result fits a byte.
std::uint8_t luminance(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Which targets each source's converter handles.
bool handles(PixelFormat source, PixelFormat target) {
    using P = PixelFormat;
    switch (source) {
        // I8 has no A8 target, so that request hands back the I8 bytes unchanged, with I8 as the
        // result.
        case P::I8:
            return target == P::RGBA8888 || target == P::RGB888 || target == P::AI88 || target == P::RGB565 ||
                   target == P::RGBA4444 || target == P::RGB5A1;
        case P::AI88:
            return target == P::RGBA8888 || target == P::RGB888 || target == P::RGB565 || target == P::A8 ||
                   target == P::I8 || target == P::RGBA4444 || target == P::RGB5A1;
        case P::RGB888:
            return target == P::RGBA8888 || target == P::RGB565 || target == P::A8 || target == P::I8 ||
                   target == P::AI88 || target == P::RGBA4444 || target == P::RGB5A1;
        case P::RGBA8888:
            return target == P::RGB888 || target == P::RGB565 || target == P::A8 || target == P::I8 ||
                   target == P::AI88 || target == P::RGBA4444 || target == P::RGB5A1;
        default:
            return false;
    }
}

// Copying the bytes avoids writing through a cast pointer, which would depend on alignment and
// aliasing rules.
void store16(unsigned char* out, unsigned value) {
    const auto word = static_cast<std::uint16_t>(value);
    std::memcpy(out, &word, 2);  // native order, as GL reads packed 16-bit types
}

}  // namespace

const PixelFormatInfoMap& pixelFormatInfoMap() {
    static const PixelFormatInfoMap table = buildTable();
    return table;
}

// The pointer leads into the shared table. It stays valid because the table is const and no row is
// added or removed after it is built.
const PixelFormatInfo* pixelFormatInfo(PixelFormat format) {
    const auto& table = pixelFormatInfoMap();
    auto it = table.find(format);
    return it == table.end() ? nullptr : &it->second;
}

// Compressed rows give 2 or 4, so a byte count has to multiply by the pixels before dividing by 8;
// dividing first would give 0.
int bitsPerPixel(PixelFormat format) {
    const PixelFormatInfo* info = pixelFormatInfo(format);
    return info ? info->bpp : 0;
}

PixelFormat convertDataToFormat(const unsigned char* data, std::size_t length, PixelFormat source,
                                PixelFormat target, unsigned char** outData, std::size_t* outLength) {
    *outData = const_cast<unsigned char*>(data);
    *outLength = length;
    // The outputs already describe the input at this point, so returning early leaves them usable.
    // This test also keeps the division below from meeting a size of 0, since handles accepts only
    // sources that have one.
    if (target == source || target == PixelFormat::AUTO || !handles(source, target) || data == nullptr) {
        return source;
    }
    const std::size_t inBpp = static_cast<std::size_t>(sourceBytesPerPixel(source));
    const std::size_t outBpp = static_cast<std::size_t>(targetBytesPerPixel(target));
    const std::size_t pixels = length / inBpp;
    // malloc(0) may return null, which would look like a failed allocation. Asking for one byte
    // lets an empty input still come back in the target format, with length 0.
    auto* out = static_cast<unsigned char*>(std::malloc(pixels * outBpp > 0 ? pixels * outBpp : 1));
    if (out == nullptr) {
        // Running out of memory looks to the caller like an unsupported pair: the input pointer,
        // its length and the source format. The returned format therefore has to be checked.
        return source;
    }
    using P = PixelFormat;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* s = data + i * inBpp;
        unsigned char* d = out + i * outBpp;
        // Alpha starts at 255 so that I8 and RGB888 pixels, which carry none, come out opaque.
        unsigned r = 0, g = 0, b = 0, a = 255;
        switch (source) {
            case P::I8:
                r = g = b = s[0];
                break;
            case P::AI88:
                r = g = b = s[0];
                a = s[1];
                break;
            case P::RGB888:
                r = s[0], g = s[1], b = s[2];
                break;
            // Only RGBA8888 gets here, as the other sources that handles accepts have their own
            // cases.
            default:
                r = s[0], g = s[1], b = s[2], a = s[3];
                break;
        }
        // Grey sources keep their value as the intensity; colour sources are weighted.
        const bool grey = source == P::I8 || source == P::AI88;
        // The weighted sum would give a grey pixel the same number, as (1000 * v + 500) / 1000 is
        // v; the test only saves the arithmetic.
        const unsigned l = grey ? r : luminance(r, g, b);
        switch (target) {
            case P::RGBA8888:
                d[0] = static_cast<unsigned char>(r), d[1] = static_cast<unsigned char>(g),
                d[2] = static_cast<unsigned char>(b), d[3] = static_cast<unsigned char>(a);
                break;
            case P::RGB888:
                d[0] = static_cast<unsigned char>(r), d[1] = static_cast<unsigned char>(g),
                d[2] = static_cast<unsigned char>(b);
                break;
            case P::AI88:
                d[0] = static_cast<unsigned char>(l), d[1] = static_cast<unsigned char>(a);
                break;
            case P::A8:
                // An RGB source has no alpha: its A8 form carries the intensity.
                d[0] = static_cast<unsigned char>(source == P::RGB888 ? l : a);
                break;
            case P::I8:
                d[0] = static_cast<unsigned char>(l);
                break;
            case P::RGB565:
                // Low bits are cut off, not rounded: red 255, green 128, blue 0 becomes 31 << 11 |
                // 32 << 5 = 0xFC00.
                store16(d, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                break;
            case P::RGBA4444:
                // Each channel keeps its high four bits, so 0x12, 0x34, 0x56, 0x78 packs to
                // 0x1357.
                store16(d, ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
                break;
            case P::RGB5A1:
                // One bit of alpha is left: 128 and above is opaque, 127 and below is transparent.
                store16(d, ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
                break;
            default:
                break;
        }
    }
    *outData = out;
    *outLength = pixels * outBpp;
    return target;
}

}  // namespace engine
