/*
 * Each bone's keyframe pose is turned into a matrix relative to its armature, which then places
 * the bone's display and feeds its child bones. A frame runs from parent to child: update mixes
 * the poses, refreshes the display through DisplayFactory, updates the children and only then
 * clears the dirty flag they read. A bone is usable only after a successful init, since many
 * methods use the tween, data and display manager made there without testing for null. setArmature
 * belongs before setBoneData, because displays look up the armature while they are being built.
 */
#include "engine/layouts/armature/Bone.h"

#include <algorithm>
#include <new>

#include "engine/core/Macros.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/DisplayManager.h"
#include "engine/layouts/armature/TransformHelp.h"
#include "engine/layouts/armature/Tween.h"

namespace authoring {

namespace {

// Node rotations are in degrees but skews are in radians: 180 * 0.017453292 is about 3.14159.
constexpr float kBoneDegreesToRadians = 0.017453292f;

// Nulls the pointer as well, so init can run again and the destructor can follow a half-finished
// init.
template <typename T>
void dropOwned(T*& object) {
    if (object)
        object->release();
    object = nullptr;
}

// 255 is full strength, so 128 with 128 gives 16384 / 255 = 64. The clamp acts before the
// narrowing cast: a tweened 300 on a displayed 255 ends at 255 instead of wrapping to 44.
uint8_t scaledChannel(int displayed, int tweened) {
    return static_cast<uint8_t>(std::clamp(displayed * tweened / 255, 0, 255));
}

}  // namespace

Bone* Bone::create() {
    return create("");
}

Bone* Bone::create(const std::string& name) {
    auto* bone = new (std::nothrow) Bone();
    if (bone && bone->init(name)) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

Bone::~Bone() {
    // Child bones that outlive this one must not keep a link to it.
    for (Bone* child : childBones_)
        if (child->parentBone_ == this)
            child->parentBone_ = nullptr;
    // Gives up the list's references and may destroy children, so the loop that writes to them has
    // to come first.
    childBones_.clear();
    dropOwned(tween_);
    dropOwned(displayManager_);
    dropOwned(tweenData_);
    dropOwned(worldInfo_);
    dropOwned(boneData_);
    ENGINE_SAFE_RELEASE(childArmature_);
}

bool Bone::init() {
    return init("");
}

bool Bone::init(const std::string& name) {
    setName(name);
    dropOwned(tweenData_);
    tweenData_ = FrameData::create();
    dropOwned(tween_);
    tween_ = new (std::nothrow) Tween();
    if (!tweenData_ || !tween_ || !tween_->init(this))
        return false;
    // On a first init boneData_ is still null here, so the display manager starts with an empty
    // list; setBoneData fills it.
    dropOwned(displayManager_);
    displayManager_ = new (std::nothrow) DisplayManager();
    if (!displayManager_ || !displayManager_->init(this))
        return false;
    dropOwned(worldInfo_);
    worldInfo_ = BaseData::create();
    dropOwned(boneData_);
    boneData_ = BoneData::create();
    return worldInfo_ && boneData_;
}

void Bone::setBoneData(BoneData* boneData) {
    if (!boneData)
        return;
    if (boneData != boneData_) {
        boneData->retain();
        ENGINE_SAFE_RELEASE(boneData_);
        boneData_ = boneData;
    }
    // Also reached when the same data is passed again, so edits to it still get to the name, the
    // order and the displays.
    setName(boneData_->name);
    localZOrder_ = boneData_->zOrder;
    displayManager_->initDisplayList(boneData_);
}

void Bone::setArmature(Armature* armature) {
    armature_ = armature;
    if (armature_) {
        tween_->setAnimation(armature_->getAnimation());
        if (ArmatureData* data = armature_->getArmatureData())
            dataVersion_ = data->dataVersion;
        armatureParentBone_ = armature_->getParentBone();
    } else {
        armatureParentBone_ = nullptr;
    }
}

void Bone::setChildArmature(Armature* armature) {
    if (childArmature_ == armature)
        return;
    // The old armature may already belong to another bone, and that link must survive. The new
    // armature's link back is set by DisplayManager::setCurrentDecorativeDisplay, not here.
    if (childArmature_ && childArmature_->getParentBone() == this)
        childArmature_->setParentBone(nullptr);
    ENGINE_SAFE_RETAIN(armature);
    ENGINE_SAFE_RELEASE(childArmature_);
    childArmature_ = armature;
}

void Bone::addChildBone(Bone* child) {
    if (!child || child == this)
        return;
    if (childBones_.empty())
        childBones_.reserve(4);
    // A second entry would make update run twice per frame for this child. For the same reason a
    // child of another bone must leave that bone first; its old list is not touched here.
    if (childBones_.contains(child))
        return;
    childBones_.pushBack(child);
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* child, bool recursion) {
    if (!child || !childBones_.contains(child))
        return;
    if (recursion) {
        // Iterates over a copy, because each nested call erases from the child's own list. Without
        // recursion the child keeps its subtree.
        engine::Vector<Bone*> grandChildren = child->childBones_;
        for (Bone* grandChild : grandChildren)
            child->removeChildBone(grandChild, recursion);
    }
    child->setParentBone(nullptr);
    child->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // Comes last, since the list may hold the final reference to the child.
    childBones_.eraseObject(child);
}

void Bone::removeFromParent(bool recursion) {
    if (parentBone_)
        parentBone_->removeChildBone(this, recursion);
}

void Bone::setLocalZOrder(int localZOrder) {
    if (localZOrder != localZOrder_)
        Node::setLocalZOrder(localZOrder);
}

void Bone::setBlendFunc(const engine::BlendFunc& blendFunc) {
    if (blendFunc.src == blendFunc_.src && blendFunc.dst == blendFunc_.dst)
        return;
    blendFunc_ = blendFunc;
    blendDirty_ = true;
}

// Position goes through the parent's matrix, scales multiply and skews add. With a parent at (100,
// 50) whose matrix only scales by 2, a child at (10, 0) lands at (120, 50). The parent must
// already have its pose for this frame.
void Bone::applyParentTransform(const Bone* parent) {
    const float x = worldInfo_->x;
    const float y = worldInfo_->y;
    const float* m = parent->worldTransform_.m;
    const BaseData* parentInfo = parent->worldInfo_;
    worldInfo_->x = x * m[0] + y * m[4] + parentInfo->x;
    worldInfo_->y = x * m[1] + y * m[5] + parentInfo->y;
    worldInfo_->scaleX *= parentInfo->scaleX;
    worldInfo_->scaleY *= parentInfo->scaleY;
    worldInfo_->skewX += parentInfo->skewX;
    worldInfo_->skewY += parentInfo->skewY;
}

void Bone::update(float dt) {
    // The parent's flag is still set at this point if it moved, because it updates its children
    // before clearing it.
    if (parentBone_)
        boneTransformDirty_ = boneTransformDirty_ || parentBone_->isTransformDirty();
    // A nested armature is updated from updateDisplay inside the outer bone's update, again before
    // that bone's flag is cleared.
    if (armatureParentBone_ && !boneTransformDirty_)
        boneTransformDirty_ = armatureParentBone_->isTransformDirty();

    if (boneTransformDirty_) {
        worldInfo_->copy(tweenData_);
        if (dataVersion_ >= kVersionCombined) {
            nodeConcat(*worldInfo_, *boneData_);
            // Takes one neutral scale back out of the concatenated pose: 1 + 1 - 1 leaves 1.
            worldInfo_->scaleX -= 1.0f;
            worldInfo_->scaleY -= 1.0f;
        }
        worldInfo_->x += position_.x;
        worldInfo_->y += position_.y;
        worldInfo_->scaleX *= scaleX_;
        worldInfo_->scaleY *= scaleY_;
        // A plain rotation is stored as two skews of opposite sign: 90 degrees adds about 1.5708
        // to skewX and takes the same from skewY.
        worldInfo_->skewX += skewX_ + rotationZ_X_ * kBoneDegreesToRadians;
        worldInfo_->skewY += skewY_ - rotationZ_Y_ * kBoneDegreesToRadians;

        // Only bones without a parent bone take the outer bone's pose; the others already inherit
        // it through their parent.
        if (parentBone_)
            applyParentTransform(parentBone_);
        else if (armatureParentBone_)
            applyParentTransform(armatureParentBone_);

        nodeToMatrix(*worldInfo_, worldTransform_);
        if (armatureParentBone_ && armature_)
            worldTransform_ = worldTransform_ * armature_->getNodeToParentTransform();
    }

    // If only the armature moved, the bone's pose still holds but its display has to be refreshed.
    const bool displayDirty = boneTransformDirty_ || (armature_ && armature_->getArmatureTransformDirty());
    DisplayFactory::updateDisplay(this, dt, displayDirty);

    for (ptrdiff_t i = 0; i < childBones_.size(); ++i)
        childBones_.at(i)->update(dt);
    boneTransformDirty_ = false;
}

// With combined data the two orders add up: a tween order of 2 on a bind order of 5 gives 7.
void Bone::updateZOrder() {
    if (dataVersion_ >= kVersionCombined && boneData_)
        setLocalZOrder(tweenData_->zOrder + boneData_->zOrder);
    else
        setLocalZOrder(tweenData_->zOrder);
}

void Bone::updateColor() {
    engine::Node* display = displayManager_ ? displayManager_->getDisplayRenderNode() : nullptr;
    if (!display || !tweenData_)
        return;
    display->setColor(engine::Color3B(scaledChannel(displayedColor_.r, tweenData_->r),
                                      scaledChannel(displayedColor_.g, tweenData_->g),
                                      scaledChannel(displayedColor_.b, tweenData_->b)));
    display->setOpacity(scaledChannel(displayedOpacity_, tweenData_->a));
}

engine::Mat4 Bone::getNodeToWorldTransform() const {
    if (!armature_)
        return worldTransform_;
    return armature_->getNodeToWorldTransform() * worldTransform_;
}

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* display = displayManager_ ? displayManager_->getCurrentDecorativeDisplay() : nullptr;
    return display ? display->getColliderDetector() : nullptr;
}

void Bone::changeDisplayWithIndex(int index, bool force) {
    displayManager_->changeDisplayWithIndex(index, force);
}

engine::Node* Bone::getDisplayRenderNode() const {
    return displayManager_->getDisplayRenderNode();
}

int Bone::getDisplayRenderNodeType() const {
    return displayManager_->getDisplayRenderNodeType();
}

}  // namespace authoring
