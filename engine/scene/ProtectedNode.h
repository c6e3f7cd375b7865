// ProtectedNode: a node with a second child list, the protected children, for a node's own inner
// parts (widgets keep their renderers there). Protected children are drawn interleaved with the
// ordinary ones by z-order and follow the node through enter, exit, cleanup, opacity, colour and
// camera-mask changes, but the ordinary child operations (lookup, enumeration, removal of all
// children) do not see them. Each protected child is retained. Enter, exit and cleanup hold the
// node for their whole call (their callbacks may remove it), and a nested exit of a node already
// leaving does nothing.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class ProtectedNode : public Node {
  public:
    static ProtectedNode* create();

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    // Negative ordinary children, negative protected children, the node, the other protected
    // children, the other ordinary children.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    // A null child, or one that already has a parent, is refused with a log line.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    const Vector<Node*>& getProtectedChildren() const { return protectedChildren_; }

  public:
    ProtectedNode() = default;
    ~ProtectedNode() override;

  protected:
    Vector<Node*> protectedChildren_;
    bool reorderProtectedChildDirty_ = false;

  private:
    bool exitingProtected_ = false;  // inside onExit, protected children included
};

}  // namespace engine
