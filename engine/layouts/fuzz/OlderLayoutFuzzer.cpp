// libFuzzer target: older binary layout documents. The document is loaded (header and body
// checks, inflating) and every reachable record is read: kinds, names, values and children, with
// the walk bounded in depth and count since child offsets may loop. No files, no GL.
#include <cstddef>
#include <cstdint>

#include "engine/layouts/BinaryLayoutDocument.h"

namespace {

constexpr int kMaxDepth = 32;

void walk(authoring::BinaryLayoutDocument& document, const authoring::BinaryLayoutNode* node, int depth,
          int& budget) {
    if (node == nullptr || depth > kMaxDepth || --budget < 0) {
        return;
    }
    (void)node->getType(&document);
    (void)node->getName(&document);
    (void)node->getValue(&document);
    for (int i = 0; i < node->getChildNum(); ++i) {
        walk(document, node->child(&document, i), depth + 1, budget);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    authoring::BinaryLayoutDocument document;
    if (document.load(data, size)) {
        int budget = 4096;
        walk(document, document.root(), 0, budget);
    }
    return 0;
}
