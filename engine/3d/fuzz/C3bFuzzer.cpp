// Fuzz target of the binary model reader: loads the input as a model file, then runs every section
// reader on it, as a model node and an animation would.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/3d/Bundle3D.h"
#include "engine/3d/fuzz/ReadEverySection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Data bytes;
    bytes.copy(data, static_cast<int64_t>(size));
    engine::Bundle3D bundle;
    if (bundle.loadBinaryData("fuzz/model.c3b", std::move(bytes)))
        readEverySection(bundle);
    return 0;
}
