/*
 * Keeps a tree of bones and the skins they carry, and turns it into queued draw commands. Adding
 * or removing a child files it under childBones_ or skins_; inside a skeleton, bones also enter or
 * leave its membership set and name registry. Changes of visibility or z order raise dirty flags,
 * which getOrderedBones acts on when next called. A skeleton's visit walks its children first,
 * which refreshes the bones' model-view matrices, then visits the ordered bones' skins, then
 * queues the debug shapes. Draw callbacks work from stored members, with vertices already
 * transformed on the CPU.
 */
#include "engine/layouts/timeline/SkeletonNode.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/core/AffineTransform.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Vec4.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

namespace authoring::timeline {

namespace {

bool sameBlend(const engine::BlendFunc& one, const engine::BlendFunc& other) {
    return one.src == other.src && one.dst == other.dst;
}

// Sorts through a plain vector of pointers and refills the list. The sort is stable, so bones with
// equal z keep the order in which the tree walk found them.
template <typename T>
void sortByLocalZ(engine::Vector<T>& list) {
    std::vector<T> items(list.begin(), list.end());
    std::stable_sort(items.begin(), items.end(), [](const T& one, const T& other) {
        return one->getLocalZOrder() < other->getLocalZOrder();
    });
    // The plain vector holds no references, so each item is retained before the list is cleared;
    // otherwise clearing could destroy an item that only the list kept alive. The extra reference
    // is given back once pushBack has taken its own.
    for (T item : items)
        item->retain();
    list.clear();
    for (T item : items) {
        list.pushBack(item);
        item->release();
    }
}

// The shader applies no model-view-projection matrix, which is why transformShape has to run over
// the vertices before they are drawn.
engine::GLProgramState* shapeProgramState() {
    return engine::GLProgramState::getOrCreateWithProgramName(
        engine::GLProgramCache::SHADER_NAME_POSITION_COLOR_NO_MVP);
}

// Points the position and colour attributes at client arrays (no array buffer bound).
void pointShapeAttributes(const engine::Vec3* vertices, const engine::Color4F* colors) {
    engine::GLStateCache::enableVertexAttribs(engine::GLProgram::VERTEX_ATTRIB_FLAG_POSITION |
                                              engine::GLProgram::VERTEX_ATTRIB_FLAG_COLOR);
    // With an array buffer still bound, GL would read the two pointers below as offsets into that
    // buffer instead of as client memory.
    engine::gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    engine::gl::vertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                    vertices);
    engine::gl::vertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors);
}

// Counts one batch per call, however many drawArrays calls the caller made: the skeleton's two
// strips count as one batch of 8 vertices.
void countDrawn(long vertices) {
    if (engine::Renderer* renderer = engine::RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(vertices);
    }
}

// Widens (min, max) by a box; the first box sets them.
void widen(const engine::Rect& box, bool& first, engine::Vec2& low, engine::Vec2& high) {
    // The flag is needed because low and high start at the origin: a lone box from (20, 5) to (30,
    // 15) would otherwise be stretched back to (0, 0).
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
    // The sizes are set before updateVertices, which derives the shape from them.
    length_ = 50;
    width_ = 20;
    updateVertices();
    updateColor();
    setGLProgramState(shapeProgramState());
    return true;
}

void BoneNode::addChild(engine::Node* child, int localZOrder, int tag) {
    // The check comes before the lists are touched, so a refused child does not end up in
    // childBones_ or skins_ without being a child of this node.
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
    // The lists are updated while the node's own child list still holds the child, so it is alive
    // during the cast and the registry clean-up.
    removeChildFromLists(child);
    Node::removeChild(child, cleanup);
}

// Anything that is not a BoneNode counts as a skin. A nested SkeletonNode is a BoneNode, so it
// goes to the bones. A skin that supports blending takes over this bone's blend function as it
// joins.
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

// Walks the tree with an explicit stack. With child bones A and B, where A has a child A1, B is
// popped first and the result is B, A, A1. The bone itself is not included, and the walk also
// passes through nested skeletons.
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

