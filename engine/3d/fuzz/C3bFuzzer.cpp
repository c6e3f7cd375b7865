// Fuzz target of the binary model reader: loads the input as a model file, then runs every section
// reader on it, as a model node and an animation would.
#include <cstddef>
#include <cstdint>

#include "engine/3d/Bundle3D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Data bytes;
    bytes.copy(data, static_cast<int64_t>(size));
    engine::Bundle3D bundle;
    if (!bundle.loadBinaryData("fuzz/model.c3b", std::move(bytes)))
        return 0;
    engine::MeshDatas meshes;
    engine::MaterialDatas materials;
    engine::NodeDatas nodes;
    engine::SkinData skin;
    engine::Animation3DData animation;
    (void)bundle.loadMeshDatas(meshes);
    (void)bundle.loadMaterials(materials);
    (void)bundle.loadNodes(nodes);
    (void)bundle.loadSkinData("", &skin);
    (void)bundle.loadAnimationData("", &animation);
    (void)bundle.loadAnimationData("walk", &animation);
    return 0;
}
