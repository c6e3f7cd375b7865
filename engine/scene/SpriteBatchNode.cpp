/*
 * Keeps a tree of sprites and one texture atlas in step, so that the sprites are drawn with a
 * single queued command. Adding a sprite first grows the atlas, then links the child, then gives
 * it and the sprites below it a slot. A slot index means the same place in descendants_ and in the
 * atlas quads, so a change to one has to be made to the other. New slots go at the end and mark
 * reorderChildDirty_; visit then sorts and renumbers before draw queues the command.
 * initWithTexture must succeed before sprites are added, because those paths use textureAtlas_
 * unchecked.
 */
#include "engine/scene/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(Texture2D* texture, long capacity) {
    auto* node = new (std::nothrow) SpriteBatchNode();
    if (node == nullptr)
        return nullptr;
    if (!node->initWithTexture(texture, capacity)) {
        // A node that failed to initialise was not autoreleased, so it is deleted directly; its
        // atlas is still null, which the destructor allows for.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites may outlive the batch node (kept elsewhere): they must not keep writing into its
    // atlas or pointing at it.
    for (Sprite* sprite : descendants_)
        sprite->setBatchNode(nullptr);
    descendants_.clear();
    if (textureAtlas_ != nullptr)
        textureAtlas_->release();
}

// Starts with an empty texture; capacity 0 becomes kDefaultCapacity in initWithTexture. Another
// texture can be given later through setTexture.
bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr)
        return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, long capacity) {
    if (texture == nullptr)
        return false;
    blendFunc_ = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                  : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    // The new atlas is complete before the old one is released, so a failure leaves textureAtlas_
    // as it was and the node can be initialised a second time.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr)
        return false;
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (textureAtlas_ != nullptr)
        textureAtlas_->release();
    textureAtlas_ = atlas;
    // Must follow the assignment above, because updateBlendFunc reads the texture through
    // textureAtlas_.
    updateBlendFunc();
    children_.reserve(capacity);
    descendants_.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithProgramNameForTexture(
        GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    return true;
}

Texture2D* SpriteBatchNode::getTexture() const {
    return textureAtlas_ != nullptr ? textureAtlas_->getTexture() : nullptr;
}

// The blend function is worked out again from the new texture, so one set earlier through
// setBlendFunc is replaced. Without an atlas the call does nothing.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (textureAtlas_ == nullptr)
        return;
    textureAtlas_->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture != nullptr && texture->hasPremultipliedAlpha()) {
        blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
        // Premultiplied colours have to be scaled by the opacity too, so this setting changes
        // together with the blend function.
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// Adding one before multiplying makes the result larger than the old capacity even for tiny
// atlases: 0 gives 1, 1 gives 2 and 29 gives 40. The loops in makeRoomFor and insertSpriteQuad
// depend on that growth to end.
bool SpriteBatchNode::increaseAtlasCapacity() {
    // Grow by a third so appending sprites one by one does not reallocate each time.
    const long capacity = (textureAtlas_->getCapacity() + 1) * 4 / 3;
    if (!textureAtlas_->resizeCapacity(capacity)) {
        engineLog("SpriteBatchNode: cannot grow the atlas to %ld quads", capacity);
        return false;
    }
    return true;
}

// Room is made before the child is linked, so a sprite the atlas cannot take is refused with the
// tree unchanged. A null child fails the cast and is refused as well.
void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr || !makeRoomFor(sprite))
        return;  // only sprites can live in a batch node, each with its quads
    const RefPtr<SpriteBatchNode> hold =
        holdWhileAlive(this);  // the sprite's enter callbacks may remove this node
    // Read before Node::addChild, because afterwards a sprite that was already here looks like one
    // just added: both have this node as parent.
    const bool free = sprite->getParent() == nullptr;
    Node::addChild(child, localZOrder, tag);
    // Node::addChild refuses a child that has a parent (this node included, when the sprite is
    // added twice) or is an ancestor: no quad for it. An enter callback may also take it away.
    if (free && sprite->getParent() == this)
        appendSprite(sprite);
}

