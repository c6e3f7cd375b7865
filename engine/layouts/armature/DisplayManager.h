// The displays of one bone: one DecorativeDisplay per display description (a sprite frame, a
// nested armature or a particle system), the current one chosen by index, its node (the render
// node) kept while current. Display nodes are never scene children of the bone: the armature draws
// them. DisplayFactory makes display nodes from their descriptions and updates them every frame
// from the bone's transform. The manager is owned by its bone and does not retain it.
#pragma once

#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"
#include "engine/layouts/armature/ArmatureData.h"

namespace engine {
class Node;
}

namespace authoring {

class Bone;
class ColliderDetector;
class Skin;

class DecorativeDisplay : public engine::Ref {
  public:
    static DecorativeDisplay* create();  // autoreleased
    ~DecorativeDisplay() override;
    virtual bool init() { return true; }

    // Each setter retains the new object and releases the old one.
    virtual void setDisplay(engine::Node* display);
    virtual engine::Node* getDisplay() const { return display_; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return displayData_; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return colliderDetector_; }

  private:
    engine::Node* display_ = nullptr;
    DisplayData* displayData_ = nullptr;
    ColliderDetector* colliderDetector_ = nullptr;
};

class DisplayManager : public engine::Ref {
  public:
    static DisplayManager* create(Bone* bone);  // autoreleased; null on failure
    ~DisplayManager() override;

    virtual bool init(Bone* bone);
    virtual void initDisplayList(BoneData* boneData);
    // -1 shows nothing. An index beyond the display list is refused with a log line and the
    // current display stays.
    void changeDisplayWithIndex(int index, bool force);
    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* display);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return currentDecoDisplay_; }
    // Null outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
    const engine::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return decoDisplayList_; }

    engine::Node* getDisplayRenderNode() const { return displayRenderNode_; }
    int getDisplayRenderNodeType() const { return displayType_; }
    int getCurrentDisplayIndex() const { return displayIndex_; }

    // Only with a render node.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return visible_; }
    // Whether a world point hits the current sprite display (false for other kinds).
    virtual bool containPoint(const engine::Vec2& point) const;
    virtual bool containPoint(float x, float y) const { return containPoint(engine::Vec2(x, y)); }
    virtual void setForceChangeDisplay(bool force) { forceChangeDisplay_ = force; }
    virtual bool isForceChangeDisplay() const { return forceChangeDisplay_; }
    engine::Rect getBoundingBox() const;

  private:
    engine::Vector<DecorativeDisplay*> decoDisplayList_;
    engine::Node* displayRenderNode_ = nullptr;  // retained while current
    int displayType_ = CS_DISPLAY_MAX;
    DecorativeDisplay* currentDecoDisplay_ = nullptr;  // held by the list
    int displayIndex_ = -1;
    bool forceChangeDisplay_ = false;
    bool visible_ = true;
    Bone* bone_ = nullptr;  // not retained: the owner
};

// Converts a world point into the node's space (written to outPoint) and tells whether it lies in
// (0, 0, content width, content height).
bool nodeContainsPoint(const engine::Node* node, const engine::Vec2& point, engine::Vec2& outPoint);

// Plain functions making and updating display nodes.
namespace DisplayFactory {
void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                       Skin* skin);
void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
void updateDisplay(Bone* bone, float dt, bool dirty);
}  // namespace DisplayFactory

}  // namespace authoring
