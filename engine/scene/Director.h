// Director: the process-wide owner of the engine's services (scheduler, action manager, event
// dispatcher, renderer, texture cache, console) and of its frame loop. It holds the GL view, the
// running scene, the window size, the projection and the three matrix stacks (those of the render
// host it installs itself as). Time comes from the run loop's clock (virtual in tests); the
// display-link caller runs mainLoop once per frame. It lives in the scene library (not engine/core)
// because it owns scenes and the action manager. Main thread only.
//
// Every director call that calls out (a frame, a scene switch, the notification node, a reset)
// holds the director and re-checks after each call out: a handler may end the engine inside it,
// and a switch asked while one is under way waits for it and then completes with its own exit and
// enter. Process-wide state (the touch converter, the sprite-frame and animation caches, the
// configuration, the texture scale) belongs to the current director: an older director released
// late never touches it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Size.h"
#include "engine/renderer/RenderHost.h"

namespace engine {

class ActionManager;
class Console;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class Texture2D;
class TextureCache;
namespace experimental {
class FrameBuffer;
}

// The director's custom events; the user data of all but the reset event is the director.
inline constexpr const char* kEventProjectionChanged = "director_projection_changed";
inline constexpr const char* kEventAfterDraw = "director_after_draw";
inline constexpr const char* kEventAfterVisit = "director_after_visit";
inline constexpr const char* kEventBeforeUpdate = "director_before_update";
inline constexpr const char* kEventAfterUpdate = "director_after_update";
inline constexpr const char* kEventResetDirector = "director_reset";

class Director : public Ref, public RenderHost {
  public:
    enum class Projection : int {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };
    using MatrixStackType = engine::MatrixStackType;
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // The paused director's frame interval.
    static constexpr float kPausedAnimationInterval = 0.25f;

    // Creates and initialises the director on first use.
    static Director* getInstance();
    // The director if one exists, never making one: for teardown code, which must not bring
    // back what it is ending.
    static Director* getInstanceIfAny();
    // Ends the running scene and drops the director with its services, at once (inside a call
    // under way too); the next getInstance makes a fresh one. A director someone still holds keeps
    // only its memory until the last release. Tests call it between cases.
    static void destroyInstance();

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const override { return eventDispatcher_; }
    TextureCache* getTextureCache() const { return textureCache_; }
    Console* getConsole() const { return console_; }
    // True once this director was ended (destroyInstance, purge): it is no longer the engine's.
    bool isEnded() const { return tornDown_; }

    // ---- Frame loop ------------------------------------------------------------------------
    // One pass: purge or restart when asked, else (unless stopped) draw a frame and clear the
    // current autorelease pool.
    void mainLoop();
    void drawScene();
    // The clock frames are timed on: the main run loop's unless a test installs another (null
    // puts the run loop's back).
    void setClock(Clock clock);
    float getDeltaTime() const { return deltaTime_; }
    uint32_t getTotalFrames() const override { return totalFrames_; }

    // ---- Frames that change nothing (the desktop window) -------------------------------------------
    // On, a pass draws only when something that shows may have changed since the last drawn frame:
    // a node, sprite or label changed (setNeedsRedraw), a scene waits, an action, a scheduled update
    // or timer runs, a touch, key or resize arrived, or the statistics are up. Otherwise it keeps
    // time and runs the scheduler but draws and presents nothing. Off (the default) every pass draws.
    void setSkipsUnchangedFrames(bool on);
    bool skipsUnchangedFrames() const { return skipsUnchangedFrames_; }
    // Hidden, the surface shows nothing: passes keep time and run the scheduler but never draw.
    // Shown again, the next pass draws.
    void setSurfaceVisible(bool visible);
    // Something that shows changed: the next pass draws. Cheap; the nodes' setters, the GL view's
    // touches and resizes and the text input call it.
    static void setNeedsRedraw() { needsRedraw_ = true; }
    static bool needsRedraw() { return needsRedraw_; }
    // Passes that skipped their draw.
    uint32_t getSkippedFrames() const { return skippedFrames_; }
    // Frames drawn and presented (passes and drawFrameNow).
    uint32_t getDrawnFrames() const { return drawnFrames_; }
    // Whether the next pass would do anything: draw, run an action, a busy update, a timer or a
    // queued function, purge or restart. False only while unchanged frames are skipped; the
    // display link may then sleep until it turns true.
    bool wantsFrames() const;
    // ---- Frames nobody sees (the headless host) ----------------------------------------------
    // On, passes step time, run the scheduler and visit the scene as before (so scene changes and
    // layouts happen as they would), but the renderer draws nothing and nothing is presented: a
    // run whose frames are seen only in its snapshots. drawFrameNow draws one for a snapshot.
    // Program-wide (it outlives a director), off by default.
    static void setDrawsOnDemand(bool on) { drawsOnDemand_ = on; }
    static bool drawsOnDemand() { return drawsOnDemand_; }
    // Draws and presents the running scene as it stands, without stepping time or the scheduler.
    void drawFrameNow();

