// Feeds arbitrary bytes to the bitmap-font (.fnt) parser, text and binary. Any crash or sanitizer
// report is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/scene/BMFontConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* config = new engine::BMFontConfiguration();
    (void)config->parseData(std::string_view(reinterpret_cast<const char*>(data), size), "fonts/font.fnt");
    (void)config->findKerning(65, 86);
    config->release();
    return 0;
}