// Outside a skeleton only the list changes; the registration happens later, when the topmost bone
// of the detached branch is added to a skeleton's tree.
void BoneNode::addChildBone(BoneNode* bone) {
    childBones_.pushBack(bone);
    if (!rootSkeleton_)
        return;
    // A nested skeleton keeps its own registry, and a bone that already has a root keeps that
    // root, so neither is registered here.
    if (dynamic_cast<SkeletonNode*>(bone) || bone->rootSkeleton_) {
        rootSkeleton_->markDirty();
        return;
    }
    // The whole branch joins at once, since its bones may have been linked together before any of
    // them had a root.
    engine::Vector<BoneNode*> joining = bone->getAllSubBones();
    joining.pushBack(bone);
    for (BoneNode* member : joining) {
        member->rootSkeleton_ = rootSkeleton_;
        rootSkeleton_->members_.insert(member);
        // A name already taken is left out of the registry; the bone still joins the skeleton.
        if (!rootSkeleton_->boneNodes_.contains(member->getName())) {
            rootSkeleton_->boneNodes_.insert(member->getName(), member);
            rootSkeleton_->markDirty();
        }
    }
}

// Takes the bone and everything below it out of the skeleton: the back link, the membership entry
// and the registered name. A nested skeleton keeps its own members and only causes a rebuild of
// the ordered list.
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
                skeleton->members_.erase(member);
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
    // Erased last, because this list holds a reference to the bone that the steps above still use.
    childBones_.eraseObject(bone);
}

void BoneNode::setName(const std::string& name) {
    // Read before the base class overwrites it, since the registry entry is found under the old
    // name.
    std::string oldName = getName();
    Node::setName(name);
    if (!rootSkeleton_)
        return;
    auto& registry = rootSkeleton_->boneNodes_;
    BoneNode* registered = registry.at(oldName);
    // Setting the same name again also ends here: the registry already contains it, so the entry
    // stays as it is.
    if (registered && !registry.contains(name)) {
        // Held across the move, because erasing the entry drops the registry's reference before
        // the insert takes a new one.
        registered->retain();
        registry.erase(oldName);
        registry.insert(name, registered);
        registered->release();
    }
}

void BoneNode::setLocalZOrder(int localZOrder) {
    Node::setLocalZOrder(localZOrder);
    // The set of visible bones has not changed, so the order flag is enough: getOrderedBones sorts
    // the existing list again without walking the tree.
    if (rootSkeleton_)
        rootSkeleton_->boneOrderDirty_ = true;
}

void BoneNode::setVisible(bool visible) {
    if (visible == isVisible())
        return;
    Node::setVisible(visible);
    // Hiding a bone takes its whole branch out of the ordered list, so both the list and its order
    // are flagged.
    if (rootSkeleton_)
        rootSkeleton_->markDirty();
}

void BoneNode::setAnchorPoint(const engine::Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // The shape's vertices include the anchor offset, so they are rebuilt once the base class has
    // stored the new anchor.
    updateVertices();
}

void BoneNode::setContentSize(const engine::Size& contentSize) {
    Node::setContentSize(contentSize);
    updateVertices();
}

void BoneNode::addSkin(engine::Node* skin, bool display, bool hideOthers) {
    if (!skin)
        return;
    // The others are hidden before the new skin is added, and the new skin's own visibility then
    // follows display alone.
    if (hideOthers)
        for (engine::Node* other : skins_)
            other->setVisible(false);
    Node::addChild(skin);
    skin->setVisible(display);
}

// A node that is not among this bone's skins, null included, shows nothing; with hideOthers set,
// such a call hides all the skins.
void BoneNode::displaySkin(engine::Node* skin, bool hideOthers) {
    for (engine::Node* each : skins_) {
        if (each == skin)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
    }
}

// Names need not be unique among skins: each skin with a matching name is shown.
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

// Reaches only this bone's skins that support blending; child bones keep their own blend function.
void BoneNode::setBlendFunc(const engine::BlendFunc& blendFunc) {
    if (sameBlend(blendFunc, blendFunc_))
        return;
    blendFunc_ = blendFunc;
    for (engine::Node* skin : skins_)
        if (auto* blended = dynamic_cast<engine::BlendProtocol*>(skin))
            blended->setBlendFunc(blendFunc_);
}

// Lengths and widths come from files: clamped to the whole-number field, as converting a value
// beyond it would be undefined.
void BoneNode::setDebugDrawLength(float length) {
    length_ = engine::clampToType<int>(length);
    // A virtual call, so on a SkeletonNode this rebuilds the skeleton's shape instead of the
    // four-point bone shape.
    updateVertices();
}