    // The display link slept: the next pass steps time by nothing, as after a resume, so an action
    // started meanwhile begins at its start.
    void resumeAfterSleep() { nextDeltaTimeZero_ = true; }

    void startAnimation();
    void stopAnimation();
    // True while the loop is stopped (frames do nothing).
    bool isInvalid() const { return invalid_; }
    float getAnimationInterval() const override { return animationInterval_; }
    void setAnimationInterval(float seconds);
    // Receives the interval on every startAnimation: the application passes it to the display link.
    void setAnimationIntervalHandler(std::function<void(double seconds)> handler) {
        animationIntervalHandler_ = std::move(handler);
    }
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Asks for the director to be purged at the next main-loop pass.
    void end() { purgeDirectorInNextLoop_ = true; }
    void restart() { restartDirectorInNextLoop_ = true; }

    // ---- GL view -----------------------------------------------------------------------------
    GLView* getOpenGLView() const { return glView_.get(); }
    void setOpenGLView(GLView* view);
    void setGLDefaultValues();

    // ---- Window and projection ---------------------------------------------------------------
    // Window size in points (the GL view's design size).
    const Size& getWinSize() const { return winSizeInPoints_; }
    Size getWinSizeInPixels() const { return winSizeInPoints_ * contentScaleFactor_; }
    // Sets the window size and re-applies the current projection.
    void setWinSize(const Size& size);
    Size getVisibleSize() const override;
    Vec2 getVisibleOrigin() const override;
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(float scale);
    // Distance of the 3D camera from the window plane: window height / 1.1566.
    float getZEye() const;

    Projection getProjection() const { return projection_; }
    // Loads the 2D or 3D projection for the window size into the projection stack (custom leaves
    // the matrices alone), records it and notifies "director_projection_changed". A window
    // with a zero side changes nothing.
    void setProjection(Projection projection);
    // Projection top times model-view top.
    void getClipTransform(Mat4* out) const;
    // Screen point (design units, origin top left) to GL coordinates (origin bottom left). Never
    // NaN: without a usable clip transform it flips y over the window height.
    Vec2 convertToGL(const Vec2& point) const;

    // ---- Statistics --------------------------------------------------------------------------
    // How the three statistics labels (frames per second, GL calls, GL vertices) are made: atlas
    // labels (LabelAtlas) cut from the character map texture, unless a test installs another kind.
    // Process-wide; an empty factory puts the atlas labels back.
    struct StatsLabelFactory {
        // An autoreleased label showing text, cut from the texture in itemWidth x itemHeight cells
        // from startChar on, that ignores the content scale factor.
        std::function<Node*(const std::string& text, Texture2D* charMap, int itemWidth, int itemHeight,
                            char startChar)>
            create;
        std::function<void(Node* label, const std::string& text)> setString;
        std::function<std::string(Node* label)> getString;
    };
    static void setStatsLabelFactory(StatsLabelFactory factory);

    bool isDisplayStats() const { return displayStats_; }
    void setDisplayStats(bool display) { displayStats_ = display; }
    float getFrameRate() const { return frameRate_; }
    float getSecondsPerFrame() const { return secondsPerFrame_; }
    void markStatsLabelsStale() { statsLabelsStale_ = true; }
    // The labels (null until made): frames per second, GL calls, GL vertices.
    Node* getFPSLabel() const { return fpsLabel_.get(); }
    Node* getDrawnBatchesLabel() const { return drawnBatchesLabel_.get(); }
    Node* getDrawnVerticesLabel() const { return drawnVerticesLabel_.get(); }