// Keeps the same order as the overload with a tag: room first, then the link, then the quads.
void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr || !makeRoomFor(sprite))
        return;
    const RefPtr<SpriteBatchNode> hold = holdWhileAlive(this);
    const bool free = sprite->getParent() == nullptr;
    Node::addChild(child, localZOrder, name);
    if (free && sprite->getParent() == this)
        appendSprite(sprite);
}

namespace {
// Counts the sprite and the sprites reached from it through sprite children. A child that is no
// sprite ends its branch, as in appendSprite, so both walk the same sprites.
long countSprites(Sprite* sprite) {
    long count = 1;
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            count += countSprites(childSprite);
    }
    return count;
}
}  // namespace

bool SpriteBatchNode::makeRoomFor(Sprite* sprite) {
    const long needed = textureAtlas_->getTotalQuads() + countSprites(sprite);
    // With 28 quads in an atlas for 29, a sprite with two child sprites needs 31 slots, and one
    // step of growth to 40 is enough.
    while (textureAtlas_->getCapacity() < needed) {
        if (!increaseAtlasCapacity()) {
            engineLog("SpriteBatchNode: the atlas holds no more quads; a sprite is refused");
            return false;
        }
    }
    return true;
}

// Looks up the sprite's own index in the list, which avoids a search. The batch node is compared
// too, because an index given by another batch node says nothing about this list.
bool SpriteBatchNode::holdsQuadOf(const Sprite* sprite) const {
    const long index = sprite->getAtlasIndex();
    return sprite->getBatchNode() == this && index >= 0 && index < static_cast<long>(descendants_.size()) &&
           descendants_[static_cast<size_t>(index)] == sprite;
}

void SpriteBatchNode::appendSprite(Sprite* sprite) {
    if (holdsQuadOf(sprite))
        return;  // one quad per sprite
    // The new slot is at the end whatever the sprite's z order, so the next sortAllChildren has to
    // put it in its place.
    reorderChildDirty_ = true;
    // A sprite without a quad keeps no pointer to this node: only the descendants are told when
    // it goes.
    if (textureAtlas_->getTotalQuads() == textureAtlas_->getCapacity() && !increaseAtlasCapacity())
        return;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // Pushing first makes the index the last place in the list, and the quad goes in at that same
    // index: with three sprites present, the fourth gets 3 in both.
    descendants_.push_back(sprite);
    const long index = static_cast<long>(descendants_.size()) - 1;
    sprite->setAtlasIndex(index);
    textureAtlas_->insertQuad(&sprite->getQuad(), index);
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            appendSprite(childSprite);
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr || sprite->getParent() != this)
        return;
    const RefPtr<SpriteBatchNode> hold = holdWhileAlive(this);
    // The quads go while the sprite surely exists; Node::removeChild may drop the last reference
    // to it.
    removeSpriteQuads(sprite);
    Node::removeChild(child, cleanup);
}

// Goes on to the children even when the sprite itself has no slot, since sprites below it may have
// one.
void SpriteBatchNode::removeSpriteQuads(Sprite* sprite) {
    if (sprite == nullptr)
        return;
    // Only a quad this node gave the sprite is removed (another batch node's index means nothing
    // here).
    auto it = std::find(descendants_.begin(), descendants_.end(), sprite);
    if (it != descendants_.end()) {
        if (sprite->getAtlasIndex() >= 0 && sprite->getAtlasIndex() < textureAtlas_->getTotalQuads())
            textureAtlas_->removeQuadAtIndex(sprite->getAtlasIndex());
        // Later sprites move down one place to close the gap: removing index 1 of four turns 2 and
        // 3 into 1 and 2.
        for (auto later = it + 1; later != descendants_.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        descendants_.erase(it);
    }
    if (sprite->getBatchNode() == this)
        sprite->setBatchNode(nullptr);
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteQuads(childSprite);
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    const RefPtr<SpriteBatchNode> hold = holdWhileAlive(this);  // an exit callback may remove this node
    // The plain pointers are dropped first, because the removal below may destroy the sprites they
    // point to.
    for (Sprite* sprite : descendants_)
        sprite->setBatchNode(nullptr);
    descendants_.clear();
    textureAtlas_->removeAllQuads();
    Node::removeAllChildrenWithCleanup(cleanup);
    // Sprites the exit callbacks added meanwhile stay, each with its quads again.
    for (Sprite* sprite : descendants_)
        sprite->setBatchNode(nullptr);
    descendants_.clear();
    textureAtlas_->removeAllQuads();
    for (Node* child : children_) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            appendSprite(sprite);
    }
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr || localZOrder == child->getLocalZOrder())
        return;
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::sortAllChildren() {
    if (!reorderChildDirty_)
        return;
    // Stable, so children with equal z keep their present order among themselves.
    std::stable_sort(children_.begin(), children_.end(), compareLocalZOrder);
    if (!children_.empty()) {
        // Lower levels are sorted before the numbering, because renumber expects a sprite's
        // children in z order when it looks for the first one that is not negative.
        for (Node* child : children_)
            child->sortAllChildren();
        long index = 0;
        for (Node* child : children_) {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                renumber(sprite, &index);
        }
    }
    reorderChildDirty_ = false;
}

