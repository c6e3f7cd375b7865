// PURibbonTrail: a billboard chain whose chains follow scene nodes. Each followed node owns
// one chain whose head moves with the node while elements a fixed length apart are laid down
// behind it, with a per-chain colour and width that can fade per second. Followed nodes are
// not retained: the owner removes a node before it goes away.
#pragma once

#include <map>
#include <vector>

#include "engine/particles3d/PUBillboardChain.h"

namespace engine {

class Node;

class PURibbonTrail : public PUBillboardChain {
  public:
    PURibbonTrail(const std::string& name, const std::string& texFile = "", size_t maxElements = 20,
                  size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true);

    void setMaxChainElements(size_t maxElements) override;
    void setNumberOfChains(size_t numChains) override;
    void clearChain(size_t chainIndex) override;

    // Takes the most recently freed chain; a chain must be free.
    virtual void addNode(Node* node);
    virtual void removeNode(Node* node);
    // Only for a followed node.
    virtual size_t getChainIndexForNode(const Node* node) const;
    virtual void setTrailLength(float length);
    virtual float getTrailLength() const { return trailLength_; }
    virtual void setInitialColour(size_t chainIndex, const Vec4& colour);
    virtual const Vec4& getInitialColour(size_t chainIndex) const { return initialColour_[chainIndex]; }
    virtual void setColourChange(size_t chainIndex, const Vec4& valuePerSecond);
    virtual const Vec4& getColourChange(size_t chainIndex) const { return deltaColour_[chainIndex]; }
    virtual void setInitialWidth(size_t chainIndex, float width) { initialWidth_[chainIndex] = width; }
    virtual float getInitialWidth(size_t chainIndex) const { return initialWidth_[chainIndex]; }
    virtual void setWidthChange(size_t chainIndex, float widthDeltaPerSecond);
    virtual float getWidthChange(size_t chainIndex) const { return deltaWidth_[chainIndex]; }

    // Fades (at most every half second of this trail's own clock) and follows the nodes.
    void update(float deltaTime);
    void timeUpdate(float time);
    void updateTrail(size_t chainIndex, const Node* node);
    void resetTrail(size_t chainIndex, const Node* node);
    void resetAllTrails();
    void manageController();

    // When set, node positions are taken into this node's space; not retained.
    void setParentNode(Node* parentNode) { parentNode_ = parentNode; }
    Node* getParentNode() const { return parentNode_; }
    const std::vector<size_t>& getFreeChains() const { return freeChains_; }
    float getElementLength() const { return elemLength_; }

  private:
    Vec3 positionOf(const Node* node) const;
    Element newElementAt(size_t chainIndex, const Node* node, const Vec3& position) const;

    std::vector<Node*> nodeList_;
    std::vector<size_t> nodeToChainSegment_;
    std::vector<size_t> freeChains_;
    std::map<const Node*, size_t> nodeToSegMap_;
    float trailLength_ = 100.0f;
    float elemLength_ = 0.0f;
    float squaredElemLength_ = 0.0f;
    std::vector<Vec4> initialColour_;
    std::vector<Vec4> deltaColour_;
    std::vector<float> initialWidth_;
    std::vector<float> deltaWidth_;
    Node* parentNode_ = nullptr;
    bool needTimeUpdate_ = false;
    // The fade timer. Each trail keeps its own, so how often a trail fades does not depend on
    // how many trails exist or how often they are updated together.
    float fadeTimer_ = 0.0f;
};

}  // namespace engine
