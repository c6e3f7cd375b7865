// Fuzz target of the OBJ model reader: the input is the OBJ text, then (after the first zero
// byte, when there is one) the MTL text that every material file it names reads as.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/3d/Bundle3D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string obj = input.substr(0, split);
    const std::string mtl = split == std::string::npos ? std::string() : input.substr(split + 1);
    engine::MeshDatas meshes;
    engine::MaterialDatas materials;
    engine::NodeDatas nodes;
    (void)engine::Bundle3D::loadObjData(meshes, materials, nodes, obj, mtl, "fuzz/");
    return 0;
}
