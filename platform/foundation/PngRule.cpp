/*
 * Reads a PNG's declared size and format from its first 33 bytes, then judges from those numbers
 * alone whether decoding would cost too much, so a file can be refused before its rows are
 * inflated.
 */
#include "platform/foundation/PngRule.h"

#include <cstring>

namespace platform {

namespace {
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
}

bool readPngHeader(std::span<const uint8_t> bytes, PngHeader& header) {
    // 8 signature bytes, then IHDR: 4 of length, 4 of type, 13 of data and 4 of checksum.
    if (bytes.size() < 33 || std::memcmp(bytes.data(), kPngSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    auto word = [&](size_t at) {
        return (int64_t{bytes[at]} << 24) | (int64_t{bytes[at + 1]} << 16) | (int64_t{bytes[at + 2]} << 8) |
               int64_t{bytes[at + 3]};
    };
    header.width = word(16);
    header.height = word(20);
    header.depth = bytes[24];
    header.colorType = bytes[25];
    header.interlaced = bytes[28] != 0;
    return true;
}

const char* pngReadRefusal(const PngHeader& header) {
    // The sides are tested first, so the product stays at or below 2^28.
    if (header.width <= 0 || header.height <= 0 || header.width > kMaxPngSide ||
        header.height > kMaxPngSide || header.width * header.height > kMaxPngReadPixels)
        return "is too large";
    const int channels = header.colorType == 2   ? 3
                         : header.colorType == 4 ? 2
                         : header.colorType == 6 ? 4
                                                 : 1;
    const int64_t depth = header.depth > 0 && header.depth <= 16 ? header.depth : 16;
    // Bits round up to whole bytes: 10 pixels of 1-bit grey give 17 / 8 + 1 = 3.
    const int64_t rowBytes = (header.width * channels * depth + 7) / 8 + 1;  // and its filter byte
    if (rowBytes * header.height > kMaxPngRowBytes)
        return "is too much data at its bit depth";
    return nullptr;
}

}  // namespace platform
