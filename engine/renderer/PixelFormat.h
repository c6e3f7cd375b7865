// The pixel formats shared by decoded images and textures, the table of the formats that can be
// uploaded, and the conversions between the plain formats. No GL calls here (the table carries
// GL enum values as numbers), so the image decoder and its tests need no context.
// The table is built once on first use and only read afterwards (any thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace engine {

enum class PixelFormat : std::int32_t {
    NONE = -1,
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    DEFAULT = AUTO,
};

struct PixelFormatInfo {
    std::uint32_t internalFormat;
    std::uint32_t format;  // all bits set where it does not apply (compressed formats)
    std::uint32_t type;
    int bpp;
    bool compressed;
    bool alpha;
};

using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

// One level of an upload: its bytes (not owned) and their length.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

// The 13 uploadable formats; ETC, S3TC and ATC have no row (they are decoded to plain pixels).
const PixelFormatInfoMap& pixelFormatInfoMap();
// The row of a format, or null when it has none.
const PixelFormatInfo* pixelFormatInfo(PixelFormat format);
// Bits per pixel from the table, 0 for a format without a row.
int bitsPerPixel(PixelFormat format);

// Converts `length` bytes of `source` pixels to `target`. Returns the format of *outData: the
// source format (and *outData == data) when nothing is converted, else the target, with a new
// malloc'd buffer the caller frees. A trailing partial pixel is ignored.
PixelFormat convertDataToFormat(const unsigned char* data, std::size_t length, PixelFormat source,
                                PixelFormat target, unsigned char** outData, std::size_t* outLength);

}  // namespace engine
