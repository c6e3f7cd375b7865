// Director: the process-wide owner of the engine's services that nodes reach: the scheduler, the
// action manager, the event dispatcher, the three matrix stacks (those of the render host it
// installs itself as), the window size, the projection setting and the running scene. It lives in the scene
// library (not engine/core) because it owns scenes and the action manager. This part has no GL view and no
// frame loop: tests drive the scheduler and visit scenes themselves. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/renderer/RenderHost.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

// Event names the director dispatches as custom events.
inline constexpr const char* kEventProjectionChanged = "director_projection_changed";

class Director : public Ref, public RenderHost {
  public:
    enum class Projection : int {
        _2D = 0,
        _3D = 1,
        CUSTOM = 3,
        DEFAULT = _3D,
    };
    using MatrixStackType = engine::MatrixStackType;

    // Creates and initialises the director on first use.
    static Director* getInstance();
    // Ends the running scene and drops the director with its services; the next getInstance makes
    // a fresh one. Tests call it between cases.
    static void destroyInstance();

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }
    // The renderer nodes draw into (RenderHost::getRenderer); null until one is installed.

    // Window size in points (written by the GL view with the design size).
    const Size& getWinSize() const { return winSizeInPoints_; }
    Size getWinSizeInPixels() const { return winSizeInPoints_ * contentScaleFactor_; }
    // Sets the window size and re-applies the current projection.
    void setWinSize(const Size& size);
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(float scale) { contentScaleFactor_ = scale > 0.0f ? scale : 1.0f; }
    // Distance of the 3D camera from the window plane: window height / 1.1566.
    float getZEye() const;

    Projection getProjection() const { return projection_; }
    // Loads the 2D or 3D projection for the window size into the projection stack and notifies
    // "director_projection_changed" (cameras rebuild their projections from it).
    void setProjection(Projection projection);

    // The matrix stacks are the render host's (pushMatrix, loadMatrix, getMatrix, ...).

    // RenderHost
    const RenderCamera* getRunningSceneDefaultCamera() const override;

    // The scene being shown; null before the first one runs.
    Scene* getRunningScene() const { return runningScene_; }
    // Makes scene the next scene; it becomes the running scene at setNextScene (the frame loop
    // calls that at the start of a frame).
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Switches to the waiting scene: the old one exits (and is cleaned up), the new one enters.
    void setNextScene();
    Scene* getNextScene() const { return nextScene_; }

  private:
    Director();
    ~Director() override;
    bool init();

    Scheduler* scheduler_ = nullptr;              // owned
    ActionManager* actionManager_ = nullptr;      // owned
    EventDispatcher* eventDispatcher_ = nullptr;  // owned
    Scene* runningScene_ = nullptr;               // retained
    Scene* nextScene_ = nullptr;                  // retained
    Size winSizeInPoints_;
    float contentScaleFactor_ = 1.0f;
    Projection projection_ = Projection::DEFAULT;
};

}  // namespace engine
