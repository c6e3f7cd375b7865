// Feeds arbitrary bytes to the PNG/JPEG decoder (whole, and reduced to fit a small size);
// whatever decodes whole is then re-encoded, cropped and scaled, so those paths see odd sizes too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Decoded to fit a small size too: the reduced reads of large pictures.
    (void)platform::Image::decodeFitting(std::span<const uint8_t>(data, size), {4, 4});
    const auto image = platform::Image::decode(std::span<const uint8_t>(data, size));
    if (!image) {
        return 0;
    }
    if (static_cast<int64_t>(image->pixelWidth()) * image->pixelHeight() > 1 << 20) {
        return 0;  // decoding was the point; big pictures only slow the rest down
    }
    (void)image->contentHash();
    (void)image->encodePNG();
    (void)image->cropped({1, 1, image->pixelWidth() / 2, image->pixelHeight() / 2});
    (void)image->scaledTo(3, 5);
    return 0;
}
