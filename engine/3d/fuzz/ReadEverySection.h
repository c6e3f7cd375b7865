// Shared by the model readers' fuzz targets: runs every section reader on a loaded bundle, as a
// model node and an animation would.
#pragma once

#include "engine/3d/Bundle3D.h"

inline void readEverySection(engine::Bundle3D& bundle) {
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
}