    // ---- Scenes ------------------------------------------------------------------------------
    const RenderCamera* getRunningSceneDefaultCamera() const override;
    // The scene being shown; null before the first frame after runWithScene.
    Scene* getRunningScene() const { return runningScene_.get(); }
    // Keeps the scene on the scene stack, makes it the next scene and starts the animation.
    void runWithScene(Scene* scene);
    // Makes the scene the next one; the outgoing scene is cleaned up when it goes.
    void replaceScene(Scene* scene);
    // Switches to the waiting scene: the old one exits (cleaned up when asked), the new one enters.
    // A switch asked from those callbacks waits for the next frame.
    void setNextScene();
    Scene* getNextScene() const { return nextScene_.get(); }
    Node* getNotificationNode() const { return notificationNode_.get(); }
    // The old node exits (and is cleaned up), the new one enters. A change asked from those
    // callbacks follows this one, so every node that entered also exits.
    void setNotificationNode(Node* node);

    // Tears the scenes, listeners and engine caches down; the loop stops.
    void reset();
    void purgeDirector();
    void restartDirector();

  private:
    class ConsoleBridge;
    // How the engine is being torn down: a reset keeps the director and its own services for a
    // restart; the director's end (destroyInstance, or its last release) takes those too.
    enum class Ending { Reset, Destroy };

    Director();
    ~Director() override;
    // The one ordered teardown list, walked by reset, the destructor and destroyInstance.
    void tearDown(Ending ending);
    // Ends this director as the engine's now: the teardown runs while getInstance still answers
    // it (leaving scenes may ask for it), then the instance's own reference goes.
    void endNow();
    // Whether process-wide state is this director's to reset: it is the current one (or none is).
    bool ownsProcessState() const;
    bool init();
    void setDefaultValues();
    void calculateDeltaTime();
    void showStats();
    void createStatsLabel();
    void releaseStatsLabels();
    void initTextureCache();
    void destroyTextureCache();
    double clockNow() const;
    bool canDrawGL() const;
    bool frameNeeded() const;
    // The half of a pass after the scheduler: visit, draw and present (`demanded`: drawFrameNow).
    void drawFrame(bool demanded);

    bool purgeDirectorInNextLoop_ = false;
    bool restartDirectorInNextLoop_ = false;
    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
    float deltaTime_ = 0.0f;
    RefPtr<GLView> glView_;
    RefPtr<TextureCache> textureCache_;
    float animationInterval_ = 1.0f / 60.0f;
    float oldAnimationInterval_ = 1.0f / 60.0f;
    bool displayStats_ = false;
    float accumDt_ = 0.0f;
    float frameRate_ = 0.0f;
    float smoothedDelta_ = 0.016f;
    bool paused_ = false;
    uint32_t totalFrames_ = 0;
    float secondsPerFrame_ = 1.0f;
    RefPtr<Scene> runningScene_;
    RefPtr<Scene> nextScene_;
    bool sendCleanupToScene_ = false;
    bool switchingScenes_ = false;  // setNextScene under way
    std::vector<RefPtr<Scene>> scenesStack_;
    double lastUpdate_ = 0.0;
    bool nextDeltaTimeZero_ = false;
    Projection projection_ = Projection::DEFAULT;
    Size winSizeInPoints_;
    float contentScaleFactor_ = 1.0f;
    RefPtr<Node> notificationNode_;
    // A change asked while one is under way, applied when it is done.
    RefPtr<Node> pendingNotificationNode_;
    bool notificationNodePending_ = false;
    bool changingNotificationNode_ = false;
    Renderer* renderer_ = nullptr;  // owned
    RefPtr<experimental::FrameBuffer> defaultFBO_;
    RefPtr<Console> console_;
    ConsoleBridge* consoleBridge_ = nullptr;  // owned
    bool statsLabelsStale_ = true;
    RefPtr<Node> fpsLabel_;
    RefPtr<Node> drawnBatchesLabel_;
    RefPtr<Node> drawnVerticesLabel_;
    float previousSmoothedDelta_ = 0.016f;
    unsigned long lastDrawnBatches_ = 0;
    unsigned long lastDrawnVertices_ = 0;
    bool invalid_ = true;
    Clock clock_;
    std::function<void(double)> animationIntervalHandler_;
    bool skipsUnchangedFrames_ = false;
    bool surfaceVisible_ = true;
    static inline bool drawsOnDemand_ = false;
    uint32_t skippedFrames_ = 0;
    uint32_t drawnFrames_ = 0;
    static inline bool needsRedraw_ = true;
    int framesInProgress_ = 0;  // drawScene calls under way (they draw with the renderer)
    bool ending_ = false;       // endNow under way
    bool tornDown_ = false;     // ended: the teardown already ran
};

}  // namespace engine