void BoneNode::setDebugDrawWidth(float width) {
    width_ = engine::clampToType<int>(width);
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

// Builds a kite that points along x. With length 50 and width 20 the points are (5, -10), (0, 0),
// (5, 10) and (50, 0), each then moved by the anchor. Their order matters: onDraw and the
// skeleton's batch draw them as a triangle fan from the first point.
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
        // An empty box is skipped because it would pull the union towards the origin.
        if (!skin->isVisible() || box.equals(engine::Rect::ZERO))
            continue;
        widen(box, first, low, high);
        // Boxes from (0, 0) to (10, 10) and from (20, 5) to (30, 15) give the rectangle (0, 0, 30,
        // 15). The result is written only here, so it stays zero when no skin counts.
        result = engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    return result;
}

// The skins' rectangle is in bone space; the transform carries it into the parent's space.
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

// Runs before ~BoneNode empties childBones_, so bones still attached to the tree exist while their
// links to this skeleton are cleared. Without this, a bone kept alive elsewhere would point to a
// destroyed skeleton.
SkeletonNode::~SkeletonNode() {
    for (BoneNode* member : members_)
        if (member->rootSkeleton_ == this)
            member->rootSkeleton_ = nullptr;
    members_.clear();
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
    setGLProgramState(shapeProgramState());
    // A skeleton is its own root. This lets addChildBone register bones added directly to it, and
    // lets its own setVisible flag its list.
    rootSkeleton_ = this;
    return true;
}

// Builds two crossed diamonds of four points each. With length and width 20 the first is (0, -10),
// (2.5, 0), (-2.5, 0), (0, 10) and the second is (0, -2.5), (-10, 0), (10, 0), (0, 2.5). The
// points are in triangle strip order, and onDraw relies on the split at index 4.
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

