/*
 * Puts an armature's sprite under the control of a bone. The skin's own placement is kept as a
 * separate matrix, and the bone's matrix is multiplied in front of it whenever the bone or the
 * skin has moved. The combined matrix then places the quad's corners, and drawing submits that
 * quad. A skin with no bone behaves as a plain sprite for its transform.
 */
#include "engine/layouts/armature/Skin.h"

#include <new>
#include <utility>

#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/Bone.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/SpriteFrame.h"

namespace authoring {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace

Skin* Skin::create() {
    auto* skin = new (std::nothrow) Skin();
    if (skin && skin->init()) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

Skin* Skin::createWithSpriteFrameName(const std::string& name) {
    auto* skin = new (std::nothrow) Skin();
    if (skin && skin->initFromFrameName(name)) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

Skin* Skin::create(const std::string& fileName) {
    auto* skin = new (std::nothrow) Skin();
    if (skin && skin->initFromFile(fileName)) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

// An unknown frame name skips the sprite's init and returns false, but the name is stored either
// way.
bool Skin::initFromFrameName(const std::string& name) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    const bool result = frame != nullptr && Sprite::initFromFrame(frame);
    displayName_ = name;
    return result;
}

bool Skin::initFromFile(const std::string& fileName) {
    const bool result = Sprite::initFromFile(fileName);
    displayName_ = fileName;
    return result;
}

void Skin::setSkinData(const BaseData& data) {
    skinData_.copy(&data);
    setScaleX(data.scaleX);
    setScaleY(data.scaleY);
    setRotationSkewX(data.skewX * kRadiansToDegrees);
    // The Y skew changes sign as well as unit: a pose skewY of -0.5236 radians becomes +30 degrees
    // on the node.
    setRotationSkewY(data.skewY * -kRadiansToDegrees);
    setPosition(data.x, data.y);
    skinTransform_ = Node::getNodeToParentTransform();
    updateArmatureTransform();
}

// The armature is read from the bone once, here, so a bone that later joins another armature must
// be set again.
void Skin::setBone(Bone* bone) {
    bone_ = bone;
    armature_ = bone ? bone->getArmature() : nullptr;
}

void Skin::updateArmatureTransform() {
    if (!bone_)
        return;
    if (transformDirty_)
        skinTransform_ = Node::getNodeToParentTransform();
    // Multiplied on every call, even when the skin itself is unchanged, because a moving bone does
    // not set the skin's dirty flag. The inverse is marked stale since it belongs to the previous
    // product.
    transform_ = bone_->getNodeToArmatureTransform() * skinTransform_;
    transformDirty_ = false;
    inverseDirty_ = true;
}

const engine::Mat4& Skin::getNodeToParentTransform() const {
    if (!bone_)
        return Node::getNodeToParentTransform();
    if (transformDirty_) {
        // A change of the skin's own fields: rebuild its transform, then put the bone's in front.
        skinTransform_ = Node::getNodeToParentTransform();
        transform_ = bone_->getNodeToArmatureTransform() * skinTransform_;
    }
    return transform_;
}

// Goes through the armature's world transform, because the local transform here ends in armature
// space rather than in a scene parent's space.
engine::Mat4 Skin::getNodeToWorldTransform() const {
    if (!armature_)
        return Sprite::getNodeToWorldTransform();
    return armature_->getNodeToWorldTransform() * getNodeToParentTransform();
}

void Skin::updateTransform() {
    if (!visible_) {
        quad_.br.vertices = quad_.tl.vertices = quad_.tr.vertices = quad_.bl.vertices = engine::Vec3(0, 0, 0);
        return;
    }
    const float* m = getNodeToParentTransform().m;
    float x1 = offsetPosition_.x;
    float y1 = offsetPosition_.y;
    float x2 = x1 + rect_.size.width;
    float y2 = y1 + rect_.size.height;
    // Swapping the edges mirrors the image without touching texture coordinates: offset 2 and
    // width 10 give x1 = 12 and x2 = 2.
    if (flippedX_)
        std::swap(x1, x2);
    if (flippedY_)
        std::swap(y1, y2);
    const float z = positionZ_;
    // Applies the 2D part of a column-major matrix: with m[0] = 2, m[4] = 0 and m[12] = 5, u = 10
    // lands at x = 25. Depth bypasses the matrix.
    auto place = [&](float u, float w) {
        return engine::Vec3(u * m[0] + w * m[4] + m[12], u * m[1] + w * m[5] + m[13], z);
    };
    quad_.bl.vertices = place(x1, y1);
    quad_.br.vertices = place(x2, y1);
    quad_.tl.vertices = place(x1, y2);
    quad_.tr.vertices = place(x2, y2);
}

void Skin::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    if (!renderer || !texture_)
        return;
    // The armature's model-view matrix: the quad is already in armature space.
    const engine::Mat4& modelView =
        director_ ? director_->getMatrix(engine::MatrixStackType::MODELVIEW) : transform;
    quadCommand_.init(globalZOrder_, texture_, getGLProgramState(), blendFunc_, &quad_, 1, modelView, flags);
    renderer->addCommand(&quadCommand_);
}

}  // namespace authoring
