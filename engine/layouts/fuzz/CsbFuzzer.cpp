// libFuzzer target: csb layout bytes given to the loader (buffer check, per-class options check,
// node building with the readers of this library). No files, no GL.
#include <cstddef>
#include <cstdint>

#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/CSLoader.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Director::getInstance()->setWinSize(engine::Size(480, 320));
    engine::CSLoader* loader = engine::CSLoader::getInstance();
    engine::Node* root = loader->createNodeFromBytes(data, size, nullptr, "fuzz.csb");
    if (root != nullptr && loader->getCallbackHandlerCount() != 0) {
        __builtin_trap();  // a load left a handler bound
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
