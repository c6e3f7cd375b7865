// A sprite display of an armature bone: a sprite that takes its transform from its bone (bone
// to armature, then its own skin transform) instead of from the scene graph, and draws its one quad
// with the armature's model-view matrix. Holds its bone and armature without retaining them.
#pragma once

#include <string>

#include "engine/core/Mat4.h"
#include "engine/layouts/armature/ArmatureData.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Sprite.h"

namespace authoring {

class Armature;
class Bone;

class Skin : public engine::Sprite {
  public:
    // Autoreleased; null on failure.
    static Skin* create();
    static Skin* createWithSpriteFrameName(const std::string& name);
    static Skin* create(const std::string& fileName);

    bool initFromFrameName(const std::string& name) override;
    bool initFromFile(const std::string& fileName) override;
    using engine::Sprite::initFromFile;

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    // Places the quad's corners in armature space.
    void updateTransform() override;
    engine::Mat4 getNodeToWorldTransform() const override;
    // Bone to armature, then the skin transform (recomputed when the skin's own fields change).
    const engine::Mat4& getNodeToParentTransform() const override;
    using engine::Sprite::getNodeToParentTransform;

    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return skinData_; }
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return bone_; }
    virtual const std::string& getDisplayName() const { return displayName_; }
    void updateArmatureTransform();
    const engine::Mat4& getSkinTransform() const { return skinTransform_; }

  protected:
    Skin() = default;

  private:
    BaseData skinData_;
    Bone* bone_ = nullptr;          // not retained
    Armature* armature_ = nullptr;  // not retained
    mutable engine::Mat4 skinTransform_;
    std::string displayName_;
    engine::QuadCommand quadCommand_;
};

}  // namespace authoring
