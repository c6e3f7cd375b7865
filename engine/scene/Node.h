// Node: the element of every engine scene. A node has a transform (position, anchor, size, scale,
// rotation, skew), colour and opacity that may cascade, a tag and a name, and an ordered list of
// children that it retains. Each frame the scene is visited from its root: every visible node
// builds its model-view matrix and queues render commands in draw(). Nodes reach the scheduler,
// action manager and event dispatcher of the director and retain all three. Ref is the first base:
// the scheduler and the action manager key their entries by the node's address.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/AffineTransform.h"
#include "engine/core/Color.h"
#include "engine/core/EventNode.h"
#include "engine/core/Mat4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vector.h"

namespace engine {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;

// Visit flags handed down the tree and to draw() (bit 3, draw as 3D, is the renderer's
// FLAGS_RENDER_AS_3D).
enum : uint32_t {
    FLAGS_TRANSFORM_DIRTY = 1u << 0,
    FLAGS_CONTENT_SIZE_DIRTY = 1u << 1,
    FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
};

class Node : public Ref, public EventNode {
  public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();

    virtual std::string getDescription() const;

    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the order without telling the parent or the dispatcher.
    virtual void storeLocalZOrder(int localZOrder) { localZOrder_ = localZOrder; }
    int getLocalZOrder() const override { return localZOrder_; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    float getGlobalZOrder() const override { return globalZOrder_; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return scaleX_; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return scaleY_; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return scaleZ_; }
    virtual void setScale(float scale);
    virtual float getScale() const { return scaleX_; }
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position) { setPosition(position.x, position.y); }
    // Position as fractions of the parent's content size, applied at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return position_; }
    virtual const Vec2& getNormalizedPosition() const { return normalizedPosition_; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(x, position_.y); }
    virtual float getPositionX() const { return position_.x; }
    virtual void setPositionY(float y) { setPosition(position_.x, y); }
    virtual float getPositionY() const { return position_.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(position_.x, position_.y, positionZ_); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float z) { setPositionZ(z); }
    virtual float getPositionZ() const { return positionZ_; }
    virtual float getVertexZ() const { return getPositionZ(); }

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return skewX_; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return skewY_; }

    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual const Vec2& getAnchorPointInPoints() const { return anchorPointInPoints_; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return contentSize_; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return visible_; }

    virtual void setRotation(float rotation);
    virtual float getRotation() const { return rotationZ_X_; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(rotationX_, rotationY_, rotationZ_X_); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return rotationQuat_; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return rotationZ_X_; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return rotationZ_Y_; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual void ignoreAnchorPointForPosition(bool ignore) { setIgnoreAnchorPointForPosition(ignore); }
    virtual bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

    // A null child, or one that already has a parent, is refused with a log line.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // name: a regular expression per path segment ("panel/item"); a leading "//" searches the
    // whole subtree, a trailing "/.." searches from the parent. The callback returns true to stop.
    // An invalid pattern or a missing callback logs a line and does nothing.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;
    virtual Vector<Node*>& getChildren() { return children_; }
    virtual const Vector<Node*>& getChildren() const { return children_; }
    virtual ptrdiff_t getChildrenCount() const { return children_.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return parent_; }
    virtual const Node* getParent() const { return parent_; }

    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    void sortAllChildren() override;

    virtual int getTag() const { return tag_; }
    virtual void setTag(int tag) { tag_ = tag; }
    virtual const std::string& getName() const { return name_; }
    virtual void setName(const std::string& name);

    virtual void* getUserData() { return userData_; }
    virtual const void* getUserData() const { return userData_; }
    virtual void setUserData(void* userData) { userData_ = userData; }
    virtual Ref* getUserObject() { return userObject_; }
    virtual const Ref* getUserObject() const { return userObject_; }
    virtual void setUserObject(Ref* userObject);

    // The program this node draws with: a state is retained and bound to the node.
    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* glProgramState);

