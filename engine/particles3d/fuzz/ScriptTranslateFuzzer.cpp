// libFuzzer target: a compiled particle script of any bytes is translated into an effect. The
// translators must refuse what does not fit (wrong parents, counts, numbers, value lists)
// without crashing, reading out of bounds or leaking, and leave no context on freed objects.
#include <cstdint>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUScriptTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::PUScriptCompiler compiler;  // a fresh cache per input
    bool first = false;
    const engine::PUAbstractNodeList* nodes = compiler.compileText(text, "fuzz.pu", first);
    if (nodes) {
        engine::PUParticleSystem3D* system = engine::PUParticleSystem3D::create();
        if (system)
            engine::PUTranslateManager::getInstance()->translateParticleSystem(system, nodes);
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
