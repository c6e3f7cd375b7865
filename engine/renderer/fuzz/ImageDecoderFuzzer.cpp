// Feeds arbitrary bytes to one image decoder. IMAGE_FUZZ_SIGNATURE names the decoder: the input
// gets that format's first bytes stamped on it, so every run reaches the decoder itself rather
// than the format detection (0: no stamping, detection picks).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/renderer/Image.h"

#ifndef IMAGE_FUZZ_SIGNATURE
#define IMAGE_FUZZ_SIGNATURE 0
#endif

namespace {

void stamp(std::vector<unsigned char>& bytes, std::size_t at, const void* signature, std::size_t length) {
    if (bytes.size() < at + length) {
        bytes.resize(at + length, 0);
    }
    std::memcpy(bytes.data() + at, signature, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    switch (IMAGE_FUZZ_SIGNATURE) {
        case 1: {
            static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
            stamp(bytes, 0, png, 8);
            break;
        }
        case 2: {
            static const unsigned char jpeg[2] = {0xFF, 0xD8};
            stamp(bytes, 0, jpeg, 2);
            break;
        }
        case 3:
            stamp(bytes, 0, "II*", 4);
            break;
        case 4:
            // Both PVR versions: the first input byte chooses.
            if (!bytes.empty() && (bytes[0] & 1)) {
                stamp(bytes, 44, "PVR!", 4);
            } else {
                static const unsigned char v3[4] = {0x50, 0x56, 0x52, 0x03};
                stamp(bytes, 0, v3, 4);
            }
            break;
        case 5:
            stamp(bytes, 0, "PKM 10\0", 8);
            break;
        case 6:
            stamp(bytes, 0, "DDS ", 4);
            break;
        case 7:
            stamp(bytes, 1, "KTX", 3);
            break;
        default:
            break;
    }
    if (bytes.size() < 56) {
        bytes.resize(56, 0);  // room for the longest signature position; decoders bound the rest
    }
    auto* image = new engine::Image;
    if (image->initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size()))) {
        // Touch every level a texture would upload.
        volatile unsigned sum = 0;
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
            const engine::MipmapInfo& level = image->getMipmaps()[i];
            if (level.len > 0) {
                sum = sum + level.address[0] + level.address[level.len - 1];
            }
        }
        if (image->getDataLen() > 0) {
            sum = sum + image->getData()[image->getDataLen() - 1];
        }
    }
    image->release();
    return 0;
}
