// libFuzzer target: the XML property-list reader must refuse or accept any text without crashing, and
// what it accepts must write and read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = platform::readPropertyList(text);
    if (!value) {
        return 0;
    }
    auto written = platform::writePropertyList(*value);
    if (!written) {
        return 0;  // e.g. control characters smuggled in through character references
    }
    auto back = platform::readPropertyList(*written);
    if (!back || platform::writePropertyList(*back) != written) {
        std::abort();
    }
    return 0;
}
