// libFuzzer target: authoring XML given to the layout converter; whatever it accepts must be a
// csb buffer that the verifier accepts.
#include <flatbuffers/flatbuffers.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/LayoutXmlConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto bytes = authoring::LayoutXmlConverter::getInstance()->convertDocument(text);
    if (bytes) {
        flatbuffers::Verifier verifier(bytes->data(), bytes->size());
        if (!authoring::VerifyLayoutFileTableBuffer(verifier)) {
            __builtin_trap();  // the converter wrote a buffer the loader would refuse
        }
    }
    return 0;
}
