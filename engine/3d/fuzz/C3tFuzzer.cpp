// Fuzz target of the JSON model reader: loads the input as a .c3t document, then runs every
// section reader on it, as a model node and an animation would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/3d/Bundle3D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Bundle3D bundle;
    if (!bundle.loadJsonData("fuzz/model.c3t", std::string(reinterpret_cast<const char*>(data), size)))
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
