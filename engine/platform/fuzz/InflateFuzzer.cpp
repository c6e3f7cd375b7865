// libFuzzer target: zlib/gzip inflation and "CCZ" containers from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned char* out = nullptr;
    // A small hint and limit make the growth path and the cap reachable quickly.
    const std::size_t length = engine::ZipUtils::inflateMemoryWithHint(data, size, &out, 64, 1u << 22);
    if ((length == 0) != (out == nullptr)) {
        __builtin_trap();
    }
    std::free(out);

    static const bool keyed = [] {
        engine::ZipUtils::setCCZKey(0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u);
        return true;
    }();
    (void)keyed;
    std::vector<unsigned char> copy(data, data + size);
    out = nullptr;
    const int cczLength = engine::ZipUtils::inflateCCZBuffer(copy.data(), copy.size(), &out);
    if ((cczLength <= 0) != (out == nullptr)) {
        __builtin_trap();
    }
    std::free(out);
    return 0;
}
