// libFuzzer target: csb layout bytes given to the loader with the 3D readers registered (3D nodes,
// models, user cameras, scene nodes with sky boxes, lights). Models and cameras need shader
// programs, so a small headless GL context is made once; without one, inputs are only checked.
// No files exist, so model and sky-box paths all miss.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/3d/Node3DReaders.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/platform/fuzz/FuzzGLContext.h"
#include "engine/scene/Director.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Director::getInstance()->setWinSize(engine::Size(480, 320));
    engine::CSLoader* loader = engine::CSLoader::getInstance();
    static const bool registered = [] {
        authoring::register3DLayoutReaders();
        return true;
    }();
    (void)registered;
    if (engine::fuzzGLContextReady()) {
        loader->createNodeFromBytes(data, size, nullptr, "");
    } else {
        flatbuffers::Verifier verifier = authoring::layoutVerifier(data, size);
        (void)authoring::VerifyLayoutFileTableBuffer(verifier);
    }
    authoring::GameNode3DReader::releaseSceneBrush();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
