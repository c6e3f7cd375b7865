// libFuzzer target: the script lexer, parser and compiler must take any bytes without crashing
// or reading out of bounds, and the compiled tree must clone to the same shape.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/particles3d/script/PUScriptCompiler.h"

namespace {

size_t countNodes(const engine::PUAbstractNode& node) {
    size_t n = 1;
    if (node.type == engine::ANT_OBJECT) {
        const auto& object = static_cast<const engine::PUObjectAbstractNode&>(node);
        for (const auto& child : object.children)
            n += countNodes(*child);
        for (const auto& value : object.values)
            n += countNodes(*value);
    } else if (node.type == engine::ANT_PROPERTY) {
        for (const auto& value : static_cast<const engine::PUPropertyAbstractNode&>(node).values)
            n += countNodes(*value);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::PUScriptCompiler compiler;  // a fresh cache per input
    bool first = false;
    const engine::PUAbstractNodeList* nodes = compiler.compileText(text, "fuzz.pu", first);
    if (!nodes)
        return 0;
    for (const auto& node : *nodes) {
        if (countNodes(*node->clone()) != countNodes(*node))
            std::abort();
    }
    return 0;
}
