// Scene: the root node that the director runs. It keeps the cameras that entered it, sorted by
// render order, and renders its whole tree once per visible camera. Every scene owns a default
// camera (a child) rebuilt when the director's projection changes. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/EventNode.h"
#include "engine/scene/Node.h"

namespace engine {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;

class Scene : public Node, public EventScene {
  public:
    static Scene* create();

    std::string getDescription() const override;
    // Keeps the default camera: it is put back after the other children are gone.
    void removeAllChildren() override;
    bool init() override;
    // Once per visible camera in render order: load the camera's view-projection, visit the tree
    // and draw what it queued.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);

    // Sorted by render order first when a camera joined or changed its depth (stable: equal
    // orders keep the order in which the cameras entered).
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return defaultCamera_; }
    void setCameraOrderDirty() { cameraOrderDirty_ = true; }

    // The lights in this running scene, in the order they entered; lights add and remove
    // themselves on enter and exit.
    std::vector<BaseLight*>& getLights() { return lights_; }

    // EventScene
    EventNode* getEventRoot() override { return this; }
    std::vector<EventCamera*> getEventCameras() override;
    void setVisitingCamera(EventCamera* camera) override;
    Ref* getEventRef() override { return this; }

  public:
    Scene();
    ~Scene() override;

  protected:
    void onProjectionChanged(EventCustom* event);
    // Draws what one camera pass queued.
    static void drawQueued(Renderer* renderer);

    friend class Camera;

    std::vector<Camera*> cameras_;     // not retained
    Camera* defaultCamera_ = nullptr;  // held through the child list
    std::vector<BaseLight*> lights_;   // not retained
    bool cameraOrderDirty_ = true;
    RefPtr<EventListenerCustom> projectionListener_;
};

}  // namespace engine
