// libFuzzer target: the TGA reader. Every pixel of a decoded image is read so the sanitizers
// see any byte that was not allocated or not written.
#include <cstddef>
#include <cstdint>

#include "engine/core/TgaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::TgaImage* image = engine::loadTgaFromBuffer(data, size);
    if (image == nullptr) {
        __builtin_trap();
    }
    if (image->status == engine::TgaStatus::Ok) {
        const std::size_t n = static_cast<std::size_t>(image->width) *
                              static_cast<std::size_t>(image->height) * (image->pixelDepth / 8u);
        unsigned sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += image->imageData[i];
        }
        if (sum == 0xFFFFFFFFu) {
            __builtin_trap();  // keeps the loop from being optimised away
        }
    }
    engine::freeTga(image);
    return 0;
}
