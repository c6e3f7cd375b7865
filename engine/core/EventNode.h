// What the event dispatcher needs of the scene graph, as three small interfaces that the scene
// graph's Node, Camera and Scene implement: child order, z-orders, running state, camera mask and
// flags, the running scene's cameras and the process-wide visiting camera. Core cannot depend on
// the scene graph, so it asks through these. Main thread only; nothing here is owned (the
// dispatcher retains a scene and its cameras through getEventRef while it asks them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Ref;

class EventNode {
  public:
    // Order among siblings; children below 0 are drawn before their parent.
    virtual int getLocalZOrder() const = 0;
    // Render-order key; a higher value is drawn later, on top.
    virtual float getGlobalZOrder() const = 0;
    // True between the node's enter and exit.
    virtual bool isRunning() const = 0;
    // Which cameras see the node (bits shared with a camera's flag).
    virtual uint16_t getCameraMask() const = 0;
    // Stable-sorts the children by local z-order when they are marked for sorting.
    virtual void sortAllChildren() = 0;
    // The children in their current order; an entry may be null while the list changes.
    virtual std::size_t getEventChildCount() const = 0;
    virtual EventNode* getEventChildAt(std::size_t index) const = 0;

  protected:
    ~EventNode() = default;
};

class EventCamera {
  public:
    virtual bool isEventCameraVisible() const = 0;
    virtual uint16_t getEventCameraFlag() const = 0;
    // The engine object behind the camera, retained while its listeners are asked (a listener
    // may remove the camera); null when there is none.
    virtual Ref* getEventRef() { return nullptr; }

  protected:
    ~EventCamera() = default;
};

// The director's running scene as the dispatcher sees it.
class EventScene {
  public:
    // The root of the walk that numbers the nodes (the scene node itself).
    virtual EventNode* getEventRoot() = 0;
    // The scene's cameras in render order (sorted first when that order is stale); a copy.
    virtual std::vector<EventCamera*> getEventCameras() = 0;
    // Publishes the camera whose listeners are being asked (null when done), so hit tests made by
    // the callbacks can read it.
    virtual void setVisitingCamera(EventCamera* camera) = 0;
    // The engine object behind the scene, retained while a delivery walks its cameras (a
    // listener may end the director and the scene with it); null when there is none.
    virtual Ref* getEventRef() { return nullptr; }

  protected:
    ~EventScene() = default;
};

}  // namespace engine
