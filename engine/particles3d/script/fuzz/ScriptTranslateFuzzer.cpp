// libFuzzer target: a compiled particle script of any bytes is translated into an effect. The
// translators must refuse what does not fit (wrong parents, counts, numbers, value lists)
// without crashing, reading out of bounds or leaking, and leave no context on freed objects.
// A render makes GL programs, so a small headless GL context is made once; where none can be
// made, renderer blocks are dropped before translating.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "engine/particles3d/script/fuzz/DropRendererBlocks.h"
#include "engine/platform/fuzz/FuzzGLContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::PUScriptCompiler compiler;  // a fresh cache per input
    bool first = false;
    const engine::PUAbstractNodeList* compiled = compiler.compileText(text, "fuzz.pu", first);
    if (compiled) {
        engine::PUAbstractNodeList nodes;
        for (const auto& node : *compiled)
            nodes.push_back(node->clone());
        if (!engine::fuzzGLContextReady())
            engine::dropRendererBlocks(nodes);
        engine::PUParticleSystem3D* system = engine::PUParticleSystem3D::create();
        // Twice over the same nodes, as a cached file is translated for every effect made from it.
        for (int round = 0; system && round < 2; ++round)
            engine::PUTranslateManager::getInstance()->translateParticleSystem(system, &nodes);
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
