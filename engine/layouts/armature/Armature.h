// An armature: a node showing one armature description registered with ArmatureDataManager. It
// builds one Bone per bone description (kept by name and as a tree), owns the ArmatureAnimation
// that plays its movements and draws the current display of every bone. It may itself be the
// display of another armature's bone (nested). The armature retains its bones and the armature
// data it was built from, so removing the data file does not pull the description away.
#pragma once

#include <string>
#include <unordered_set>

#include "engine/core/InputLimits.h"
#include "engine/core/Map.h"
#include "engine/core/Vector.h"
#include "engine/layouts/armature/ArmatureData.h"
#include "engine/layouts/armature/Bone.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace authoring {

class ArmatureAnimation;

// What one armature may build, nested armature displays included: armatures, bones and displays
// (nodes; an armature of a name nothing registered counts too) and the depth of a bone parent
// chain. Real armatures have tens to hundreds of bones with a few displays each; the limit ends
// nestings that multiply (8 armatures of 8 bones, 8 deep) after 4,096 parts. A caller that means
// to build more opens a DocumentScope with larger limits around Armature::create.
inline constexpr engine::DocumentLimits kArmatureLimits{
    .maxDepth = 256, .maxNodes = 4096, .maxBytes = 64u << 20, .maxParticles = 1u << 20};

// Armatures shown inside armatures: a description that names itself (directly or through others)
// would otherwise build displays for ever. An armature display is built only below this many
// armatures, and never inside an armature of its own name.
inline constexpr int kMaxNestedArmatures = 8;

class Armature : public engine::Node, public engine::BlendProtocol {
  public:
    // Autoreleased; null on failure. An empty name gives the empty armature "new_armature"; a
    // name without registered data gives an empty armature of that name (with a log line).
    static Armature* create();
    static Armature* create(const std::string& name, Bone* parentBone = nullptr);
    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    // Moves the bone under the named bone; an empty or unknown name makes it a top bone. A bone
    // cannot be moved under itself or one of its own descendants.
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);

    void setAnchorPoint(const engine::Vec2& point) override;
    const engine::Vec2& getAnchorPointInPoints() const override { return realAnchorPointInPoints_; }
    void onEnter() override;
    void onExit() override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform,
               uint32_t parentFlags) override;
    engine::Rect getBoundingBox() const override;
    void update(float dt) override;
    const engine::Mat4& getNodeToParentTransform() const override;
    using engine::Node::getNodeToParentTransform;

    void setBlendFunc(const engine::BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const engine::BlendFunc& getBlendFunc() const override { return blendFunc_; }

    virtual void updateOffsetPoint();
    virtual const engine::Vec2& getOffsetPoints() const { return offsetPoint_; }
    virtual void setAnimation(ArmatureAnimation* animation) { animation_ = animation; }
    virtual ArmatureAnimation* getAnimation() const { return animation_; }
    virtual bool getArmatureTransformDirty() const { return armatureTransformDirty_; }
    // Draws each active collider body as a closed polygon (immediate mode).
    virtual void drawContour();
    virtual void setArmatureData(ArmatureData* data);
    virtual ArmatureData* getArmatureData() const { return armatureData_; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return parentBone_; }
    virtual void setVersion(float version) { version_ = version; }
    virtual float getVersion() const { return version_; }
    virtual void setBatchNode(engine::Node* batchNode) { batchNode_ = batchNode; }
    virtual engine::Node* getBatchNode() const { return batchNode_; }

    const engine::Map<std::string, Bone*>& getBoneDic() const { return boneDic_; }
    const engine::Vector<Bone*>& getTopBoneList() const { return topBoneList_; }

  protected:
    Armature() = default;
    Bone* createBone(const std::string& boneName, std::unordered_set<std::string>& creating);

  private:
    ArmatureData* armatureData_ = nullptr;  // retained
    engine::Node* batchNode_ = nullptr;     // not retained
    Bone* parentBone_ = nullptr;            // not retained
    float version_ = 0.0f;
    mutable bool armatureTransformDirty_ = true;
    engine::Map<std::string, Bone*> boneDic_;
    engine::Vector<Bone*> topBoneList_;
    engine::BlendFunc blendFunc_{1, 771};
    engine::Vec2 offsetPoint_;
    engine::Vec2 realAnchorPointInPoints_;
    ArmatureAnimation* animation_ = nullptr;  // owned
    bool deepChainLogged_ = false;
};

}  // namespace authoring
