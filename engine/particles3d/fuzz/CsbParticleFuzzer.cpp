// libFuzzer target: csb layout bytes given to the loader with the 3D node readers and the
// particle reader registered. Particle nodes name script paths that do not exist (or are
// refused), so each yields an empty started effect; the tables and paths are what is fuzzed.
// Cameras and models need shader programs, so a small headless GL context is made once;
// without one, inputs are only checked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/3d/Node3DReaders.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/CSLoader.h"
#include "engine/particles3d/Particle3DReader.h"
#include "engine/platform/fuzz/FuzzGLContext.h"
#include "engine/scene/Director.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Director::getInstance()->setWinSize(engine::Size(480, 320));
    engine::CSLoader* loader = engine::CSLoader::getInstance();
    static const bool registered = [] {
        authoring::register3DLayoutReaders();
        authoring::registerParticle3DLayoutReader();
        return true;
    }();
    (void)registered;
    if (engine::fuzzGLContextReady()) {
        loader->createNodeFromBytes(data, size, nullptr, "");
    } else {
        flatbuffers::Verifier verifier(data, size);
        (void)authoring::VerifyLayoutFileTableBuffer(verifier);
    }
    authoring::GameNode3DReader::releaseSceneBrush();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
