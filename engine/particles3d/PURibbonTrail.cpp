/*
 * Keeps one billboard chain per followed node and lets it grow as the node moves. A node takes a
 * chain from the free list when it is added and gives it back when it is removed; nodeList_,
 * nodeToChainSegment_ and nodeToSegMap_ record the same pairing and must change together. An
 * update first fades the laid elements if a chain has a colour or width change set, then brings
 * the head of each followed chain to its node. Changing the element count or the chain count
 * restarts the trails at their nodes.
 */
#include "engine/particles3d/PURibbonTrail.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

PURibbonTrail::PURibbonTrail(const std::string& name, const std::string& texFile, size_t maxElements,
                             size_t numberOfChains, bool useTextureCoords, bool useColours)
    : PUBillboardChain(name, texFile, maxElements, 0, useTextureCoords, useColours, true) {
    setTrailLength(100.0f);
    // The base starts with 0 chains, so this call sizes the per-chain vectors and fills the free
    // list.
    setNumberOfChains(numberOfChains);
    setTextureCoordDirection(TCD_V);
}

void PURibbonTrail::setTrailLength(float length) {
    trailLength_ = length;
    // With the default length of 100 and 20 elements, elements lie 5 apart. A spacing of 0 makes
    // updateTrail move the head without laying elements.
    elemLength_ = maxElementsPerChain_ ? trailLength_ / static_cast<float>(maxElementsPerChain_) : 0.0f;
    squaredElemLength_ = elemLength_ * elemLength_;
}

void PURibbonTrail::setMaxChainElements(size_t maxElements) {
    PUBillboardChain::setMaxChainElements(maxElements);
    // The trail length stays, so the spacing changes: 100 over 50 elements is 2 instead of 5. The
    // trails then restart, because head and tail are slots in a ring of the old size.
    setTrailLength(trailLength_);
    resetAllTrails();
}

