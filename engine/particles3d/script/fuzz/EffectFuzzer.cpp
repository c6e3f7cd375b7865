// libFuzzer target: a particle script of any bytes is compiled, translated into an effect,
// started and updated for a few frames, then cloned and the clone run as well, as a menu that
// shows the effect twice would. What the script builds (pools, emitted techniques and emitters,
// slaves, force fields, renders) must stay bounded and never reach freed memory. Mesh-surface
// emitters get a small square instead of a model file. A small headless GL context is made once
// (renders make GL programs); where none can be made, renderer blocks are dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/3d/Bundle3DData.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/particles3d/PUMeshSurfaceEmitter.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "engine/particles3d/script/fuzz/DropRendererBlocks.h"
#include "engine/platform/fuzz/FuzzGLContext.h"

namespace {

// One unit square in the x-y plane, two triangles, positions and normals.
bool squareMesh(const std::string&, engine::MeshDatas& meshes) {
    auto mesh = std::make_unique<engine::MeshData>();
    mesh->attributes = {{3, engine::model_gl::kFloat, 0, 12}, {3, engine::model_gl::kFloat, 6, 12}};
    mesh->attributeCount = 2;
    mesh->vertices = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    mesh->vertexFloatCount = static_cast<int32_t>(mesh->vertices.size());
    mesh->subMeshIndices = {{0, 1, 2, 0, 2, 3}};
    mesh->subMeshCount = 1;
    meshes.meshDatas.push_back(std::move(mesh));
    return true;
}

// A few frames of the effect: the top-level system and each technique, as the scheduler runs them.
void run(engine::PUParticleSystem3D* top, int frames) {
    top->startParticleSystem();
    for (int frame = 0; frame < frames; ++frame) {
        top->update(0.1f);
        std::vector<engine::PUParticleSystem3D*> techniques;
        for (engine::Node* child : top->getChildren())
            if (auto* technique = dynamic_cast<engine::PUParticleSystem3D*>(child))
                techniques.push_back(technique);
        for (engine::PUParticleSystem3D* technique : techniques)
            technique->update(0.1f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::registerPUScriptLayer();
        engine::PUMeshSurfaceEmitter::setMeshProvider(squareMesh);
        return true;
    }();
    (void)ready;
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
        engine::PUParticleSystem3D* top = engine::PUParticleSystem3D::create();
        if (top && engine::PUTranslateManager::getInstance()->translateParticleSystem(top, &nodes)) {
            top->retain();
            run(top, 4);
            if (engine::PUParticleSystem3D* copy = top->clone()) {
                copy->retain();
                run(copy, 2);
                copy->stopParticleSystem();
                copy->release();
            }
            top->stopParticleSystem();
            top->release();
        }
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
