// libFuzzer target: the TGA reader. The first and last byte of a decoded image, and one byte per
// 4 KB between, are read so ASan checks that the announced size was really allocated.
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
        for (std::size_t i = 0; i < n; i += 4096) {
            sum += image->imageData[i];
        }
        sum += n > 0 ? image->imageData[n - 1] : 0;
        if (sum == 0xFFFFFFFFu) {
            __builtin_trap();  // keeps the loop from being optimised away
        }
    }
    engine::freeTga(image);
    return 0;
}