// Works in two stages: a walk that collects the bones, then a sort by local z alone, whatever
// their depth in the tree. If childBones_ holds A, B, C with z -1, 0, 0, the walk gives C, B, A
// and the sort gives A, C, B. markDirty raises both flags, so a rebuilt list is sorted as well.
const engine::Vector<BoneNode*>& SkeletonNode::getOrderedBones() {
    if (boneListDirty_) {
        orderedBones_.clear();
        // A nested skeleton draws its own skins and bones when it is visited: neither it nor its
        // bones join this skeleton's list, or their skins would be drawn twice a frame.
        auto joins = [](BoneNode* bone) { return bone->isVisible() && !dynamic_cast<SkeletonNode*>(bone); };
        std::vector<BoneNode*> stack;
        for (BoneNode* bone : childBones_)
            if (joins(bone))
                stack.push_back(bone);
        while (!stack.empty()) {
            BoneNode* top = stack.back();
            stack.pop_back();
            orderedBones_.pushBack(top);
            // Children are reached only through a bone that joined, so a hidden bone keeps its
            // whole branch out of the list.
            for (BoneNode* child : top->childBones_)
                if (joins(child))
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

// Joins the skeleton's own skins with those of the bones below it. Each bone's rectangle is first
// brought into skeleton space so that the boxes can be compared, and the union is then carried
// into the parent's space.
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

// ---- Sorting, colour and drawing ----

void BoneNode::sortAllChildren() {
    if (!reorderChildDirty_)
        return;
    auto byZ = [](const auto* one, const auto* other) {
        return one->getLocalZOrder() < other->getLocalZOrder();
    };
    // childBones_ and skins_ repeat the contents of children_ and are walked on their own, so they
    // are sorted along with it. The base call comes last because it clears the flag tested above.
    std::sort(childBones_.begin(), childBones_.end(), byZ);
    std::sort(skins_.begin(), skins_.end(), byZ);
    Node::sortAllChildren();
}

void BoneNode::updateDisplayedOpacity(uint8_t) {
    if (!cascadeOpacityEnabled_)
        return;
    // Passes on the bone's displayed opacity as it stands; the parent's value is not multiplied
    // in.
    for (engine::Node* skin : skins_)
        skin->updateDisplayedOpacity(displayedOpacity_);
}

void BoneNode::updateDisplayedColor(const engine::Color3B&) {
    if (!cascadeColorEnabled_)
        return;
    for (engine::Node* skin : skins_)
        skin->updateDisplayedColor(displayedColor_);
}

void BoneNode::disableCascadeOpacity() {
    // Full opacity, like white in disableCascadeColor, is the neutral parent value, so it takes
    // the bone's influence off the skins.
    for (engine::Node* skin : skins_)
        skin->updateDisplayedOpacity(255);
}

void BoneNode::disableCascadeColor() {
    for (engine::Node* skin : skins_)
        skin->updateDisplayedColor(engine::Color3B::WHITE);
}

// The caller must provide room for N points at out. Dividing by w turns the result back into a
// plain 3D point; an affine matrix leaves w at 1.
template <size_t N>
void BoneNode::transformShape(const std::array<engine::Vec2, N>& shape, const engine::Mat4& modelView,
                              engine::Vec3* out) const {
    for (size_t i = 0; i < N; ++i) {
        engine::Vec4 point(shape[i].x, shape[i].y, positionZ_, 1.0f);
        modelView.transformVector(&point);
        out[i] = engine::Vec3(point.x / point.w, point.y / point.w, point.z / point.w);
    }
}

void BoneNode::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    drawTransform_ = transform;
    drawFlags_ = flags;
    customCommand_.init(globalZOrder_, transform, flags);
    // The callback captures this and the renderer gets the address of a member command, so the
    // node must stay alive until the command has run. Transform and flags are kept in members
    // because the arguments are gone by then.
    customCommand_.func = [this] { onDraw(drawTransform_, drawFlags_); };
    renderer->addCommand(&customCommand_);
    transformShape(vertices_, transform, viewVertices_.data());
}

void BoneNode::onDraw(const engine::Mat4& transform, uint32_t) {
    engine::GLProgramState* state = getGLProgramState();
    if (!state)
        return;
    state->apply(transform);
    pointShapeAttributes(viewVertices_.data(), colors_.data());
    engine::GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    engine::gl::drawArrays(GL_TRIANGLE_FAN, 0, 4);
    countDrawn(4);
}

// Draws children with negative z behind the bone's shape and the others in front: with z -1, 0 and
// 2, the first is visited, then the shape is drawn, then the other two. Inside a skeleton only
// child bones are visited, which still refreshes the matrices that visitBoneSkins and the batch
// read.
void BoneNode::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_)
        return;
    // Must come before the matrix is loaded, as it brings modelViewTransform_ up to date. The push
    // below needs its matching pop, so there is no early return between them.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    director_->pushMatrix(engine::MatrixStackType::MODELVIEW);
    director_->loadMatrix(engine::MatrixStackType::MODELVIEW, modelViewTransform_);

    // Inside a skeleton the skeleton draws this bone's shape in its batch and its skins in bone order.
    const bool drawSelf = isVisitableByVisitingCamera() && debugDrawEnabled_ && rootSkeleton_ == nullptr;
    auto skipped = [this](engine::Node* child) { return rootSkeleton_ && !dynamic_cast<BoneNode*>(child); };
    if (!children_.empty()) {
        // The first loop stops at the first child with z of 0 or more, so it depends on sorted
        // children.
        sortAllChildren();
        ptrdiff_t i = 0;
        for (; i < children_.size(); ++i) {
            engine::Node* child = children_.at(i);
            if (child->getLocalZOrder() >= 0)
                break;
            if (!skipped(child))
                child->visit(renderer, modelViewTransform_, flags);
        }
        if (drawSelf)
            draw(renderer, modelViewTransform_, flags);
        for (; i < children_.size(); ++i) {
            engine::Node* child = children_.at(i);
            if (!skipped(child))
                child->visit(renderer, modelViewTransform_, flags);
        }
    } else if (drawSelf) {
        draw(renderer, modelViewTransform_, flags);
    }
    director_->popMatrix(engine::MatrixStackType::MODELVIEW);
}

void SkeletonNode::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    drawTransform_ = transform;
    drawFlags_ = flags;
    customCommand_.init(globalZOrder_, transform, flags);
    customCommand_.func = [this] { onDraw(drawTransform_, drawFlags_); };
    renderer->addCommand(&customCommand_);
    transformShape(skeletonVertices_, transform, skeletonViewVertices_.data());
}