// Puts the sprite into slot *index and steps on. Slots before *index are already settled; a sprite
// displaced by the swap takes the old slot and waits for its own turn.
void SpriteBatchNode::assign(Sprite* sprite, long* index) {
    const long old = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*index);
    if (old != *index)
        swap(old, *index);
    ++*index;
}

// Each sprite's quad goes after its children with negative z and before the others, so the
// atlas order is the drawing order.
void SpriteBatchNode::renumber(Sprite* sprite, long* index) {
    const auto& children = sprite->getChildren();
    if (children.empty()) {
        assign(sprite, index);
        return;
    }
    // With children at z -1 and 2, the first child takes slot 0, the sprite slot 1 and the second
    // child slot 2. The flag keeps the sprite from taking a second slot.
    bool assigned = false;
    if (children.at(0)->getLocalZOrder() >= 0) {
        assign(sprite, index);
        assigned = true;
    }
    for (Node* child : children) {
        if (!assigned && child->getLocalZOrder() >= 0) {
            assign(sprite, index);
            assigned = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            renumber(childSprite, index);
    }
    // Still unassigned here means that the children all have negative z, so the sprite is drawn
    // after them.
    if (!assigned)
        assign(sprite, index);
}

void SpriteBatchNode::swap(long oldIndex, long newIndex) {
    const long count = static_cast<long>(descendants_.size());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count)
        return;
    VertexQuad* quads = textureAtlas_->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // The displaced sprite gets its new index while it is still found at newIndex; after the next
    // line that place belongs to the moved sprite. Moving slot 3 to 1 leaves the former owner of 1
    // with index 3.
    descendants_[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(descendants_[static_cast<size_t>(oldIndex)], descendants_[static_cast<size_t>(newIndex)]);
}

// Growth repeats until the index lies within the capacity and a slot is free. If the atlas cannot
// grow, the sprite is left as it was.
void SpriteBatchNode::insertSpriteQuad(Sprite* sprite, long index) {
    while (index >= textureAtlas_->getCapacity() ||
           textureAtlas_->getCapacity() == textureAtlas_->getTotalQuads()) {
        if (!increaseAtlasCapacity())
            return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    textureAtlas_->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_)
        return;
    // Sorting has to come before draw, so that the queued quads are already in drawing order. The
    // children get no visit of their own here.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        RenderHost* host = RenderHost::getCurrent();
        host->pushMatrix(MatrixStackType::MODELVIEW);
        host->loadMatrix(MatrixStackType::MODELVIEW, modelViewTransform_);
        draw(renderer, modelViewTransform_, flags);
        host->popMatrix(MatrixStackType::MODELVIEW);
    }
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || textureAtlas_ == nullptr || textureAtlas_->getTotalQuads() == 0)
        return;
    for (Node* child : children_)
        child->updateTransform();
    // The renderer is given a pointer to this member and not to a local, so the command stays in
    // place after draw returns. It is filled again on each draw that has quads.
    batchCommand_.init(globalZOrder_, getGLProgram(), blendFunc_, textureAtlas_, transform, flags);
    renderer->addCommand(&batchCommand_);
}

std::string SpriteBatchNode::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", tag_);
    return text;
}

}  // namespace engine
