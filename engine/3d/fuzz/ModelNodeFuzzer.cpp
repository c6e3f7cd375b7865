// libFuzzer target: a model file of any bytes is built into a model node and animated, as a
// layout or a menu would use it. The first byte picks the form (even: binary, odd: JSON); the
// rest is the file. The node is made from the records the file gives, its skeleton is posed,
// and the file's first animation plays on it for a few steps, then on a copy made by reversing
// it. A small headless GL context is made once (the meshes make vertex buffers); where none can
// be made, only the records are read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/3d/Animate3D.h"
#include "engine/3d/Animation3D.h"
#include "engine/3d/Bundle3D.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/3d/Sprite3D.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/fuzz/FuzzGLContext.h"

namespace {

// A model node built straight from records, without the model cache or a file.
class FuzzModel : public engine::Sprite3D {
  public:
    static FuzzModel* make(const engine::NodeDatas& nodes, const engine::MeshDatas& meshes,
                           const engine::MaterialDatas& materials) {
        auto* model = new FuzzModel();
        if (!model->init()) {
            delete model;
            return nullptr;
        }
        model->initFrom(nodes, meshes, materials);
        model->autorelease();
        return model;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool binary = (data[0] & 1) == 0;
    engine::Bundle3D bundle;
    bool loaded = false;
    if (binary) {
        engine::Data bytes;
        bytes.copy(data + 1, static_cast<int64_t>(size - 1));
        loaded = bundle.loadBinaryData("fuzz/model.c3b", std::move(bytes));
    } else {
        loaded = bundle.loadJsonData("fuzz/model.c3t",
                                     std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    if (!loaded)
        return 0;
    engine::MeshDatas meshes;
    engine::MaterialDatas materials;
    engine::NodeDatas nodes;
    engine::Animation3DData animationData;
    // Each section as far as it reads: the node is built from whatever the file gave.
    (void)bundle.loadMeshDatas(meshes);
    (void)bundle.loadMaterials(materials);
    (void)bundle.loadNodes(nodes);
    const bool animated = bundle.loadAnimationData("", &animationData);
    if (!engine::fuzzGLContextReady())
        return 0;

    if (FuzzModel* model = FuzzModel::make(nodes, meshes, materials)) {
        model->retain();
        if (engine::Skeleton3D* skeleton = model->getSkeleton()) {
            skeleton->updateBoneMatrix();
            if (skeleton->getBoneCount() > 0)
                (void)model->getAttachNode(skeleton->getBoneByIndex(0)->getName());
        }
        if (animated) {
            auto* animation = new engine::Animation3D();
            if (animation->init(animationData)) {
                engine::Animate3D* action = engine::Animate3D::create(animation);
                action->retain();
                action->startWithTarget(model);
                for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
                    action->update(t);
                engine::Animate3D* back = action->reverse();
                back->startWithTarget(model);  // cross-fades with the first
                for (float t : {0.1f, 0.6f})
                    back->update(t);
                back->stop();
                action->stop();
                action->release();
            }
            animation->release();
        }
        if (model->getSkeleton())
            model->getSkeleton()->updateBoneMatrix();
        (void)model->getAABB();
        model->release();
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
