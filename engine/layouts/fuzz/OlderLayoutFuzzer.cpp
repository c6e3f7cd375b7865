// libFuzzer target: older binary layout documents. The document is loaded (header and body
// checks, inflating), every reachable record is read (kinds, names, values and children, the walk
// bounded in depth and count since child offsets may loop), and the older UI reader builds its
// widget tree and hands the keyframe actions to the action manager. Widgets need shader programs,
// so a small headless GL context is made once; without one, the tree is not built. No files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/timeline/ActionManagerEx.h"
#include "engine/platform/fuzz/FuzzGLContext.h"
#include "engine/scene/Director.h"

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
        if (engine::fuzzGLContextReady()) {
            engine::Director::getInstance()->setWinSize(engine::Size(480, 320));
            static const bool actions = (authoring::attachOlderActionsToReader(), true);
            (void)actions;
            authoring::WidgetPropertiesReader0300 reader;
            (void)reader.createWidgetFromBinaryDocument(&document, document.root(), "fuzz.bin");
            engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
    return 0;
}