void PURibbonTrail::setNumberOfChains(size_t numChains) {
    const size_t old = chainCount_;
    PUBillboardChain::setNumberOfChains(numChains);
    // resize fills in only the added chains; existing ones keep their settings.
    initialColour_.resize(chainCount_, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    deltaColour_.resize(chainCount_, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    initialWidth_.resize(chainCount_, 10.0f);
    deltaWidth_.resize(chainCount_, 0.0f);
    if (chainCount_ < old) {
        // A dropped index left in the list would be handed out by addNode and reach past the
        // per-chain vectors.
        freeChains_.erase(std::remove_if(freeChains_.begin(), freeChains_.end(),
                                         [this](size_t chain) { return chain >= chainCount_; }),
                          freeChains_.end());
    } else {
        // Inserting at the front keeps the lowest index at the back, where addNode takes from:
        // growing from 0 to 3 gives {2, 1, 0}, so chain 0 goes out first.
        for (size_t chain = old; chain < chainCount_; ++chain)
            freeChains_.insert(freeChains_.begin(), chain);
    }
    resetAllTrails();
}

void PURibbonTrail::clearChain(size_t chainIndex) {
    PUBillboardChain::clearChain(chainIndex);
    // A followed chain must not stay empty: updateTrail skips a chain without a head, so it would
    // stop following its node.
    for (size_t i = 0; i < nodeList_.size(); ++i)
        if (nodeToChainSegment_[i] == chainIndex)
            resetTrail(chainIndex, nodeList_[i]);
}

void PURibbonTrail::addNode(Node* node) {
    if (!node || freeChains_.empty() || nodeToSegMap_.count(node))
        return;
    const size_t chain = freeChains_.back();
    freeChains_.pop_back();
    nodeToChainSegment_.push_back(chain);
    nodeToSegMap_[node] = chain;
    resetTrail(chain, node);
    nodeList_.push_back(node);
}

void PURibbonTrail::removeNode(Node* node) {
    auto found = std::find(nodeList_.begin(), nodeList_.end(), node);
    if (found == nodeList_.end())
        return;
    const size_t position = static_cast<size_t>(found - nodeList_.begin());
    const size_t chain = nodeToChainSegment_[position];
    // The base version is called by name because the override would find the node still in
    // nodeList_ and start its trail again.
    PUBillboardChain::clearChain(chain);
    freeChains_.push_back(chain);
    nodeList_.erase(found);
    nodeToChainSegment_.erase(nodeToChainSegment_.begin() + static_cast<std::ptrdiff_t>(position));
    nodeToSegMap_.erase(node);
}

// Gives SEGMENT_EMPTY for a node that is not followed, which must not be used as an index.
size_t PURibbonTrail::getChainIndexForNode(const Node* node) const {
    auto found = nodeToSegMap_.find(node);
    return found == nodeToSegMap_.end() ? SEGMENT_EMPTY : found->second;
}

// Read when an element is created, so elements already laid keep their colour.
void PURibbonTrail::setInitialColour(size_t chainIndex, const Vec4& colour) {
    initialColour_[chainIndex] = colour;
}

// The change is subtracted over time: positive values take a channel down to 0, negative ones
// raise it up to 1.
void PURibbonTrail::setColourChange(size_t chainIndex, const Vec4& valuePerSecond) {
    deltaColour_[chainIndex] = valuePerSecond;
    manageController();
}

void PURibbonTrail::setWidthChange(size_t chainIndex, float widthDeltaPerSecond) {
    deltaWidth_[chainIndex] = widthDeltaPerSecond;
    manageController();
}

// Scans all chains, since clearing the change on one may leave another still fading.
void PURibbonTrail::manageController() {
    needTimeUpdate_ = false;
    for (size_t i = 0; i < chainCount_; ++i) {
        const Vec4& d = deltaColour_[i];
        if (deltaWidth_[i] != 0.0f || d.x != 0.0f || d.y != 0.0f || d.z != 0.0f || d.w != 0.0f) {
            needTimeUpdate_ = true;
            return;
        }
    }
}

Vec3 PURibbonTrail::positionOf(const Node* node) const {
    Vec3 position = node->getPosition3D();
    if (parentNode_) {
        const Mat4 toParent = parentNode_->getWorldToNodeTransform();
        toParent.transformPoint(&position);
    }
    return position;
}

PUBillboardChain::Element PURibbonTrail::newElementAt(size_t chainIndex, const Node* node,
                                                      const Vec3& position) const {
    return Element(position, initialWidth_[chainIndex], 0.0f, initialColour_[chainIndex],
                   node->getRotationQuat());
}

// Lays two equal elements because updateTrail moves the head and measures from the element behind
// it.
void PURibbonTrail::resetTrail(size_t chainIndex, const Node* node) {
    ChainSegment& segment = chainSegmentList_[chainIndex];
    segment.head = segment.tail = SEGMENT_EMPTY;
    const Element element = newElementAt(chainIndex, node, positionOf(node));
    addChainElement(chainIndex, element);
    addChainElement(chainIndex, element);
}

void PURibbonTrail::resetAllTrails() {
    for (size_t i = 0; i < nodeList_.size(); ++i)
        resetTrail(nodeToChainSegment_[i], nodeList_[i]);
}

void PURibbonTrail::update(float deltaTime) {
    if (needTimeUpdate_) {
        if (fadeTimer_ > 0.5f) {
            timeUpdate(deltaTime);
            fadeTimer_ = 0.0f;
        }
        fadeTimer_ += deltaTime;
    }
    for (const auto& [node, chain] : nodeToSegMap_)
        updateTrail(chain, node);
}

void PURibbonTrail::timeUpdate(float time) {
    for (size_t chain = 0; chain < chainSegmentList_.size(); ++chain) {
        const ChainSegment& segment = chainSegmentList_[chain];
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail)
            continue;
        // Starts behind the head, which keeps its initial width and colour, and wraps round the
        // ring: with 20 slots, head 18 and tail 1, it visits 19, 0 and 1.
        for (size_t e = segment.head + 1;; ++e) {
            if (e == maxElementsPerChain_)
                e = 0;
            Element& element = chainElementList_[segment.start + e];
            element.width = std::max(element.width - deltaWidth_[chain] * time, 0.0f);
            const Vec4 faded = element.colour - deltaColour_[chain] * time;
            element.colour = Vec4(std::clamp(faded.x, 0.0f, 1.0f), std::clamp(faded.y, 0.0f, 1.0f),
                                  std::clamp(faded.z, 0.0f, 1.0f), std::clamp(faded.w, 0.0f, 1.0f));
            if (e == segment.tail)
                break;
        }
    }
    vertexContentDirty_ = true;
}

void PURibbonTrail::updateTrail(size_t chainIndex, const Node* node) {
    const ChainSegment& segment = chainSegmentList_[chainIndex];
    // With fewer than two slots the element behind the head would be the head itself.
    if (segment.head == SEGMENT_EMPTY || maxElementsPerChain_ < 2)
        return;
    const Vec3 position = positionOf(node);
    // Each pass lays down at most one element per element length travelled; the bound keeps a
    // huge jump from looping for ever.
    for (size_t laid = 0; laid <= maxElementsPerChain_ * 4; ++laid) {
        const size_t next = (segment.head + 1) % maxElementsPerChain_;
        Element& head = chainElementList_[segment.start + segment.head];
        const Element& previous = chainElementList_[segment.start + next];
        Vec3 diff = position - previous.position;
        const float squared = diff.lengthSquared();
        bool done = true;
        if (squared >= squaredElemLength_ && squaredElemLength_ > 0.0f) {
            // The old head is fixed one spacing from the element behind it and a new head goes to
            // the node. With spacing 5 and the node 12 away, the first pass fixes a point at 5 and
            // leaves 7, the second fixes one at 10 and leaves 2, which ends the loop.
            const float length = std::sqrt(squared);
            head.position = previous.position + diff * (elemLength_ / length);
            const Vec3 oldHead = head.position;
            addChainElement(chainIndex, newElementAt(chainIndex, node, position));
            diff = position - oldHead;
            done = diff.lengthSquared() <= squaredElemLength_;
        } else {
            head.position = position;
        }
        // A full chain pulls its tail in by what the head gained.
        if ((segment.tail + 1) % maxElementsPerChain_ == segment.head) {
            // The last piece shrinks as the first one grows, so the trail's length holds steady:
            // with spacing 5 and the head 2 past its neighbour, the tail ends up 3 from the
            // element before it.
            Element& tail = chainElementList_[segment.start + segment.tail];
            const size_t beforeTail = segment.tail == 0 ? maxElementsPerChain_ - 1 : segment.tail - 1;
            const Element& preTail = chainElementList_[segment.start + beforeTail];
            const Vec3 td = tail.position - preTail.position;
            const float tdLength = td.length();
            if (tdLength > 1e-6f)
                tail.position = preTail.position + td * ((elemLength_ - diff.length()) / tdLength);
        }
        if (done)
            break;
    }
    vertexContentDirty_ = true;
}

}  // namespace engine
