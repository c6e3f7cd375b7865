// Fuzz target of the JSON model reader: loads the input as a .c3t document, then runs every
// section reader on it, as a model node and an animation would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/3d/Bundle3D.h"
#include "engine/3d/fuzz/ReadEverySection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Bundle3D bundle;
    if (bundle.loadJsonData("fuzz/model.c3t", std::string(reinterpret_cast<const char*>(data), size)))
        readEverySection(bundle);
    return 0;
}
