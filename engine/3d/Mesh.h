// One drawable part of a 3D model: an index data with a material, textures by usage, an optional
// skin and a blend function. Fills one mesh command per frame with the colour, the skin's matrix
// palette and the running scene's light uniforms (copied into the states). Retains its
// textures, skin, index data and material. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/3d/BoundingVolumes.h"
#include "engine/3d/Bundle3DData.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class GLProgramState;
class Material;
class MeshIndexData;
class MeshSkin;
class Pass;
class Renderer;
class Scene;
class Texture2D;

class Mesh : public Ref {
  public:
    // Sampler names by texture usage; only the normal map has one.
    static const std::string samplerUniformNames[11];

    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);
    ~Mesh() override;

    void setMeshIndexData(MeshIndexData* indexData);
    MeshIndexData* getMeshIndexData() const { return meshIndexData_; }
    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return skin_; }

    // A file that cannot be loaded, or a null texture, gives the transparent one-pixel texture.
    void setTexture(const std::string& texPath);
    void setTexture(Texture2D* texture);
    void setTexture(Texture2D* texture, TextureUsage usage);
    // The diffuse texture, or null when the mesh never had one.
    Texture2D* getTexture() const;
    Texture2D* getTexture(TextureUsage usage) const;

    void setMaterial(Material* material);
    Material* getMaterial() const { return material_; }
    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const;
    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return blend_; }

    bool isVisible() const { return visible_; }
    // Calls the visibility callback on every change, so the model can recompute its box.
    void setVisible(bool visible);
    void setVisibleChangedCallback(std::function<void()> callback) { visibleChanged_ = std::move(callback); }
    bool isTransparent() const { return isTransparent_; }
    void setTransparent(bool transparent) { isTransparent_ = transparent; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    const AABB& getAABB() const { return aabb_; }
    const MeshCommand& getMeshCommand() const { return meshCommand_; }

    // Nothing for an invisible mesh, or one without index data, buffers or material.
    void draw(Renderer* renderer, float globalZOrder, const Mat4& transform, uint32_t flags,
              unsigned int lightMask, const Vec4& color);

    void calculateAABB();

  private:
    Mesh();
    void bindMeshCommand();
    void setLightUniforms(Pass* pass, Scene* scene, const Vec4& color, unsigned int lightMask);
    void resetLightUniformValues();

    std::map<TextureUsage, Texture2D*> textures_;
    MeshSkin* skin_ = nullptr;
    bool visible_ = true;
    bool isTransparent_ = false;
    std::string name_;
    MeshCommand meshCommand_;
    MeshIndexData* meshIndexData_ = nullptr;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool blendDirty_ = true;
    Material* material_ = nullptr;
    AABB aabb_;
    std::function<void()> visibleChanged_;
    // The light uniforms' values as they are gathered (the states keep copies).
    std::vector<Vec3> dirLightUniformColorValues_;
    std::vector<Vec3> dirLightUniformDirValues_;
    std::vector<Vec3> pointLightUniformColorValues_;
    std::vector<Vec3> pointLightUniformPositionValues_;
    std::vector<float> pointLightUniformRangeInverseValues_;
    std::vector<Vec3> spotLightUniformColorValues_;
    std::vector<Vec3> spotLightUniformPositionValues_;
    std::vector<Vec3> spotLightUniformDirValues_;
    std::vector<float> spotLightUniformInnerAngleCosValues_;
    std::vector<float> spotLightUniformOuterAngleCosValues_;
    std::vector<float> spotLightUniformRangeInverseValues_;
};

}  // namespace engine