    bool isRunning() const override { return running_; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // Draws this node alone; nothing in the base.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // The topmost ancestor when it is a scene; null for a node without a parent.
    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return actionManager_; }
    virtual const ActionManager* getActionManager() const { return actionManager_; }
    // Adds the action for this node (paused while the node is not running); returns it.
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return scheduler_; }
    virtual const Scheduler* getScheduler() const { return scheduler_; }

    virtual void resume();
    virtual void pause();
    // Per-frame update (when scheduled): feeds the components.
    virtual void update(float delta);
    // Whether the next update may change what shows; a window skips frames in which nothing does.
    // True while the node asked for its update (scheduleUpdate) or a component's update is busy;
    // a node whose update mostly waits (for a scroll to start, a key to arrive) answers false
    // meanwhile.
    virtual bool isUpdateBusy() const;
    virtual void updateTransform();

    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // The product of the local transforms up to (not including) ancestor; up to the root when null.
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // False for a second component of the same name (or a null one).
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    virtual uint8_t getOpacity() const { return realOpacity_; }
    virtual uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return cascadeOpacityEnabled_; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return realColor_; }
    virtual const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return cascadeColorEnabled_; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    virtual void setCameraMask(uint16_t mask, bool applyChildren = true);
    uint16_t getCameraMask() const override { return cameraMask_; }

    virtual bool init() { return true; }

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    virtual void updateColor() {}

    // ---- Non-virtual helpers ----

    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    ptrdiff_t getNumberOfRunningActions() const;

    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();

    Component* getComponent(const std::string& name);

    GLProgramState* getGLProgramState() const { return glProgramState_; }
    GLProgram* getGLProgram() const;

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Anchor-relative forms: the point is taken from (or given to) the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // An extra matrix applied after the local transform (null removes it; the node then keeps
    // the last combined matrix until a property changes).
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform) {
        setAdditionalTransform(&additionalTransform);
    }

    bool isTransitionFinished() const { return transitionFinished_; }
    const Mat4& getModelViewTransform() const { return modelViewTransform_; }

    void setOnEnterCallback(std::function<void()> callback) { onEnterCallback_ = std::move(callback); }
    void setOnExitCallback(std::function<void()> callback) { onExitCallback_ = std::move(callback); }
    void setOnEnterTransitionDidFinishCallback(std::function<void()> callback) {
        onEnterTransitionDidFinishCallback_ = std::move(callback);
    }
    void setOnExitTransitionDidStartCallback(std::function<void()> callback) {
        onExitTransitionDidStartCallback_ = std::move(callback);
    }

    // EventNode
    std::size_t getEventChildCount() const override { return static_cast<std::size_t>(getChildrenCount()); }
    EventNode* getEventChildAt(std::size_t index) const override;

  public:
    Node();
    ~Node() override;

  protected:
    // Applies the parent flags: normalized position, model-view transform; returns this node's flags.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // Whether the camera of the pass in progress (if any) draws this node.
    bool isVisitableByVisitingCamera() const;
    // Marks transform, inverse and "transform updated" together.
    void setDirtyFlags();
    void updateRotationQuat();
    void updateRotation3D();
    void childrenAlloc() { children_.reserve(4); }
    void detachChild(Node* child, ptrdiff_t index, bool doCleanup);
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    bool canAdopt(const Node* child, const char* caller) const;
    // The update's scheduler entry (for the node itself or its components), with its busy query.
    void scheduleUpdateEntry(int priority);
    bool componentsUpdateBusy() const;
    bool doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name,
                              const std::function<bool(Node*)>& callback) const;

    float rotationX_ = 0.0f;
    float rotationY_ = 0.0f;
    float rotationZ_X_ = 0.0f;
    float rotationZ_Y_ = 0.0f;
    Quaternion rotationQuat_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float scaleZ_ = 1.0f;
    Vec2 position_;
    float positionZ_ = 0.0f;
    Vec2 normalizedPosition_;
    bool usingNormalizedPosition_ = false;
    bool normalizedPositionDirty_ = false;
    float skewX_ = 0.0f;
    float skewY_ = 0.0f;
    Vec2 anchorPointInPoints_;
    Vec2 anchorPoint_;
    Size contentSize_;
    bool contentSizeDirty_ = true;
    Mat4 modelViewTransform_;
    mutable Mat4 transform_;
    mutable bool transformDirty_ = true;
    mutable Mat4 inverse_;
    mutable bool inverseDirty_ = true;
    mutable Mat4* additionalTransform_ = nullptr;  // owned pair: [0] extra matrix, [1] plain local
    mutable bool additionalTransformDirty_ = false;
    bool transformUpdated_ = true;
    int localZOrder_ = 0;
    float globalZOrder_ = 0.0f;
    Vector<Node*> children_;
    Node* parent_ = nullptr;        // not retained
    Director* director_ = nullptr;  // not retained
    int tag_ = INVALID_TAG;
    std::string name_;
    size_t hashOfName_ = 0;
    void* userData_ = nullptr;  // not owned
    RefPtr<Ref> userObject_;
    RefPtr<GLProgramState> glProgramState_;
    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
    bool running_ = false;
    bool visible_ = true;
    bool ignoreAnchorPointForPosition_ = false;
    bool reorderChildDirty_ = false;
    bool transitionFinished_ = false;
    bool exiting_ = false;                              // inside onExit (a nested call does nothing)
    ComponentContainer* componentContainer_ = nullptr;  // owned
    bool updateWanted_ = false;                         // scheduleUpdate asked, not components
    uint8_t displayedOpacity_ = 255;
    uint8_t realOpacity_ = 255;
    Color3B displayedColor_ = Color3B::WHITE;
    Color3B realColor_ = Color3B::WHITE;
    bool cascadeColorEnabled_ = false;
    bool cascadeOpacityEnabled_ = false;
    uint16_t cameraMask_ = 1;
    std::function<void()> onEnterCallback_;
    std::function<void()> onExitCallback_;
    std::function<void()> onEnterTransitionDidFinishCallback_;
    std::function<void()> onExitTransitionDidStartCallback_;

  private:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    void dropGLProgramState();
};

// True when a's local z-order is below b's.
bool compareLocalZOrder(Node* a, Node* b);

// Whether the screen point, seen through the camera, hits rect in the space given by
// worldToLocal; the hit point (in that space) is written when hitPoint is not null.
bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint);

}  // namespace engine
