// Sprite3DMaterial: the built-in materials of 3D models, one per lighting model, texturing and
// skinning, each drawing with one of the program cache's 3D programs. The eight built-in materials
// are made on the first request and kept for the life of the process; callers always get a private
// clone, so a mesh can change its own textures, uniforms and render states. Main thread only.
#pragma once

#include "engine/renderer/Material.h"

namespace engine {

class Sprite3DMaterial : public Material {
  public:
    enum class MaterialType : int {
        UNLIT = 0,
        UNLIT_NOTEX = 1,
        VERTEX_LIT = 2,  // no built-in material
        DIFFUSE = 3,
        DIFFUSE_NOTEX = 4,
        BUMPED_DIFFUSE = 5,
    };

    // A clone of the built-in material of the type (autoreleased), or null for a type without one.
    // Types 1 and 4 have no skinned variant: the unskinned one is returned.
    static Sprite3DMaterial* createBuiltInMaterial(MaterialType type, bool skinned);
    // Makes the eight built-in materials again from the program cache.
    static void createBuiltInMaterials();
    static void releaseBuiltInMaterials();

    // A copy of the render states, techniques, passes and program states, and the type.
    Sprite3DMaterial* clone() const;
    MaterialType getMaterialType() const { return type_; }

  protected:
    Sprite3DMaterial() = default;

    MaterialType type_ = MaterialType::UNLIT;
};

}  // namespace engine
