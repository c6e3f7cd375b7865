/*
 * Implements the scene-graph node: its tree of children, its transforms, the enter and exit life
 * cycle, and the colour and opacity passed down the tree. Geometry setters store a value and raise
 * dirty flags; visit later folds those into matrices, sorts the children by local z order and
 * draws them around the node itself. Adding or removing a child of a running node fires the
 * child's life-cycle callbacks, which may change the tree, so nodes are held and their state is
 * read again afterwards. Actions, scheduled updates and listeners are kept by separate services
 * under the node's pointer, and pause or resume as the node exits or enters.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kFloatEpsilon = 1.1920929e-7f;

float toRadians(float degrees) {
    return degrees * kDegreesToRadians;
}

}  // namespace

// Strictly less-than, as std::stable_sort requires: two nodes with the same order compare as
// equivalent, so neither is moved past the other.
bool compareLocalZOrder(Node* a, Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder();
}

// The returned node is autoreleased, so a caller that wants to keep it must retain it or add it to
// a parent. A failed init deletes the node and returns null; the delete is harmless when the
// allocation itself gave null.
Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The services come from the director, so it must be able to supply them before the first node is
// built. The setters further down can swap each one later.
Node::Node() {
    director_ = Director::getInstance();
    actionManager_ = director_->getActionManager();
    scheduler_ = director_->getScheduler();
    eventDispatcher_ = director_->getEventDispatcher();
}

Node::~Node() {
    userObject_ = nullptr;
    dropGLProgramState();

    // Children held elsewhere can outlive this node. Their back pointer is cleared so that a later
    // removeFromParentAndCleanup or getScene on them does not follow a dead parent.
    for (Node* child : children_)
        child->parent_ = nullptr;

    removeAllComponents();
    ENGINE_SAFE_DELETE(componentContainer_);

    // The services file their entries under this pointer, so everything they hold must go before
    // the memory does. The pointers are cleared only afterwards, because stopAllActions does
    // nothing once actionManager_ is null.
    stopAllActions();
    if (scheduler_)
        scheduler_->unscheduleAllForTarget(this);
    actionManager_ = nullptr;
    scheduler_ = nullptr;

    if (eventDispatcher_) {
        eventDispatcher_->removeEventListenersForTarget(this);
        eventDispatcher_ = nullptr;
    }

    delete[] additionalTransform_;
    additionalTransform_ = nullptr;
}

std::string Node::getDescription() const {
    return "<Node | Tag = " + std::to_string(tag_);
}

// ---- Order ----

void Node::setLocalZOrder(int localZOrder) {
    if (localZOrder_ == localZOrder)
        return;
    // The parent sees the old order first (a batch node compares the two to know whether to
    // re-sort); it stores the new one, and so do we when it declines.
    if (parent_)
        parent_->reorderChild(this, localZOrder);
    localZOrder_ = localZOrder;
    if (eventDispatcher_)
        eventDispatcher_->setDirtyForNode(this);
}

// Unlike the local order, this does not involve the parent: no sibling list is sorted by it. Only
// the dispatcher is told, since listener order may depend on it.
void Node::setGlobalZOrder(float globalZOrder) {
    if (globalZOrder_ == globalZOrder)
        return;
    globalZOrder_ = globalZOrder;
    if (eventDispatcher_)
        eventDispatcher_->setDirtyForNode(this);
}

// ---- Geometry setters ----

namespace {

// Geometry reaching a node must be finite: a NaN or infinity (from a degenerate ease, a file, a
// division by zero upstream) would spread through every transform below it. Refused with a log
// line, at most a few per run so a per-frame source does not flood the log.
bool acceptFinite(const char* setter, std::initializer_list<float> values) {
    for (float value : values) {
        if (!std::isfinite(value)) {
            // One counter serves every setter, because the static belongs to this function and not
            // to the caller. After 16 lines in a run, refusals go on silently.
            static int logged = 0;
            if (logged < 16) {
                ++logged;
                engineLog("Node::%s: refused a value that is not finite", setter);
            }
            return false;
        }
    }
    return true;
}

}  // namespace

// Three flags with different lifetimes. transformDirty_ and inverseDirty_ are cleared by whichever
// getter first rebuilds its matrix, possibly long before drawing. transformUpdated_ lasts until
// processParentFlags, so a matrix read in between does not hide the move from the children, which
// learn of it through the flags passed down.
void Node::setDirtyFlags() {
    Director::setNeedsRedraw();
    transformDirty_ = inverseDirty_ = true;
    transformUpdated_ = true;
}

// As in the other geometry setters, an unchanged value returns before the flags are raised, so
// setting the same scale every frame neither asks for a redraw nor rebuilds a matrix.
void Node::setScaleX(float scaleX) {
    if (!acceptFinite("setScaleX", {scaleX}))
        return;
    if (scaleX_ == scaleX)
        return;
    scaleX_ = scaleX;
    setDirtyFlags();
}

void Node::setScaleY(float scaleY) {
    if (!acceptFinite("setScaleY", {scaleY}))
        return;
    if (scaleY_ == scaleY)
        return;
    scaleY_ = scaleY;
    setDirtyFlags();
}

void Node::setScaleZ(float scaleZ) {
    if (!acceptFinite("setScaleZ", {scaleZ}))
        return;
    if (scaleZ_ == scaleZ)
        return;
    scaleZ_ = scaleZ;
    setDirtyFlags();
}

void Node::setScale(float scale) {
    if (!acceptFinite("setScale", {scale}))
        return;
    if (scaleX_ == scale && scaleY_ == scale && scaleZ_ == scale)
        return;
    scaleX_ = scaleY_ = scaleZ_ = scale;
    setDirtyFlags();
}

// Leaves scaleZ_ alone, while the one-argument overload sets all three axes.
void Node::setScale(float scaleX, float scaleY) {
    if (!acceptFinite("setScale", {scaleX, scaleY}))
        return;
    if (scaleX_ == scaleX && scaleY_ == scaleY)
        return;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    setDirtyFlags();
}

void Node::setPosition(float x, float y) {
    if (!acceptFinite("setPosition", {x, y}))
        return;
    if (position_.x == x && position_.y == y)
        return;
    position_.x = x;
    position_.y = y;
    setDirtyFlags();
    // An explicit position ends normalized placement; otherwise processParentFlags would overwrite
    // it when the parent's size next changes.
    usingNormalizedPosition_ = false;
}

void Node::getPosition(float* x, float* y) const {
    if (x)
        *x = position_.x;
    if (y)
        *y = position_.y;
}

// Only records the fraction. The real position is worked out in processParentFlags, where the
// parent's size is known, so position_ keeps its old value until the next visit.
void Node::setNormalizedPosition(const Vec2& position) {
    if (!acceptFinite("setNormalizedPosition", {position.x, position.y}))
        return;
    if (normalizedPosition_.equals(position))
        return;
    normalizedPosition_ = position;
    usingNormalizedPosition_ = true;
    normalizedPositionDirty_ = true;
    setDirtyFlags();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionZ(float positionZ) {
    if (!acceptFinite("setPositionZ", {positionZ}))
        return;
    if (positionZ_ == positionZ)
        return;
    positionZ_ = positionZ;
    setDirtyFlags();
}

void Node::setSkewX(float skewX) {
    if (!acceptFinite("setSkewX", {skewX}))
        return;
    if (skewX_ == skewX)
        return;
    skewX_ = skewX;
    setDirtyFlags();
}

void Node::setSkewY(float skewY) {
    if (!acceptFinite("setSkewY", {skewY}))
        return;
    if (skewY_ == skewY)
        return;
    skewY_ = skewY;
    setDirtyFlags();
}

void Node::setAnchorPoint(const Vec2& point) {
    if (!acceptFinite("setAnchorPoint", {point.x, point.y}))
        return;
    if (point.equals(anchorPoint_))
        return;
    anchorPoint_ = point;
    // anchorPointInPoints_ is derived from both the anchor and the content size, so both setters
    // must recompute it. An anchor of (0.5, 0.5) on a 200 by 100 node gives (100, 50).
    anchorPointInPoints_.set(contentSize_.width * anchorPoint_.x, contentSize_.height * anchorPoint_.y);
    setDirtyFlags();
}

void Node::setContentSize(const Size& size) {
    if (!acceptFinite("setContentSize", {size.width, size.height}))
        return;
    if (size.equals(contentSize_))
        return;
    contentSize_ = size;
    anchorPointInPoints_.set(contentSize_.width * anchorPoint_.x, contentSize_.height * anchorPoint_.y);
    // Read in processParentFlags, which passes it down as FLAGS_CONTENT_SIZE_DIRTY so that
    // children with a normalized position place themselves again.
    contentSizeDirty_ = true;
    setDirtyFlags();
}

void Node::setVisible(bool visible) {
    Director::setNeedsRedraw();
    if (visible == visible_)
        return;
    visible_ = visible;
    // A hidden node returns from visit before it looks at its parent's flags, so it misses moves
    // made meanwhile. Raising its own flags on reappearing forces modelViewTransform_ to be
    // rebuilt.
    if (visible_)
        setDirtyFlags();
}

void Node::setRotation(float rotation) {
    if (!acceptFinite("setRotation", {rotation}))
        return;
    if (rotationZ_X_ == rotation)
        return;
    rotationZ_X_ = rotationZ_Y_ = rotation;
    setDirtyFlags();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (!acceptFinite("setRotation3D", {rotation.x, rotation.y, rotation.z}))
        return;
    if (rotationX_ == rotation.x && rotationY_ == rotation.y && rotationZ_X_ == rotation.z)
        return;
    setDirtyFlags();
    rotationX_ = rotation.x;
    rotationY_ = rotation.y;
    rotationZ_Y_ = rotationZ_X_ = rotation.z;
    updateRotationQuat();
}

// The quaternion is the source here and the angles are derived from it, the reverse of the angle
// setters. Both forms must agree, because a later setRotation rebuilds the quaternion from the
// stored angles.
void Node::setRotationQuat(const Quaternion& quat) {
    rotationQuat_ = quat;
    updateRotation3D();
    setDirtyFlags();
}

void Node::setRotationSkewX(float rotationX) {
    if (!acceptFinite("setRotationSkewX", {rotationX}))
        return;
    if (rotationZ_X_ == rotationX)
        return;
    rotationZ_X_ = rotationX;
    setDirtyFlags();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (!acceptFinite("setRotationSkewY", {rotationY}))
        return;
    if (rotationZ_Y_ == rotationY)
        return;
    rotationZ_Y_ = rotationY;
    setDirtyFlags();
    updateRotationQuat();
}

// Builds the quaternion from half angles. The z angle is negated, so positive degrees turn
// clockwise with y pointing up: for z = 90 and no x or y, halfRadZ is -45 degrees, giving z =
// -0.7071 and w = 0.7071.
void Node::updateRotationQuat() {
    // A skew-rotation (unequal z angles) keeps z out of the quaternion; the local transform applies
    // the two z angles itself.
    float halfRadX = toRadians(rotationX_ / 2.0f);
    float halfRadY = toRadians(rotationY_ / 2.0f);
    float halfRadZ = rotationZ_X_ == rotationZ_Y_ ? -toRadians(rotationZ_X_ / 2.0f) : 0.0f;
    float cx = std::cos(halfRadX), sx = std::sin(halfRadX);
    float cy = std::cos(halfRadY), sy = std::sin(halfRadY);
    float cz = std::cos(halfRadZ), sz = std::sin(halfRadZ);
    rotationQuat_.x = sx * cy * cz - cx * sy * sz;
    rotationQuat_.y = cx * sy * cz + sx * cy * sz;
    rotationQuat_.z = cx * cy * sz - sx * sy * cz;
    rotationQuat_.w = cx * cy * cz + sx * sy * sz;
}

// Inverse of updateRotationQuat, with the same negated z. For z = -0.7071, w = 0.7071 the atan2
// receives about (-1, 0) and gives -90 degrees, stored as 90. Both z angles get the same value, so
// a skew-rotation ends here.
void Node::updateRotation3D() {
    float x = rotationQuat_.x, y = rotationQuat_.y, z = rotationQuat_.z, w = rotationQuat_.w;
    rotationX_ = std::atan2(2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y));
    float sy = 2.0f * (y * w - x * z);
    // Rounding can carry the sine slightly past 1 when the y angle is near 90 degrees, and asin
    // would then return NaN.
    sy = std::clamp(sy, -1.0f, 1.0f);
    rotationY_ = std::asin(sy);
    rotationZ_X_ = std::atan2(2.0f * (x * y + z * w), 1.0f - 2.0f * (y * y + z * z));
    rotationX_ *= kRadiansToDegrees;
    rotationY_ *= kRadiansToDegrees;
    rotationZ_X_ = rotationZ_Y_ = -rotationZ_X_ * kRadiansToDegrees;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == ignoreAnchorPointForPosition_)
        return;
    ignoreAnchorPointForPosition_ = ignore;
    setDirtyFlags();
}

// ---- Children ----

bool Node::canAdopt(const Node* child, const char* caller) const {
    if (!child) {
        engineLog("Node::%s: refused a null child", caller);
        return false;
    }
    if (child->parent_) {
        engineLog("Node::%s: refused a child that already has a parent", caller);
        return false;
    }
    // Starts at this node, so adding a node to itself is caught too. A child with a parent was
    // refused above, so beyond that only the root of this node's own tree can match: with A over B
    // over C, C.addChild(A) walks C, B, A and stops there. Letting it through would make every
    // walk up the parents endless.
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->parent_) {
        if (ancestor == child) {
            engineLog("Node::%s: refused a node as a child of itself or of its own descendant", caller);
            return false;
        }
    }
    return true;
}

void Node::addChild(Node* child) {
    // Checked here as well as in the overload called next, because the child's stored order and
    // name are read to make that call and a null child would crash.
    if (!canAdopt(child, "addChild"))
        return;
    addChild(child, child->localZOrder_, child->name_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!canAdopt(child, "addChild"))
        return;
    addChild(child, localZOrder, child->name_);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child, "addChild"))
        return;
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(child, "addChild"))
        return;
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

// Common end of the addChild overloads; setTag chooses whether the tag or the name is applied, and
// the other is left as it was. Callers must have passed canAdopt first, since nothing is checked
// again here.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    // The child's enter callbacks may take this node (or the child) out of the tree.
    const RefPtr<Node> hold = holdWhileAlive(this);
    const RefPtr<Node> holdChild(child);
    Director::setNeedsRedraw();
    if (children_.empty())
        childrenAlloc();
    transformUpdated_ = true;
    reorderChildDirty_ = true;
    children_.pushBack(child);
    child->storeLocalZOrder(localZOrder);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    // The parent is set before onEnter so that the child's callbacks can already reach this node
    // and its scene. The camera mask replaces the mask of the child's whole subtree.
    child->setParent(this);
    child->setCameraMask(cameraMask_, true);
    // A node that is not running leaves the child un-entered; its own onEnter will reach the child
    // later.
    if (running_) {
        child->onEnter();
        // Re-checked: the enter callbacks may have ended this node's run or moved the child.
        if (running_ && transitionFinished_ && child->getParent() == this)
            child->onEnterTransitionDidFinish();
    }
    // Recomputes from this node downwards, which gives the new child its inherited colour; its
    // siblings are recomputed along the way.
    if (cascadeColorEnabled_)
        updateCascadeColor();
    if (cascadeOpacityEnabled_)
        updateCascadeOpacity();
}

// Looks at direct children only and returns the first match in list order. With duplicate tags, a
// sort may therefore change which child is found.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child && child->tag_ == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    size_t hash = std::hash<std::string>()(name);
    for (Node* child : children_) {
        // Comparing the stored hash first skips most string comparisons. The names are still
        // compared, because different names can share a hash.
        if (child->hashOfName_ == hash && child->name_ == name)
            return child;
    }
    return nullptr;
}

// Changes only the back pointer; the caller must keep the parent's child list in step. The flags
// are raised because the same local transform now gives a different place in the world.
void Node::setParent(Node* parent) {
    parent_ = parent;
    setDirtyFlags();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_)
        parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (children_.empty() || !child)
        return;
    const RefPtr<Node> hold = holdWhileAlive(this);  // the child's exit callbacks may remove this node too
    ptrdiff_t index = children_.getIndex(child);
    if (index != -1)
        detachChild(child, index, cleanup);
}

// Order matters: exit callbacks run first, then cleanup, and only then is the parent cleared, so
// the callbacks still see the child in its tree. Without cleanup its actions and scheduled calls
// are only paused, and resume if it is added to a running node again.
void Node::detachChild(Node* child, ptrdiff_t index, bool doCleanup) {
    Director::setNeedsRedraw();
    // Both live through the child's exit callbacks: they may release other owners of either.
    const RefPtr<Node> hold = holdWhileAlive(this);
    const RefPtr<Node> holdChild(child);
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
        child->cleanup();
    // The callbacks may have detached the child themselves (and given it another parent), and
    // changed the list; find the child again.
    if (child->getParent() == this)
        child->setParent(nullptr);
    // The old index is tried first and the list searched only if it no longer fits. A result of -1
    // means a nested removal already erased the child.
    if (index >= children_.size() || children_.at(index) != child)
        index = children_.getIndex(child);
    if (index != -1 && child->getParent() == nullptr)
        children_.erase(index);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    const RefPtr<Node> hold = holdWhileAlive(this);  // an exit callback may remove this node as well
    // The loop walks a retained copy because callbacks may add, remove or reorder children.
    // Clearing a child's parent marks it for the sweep below, which erases entries whose parent is
    // no longer this node.
    const std::vector<RefPtr<Node>> children = retainedSnapshot<Node>(children_);
    for (const RefPtr<Node>& child : children) {
        if (child->getParent() != this)
            continue;  // a callback already took it out
        if (running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        if (child->getParent() == this)
            child->setParent(nullptr);
    }
    // Children the callbacks added meanwhile stay; from the back, so each erase moves little.
    for (ptrdiff_t i = children_.size() - 1; i >= 0; --i) {
        if (i < children_.size() && children_.at(i)->getParent() != this)
            children_.erase(i);
    }
}

// Stores the order and marks the list; the sort waits for the next visit, so many changes in one
// frame cost one sort.
void Node::reorderChild(Node* child, int localZOrder) {
    Director::setNeedsRedraw();
    if (!child)
        return;
    reorderChildDirty_ = true;
    child->storeLocalZOrder(localZOrder);
}

void Node::sortAllChildren() {
    if (!reorderChildDirty_)
        return;
    // Must be stable: children of equal order keep their sequence, so the one added later is drawn
    // on top. A(0), B(0), C(-1) become C, A, B.
    std::stable_sort(children_.begin(), children_.end(), compareLocalZOrder);
    reorderChildDirty_ = false;
}

// Through getChildren, so a node that answers for another's children (a scroll view and its inner
// container) hands touches to the nodes it shows.
EventNode* Node::getEventChildAt(std::size_t index) const {
    const Vector<Node*>& children = getChildren();
    if (static_cast<ptrdiff_t>(index) >= children.size())
        return nullptr;
    return children.at(static_cast<ptrdiff_t>(index));
}

// Keeps the hash in step with the name; getChildByName would miss a node whose name_ was changed
// without it.
void Node::setName(const std::string& name) {
    name_ = name;
    hashOfName_ = std::hash<std::string>()(name);
}

void Node::setUserObject(Ref* userObject) {
    userObject_ = userObject;
}

// ---- Program ----

// A program state may be shared (the cache's per program) and outlive this node: it forgets the
// node as its binding when the node lets go of it.
void Node::dropGLProgramState() {
    // Another node sharing the state may have bound itself since, and its binding must not be
    // cleared.
    if (glProgramState_ && glProgramState_->getNodeBinding() == this)
        glProgramState_->setNodeBinding(nullptr);
    glProgramState_ = nullptr;
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == glProgramState_)
        return;
    dropGLProgramState();
    glProgramState_ = glProgramState;
    if (glProgramState_)
        glProgramState_->setNodeBinding(this);
}

// Passing the program already in use keeps the current state object. A null program leaves the
// node without a state, and getGLProgram then returns null.
void Node::setGLProgram(GLProgram* program) {
    if (glProgramState_ && glProgramState_->getGLProgram() == program)
        return;
    dropGLProgramState();
    if (!program)
        return;
    glProgramState_ = GLProgramState::getOrCreateWithProgram(program);
    if (glProgramState_)
        glProgramState_->setNodeBinding(this);
}

GLProgram* Node::getGLProgram() const {
    return glProgramState_ ? glProgramState_->getGLProgram() : nullptr;
}

// ---- Life cycle ----

void Node::onEnter() {
    RefPtr<Node> hold(this);                     // a callback below may take this node out of its parent
    if (const auto callback = onEnterCallback_)  // a copy: the callback may set another
        callback();
    if (componentContainer_ && !componentContainer_->isEmpty())
        componentContainer_->onEnter();
    transitionFinished_ = false;
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        RefPtr<Node>(children_.at(i))->onEnter();  // held: an override reads its members after calling out
    resume();
    running_ = true;
}

void Node::onEnterTransitionDidFinish() {
    RefPtr<Node> hold(this);  // a callback below may take this node out of its parent
    if (const auto callback = onEnterTransitionDidFinishCallback_)  // a copy: the callback may set another
        callback();
    // Also read by addChildHelper: a child added after this point gets its transition-finished
    // call at once, while one added earlier waits for the loop here.
    transitionFinished_ = true;
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        RefPtr<Node>(children_.at(i))
            ->onEnterTransitionDidFinish();  // held: an override reads its members after calling out
}

void Node::onExitTransitionDidStart() {
    RefPtr<Node> hold(this);  // a callback below may take this node out of its parent
    if (const auto callback = onExitTransitionDidStartCallback_)  // a copy: the callback may set another
        callback();
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        RefPtr<Node>(children_.at(i))
            ->onExitTransitionDidStart();  // held: an override reads its members after calling out
}

void Node::onExit() {
    // A callback below that takes this node out of the tree another way leaves it once: the
    // nested exit finds this one under way and does nothing.
    if (exiting_)
        return;
    RefPtr<Node> hold(this);  // a callback below may take this node out of its parent
    exiting_ = true;
    if (const auto callback = onExitCallback_)  // a copy: the callback may set another
        callback();
    if (componentContainer_ && !componentContainer_->isEmpty())
        componentContainer_->onExit();
    pause();
    // Cleared before the children exit, so a child added from one of their callbacks is not
    // entered into a tree that is being left.
    running_ = false;
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        RefPtr<Node>(children_.at(i))->onExit();  // held: an override reads its members after calling out
    exiting_ = false;
}

// Goes further than pause: actions and scheduled calls of the whole subtree are dropped, and a
// later onEnter has nothing to resume for them.
void Node::cleanup() {
    stopAllActions();
    if (scheduler_)
        scheduler_->unscheduleAllForTarget(this);
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        RefPtr<Node>(children_.at(i))->cleanup();  // held: an override reads its members after calling out
}

// ---- Drawing ----

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

// Draws with the matrix left by the last visit, so the node must have been visited for its place
// to be current.
void Node::draw() {
    draw(director_->getRenderer(), modelViewTransform_, FLAGS_TRANSFORM_DIRTY);
}

// Entry point for starting a visit outside a parent's visit: it takes the current top of the
// model-view stack as parent and forces the transform flag, so the matrix is rebuilt whatever the
// node's own flags say.
void Node::visit() {
    const Mat4& parentTransform = director_->getMatrix(Director::MatrixStackType::MODELVIEW);
    visit(director_->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // Must come before the flags are gathered, because setDirtyFlags raises the transformUpdated_
    // read below. position_ is written directly, since setPosition would switch normalized
    // placement off. With a parent of 400 by 300, (0.5, 0.1) becomes (200, 30).
    if (usingNormalizedPosition_ && ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || normalizedPositionDirty_)) {
        // A node without a parent has nothing to be relative to: it keeps its position (and the
        // pending normalized one) until it gets a parent.
        if (parent_) {
            const Size& size = parent_->getContentSize();
            position_.x = normalizedPosition_.x * size.width;
            position_.y = normalizedPosition_.y * size.height;
            setDirtyFlags();
            normalizedPositionDirty_ = false;
        }
    }
    uint32_t flags = parentFlags;
    if (transformUpdated_)
        flags |= FLAGS_TRANSFORM_DIRTY;
    if (contentSizeDirty_)
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // The parent's flags count as much as the node's own: a still node under a moving parent needs
    // a new matrix. transformUpdated_ is cleared only afterwards, because getNodeToParentTransform
    // reads it when an additional transform is set.
    if (flags & FLAGS_DIRTY_MASK)
        modelViewTransform_ = parentTransform * getNodeToParentTransform();
    transformUpdated_ = false;
    contentSizeDirty_ = false;
    return flags;
}

// With no visiting camera the node counts as visible. Otherwise the camera's flag must share a bit
// with the mask: mask 3 accepts flag 2 but not flag 4.
bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr || (camera->getCameraFlag() & cameraMask_) != 0;
}

// Children with negative z order are drawn first, then the node, then the rest: orders -1, 0 and 2
// give -1, the node, 0, 2. The camera test covers only this node's own draw; children are visited
// regardless and test their own masks. A hidden node skips its whole subtree.
void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_)
        return;
    // A visit-time callback below may remove this node: the children read its transform.
    const RefPtr<Node> hold(this);
    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    director_->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director_->loadMatrix(Director::MatrixStackType::MODELVIEW, modelViewTransform_);

    bool visibleByCamera = isVisitableByVisitingCamera();
    if (!children_.empty()) {
        sortAllChildren();
        ptrdiff_t i = 0;
        // Each child is held through its visit: an override may read its members after a callback
        // that took it out.
        for (; i < children_.size(); ++i) {
            const RefPtr<Node> child = children_.at(i);
            if (child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, modelViewTransform_, flags);
        }
        if (visibleByCamera)
            draw(renderer, modelViewTransform_, flags);
        for (; i < children_.size(); ++i)
            RefPtr<Node>(children_.at(i))->visit(renderer, modelViewTransform_, flags);
    } else if (visibleByCamera) {
        draw(renderer, modelViewTransform_, flags);
    }

    director_->popMatrix(Director::MatrixStackType::MODELVIEW);
}

// Climbs to the root and returns it only if it is a Scene. A detached subtree gives null, and so
// does a node without a parent.
Scene* Node::getScene() const {
    if (!parent_)
        return nullptr;
    Node* root = parent_;
    while (root->parent_)
        root = root->parent_;
    return dynamic_cast<Scene*>(root);
}

// The box is in the parent's coordinates, because the content rectangle goes through the local
// transform only.
Rect Node::getBoundingBox() const {
    Rect rect(0, 0, contentSize_.width, contentSize_.height);
    return rectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// ---- Services ----

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == eventDispatcher_)
        return;
    if (eventDispatcher_)
        eventDispatcher_->removeEventListenersForTarget(this, false);
    eventDispatcher_ = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == actionManager_)
        return;
    if (actionManager_)
        actionManager_->removeAllActionsFromTarget(this);
    actionManager_ = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == scheduler_)
        return;
    if (scheduler_)
        scheduler_->unscheduleAllForTarget(this);
    scheduler_ = scheduler;
}

// An action given to a node that is not running is added paused and starts with the resume in
// onEnter. Without an action manager the action is returned but never runs.
Action* Node::runAction(Action* action) {
    if (actionManager_)
        actionManager_->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    if (actionManager_)
        actionManager_->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (actionManager_)
        actionManager_->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (!actionManager_)
        return;
    if (Action* action = actionManager_->getActionByTag(tag, this))
        actionManager_->removeAction(action);
}

Action* Node::getActionByTag(int tag) {
    return actionManager_ ? actionManager_->getActionByTag(tag, this) : nullptr;
}

ptrdiff_t Node::getNumberOfRunningActions() const {
    return actionManager_ ? static_cast<ptrdiff_t>(actionManager_->countRunningActions(this)) : 0;
}

// updateWanted_ records that the update was asked for explicitly, as opposed to an entry made only
// to feed components, which goes through scheduleUpdateEntry alone.
void Node::scheduleUpdateWithPriority(int priority) {
    updateWanted_ = true;
    scheduleUpdateEntry(priority);
}

void Node::scheduleUpdateEntry(int priority) {
    if (!scheduler_)
        return;
    scheduler_->schedulePerFrame(
        [this](float dt) {
            // The update may remove the node from its parent and drop the last reference, so it is
            // held until the call returns.
            RefPtr<Node> hold(this);
            update(dt);
        },
        this, priority, !running_, [this] { return isUpdateBusy(); });
}

void Node::unscheduleUpdate() {
    updateWanted_ = false;
    if (scheduler_)
        scheduler_->unscheduleUpdate(this);
}

bool Node::isUpdateBusy() const {
    return updateWanted_ || componentsUpdateBusy();
}

bool Node::componentsUpdateBusy() const {
    return componentContainer_ && componentContainer_->isUpdateBusy();
}

void Node::resume() {
    if (scheduler_)
        scheduler_->resumeTarget(this);
    if (actionManager_)
        actionManager_->resumeTarget(this);
    if (eventDispatcher_)
        eventDispatcher_->resumeEventListenersForTarget(this, false);
}

void Node::pause() {
    if (scheduler_)
        scheduler_->pauseTarget(this);
    if (actionManager_)
        actionManager_->pauseTarget(this);
    if (eventDispatcher_)
        eventDispatcher_->pauseEventListenersForTarget(this, false);
}

// The base update is what feeds the components, so an override that does not call it leaves them
// without their per-frame call.
void Node::update(float delta) {
    if (componentContainer_ && !componentContainer_->isEmpty())
        componentContainer_->visit(delta);
}

void Node::updateTransform() {
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateTransform();
}

// ---- Transforms ----

const Mat4& Node::getNodeToParentTransform() const {
    if (transformDirty_) {
        float x = position_.x;
        float y = position_.y;
        float z = positionZ_;
        // The anchor added here is unscaled. At scale 1 it cancels the anchor offset subtracted
        // below and the node's origin lands on position_; at other scales the node still grows
        // around its anchor.
        if (ignoreAnchorPointForPosition_) {
            x += anchorPointInPoints_.x;
            y += anchorPointInPoints_.y;
        }
        bool needsSkewMatrix = skewX_ != 0.0f || skewY_ != 0.0f;
        Vec2 anchorPoint(anchorPointInPoints_.x * scaleX_, anchorPointInPoints_.y * scaleY_);
        // Without skew this cancels the anchor added back in the translation, leaving the plain
        // position. With skew the anchor has to be removed after the skew matrix instead, at the
        // end of the block.
        if (!needsSkewMatrix && !anchorPointInPoints_.isZero()) {
            x += -anchorPoint.x;
            y += -anchorPoint.y;
        }

        Mat4 translation;
        Mat4::createTranslation(x + anchorPoint.x, y + anchorPoint.y, z, &translation);
        Mat4::createRotation(rotationQuat_, &transform_);

        // Here the quaternion holds no z turn, so both angles are applied from the left:
        // rotationZ_Y_ turns the local x axis and rotationZ_X_ the local y axis. With X = 0 and Y
        // = 90 the x axis becomes (0, -1) and the y axis stays (0, 1). The old entries are copied
        // first because each result needs values that are being overwritten.
        if (rotationZ_X_ != rotationZ_Y_) {
            float radiansX = -toRadians(rotationZ_X_);
            float radiansY = -toRadians(rotationZ_Y_);
            float cx = std::cos(radiansX), sx = std::sin(radiansX);
            float cy = std::cos(radiansY), sy = std::sin(radiansY);
            float m0 = transform_.m[0], m1 = transform_.m[1], m4 = transform_.m[4];
            float m5 = transform_.m[5], m8 = transform_.m[8], m9 = transform_.m[9];
            transform_.m[0] = cy * m0 - sx * m1;
            transform_.m[4] = cy * m4 - sx * m5;
            transform_.m[8] = cy * m8 - sx * m9;
            transform_.m[1] = sy * m0 + cx * m1;
            transform_.m[5] = sy * m4 + cx * m5;
            transform_.m[9] = sy * m8 + cx * m9;
        }
        transform_ = translation * transform_;
        // Moves by the scaled anchor because the scale is applied afterwards, to the axis columns
        // only. Position (100, 50), anchor (20, 10) and scale 2 put the origin at (60, 30), and
        // the anchor maps to 60 + 40 and 30 + 20, back on the position.
        transform_.translate(-anchorPoint.x, -anchorPoint.y, 0.0f);

        if (scaleX_ != 1.0f) {
            transform_.m[0] *= scaleX_;
            transform_.m[1] *= scaleX_;
            transform_.m[2] *= scaleX_;
        }
        if (scaleY_ != 1.0f) {
            transform_.m[4] *= scaleY_;
            transform_.m[5] *= scaleY_;
            transform_.m[6] *= scaleY_;
        }
        if (scaleZ_ != 1.0f) {
            transform_.m[8] *= scaleZ_;
            transform_.m[9] *= scaleZ_;
            transform_.m[10] *= scaleZ_;
        }

        if (needsSkewMatrix) {
            // Laid out by columns, so x gains tan(skewX_) times y and y gains tan(skewY_) times x.
            // A skewX_ of 45 degrees moves the point (0, 10) to (10, 10).
            float skMatrix[16] = {1.0f,
                                  std::tan(toRadians(skewY_)),
                                  0,
                                  0,
                                  std::tan(toRadians(skewX_)),
                                  1.0f,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1};
            transform_ = transform_ * Mat4(skMatrix);
            if (!anchorPointInPoints_.isZero()) {
                float px = anchorPointInPoints_.x;
                float py = anchorPointInPoints_.y;
                // Same as multiplying on the right by a translation of minus the unscaled anchor,
                // written out for the two entries it changes.
                transform_.m[12] += transform_.m[0] * -px + transform_.m[4] * -py;
                transform_.m[13] += transform_.m[1] * -px + transform_.m[5] * -py;
            }
        }
    }

    // Slot 1 keeps the node's own matrix and slot 0 the extra one. The product always starts from
    // slot 1, so repeated calls before the next visit give the same result instead of applying the
    // extra transform again.
    if (additionalTransform_) {
        if (transformDirty_)
            additionalTransform_[1] = transform_;
        if (transformUpdated_)
            transform_ = additionalTransform_[1] * additionalTransform_[0];
    }
    transformDirty_ = additionalTransformDirty_ = false;
    return transform_;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return matrixToAffineTransform(getNodeToParentTransform());
}

// Multiplies each parent's matrix on the left until it reaches the ancestor, whose own transform
// is left out. A null ancestor, or one that is not above this node, takes the walk to the root and
// yields the world transform.
Mat4 Node::getNodeToParentTransform(Node* ancestor) const {
    Mat4 t(getNodeToParentTransform());
    for (Node* p = parent_; p != nullptr && p != ancestor; p = p->getParent())
        t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const {
    AffineTransform t(getNodeToParentAffineTransform());
    for (Node* p = parent_; p != nullptr && p != ancestor; p = p->getParent())
        t = affineTransformConcat(t, p->getNodeToParentAffineTransform());
    return t;
}

// The matrix replaces the one built from position, rotation and scale, and lasts until a geometry
// setter marks the local transform dirty again. The stored fields are not changed to match it.
void Node::setNodeToParentTransform(const Mat4& transform) {
    transform_ = transform;
    transformDirty_ = false;
    transformUpdated_ = true;
    if (additionalTransform_)
        additionalTransform_[1] = transform;
}

const Mat4& Node::getParentToNodeTransform() const {
    if (inverseDirty_) {
        inverse_ = getNodeToParentTransform().getInversed();
        inverseDirty_ = false;
    }
    return inverse_;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return matrixToAffineTransform(getParentToNodeTransform());
}

Mat4 Node::getNodeToWorldTransform() const {
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return getNodeToParentAffineTransform(nullptr);
}

// Built and inverted afresh on each call, because a node is not told when an ancestor moves. Only
// the inverse to the direct parent is cached, so keep the result when converting many points.
Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return affineTransformInvert(getNodeToWorldAffineTransform());
}

// Treats the point as lying at z = 0 and drops the resulting z, so it suits flat scenes. For nodes
// turned in 3D, isScreenPointInRect casts a ray instead.
Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Mat4 transform = getWorldToNodeTransform();
    Vec3 result;
    transform.transformPoint(Vec3(worldPoint.x, worldPoint.y, 0.0f), &result);
    return Vec2(result.x, result.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Mat4 transform = getNodeToWorldTransform();
    Vec3 result;
    transform.transformPoint(Vec3(nodePoint.x, nodePoint.y, 0.0f), &result);
    return Vec2(result.x, result.y);
}

// The AR variants measure from the anchor point instead of the lower left corner: on a 200 by 100
// node anchored at its centre, node-space (100, 50) becomes (0, 0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - anchorPointInPoints_;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorPointInPoints_);
}

// The matrix is copied, so the caller keeps its own. On first use slot 1 is seeded with the
// current local matrix, because getNodeToParentTransform refills it only when the local transform
// is dirty.
void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform == nullptr) {
        delete[] additionalTransform_;
        additionalTransform_ = nullptr;
    } else {
        if (!additionalTransform_) {
            additionalTransform_ = new Mat4[2];
            additionalTransform_[1] = transform_;
        }
        additionalTransform_[0] = *additionalTransform;
    }
    transformUpdated_ = additionalTransformDirty_ = inverseDirty_ = true;
}

// ---- Components ----

bool Node::addComponent(Component* component) {
    if (!component)
        return false;
    if (!componentContainer_)
        componentContainer_ = new ComponentContainer(this);
    // The node's update feeds the components; paused while the node is not running.
    scheduleUpdateEntry(0);
    return componentContainer_->add(component);
}

Component* Node::getComponent(const std::string& name) {
    return componentContainer_ ? componentContainer_->get(name) : nullptr;
}

bool Node::removeComponent(const std::string& name) {
    return componentContainer_ ? componentContainer_->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return componentContainer_ ? componentContainer_->remove(component) : false;
}

void Node::removeAllComponents() {
    if (componentContainer_)
        componentContainer_->removeAll();
}

// ---- Colour and opacity ----

void Node::setOpacity(uint8_t opacity) {
    displayedOpacity_ = realOpacity_ = opacity;
    updateCascadeOpacity();
}

// Scales the node's own value by the parent's and drops the fraction: 200 under 127 gives 99.
// realOpacity_ is left alone, so the node regains its full value when the parent does.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    Director::setNeedsRedraw();
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255.0);
    updateColor();
    if (cascadeOpacityEnabled_) {
        for (ptrdiff_t i = 0; i < children_.size(); ++i)
            children_.at(i)->updateDisplayedOpacity(displayedOpacity_);
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (cascadeOpacityEnabled_ == cascadeOpacityEnabled)
        return;
    cascadeOpacityEnabled_ = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

// Starts from the parent's displayed value, which already includes the ancestors above it, or from
// 255 when the parent does not cascade.
void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (parent_ && parent_->isCascadeOpacityEnabled())
        parentOpacity = parent_->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    displayedOpacity_ = realOpacity_;
    // 255 leaves each child with its own opacity. It must be sent once here, because
    // updateDisplayedOpacity no longer reaches the children when cascading is off.
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color) {
    displayedColor_ = realColor_ = color;
    updateCascadeColor();
}

// Works like the opacity pass, per channel, with white as the neutral parent colour. updateColor
// runs after the new value is stored, so that an override such as LayerColor's can use it.
void Node::updateDisplayedColor(const Color3B& parentColor) {
    Director::setNeedsRedraw();
    displayedColor_.r = static_cast<uint8_t>(realColor_.r * parentColor.r / 255.0);
    displayedColor_.g = static_cast<uint8_t>(realColor_.g * parentColor.g / 255.0);
    displayedColor_.b = static_cast<uint8_t>(realColor_.b * parentColor.b / 255.0);
    updateColor();
    if (cascadeColorEnabled_) {
        for (ptrdiff_t i = 0; i < children_.size(); ++i)
            children_.at(i)->updateDisplayedColor(displayedColor_);
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (cascadeColorEnabled_ == cascadeColorEnabled)
        return;
    cascadeColorEnabled_ = cascadeColorEnabled;
    if (cascadeColorEnabled_)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (parent_ && parent_->isCascadeColorEnabled())
        parentColor = parent_->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void Node::setCameraMask(uint16_t mask, bool applyChildren) {
    cameraMask_ = mask;
    if (applyChildren) {
        for (ptrdiff_t i = 0; i < children_.size(); ++i)
            children_.at(i)->setCameraMask(mask, applyChildren);
    }
}

// ---- Hit test ----

bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint) {
    if (camera == nullptr || rect.size.width <= 0.0f || rect.size.height <= 0.0f)
        return false;
    Vec3 nearPoint(point.x, point.y, -1.0f);
    Vec3 farPoint(point.x, point.y, 1.0f);
    camera->unprojectGL(nearPoint, &nearPoint);
    camera->unprojectGL(farPoint, &farPoint);
    Vec3 pn, pf;
    worldToLocal.transformPoint(nearPoint, &pn);
    worldToLocal.transformPoint(farPoint, &pf);
    Vec3 e = pf - pn;

    Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    Vec3 b(rect.origin.x + rect.size.width, rect.origin.y, 0.0f);
    Vec3 c(rect.origin.x, rect.origin.y + rect.size.height, 0.0f);
    b = b - a;
    c = c - a;
    Vec3 n;
    Vec3::cross(b, c, &n);
    float ne = n.dot(e);
    // Zero means the ray runs parallel to the plane, as with a node seen edge-on, and the division
    // below would have no answer.
    if (ne == 0.0f)
        return false;
    // Solves n.dot(pn + e * t) = n.dot(a). For a 100 by 50 rectangle at the origin, n is (0, 0,
    // 5000); a ray from (30, 20, 10) to (30, 20, -10) gives t = -50000 / -100000 = 0.5 and the
    // point (30, 20, 0), a hit.
    float t = (n.dot(a) - n.dot(pn)) / ne;
    Vec3 p = pn + e * t;
    // Filled whenever the ray meets the plane, even if the point falls outside the rectangle, and
    // left untouched by the early returns. Callers must go by the return value.
    if (hitPoint)
        *hitPoint = p;
    return rect.containsPoint(Vec2(p.x, p.y));
}

}  // namespace engine
