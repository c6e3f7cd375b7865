// PngRule: how much work a PNG file may ask of a decoder, one rule for every PNG decoder here (the
// application's pictures in platform/graphics, the engine's textures in engine/renderer). Plain
// numbers in, a refusal out; no libpng. PngReading.h applies the rule to a libpng reader (header
// only, for the libraries that link libpng). A PNG's rows are inflated and expanded whatever size
// it is decoded at, so a few kilobytes of 1-bit grey can ask for 64 megapixels of work, and a few
// hundred kilobytes of 16-bit colour for gigabytes of inflated rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// What a PNG's header (its first chunk, IHDR) declares.
struct PngHeader {
    int64_t width = 0, height = 0;
    int depth = 8, colorType = 0;
    bool interlaced = false;
};

// False when the bytes do not start with a PNG signature and its IHDR chunk.
bool readPngHeader(std::span<const uint8_t> bytes, PngHeader& header);

// Sides past this are refused before anything is allocated for them.
inline constexpr int64_t kMaxPngSide = 16384;
// Past this many pixels, or this many bytes of rows as the file holds them (filter bytes
// included), a PNG is not read: a photo of 48 megapixels in 8-bit colour with alpha still is.
inline constexpr int64_t kMaxPngReadPixels = 48LL * 1024 * 1024;
inline constexpr int64_t kMaxPngRowBytes = 192LL * 1024 * 1024;
// A chunk a decoder still reads whole into memory is refused past this size (none that it uses
// holds more than a kilobyte).
inline constexpr size_t kMaxPngChunkBytes = 1 << 20;

// Why a PNG with this header is not read (the end of "W x H pixels ..."), or nullptr.
const char* pngReadRefusal(const PngHeader& header);

}  // namespace platform
