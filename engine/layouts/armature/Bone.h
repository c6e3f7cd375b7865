// One bone of an armature: combines its keyframe pose (written by its tween) with its bind pose and
// its parent's world pose into a world transform relative to the armature, and shows one of its
// displays. Every bone is a scene child of its armature; the bone tree is kept in each bone's own
// list of child bones (retained), the parent link is not. A bone owns its tween, tween data,
// display manager and world info, and retains its bone data and child armature.
#pragma once

#include <string>

#include "engine/core/Mat4.h"
#include "engine/core/Vector.h"
#include "engine/layouts/armature/ArmatureData.h"
#include "engine/renderer/RendererTypes.h"
#include "engine/scene/Node.h"

namespace authoring {

class Armature;
class ColliderDetector;
class DisplayManager;
class Tween;

class Bone : public engine::Node {
  public:
    // Autoreleased; null on failure.
    static Bone* create();
    static Bone* create(const std::string& name);
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    void addChildBone(Bone* child);
    void removeChildBone(Bone* child, bool recursion);
    // Leaves the parent bone's child list.
    void removeFromParent(bool recursion);
    using engine::Node::removeFromParent;

    void setLocalZOrder(int localZOrder) override;
    void update(float dt) override;
    engine::Mat4 getNodeToWorldTransform() const override;
    void updateColor() override;
    // The local z order from the tween data (plus the bind pose's with combined data).
    void updateZOrder();

    virtual void setTransformDirty(bool dirty) { boneTransformDirty_ = dirty; }
    virtual bool isTransformDirty() const { return boneTransformDirty_; }
    virtual const engine::Mat4& getNodeToArmatureTransform() const { return worldTransform_; }
    virtual ColliderDetector* getColliderDetector() const;
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return boneData_; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return armature_; }
    virtual void setChildArmature(Armature* armature);
    virtual Armature* getChildArmature() const { return childArmature_; }
    virtual DisplayManager* getDisplayManager() const { return displayManager_; }
    virtual void setIgnoreMovementBoneData(bool ignore) { ignoreMovementBoneData_ = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return ignoreMovementBoneData_; }
    virtual bool getIgnoreMovementBoneData() const { return isIgnoreMovementBoneData(); }
    virtual void setBlendFunc(const engine::BlendFunc& blendFunc);
    virtual const engine::BlendFunc& getBlendFunc() const { return blendFunc_; }
    virtual void setBlendDirty(bool dirty) { blendDirty_ = dirty; }
    virtual bool isBlendDirty() const { return blendDirty_; }
    virtual FrameData* getTweenData() const { return tweenData_; }
    virtual BaseData* getWorldInfo() const { return worldInfo_; }

    Tween* getTween() const { return tween_; }
    Bone* getParentBone() const { return parentBone_; }
    void setParentBone(Bone* parent) { parentBone_ = parent; }
    const engine::Vector<Bone*>& getChildrenBone() const { return childBones_; }
    engine::Vector<Bone*>& getChildrenBone() { return childBones_; }

    void changeDisplayWithIndex(int index, bool force);
    engine::Node* getDisplayRenderNode() const;
    int getDisplayRenderNodeType() const;

  protected:
    Bone() = default;
    void applyParentTransform(const Bone* parent);

  private:
    BoneData* boneData_ = nullptr;              // retained
    Armature* armature_ = nullptr;              // not retained: the owner
    Armature* childArmature_ = nullptr;         // retained
    DisplayManager* displayManager_ = nullptr;  // owned
    bool ignoreMovementBoneData_ = false;
    engine::BlendFunc blendFunc_{1, 771};
    bool blendDirty_ = false;
    Tween* tween_ = nullptr;          // owned
    FrameData* tweenData_ = nullptr;  // owned
    Bone* parentBone_ = nullptr;      // not retained
    bool boneTransformDirty_ = true;
    engine::Mat4 worldTransform_;
    BaseData* worldInfo_ = nullptr;       // owned
    Bone* armatureParentBone_ = nullptr;  // not retained
    float dataVersion_ = 0.0f;
    engine::Vector<Bone*> childBones_;
};

}  // namespace authoring
