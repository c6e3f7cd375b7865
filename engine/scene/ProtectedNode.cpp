#include "engine/scene/ProtectedNode.h"

#include <algorithm>
#include <new>

#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"

namespace engine {

ProtectedNode* ProtectedNode::create() {
    ProtectedNode* node = new (std::nothrow) ProtectedNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ProtectedNode::~ProtectedNode() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::addProtectedChild(Node* child) {
    if (!canAdopt(child, "addProtectedChild"))
        return;
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!canAdopt(child, "addProtectedChild"))
        return;
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child, "addProtectedChild"))
        return;
    // The child's enter callbacks may remove this node, or the child.
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);
    const RefPtr<Node> holdChild(child);
    if (protectedChildren_.empty())
        protectedChildren_.reserve(4);
    reorderProtectedChildDirty_ = true;
    protectedChildren_.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    if (running_) {
        child->onEnter();
        if (transitionFinished_ && child->getParent() == this)
            child->onEnterTransitionDidFinish();
    }
    if (cascadeColorEnabled_)
        updateCascadeColor();
    if (cascadeOpacityEnabled_)
        updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : protectedChildren_) {
        if (child && child->getTag() == tag)
            return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (protectedChildren_.empty() || !child)
        return;
    ptrdiff_t index = protectedChildren_.getIndex(child);
    if (index == -1)
        return;
    // The child's exit callbacks may remove this node too.
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);
    const RefPtr<Node> holdChild(child);
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
        child->cleanup();
    // A callback may have taken it out already.
    if (protectedChildren_.getIndex(child) == -1)
        return;
    child->setParent(nullptr);
    protectedChildren_.eraseObject(child);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag))
        removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);  // also run by the destructor
    Vector<Node*> children(protectedChildren_);
    for (Node* child : children) {
        if (running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    protectedChildren_.clear();
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child)
        return;
    reorderProtectedChildDirty_ = true;
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!reorderProtectedChildDirty_)
        return;
    std::stable_sort(protectedChildren_.begin(), protectedChildren_.end(), compareLocalZOrder);
    reorderProtectedChildDirty_ = false;
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_)
        return;
    // A visit-time callback below may remove this node: the children read its transform.
    const RefPtr<ProtectedNode> hold(this);
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    director_->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director_->loadMatrix(Director::MatrixStackType::MODELVIEW, modelViewTransform_);

    sortAllChildren();
    sortAllProtectedChildren();

    // Each child is held through its visit, as in Node::visit.
    ptrdiff_t i = 0;
    for (; i < children_.size(); ++i) {
        const RefPtr<Node> child = children_.at(i);
        if (child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, modelViewTransform_, flags);
    }
    ptrdiff_t j = 0;
    for (; j < protectedChildren_.size(); ++j) {
        const RefPtr<Node> child = protectedChildren_.at(j);
        if (child->getLocalZOrder() >= 0)
            break;
        child->visit(renderer, modelViewTransform_, flags);
    }
    if (isVisitableByVisitingCamera())
        draw(renderer, modelViewTransform_, flags);
    for (; j < protectedChildren_.size(); ++j)
        RefPtr<Node>(protectedChildren_.at(j))->visit(renderer, modelViewTransform_, flags);
    for (; i < children_.size(); ++i)
        RefPtr<Node>(children_.at(i))->visit(renderer, modelViewTransform_, flags);

    director_->popMatrix(Director::MatrixStackType::MODELVIEW);
}

// Each holds the node for the whole call (a callback of the node or of a child may remove it) and
// each protected child while it is called.
void ProtectedNode::onEnter() {
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);
    Node::onEnter();
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        RefPtr<Node>(protectedChildren_.at(i))->onEnter();
}

void ProtectedNode::onEnterTransitionDidFinish() {
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);
    Node::onEnterTransitionDidFinish();
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        RefPtr<Node>(protectedChildren_.at(i))->onEnterTransitionDidFinish();
}

void ProtectedNode::onExit() {
    if (exitingProtected_)
        return;  // leaving already: a callback took it out another way
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);
    exitingProtected_ = true;
    Node::onExit();
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        RefPtr<Node>(protectedChildren_.at(i))->onExit();
    exitingProtected_ = false;
}

void ProtectedNode::onExitTransitionDidStart() {
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);
    Node::onExitTransitionDidStart();
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        RefPtr<Node>(protectedChildren_.at(i))->onExitTransitionDidStart();
}

void ProtectedNode::cleanup() {
    const RefPtr<ProtectedNode> hold = holdWhileAlive(this);
    Node::cleanup();
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        RefPtr<Node>(protectedChildren_.at(i))->cleanup();
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255.0);
    updateColor();
    if (cascadeOpacityEnabled_) {
        for (ptrdiff_t i = 0; i < children_.size(); ++i)
            children_.at(i)->updateDisplayedOpacity(displayedOpacity_);
    }
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        protectedChildren_.at(i)->updateDisplayedOpacity(displayedOpacity_);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_.r = static_cast<uint8_t>(realColor_.r * parentColor.r / 255.0);
    displayedColor_.g = static_cast<uint8_t>(realColor_.g * parentColor.g / 255.0);
    displayedColor_.b = static_cast<uint8_t>(realColor_.b * parentColor.b / 255.0);
    updateColor();
    if (cascadeColorEnabled_) {
        for (ptrdiff_t i = 0; i < children_.size(); ++i)
            children_.at(i)->updateDisplayedColor(displayedColor_);
    }
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        protectedChildren_.at(i)->updateDisplayedColor(displayedColor_);
}

void ProtectedNode::disableCascadeOpacity() {
    displayedOpacity_ = realOpacity_;
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedOpacity(255);
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        protectedChildren_.at(i)->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    for (ptrdiff_t i = 0; i < children_.size(); ++i)
        children_.at(i)->updateDisplayedColor(Color3B::WHITE);
    for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
        protectedChildren_.at(i)->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        for (ptrdiff_t i = 0; i < protectedChildren_.size(); ++i)
            protectedChildren_.at(i)->setCameraMask(mask, true);
    }
}

}  // namespace engine
