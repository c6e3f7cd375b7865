#include "engine/layouts/timeline/SkeletonNode.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/core/AffineTransform.h"

namespace authoring::timeline {

namespace {

bool sameBlend(const engine::BlendFunc& one, const engine::BlendFunc& other) {
    return one.src == other.src && one.dst == other.dst;
}

template <typename T>
void sortByLocalZ(engine::Vector<T>& list) {
    std::vector<T> items(list.begin(), list.end());
    std::stable_sort(items.begin(), items.end(), [](const T& one, const T& other) {
        return one->getLocalZOrder() < other->getLocalZOrder();
    });
    for (T item : items)
        item->retain();
    list.clear();
    for (T item : items) {
        list.pushBack(item);
        item->release();
    }
}

// Widens (min, max) by a box; the first box sets them.
void widen(const engine::Rect& box, bool& first, engine::Vec2& low, engine::Vec2& high) {
    if (first) {
        low = engine::Vec2(box.getMinX(), box.getMinY());
        high = engine::Vec2(box.getMaxX(), box.getMaxY());
        first = false;
        return;
    }
    low = engine::Vec2(std::min(low.x, box.getMinX()), std::min(low.y, box.getMinY()));
    high = engine::Vec2(std::max(high.x, box.getMaxX()), std::max(high.y, box.getMaxY()));
}

}  // namespace

BoneNode* BoneNode::create() {
    auto* bone = new (std::nothrow) BoneNode();
    if (bone && bone->init()) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

BoneNode::~BoneNode() {
    childBones_.clear();
    skins_.clear();
}

bool BoneNode::init() {
    length_ = 50;
    width_ = 20;
    updateVertices();
    updateColor();
    return true;
}

void BoneNode::addChild(engine::Node* child, int localZOrder, int tag) {
    if (!canAdopt(child, "addChild"))
        return;
    addChildToLists(child);
    Node::addChild(child, localZOrder, tag);
}

void BoneNode::addChild(engine::Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(child, "addChild"))
        return;
    addChildToLists(child);
    Node::addChild(child, localZOrder, name);
}

void BoneNode::removeChild(engine::Node* child, bool cleanup) {
    if (!child || !getChildren().contains(child))
        return;
    removeChildFromLists(child);
    Node::removeChild(child, cleanup);
}

void BoneNode::addChildToLists(engine::Node* child) {
    if (!child)
        return;
    if (auto* bone = dynamic_cast<BoneNode*>(child)) {
        addChildBone(bone);
        return;
    }
    skins_.pushBack(child);
    if (auto* blended = dynamic_cast<engine::BlendProtocol*>(child))
        if (!sameBlend(blended->getBlendFunc(), blendFunc_))
            blended->setBlendFunc(blendFunc_);
}

void BoneNode::removeChildFromLists(engine::Node* child) {
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        removeChildBone(bone);
    else
        skins_.eraseObject(child);
}

engine::Vector<BoneNode*> BoneNode::getAllSubBones() const {
    engine::Vector<BoneNode*> result;
    std::vector<BoneNode*> stack(childBones_.begin(), childBones_.end());
    while (!stack.empty()) {
        BoneNode* top = stack.back();
        stack.pop_back();
        result.pushBack(top);
        for (BoneNode* child : top->childBones_)
            stack.push_back(child);
    }
    return result;
}

void BoneNode::addChildBone(BoneNode* bone) {
    childBones_.pushBack(bone);
    if (!rootSkeleton_)
        return;
    if (dynamic_cast<SkeletonNode*>(bone) || bone->rootSkeleton_) {
        rootSkeleton_->markDirty();
        return;
    }
    engine::Vector<BoneNode*> joining = bone->getAllSubBones();
    joining.pushBack(bone);
    for (BoneNode* member : joining) {
        member->rootSkeleton_ = rootSkeleton_;
        // A name already taken is left out of the registry; the bone still joins the skeleton.
        if (!rootSkeleton_->boneNodes_.contains(member->getName())) {
            rootSkeleton_->boneNodes_.insert(member->getName(), member);
            rootSkeleton_->markDirty();
        }
    }
}

void BoneNode::removeChildBone(BoneNode* bone) {
    if (rootSkeleton_) {
        if (dynamic_cast<SkeletonNode*>(bone)) {
            rootSkeleton_->markDirty();
        } else {
            engine::Vector<BoneNode*> leaving = bone->getAllSubBones();
            leaving.pushBack(bone);
            SkeletonNode* skeleton = rootSkeleton_;
            for (BoneNode* member : leaving) {
                if (!member->rootSkeleton_)
                    continue;
                member->rootSkeleton_ = nullptr;
                // By entry rather than by the bone's current name: a bone renamed to a taken
                // name is still registered under its earlier one.
                std::vector<std::string> names = skeleton->boneNodes_.keys(member);
                if (!names.empty()) {
                    skeleton->boneNodes_.erase(names);
                    skeleton->markDirty();
                }
            }
        }
    }
    childBones_.eraseObject(bone);
}

void BoneNode::setName(const std::string& name) {
    std::string oldName = getName();
    Node::setName(name);
    if (!rootSkeleton_)
        return;
    auto& registry = rootSkeleton_->boneNodes_;
    BoneNode* registered = registry.at(oldName);
    if (registered && !registry.contains(name)) {
        registered->retain();
        registry.erase(oldName);
        registry.insert(name, registered);
        registered->release();
    }
}

void BoneNode::setLocalZOrder(int localZOrder) {
    Node::setLocalZOrder(localZOrder);
    if (rootSkeleton_)
        rootSkeleton_->boneOrderDirty_ = true;
}

void BoneNode::setVisible(bool visible) {
    if (visible == isVisible())
        return;
    Node::setVisible(visible);
    if (rootSkeleton_)
        rootSkeleton_->markDirty();
}

void BoneNode::setAnchorPoint(const engine::Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    updateVertices();
}

void BoneNode::setContentSize(const engine::Size& contentSize) {
    Node::setContentSize(contentSize);
    updateVertices();
}

void BoneNode::addSkin(engine::Node* skin, bool display, bool hideOthers) {
    if (!skin)
        return;
    if (hideOthers)
        for (engine::Node* other : skins_)
            other->setVisible(false);
    Node::addChild(skin);
    skin->setVisible(display);
}

void BoneNode::displaySkin(engine::Node* skin, bool hideOthers) {
    for (engine::Node* each : skins_) {
        if (each == skin)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
    }
}

void BoneNode::displaySkin(const std::string& skinName, bool hideOthers) {
    for (engine::Node* each : skins_) {
        if (each->getName() == skinName)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
    }
}

engine::Vector<engine::Node*> BoneNode::getVisibleSkins() const {
    engine::Vector<engine::Node*> visible;
    for (engine::Node* skin : skins_)
        if (skin->isVisible())
            visible.pushBack(skin);
    return visible;
}

void BoneNode::setBlendFunc(const engine::BlendFunc& blendFunc) {
    if (sameBlend(blendFunc, blendFunc_))
        return;
    blendFunc_ = blendFunc;
    for (engine::Node* skin : skins_)
        if (auto* blended = dynamic_cast<engine::BlendProtocol*>(skin))
            blended->setBlendFunc(blendFunc_);
}

void BoneNode::setDebugDrawLength(float length) {
    length_ = static_cast<int>(length);
    updateVertices();
}

void BoneNode::setDebugDrawWidth(float width) {
    width_ = static_cast<int>(width);
    updateVertices();
}

void BoneNode::setDebugDrawColor(const engine::Color4F& color) {
    debugDrawColor_ = color;
    updateColor();
}

void BoneNode::markShapeChanged() {
    contentSizeDirty_ = true;
    transformDirty_ = true;
    inverseDirty_ = true;
    transformUpdated_ = true;
}

void BoneNode::updateVertices() {
    const float length = static_cast<float>(length_);
    const float halfWidth = static_cast<float>(width_) * 0.5f;
    const engine::Vec2 anchor = getAnchorPointInPoints();
    vertices_ = {engine::Vec2(0.1f * length, -halfWidth), engine::Vec2(0.0f, 0.0f),
                 engine::Vec2(0.1f * length, halfWidth), engine::Vec2(length, 0.0f)};
    for (engine::Vec2& vertex : vertices_)
        vertex = vertex + anchor;
    markShapeChanged();
}

void BoneNode::updateColor() {
    colors_.fill(debugDrawColor_);
    markShapeChanged();
}

engine::Rect BoneNode::getVisibleSkinsRect() const {
    engine::Rect result(0.0f, 0.0f, 0.0f, 0.0f);
    bool first = true;
    engine::Vec2 low;
    engine::Vec2 high;
    if (debugDrawEnabled_ && rootSkeleton_ && rootSkeleton_->isDebugDrawEnabled()) {
        low = engine::Vec2(0.0f, 0.0f);
        high = engine::Vec2(static_cast<float>(length_), static_cast<float>(width_));
        first = false;
    }
    for (engine::Node* skin : skins_) {
        engine::Rect box = skin->getBoundingBox();
        if (!skin->isVisible() || box.equals(engine::Rect::ZERO))
            continue;
        widen(box, first, low, high);
        result = engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    return result;
}

engine::Rect BoneNode::getBoundingBox() const {
    return engine::rectApplyAffineTransform(getVisibleSkinsRect(), getNodeToParentAffineTransform());
}

SkeletonNode* SkeletonNode::create() {
    auto* skeleton = new (std::nothrow) SkeletonNode();
    if (skeleton && skeleton->init()) {
        skeleton->autorelease();
        return skeleton;
    }
    delete skeleton;
    return nullptr;
}

SkeletonNode::~SkeletonNode() {
    for (auto& entry : boneNodes_)
        entry.second->rootSkeleton_ = nullptr;
    boneNodes_.clear();
    orderedBones_.clear();
}

bool SkeletonNode::init() {
    length_ = 20;
    width_ = 20;
    updateVertices();
    updateColor();
    rootSkeleton_ = this;
    return true;
}

void SkeletonNode::updateVertices() {
    const float halfLength = static_cast<float>(length_) * 0.5f;
    const float halfWidth = static_cast<float>(width_) * 0.5f;
    const engine::Vec2 anchor = getAnchorPointInPoints();
    skeletonVertices_ = {engine::Vec2(0.0f, -halfWidth),          engine::Vec2(halfLength * 0.25f, 0.0f),
                         engine::Vec2(-halfLength * 0.25f, 0.0f), engine::Vec2(0.0f, halfWidth),
                         engine::Vec2(0.0f, -halfWidth * 0.25f),  engine::Vec2(-halfLength, 0.0f),
                         engine::Vec2(halfLength, 0.0f),          engine::Vec2(0.0f, halfWidth * 0.25f)};
    for (engine::Vec2& vertex : skeletonVertices_)
        vertex = vertex + anchor;
    markShapeChanged();
}

void SkeletonNode::updateColor() {
    skeletonColors_.fill(debugDrawColor_);
    markShapeChanged();
}

const engine::Vector<BoneNode*>& SkeletonNode::getOrderedBones() {
    if (boneListDirty_) {
        orderedBones_.clear();
        std::vector<BoneNode*> stack;
        for (BoneNode* bone : childBones_)
            if (bone->isVisible())
                stack.push_back(bone);
        while (!stack.empty()) {
            BoneNode* top = stack.back();
            stack.pop_back();
            orderedBones_.pushBack(top);
            for (BoneNode* child : top->childBones_)
                if (child->isVisible())
                    stack.push_back(child);
        }
        boneListDirty_ = false;
    }
    if (boneOrderDirty_) {
        sortByLocalZ(orderedBones_);
        boneOrderDirty_ = false;
    }
    return orderedBones_;
}

engine::Rect SkeletonNode::getBoundingBox() const {
    bool first = true;
    engine::Vec2 low;
    engine::Vec2 high;
    engine::Rect own = getVisibleSkinsRect();
    if (!own.equals(engine::Rect::ZERO))
        widen(own, first, low, high);
    for (BoneNode* bone : getAllSubBones()) {
        engine::Rect box = bone->getVisibleSkinsRect();
        if (box.equals(engine::Rect::ZERO))
            continue;
        box = engine::rectApplyAffineTransform(
            box, bone->getNodeToParentAffineTransform(const_cast<SkeletonNode*>(this)));
        widen(box, first, low, high);
    }
    engine::Rect result = first ? engine::Rect(0.0f, 0.0f, 0.0f, 0.0f)
                                : engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    return engine::rectApplyAffineTransform(result, getNodeToParentAffineTransform());
}

}  // namespace authoring::timeline
