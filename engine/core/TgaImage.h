// Reader of Truevision TGA images held in memory: uncompressed true-colour (2), greyscale (3)
// and run-length true-colour (10). No dependencies. The record and its pixels are malloc'd:
// the caller frees both (freeTga does it). Pixels come out RGB(A), bottom row first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

enum class TgaStatus : std::int32_t {
    Ok = 0,
    ReadError = 2,      // pixel data shorter than the header announces
    IndexedColour = 3,  // colour-mapped image (type 1)
    OutOfMemory = 4,    // header too short, or an allocation failed
    Unsupported = 5,    // any other type, or a size or depth that cannot be decoded
};

struct TgaImage {
    TgaStatus status;
    std::uint8_t type;
    std::uint8_t pixelDepth;  // bits per pixel
    std::int16_t width;
    std::int16_t height;
    unsigned char* imageData;  // width * height * pixelDepth / 8 bytes
    std::int32_t flipped;      // 1 while the rows are still stored top to bottom
    std::size_t dataOffset;    // where the pixels start, past the image-ID field and the colour map
};

// Null only for null bytes; otherwise a record whose status tells the outcome.
TgaImage* loadTgaFromBuffer(const unsigned char* buffer, std::size_t length);

bool readTgaHeader(const unsigned char* buffer, std::size_t length, TgaImage* info);
bool readTgaPixels(const unsigned char* buffer, std::size_t length, TgaImage* info);
void reverseTgaRows(TgaImage* info);

// Frees the pixels and the record.
void freeTga(TgaImage* info);

}  // namespace engine
