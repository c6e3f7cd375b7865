// libFuzzer target: csb layout bytes given to the loader (buffer check, per-class options check,
// node building with every reader the application registers: this library's, the timeline
// skeleton's, armatures, 3D nodes and 3D particles) and to the timeline cache (action tables).
// Sprites need shader programs, so a small headless GL context is made once; without one, inputs
// are only checked, not built. No files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/3d/Node3DReaders.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/all/AllLayoutReaders.h"
#include "engine/layouts/timeline/TimelineActionCache.h"
#include "engine/platform/fuzz/FuzzGLContext.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Director::getInstance()->setWinSize(engine::Size(480, 320));
    engine::CSLoader* loader = engine::CSLoader::getInstance();
    static const bool registered = [] {
        authoring::registerAllLayoutReaders();
        return true;
    }();
    (void)registered;
    if (engine::fuzzGLContextReady()) {
        loader->createNodeFromBytes(data, size, nullptr, "");
    } else {
        flatbuffers::Verifier verifier = authoring::layoutVerifier(data, size);
        (void)authoring::VerifyLayoutFileTableBuffer(verifier);
    }
    // The action tables: built, cloned, stepped a little, then the cache is emptied again.
    if (engine::Action* action =
            authoring::timeline::TimelineActionCache::getInstance()->createActionWithDataBuffer(data, size,
                                                                                                "fuzz")) {
        auto* timeline = static_cast<authoring::timeline::ActionTimeline*>(action);
        timeline->gotoFrameAndPlay(0);
        for (int i = 0; i < 4; ++i) {
            timeline->step(0.25f);
        }
    }
    authoring::timeline::TimelineActionCache::destroyInstance();
    if (loader->getCallbackHandlerCount() != 0) {
        __builtin_trap();  // a load left a handler bound
    }
    authoring::GameNode3DReader::releaseSceneBrush();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
