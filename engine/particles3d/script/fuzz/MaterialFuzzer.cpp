// Material scripts: a ".material" text of any bytes is compiled by a fresh compiler and translated
// into a cache of its own (techniques, passes, blending, depth flags, colours, texture units),
// and the materials the seeds name are read back. What is not a material is refused node by node.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PUScriptCompiler.h"
#include "engine/particles3d/script/PUScriptTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::PUScriptCompiler compiler;
    bool first = false;
    const engine::PUAbstractNodeList* nodes = compiler.compileText(text, "fuzz.material", first);
    if (nodes && !nodes->empty()) {
        engine::PUMaterialCache cache;
        engine::PUTranslateManager::getInstance()->translateMaterialSystem(&cache, nodes);
        for (const char* name : {"Full", "Sparkle", "X"})
            if (engine::PUMaterial* material = cache.getMaterial(name))
                (void)(material->textureFile.size() + material->blendFunc.src + material->wrapMode);
    }
    return 0;
}