void SkeletonNode::onDraw(const engine::Mat4& transform, uint32_t) {
    engine::GLProgramState* state = getGLProgramState();
    if (!state)
        return;
    state->apply(transform);
    pointShapeAttributes(skeletonViewVertices_.data(), skeletonColors_.data());
    engine::GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    // Each diamond is a strip of its own; one strip of 8 points would add triangles joining the
    // two.
    engine::gl::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    engine::gl::drawArrays(GL_TRIANGLE_STRIP, 4, 4);
    countDrawn(8);
}

void SkeletonNode::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform,
                         uint32_t parentFlags) {
    if (!visible_)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    director_->pushMatrix(engine::MatrixStackType::MODELVIEW);
    director_->loadMatrix(engine::MatrixStackType::MODELVIEW, modelViewTransform_);

    if (!children_.empty()) {
        sortAllChildren();
        // Has to come before the skins below: it updates each visited bone's model-view matrix,
        // which visitBoneSkins loads. The skeleton's own skins are children too and are drawn
        // here.
        for (ptrdiff_t i = 0; i < children_.size(); ++i)
            children_.at(i)->visit(renderer, modelViewTransform_, flags);
    }
    for (BoneNode* bone : getOrderedBones())
        visitBoneSkins(renderer, bone);

    if (debugDrawEnabled_) {
        draw(renderer, modelViewTransform_, flags);
        batchTransform_ = modelViewTransform_;
        // A command separate from the one used in draw, since both are queued in the same frame
        // and each needs its own callback.
        batchCommand_.init(globalZOrder_, modelViewTransform_, parentFlags);
        batchCommand_.func = [this] { batchDrawAllSubBones(batchTransform_); };
        renderer->addCommand(&batchCommand_);
    }
    director_->popMatrix(engine::MatrixStackType::MODELVIEW);
}

void SkeletonNode::visitBoneSkins(engine::Renderer* renderer, BoneNode* bone) {
    if (!bone->isVisible())
        return;
    director_->pushMatrix(engine::MatrixStackType::MODELVIEW);
    director_->loadMatrix(engine::MatrixStackType::MODELVIEW, bone->getModelViewTransform());
    bone->sortAllChildren();
    // The bone's flags from its own visit are not kept, so the skins are told that the transform
    // changed and work out their matrices again.
    for (engine::Node* skin : bone->skins_)
        skin->visit(renderer, bone->getModelViewTransform(), engine::FLAGS_TRANSFORM_DIRTY);
    director_->popMatrix(engine::MatrixStackType::MODELVIEW);
}

void SkeletonNode::appendToSkeletonBatch(BoneNode* bone) {
    if (!bone->isVisitableByVisitingCamera())
        return;
    const size_t count = static_cast<size_t>(batchedVertexCount_);
    // Grows while fewer than 8 places are free, though one bone fills 4. From empty, the arrays
    // get 100 places; at 92 filled vertices the next bone still fits, and at 96 they grow to 196.
    // Both arrays are resized together because they share their indices.
    if (count + 8 > batchedVertices_.size()) {
        batchedVertices_.resize(count + 100);
        batchedColors_.resize(count + 100);
    }
    bone->transformShape(bone->vertices_, bone->getModelViewTransform(), &batchedVertices_[count]);
    for (size_t i = 0; i < 4; ++i)
        batchedColors_[count + i] = bone->colors_[i];
    batchedVertexCount_ += 4;
}

// Run by batchCommand_'s callback. The count restarts at zero while the arrays keep their size, so
// a steady skeleton stops allocating after its first frames. Each bone's points go through that
// bone's own matrix; transform only reaches the program state.
void SkeletonNode::batchDrawAllSubBones(const engine::Mat4& transform) {
    batchedVertexCount_ = 0;
    // Every visible bone's shape: the bones' own debug flags are not consulted.
    for (BoneNode* bone : getOrderedBones())
        appendToSkeletonBatch(bone);
    engine::GLProgramState* state = getGLProgramState();
    if (!state || batchedVertexCount_ == 0)
        return;
    state->apply(transform);
    // The array pointers are taken after all bones are appended, because growing the arrays can
    // move their storage.
    pointShapeAttributes(batchedVertices_.data(), batchedColors_.data());
    engine::GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    // One fan per bone: a single call over all the vertices would join every shape to the first
    // bone's first point.
    for (int first = 0; first < batchedVertexCount_; first += 4)
        engine::gl::drawArrays(GL_TRIANGLE_FAN, first, 4);
    countDrawn(batchedVertexCount_);
}

}  // namespace authoring::timeline
