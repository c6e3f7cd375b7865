/*
 * Builds small TGA files in memory, decodes them and compares the status and pixel bytes. The
 * header defaults describe an uncompressed 2 by 2 image at 24 bits, so a case names just what
 * differs from that. The file bytes are assembled by tga, and decode loads them, copies the pixels
 * out and frees the record. A failed load still returns a record that carries the status, whereas
 * a null buffer returns none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/TgaImage.h"

namespace engine {
namespace {

using Bytes = std::vector<unsigned char>;

// The cases below name only the header fields they change; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Header {
    // In the TGA format 2 is uncompressed colour, 3 uncompressed greyscale and 10 run-length coded
    // colour.
    std::uint8_t type = 2;
    std::int16_t width = 2;
    std::int16_t height = 2;
    std::uint8_t depth = 24;
    // Bit 0x20 marks rows stored from top to bottom, which the loader reverses.
    std::uint8_t descriptor = 0;
    Bytes imageId;
    std::uint8_t colourMapType = 0;
    std::uint16_t colourMapEntries = 0;
    std::uint8_t colourMapEntryBits = 0;
};

// Lays out the 18-byte header, then the image ID, the colour map and the pixels. Wide fields are
// stored low byte first: a width of 4000, 0x0FA0, becomes A0 0F. Header bytes not set here stay
// zero.
Bytes tga(const Header& h, const Bytes& pixels) {
    Bytes b(18, 0);
    b[0] = static_cast<unsigned char>(h.imageId.size());
    b[1] = h.colourMapType;
    b[2] = h.type;
    b[5] = static_cast<unsigned char>(h.colourMapEntries & 0xFF);
    b[6] = static_cast<unsigned char>(h.colourMapEntries >> 8);
    b[7] = h.colourMapEntryBits;
    b[12] = static_cast<unsigned char>(h.width & 0xFF);
    b[13] = static_cast<unsigned char>((h.width >> 8) & 0xFF);
    b[14] = static_cast<unsigned char>(h.height & 0xFF);
    b[15] = static_cast<unsigned char>((h.height >> 8) & 0xFF);
    b[16] = h.depth;
    b[17] = h.descriptor;
    b.insert(b.end(), h.imageId.begin(), h.imageId.end());
    // The entry size is rounded up to whole bytes, so three 24-bit entries add 9 bytes. The filler
    // value does not occur in the pixel data, so a loader that failed to skip the map would give
    // visibly wrong pixels.
    b.insert(b.end(), static_cast<std::size_t>(h.colourMapEntries) * ((h.colourMapEntryBits + 7) / 8), 0xEE);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

struct Decoded {
    TgaStatus status;
    Bytes pixels;
};

Decoded decode(const Bytes& file) {
    TgaImage* image = loadTgaFromBuffer(file.data(), file.size());
    EXPECT_NE(image, nullptr);
    Decoded result{image->status, {}};
    if (image->status == TgaStatus::Ok) {
        const std::size_t n = static_cast<std::size_t>(image->width) *
                              static_cast<std::size_t>(image->height) * (image->pixelDepth / 8);
        // Copied while the record exists, since the result is used after it has been freed. The
        // default image gives 2 * 2 * 3 = 12 bytes.
        result.pixels.assign(image->imageData, image->imageData + n);
    }
    freeTga(image);
    return result;
}

TEST(TgaImageTest, DecodesTable) {
    const Bytes rgb12 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes swapped12 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    // In run-length data a packet byte with the high bit set repeats one pixel, otherwise raw
    // pixels follow, and the low seven bits plus one give the count: 0x83 repeats a pixel four
    // times, 0x01 is followed by two. In the truncated case the second raw pixel lacks a byte, so
    // it and the rest stay zero while the status is still Ok. The 32767-square case claims about 4
    // GB from one data byte and ends as OutOfMemory, as does a header that is too short.
    struct Case {
        const char* name;
        Bytes file;
        TgaStatus status;
        Bytes pixels;
    } cases[] = {
        {"header too short", Bytes(17, 0), TgaStatus::OutOfMemory, {}},
        {"indexed colour", tga({.type = 1}, rgb12), TgaStatus::IndexedColour, {}},
        {"type 9", tga({.type = 9}, rgb12), TgaStatus::Unsupported, {}},
        {"type 11", tga({.type = 11}, rgb12), TgaStatus::Unsupported, {}},
        {"pixels one byte short", tga({}, Bytes(rgb12.begin(), rgb12.end() - 1)), TgaStatus::ReadError, {}},
        {"24-bit BGR to RGB", tga({}, rgb12), TgaStatus::Ok, swapped12},
        {"32-bit BGRA to RGBA",
         tga({.width = 1, .height = 1, .depth = 32}, {10, 20, 30, 40}),
         TgaStatus::Ok,
         {30, 20, 10, 40}},
        {"16-bit unchanged",
         tga({.width = 2, .height = 1, .depth = 16}, {1, 2, 3, 4}),
         TgaStatus::Ok,
         {1, 2, 3, 4}},
        {"greyscale", tga({.type = 3, .width = 2, .height = 1, .depth = 8}, {7, 9}), TgaStatus::Ok, {7, 9}},
        {"image-ID field skipped", tga({.imageId = {'a', 'b', 'c'}}, rgb12), TgaStatus::Ok, swapped12},
        {"colour map skipped",
         tga({.colourMapType = 1, .colourMapEntries = 3, .colourMapEntryBits = 24}, rgb12), TgaStatus::Ok,
         swapped12},
        {"run packet",
         tga({.type = 10}, {0x83, 1, 2, 3}),
         TgaStatus::Ok,
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}},
        {"raw then run packet",
         tga({.type = 10}, {0x01, 1, 2, 3, 4, 5, 6, 0x81, 7, 8, 9}),
         TgaStatus::Ok,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 9, 8, 7}},
        {"truncated run-length stream leaves zeros",
         tga({.type = 10}, {0x01, 1, 2, 3, 4, 5}),
         TgaStatus::Ok,
         {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rows stored top to bottom are reversed",
         tga({.width = 1, .height = 3, .depth = 8, .descriptor = 0x20}, {1, 2, 3}),
         TgaStatus::Ok,
         {3, 2, 1}},
        {"rows stored bottom up stay",
         tga({.width = 1, .height = 3, .depth = 8}, {1, 2, 3}),
         TgaStatus::Ok,
         {1, 2, 3}},
        {"negative width", tga({.width = -2}, rgb12), TgaStatus::Unsupported, {}},
        {"zero height", tga({.height = 0}, rgb12), TgaStatus::Unsupported, {}},
        {"depth not whole bytes", tga({.depth = 15}, rgb12), TgaStatus::Unsupported, {}},
        {"huge size from a tiny file",
         tga({.type = 10, .width = 32767, .height = 32767, .depth = 32}, {0x83}),
         TgaStatus::OutOfMemory,
         {}},
        {"large uncompressed size without its data",
         tga({.width = 4000, .height = 4000, .depth = 32}, rgb12),
         TgaStatus::ReadError,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.file);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.pixels, c.pixels);
    }
}

TEST(TgaImageTest, NullBufferGivesNoRecord) {
    // The stated size is not zero, so the null result comes from the pointer.
    EXPECT_EQ(loadTgaFromBuffer(nullptr, 100), nullptr);
}

}  // namespace
}  // namespace engine
