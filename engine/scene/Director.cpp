#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Console.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/core/Utils.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/StatsCharMap.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Camera.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/GLView.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"
#include "platform/foundation/RunLoop.h"

namespace engine {

namespace {
Director* sharedDirector = nullptr;

Vec2 convertTouchPoint(const Vec2& point) {
    return sharedDirector ? sharedDirector->convertToGL(point) : point;
}

// Whole microseconds between two clock readings, in seconds; never negative.
float secondsBetween(double earlier, double later) {
    double micros = std::floor(later * 1e6) - std::floor(earlier * 1e6);
    return micros > 0 ? static_cast<float>(micros) / 1000000.0f : 0.0f;
}
}  // namespace

// What the debug console's commands reach of the director.
class Director::ConsoleBridge : public ConsoleHost {
  public:
    explicit ConsoleBridge(Director* director) : director_(director) {}
    bool isDisplayStats() override { return director_->isDisplayStats(); }
    void setDisplayStats(bool display) override { director_->setDisplayStats(display); }
    void pauseDirector() override { director_->pause(); }
    void resumeDirector() override { director_->resume(); }
    void stopAnimation() override { director_->stopAnimation(); }
    void startAnimation() override { director_->startAnimation(); }
    void endDirector() override { director_->end(); }
    int projection() override { return static_cast<int>(director_->getProjection()); }
    void setProjection(int projection) override {
        if (projection >= 0 && projection <= 2)
            director_->setProjection(static_cast<Projection>(projection));
    }

  private:
    Director* director_;
};

Director* Director::getInstance() {
    if (!sharedDirector) {
        sharedDirector = new (std::nothrow) Director();
        if (sharedDirector && !sharedDirector->init()) {
            delete sharedDirector;
            sharedDirector = nullptr;
        }
    }
    return sharedDirector;
}

Director* Director::getInstanceIfAny() {
    return sharedDirector;
}

void Director::destroyInstance() {
    if (sharedDirector)
        sharedDirector->endNow();
}

void Director::endNow() {
    // A handler of the teardown below that ends the engine again finds it ending.
    if (ending_ || tornDown_)
        return;
    const RefPtr<Director> hold = holdWhileAlive(this);
    ending_ = true;
    // Inside a call under way (a frame, a switch, a reset), that call holds the director too and
    // stops at its next re-check; a frame still draws with the renderer, which goes with the last
    // release.
    tearDown(Ending::Destroy);
    tornDown_ = true;
    ending_ = false;
    if (sharedDirector == this)
        sharedDirector = nullptr;
    release();  // the instance's own reference
}

bool Director::ownsProcessState() const {
    return sharedDirector == this || sharedDirector == nullptr;
}

Director::Director() = default;

Director::~Director() {
    // Released to nothing without being ended (no call out may hold it now: the guards hold
    // nothing for an object being destroyed).
    if (!tornDown_)
        tearDown(Ending::Destroy);
    delete renderer_;
    renderer_ = nullptr;
    if (sharedDirector == this)
        sharedDirector = nullptr;
}

namespace {

// One step of the engine's teardown and the endings that take it.
struct TeardownStep {
    bool onReset;
    bool onDestroy;
    void (*run)(Director& director, bool destroying);
};

}  // namespace

// The engine's teardown, written once and walked in this order. Steps that find nothing to do
// (a cache never made, a scene already gone) do nothing, so the list is safe to walk twice. Steps
// that reset process-wide state do so only for the director that owns it.
void Director::tearDown(Ending ending) {
    static const TeardownStep kSteps[] = {
        // The director stops being the render host and the touch converter before anything
        // it holds goes.
        {false, true,
         [](Director& d, bool) {
             if (RenderHost::getCurrent() == &d)
                 RenderHost::setCurrent(nullptr);
             if (d.ownsProcessState())
                 Touch::setPointConverter(nullptr);
             if (d.eventDispatcher_)
                 d.eventDispatcher_->setRunningSceneSource(nullptr);
             // No sample reaches the listeners of a director that is gone.
             if (auto* accelerometer = AccelerometerDispatcher::getInstance();
                 accelerometer->eventDispatcher() == d.eventDispatcher_)
                 accelerometer->setEventDispatcher(nullptr);
         }},
        // The running scene leaves (the next scene never entered).
        {true, true,
         [](Director& d, bool destroying) {
             if (RefPtr<Scene> scene = d.runningScene_) {
                 if (destroying)
                     scene->onExitTransitionDidStart();
                 scene->onExit();
                 scene->cleanup();
             }
             d.runningScene_ = nullptr;
             d.nextScene_ = nullptr;
         }},
        {true, false,
         [](Director& d, bool) {
             if (d.eventDispatcher_)
                 d.eventDispatcher_->dispatchCustomEvent(kEventResetDirector);
         }},
        {true, true,
         [](Director& d, bool) {
             if (d.scheduler_)
                 d.scheduler_->unscheduleAll();
         }},
        {true, false,
         [](Director& d, bool) {
             if (d.eventDispatcher_)
                 d.eventDispatcher_->removeAllEventListeners();
         }},
        // Changes asked while the node leaves are dropped with it: nothing enters in a teardown.
        {true, true,
         [](Director& d, bool) {
             const bool changing = std::exchange(d.changingNotificationNode_, true);
             if (RefPtr<Node> node = d.notificationNode_) {
                 node->onExit();
                 node->cleanup();
             }
             d.notificationNode_ = nullptr;
             d.pendingNotificationNode_ = nullptr;
             d.notificationNodePending_ = false;
             d.changingNotificationNode_ = changing;
         }},
        {true, true,
         [](Director& d, bool) {
             d.scenesStack_.clear();
             d.invalid_ = true;
         }},
        {true, true,
         [](Director& d, bool) {
             d.releaseStatsLabels();
             d.statsLabelsStale_ = true;
         }},
        // Entries hold their nodes and nodes hold the manager: empty it for good so both can go
        // (a node of this director may still start an action, in the rest of a frame under way).
        {false, true,
         [](Director& d, bool) {
             if (d.actionManager_)
                 d.actionManager_->close();
             d.actionManager_ = nullptr;
         }},
        // The engine's caches and process-wide services.
        {true, false, [](Director&, bool) { FontFNT::clearConfigurationCache(); }},
        {true, false, [](Director&, bool) { GlyphAtlasCache::purgeAll(); }},
        {true, false, [](Director&, bool) { FontFreeType::shutdownLibrary(); }},
        {true, false, [](Director&, bool) { DrawPrimitives::free(); }},
        {true, true,
         [](Director& d, bool) {
             if (d.ownsProcessState())
                 AnimationCache::destroyInstance();
         }},
        {true, true,
         [](Director& d, bool) {
             if (d.ownsProcessState())
                 SpriteFrameCache::destroyInstance();
         }},
        {true, false, [](Director&, bool) { GLProgramCache::destroyInstance(); }},
        {true, false, [](Director&, bool) { GLProgramStateCache::destroyInstance(); }},
        {true, false, [](Director&, bool) { FileUtils::destroyInstance(); }},
        {true, false, [](Director&, bool) { WorkerTaskPool::destroyInstance(); }},
        {true, false, [](Director&, bool) { EnginePreferences::destroyInstance(); }},
        {true, false,
         [](Director&, bool) {
             if (gl::isLoaded())
                 GLStateCache::invalidate();
         }},
        {true, false, [](Director&, bool) { RenderState::finalize(); }},
        {true, true, [](Director& d, bool) { d.destroyTextureCache(); }},
        // The director's own services.
        {false, true, [](Director& d, bool) { d.scheduler_ = nullptr; }},
        {false, true, [](Director& d, bool) { d.defaultFBO_ = nullptr; }},
        {false, true, [](Director& d, bool) { d.glView_ = nullptr; }},
        {false, true,
         [](Director& d, bool) {
             if (d.framesInProgress_ > 0)
                 return;  // the frame under way draws with it: deleted with the director
             delete d.renderer_;
             d.renderer_ = nullptr;
         }},
        {false, true,
         [](Director& d, bool) {
             // The log must not keep writing to a console that is gone.
             if (getLogConsole() == d.console_)
                 setLogConsole(nullptr);
             if (d.console_)
                 d.console_->setHost(nullptr);
             d.console_ = nullptr;
             delete d.consoleBridge_;
             d.consoleBridge_ = nullptr;
         }},
        {false, true, [](Director& d, bool) { d.eventDispatcher_ = nullptr; }},
        {false, true,
         [](Director& d, bool) {
             if (d.ownsProcessState())
                 Configuration::destroyInstance();
         }},
        // Textures measure in the director's content scale: the next director starts at 1.
        {false, true,
         [](Director& d, bool) {
             if (d.ownsProcessState())
                 Texture2D::setContentScaleFactor(1.0f);
         }},
    };
    const RefPtr<Director> hold = holdWhileAlive(this);
    const bool destroying = ending == Ending::Destroy;
    for (const TeardownStep& step : kSteps) {
        // A reset whose callbacks ended the director stops: that ending took everything down.
        if (!destroying && tornDown_)
            return;
        if (destroying ? step.onDestroy : step.onReset)
            step.run(*this, destroying);
    }
}

bool Director::init() {
    setDefaultValues();
    // Textures (and the nine-patch insets read with them) share the director's scale factor; a
    // new director starts them at its own rather than at the last director's.
    Texture2D::setContentScaleFactor(contentScaleFactor_);
    scenesStack_.reserve(15);
    lastUpdate_ = clockNow();

    // The platform file utilities, installed once for the process so FileUtils::getInstance
    // answers from the first use on.
    static bool fileUtilsInstalled = false;
    if (!fileUtilsInstalled) {
        FileUtilsApple::install();
        fileUtilsInstalled = true;
    }

    console_ = RefPtr<Console>::adopt(new (std::nothrow) Console());
    scheduler_ = RefPtr<Scheduler>::adopt(new (std::nothrow) Scheduler());
    actionManager_ = RefPtr<ActionManager>::adopt(new (std::nothrow) ActionManager());
    eventDispatcher_ = RefPtr<EventDispatcher>::adopt(new (std::nothrow) EventDispatcher());
    if (!console_ || !scheduler_ || !actionManager_ || !eventDispatcher_)
        return false;
    consoleBridge_ = new ConsoleBridge(this);
    console_->setHost(consoleBridge_);
    setLogConsole(console_);
    // The action manager's pass comes before every other per-frame update.
    scheduler_->scheduleUpdate(actionManager_.get(), Scheduler::kPrioritySystem, false);
    eventDispatcher_->setRunningSceneSource([this]() -> EventScene* { return runningScene_; });
    eventDispatcher_->setEnabled(true);
    // Accelerometer samples become events of this dispatcher (the device keeps it retained).
    AccelerometerDispatcher::getInstance()->setEventDispatcher(eventDispatcher_);
    Touch::setPointConverter(&convertTouchPoint);
    initTextureCache();
    resetMatrixStack();
    renderer_ = new Renderer();
    setRenderer(renderer_);
    RenderState::initialize();
    RenderHost::setCurrent(this);
    return true;
}

void Director::setDefaultValues() {
    Configuration* conf = Configuration::getInstance();
    double fps = conf->getValue("engine.fps", Value(60)).asDouble();
    if (fps > 0) {
        animationInterval_ = static_cast<float>(1.0 / fps);
        oldAnimationInterval_ = animationInterval_;
    }
    displayStats_ = conf->getValue("engine.display_fps", Value(false)).asBool();
    std::string projection = conf->getValue("engine.gl.projection", Value("3d")).asString();
    if (projection == "3d")
        projection_ = Projection::_3D;
    else if (projection == "2d")
        projection_ = Projection::_2D;
    else if (projection == "custom")
        projection_ = Projection::CUSTOM;
    std::string pixelFormat =
        conf->getValue("engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGB5A1);
    Image::setPvrv2HasAlphaPremultiplied(
        conf->getValue("engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

void Director::initTextureCache() {
    if (!textureCache_)
        textureCache_ = RefPtr<TextureCache>::adopt(new (std::nothrow) TextureCache(scheduler_));
}

void Director::destroyTextureCache() {
    if (!textureCache_)
        return;
    // The loader thread must be gone before the cache it fills.
    textureCache_->waitForQuit();
    textureCache_ = nullptr;
}

double Director::clockNow() const {
    return clock_ ? clock_() : platform::RunLoop::main().now();
}

void Director::setClock(Clock clock) {
    clock_ = std::move(clock);
    lastUpdate_ = clockNow();
}

bool Director::canDrawGL() const {
    return glView_ && gl::isLoaded();
}

bool Director::frameNeeded() const {
    if (!surfaceVisible_)
        return false;
    if (!skipsUnchangedFrames_ || needsRedraw_ || nextScene_ || displayStats_)
        return true;
    // The action manager runs every pass; it only changes something while it holds actions.
    return (actionManager_ && actionManager_->hasRunningActions()) ||
           (scheduler_ && scheduler_->hasActiveEntries(actionManager_));
}

bool Director::wantsFrames() const {
    if (purgeDirectorInNextLoop_ || restartDirectorInNextLoop_)
        return true;
    // Stopped, a pass does nothing (startAnimation restarts the display link); paused, it runs
    // no scheduler.
    if (invalid_)
        return false;
    if (!skipsUnchangedFrames_)
        return true;
    if (surfaceVisible_ && (needsRedraw_ || nextScene_ || displayStats_))
        return true;
    return !paused_ && ((actionManager_ && actionManager_->hasRunningActions()) ||
                        (scheduler_ && scheduler_->hasActiveEntries(actionManager_)));
}

void Director::setSkipsUnchangedFrames(bool on) {
    skipsUnchangedFrames_ = on;
    needsRedraw_ = true;
}

void Director::setSurfaceVisible(bool visible) {
    if (visible && !surfaceVisible_)
        needsRedraw_ = true;
    surfaceVisible_ = visible;
}

// ---- Frame loop -----------------------------------------------------------------------------

void Director::mainLoop() {
    const RefPtr<Director> hold = holdWhileAlive(this);
    if (purgeDirectorInNextLoop_) {
        purgeDirectorInNextLoop_ = false;
        purgeDirector();
    } else if (restartDirectorInNextLoop_) {
        restartDirectorInNextLoop_ = false;
        restartDirector();
    } else if (!invalid_) {
        drawScene();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void Director::calculateDeltaTime() {
    double now = clockNow();
    if (nextDeltaTimeZero_) {
        deltaTime_ = 0.0f;
        nextDeltaTimeZero_ = false;
    } else {
        // A clock that reads earlier than the last frame gives 0, never a negative step.
        deltaTime_ = secondsBetween(lastUpdate_, now);
    }
    lastUpdate_ = now;
}

namespace {

// Counts a frame under way for the length of a scope, whichever way the scope ends.
class FrameInProgress {
  public:
    explicit FrameInProgress(int& frames) : frames_(frames) { ++frames_; }
    ~FrameInProgress() { --frames_; }
    FrameInProgress(const FrameInProgress&) = delete;
    FrameInProgress& operator=(const FrameInProgress&) = delete;

  private:
    int& frames_;
};

}  // namespace

void Director::drawScene() {
    // A handler may end the engine from inside the frame (destroyInstance, as the host's own
    // shutdown does): the director lives to the end of this call, and the frame stops at the
    // first re-check after the call out that ended it.
    const RefPtr<Director> hold = holdWhileAlive(this);
    const FrameInProgress frame(framesInProgress_);

    calculateDeltaTime();
    if (RefPtr<GLView> view = glView_)
        view->pollInputEvents();
    if (tornDown_)
        return;

    if (!paused_) {
        eventDispatcher_->dispatchCustomEvent(kEventBeforeUpdate, this);
        if (tornDown_)
            return;
        scheduler_->update(deltaTime_);
        if (tornDown_)
            return;
        eventDispatcher_->dispatchCustomEvent(kEventAfterUpdate, this);
        if (tornDown_)
            return;
    }
    drawFrame(false);
}

void Director::drawFrameNow() {
    const RefPtr<Director> hold = holdWhileAlive(this);
    const FrameInProgress frame(framesInProgress_);
    drawFrame(true);
}

void Director::drawFrame(bool demanded) {
    // Frames drawn only on demand: the others are visited and their commands dropped unseen.
    const bool unseen = drawsOnDemand_ && !demanded;
    if (renderer_)
        renderer_->setDrawsNothing(unseen);
    bool drawGL = canDrawGL();
    if (drawGL && !demanded && !frameNeeded()) {
        // Nothing that shows changed: the last frame stands, time and the scheduler went on.
        ++skippedFrames_;
        ++totalFrames_;
        return;
    }
    if (drawGL && !unseen) {
        renderer_->clear();
        experimental::FrameBuffer::clearAllFBOs();
    }
    if (nextScene_) {
        setNextScene();
        if (tornDown_)
            return;
    }

    pushMatrix(MatrixStackType::MODELVIEW);
    if (RefPtr<Scene> scene = runningScene_) {
        renderer_->clearDrawStats();
        if (drawGL) {
            RefPtr<GLView> view = glView_;
            view->renderScene(scene, renderer_);
            if (tornDown_)
                return;
        }
        eventDispatcher_->dispatchCustomEvent(kEventAfterVisit, this);
        if (tornDown_)
            return;
    }
    if (notificationNode_ && drawGL) {
        RefPtr<Node> node = notificationNode_;
        node->visit(renderer_, Mat4::IDENTITY, 0);
        if (tornDown_)
            return;
    }
    if (displayStats_)
        showStats();
    if (drawGL) {
        renderer_->render();
        if (tornDown_)
            return;
    }
    eventDispatcher_->dispatchCustomEvent(kEventAfterDraw, this);
    if (tornDown_)
        return;
    popMatrix(MatrixStackType::MODELVIEW);
    ++totalFrames_;

    if (drawGL && !unseen)
        ++drawnFrames_;
    if (glView_ && !unseen)
        glView_->swapBuffers();
    // What changed up to here (the visit's own updates included) is in this frame.
    if (drawGL)
        needsRedraw_ = false;
    if (displayStats_) {
        static float previous = 0.0f;
        previous = secondsBetween(lastUpdate_, clockNow()) * 0.1f + previous * 0.9f;
        secondsPerFrame_ = previous;
    }
}

namespace {
constexpr const char* kFPSImagesKey = "/ge_fps_images";
// The statistics labels are atlas labels unless a test installs its own kind.
Director::StatsLabelFactory atlasLabelFactory() {
    Director::StatsLabelFactory factory;
    factory.create = [](const std::string& text, Texture2D* charMap, int itemWidth, int itemHeight,
                        char startChar) -> Node* {
        LabelAtlas* label = LabelAtlas::create(text, charMap, itemWidth, itemHeight, startChar);
        if (label)
            label->setIgnoreContentScaleFactor(true);
        return label;
    };
    factory.setString = [](Node* label, const std::string& text) {
        static_cast<LabelAtlas*>(label)->setString(text);
    };
    factory.getString = [](Node* label) { return static_cast<LabelAtlas*>(label)->getString(); };
    return factory;
}
Director::StatsLabelFactory& statsLabelFactory() {
    static Director::StatsLabelFactory factory = atlasLabelFactory();
    return factory;
}
}  // namespace

void Director::setStatsLabelFactory(StatsLabelFactory factory) {
    statsLabelFactory() = factory.create ? std::move(factory) : atlasLabelFactory();
}

void Director::releaseStatsLabels() {
    fpsLabel_ = nullptr;
    drawnBatchesLabel_ = nullptr;
    drawnVerticesLabel_ = nullptr;
}

void Director::createStatsLabel() {
    const StatsLabelFactory& factory = statsLabelFactory();
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";
    if (fpsLabel_ && drawnBatchesLabel_ && drawnVerticesLabel_ && factory.getString) {
        fpsText = factory.getString(fpsLabel_);
        batchesText = factory.getString(drawnBatchesLabel_);
        verticesText = factory.getString(drawnVerticesLabel_);
    }
    if (fpsLabel_ || drawnBatchesLabel_ || drawnVerticesLabel_) {
        releaseStatsLabels();
        if (textureCache_)
            textureCache_->removeTextureForKey(kFPSImagesKey);
        if (FileUtils* files = FileUtils::getInstance())
            files->purgeCachedEntries();
    }
    if (!factory.create || !textureCache_)
        return;

    const PixelFormat previousFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    auto* image = new Image();
    const bool decoded =
        getFPSImageData() &&
        image->initWithImageData(getFPSImageData(), static_cast<int64_t>(getFPSImageDataLength()));
    if (!decoded) {
        image->release();
        Texture2D::setDefaultAlphaPixelFormat(previousFormat);
        return;
    }
    Texture2D* texture = textureCache_->addImage(image, kFPSImagesKey);
    image->release();

    const float scale = contentScaleFactor_ > 0 ? contentScaleFactor_ : 1.0f;
    auto make = [&](const std::string& text) -> Node* {
        Node* label = factory.create(text, texture, kStatsItemWidth, kStatsItemHeight, kStatsFirstChar);
        if (label)
            label->setScale(1.0f / scale);
        return label;
    };
    fpsLabel_ = make(fpsText);
    drawnBatchesLabel_ = make(batchesText);
    drawnVerticesLabel_ = make(verticesText);
    Texture2D::setDefaultAlphaPixelFormat(previousFormat);

    const Vec2 origin = getVisibleOrigin();
    const float step = std::trunc(22.0f / scale);
    if (drawnVerticesLabel_)
        drawnVerticesLabel_->setPosition(Vec2(origin.x, origin.y + 2 * step));
    if (drawnBatchesLabel_)
        drawnBatchesLabel_->setPosition(Vec2(origin.x, origin.y + step));
    if (fpsLabel_)
        fpsLabel_->setPosition(origin);
}

void Director::showStats() {
    if (statsLabelsStale_) {
        createStatsLabel();
        statsLabelsStale_ = false;
    }
    accumDt_ += deltaTime_;
    const StatsLabelFactory& factory = statsLabelFactory();
    const bool labels = fpsLabel_ && drawnBatchesLabel_ && drawnVerticesLabel_ && factory.setString;
    // Without labels the figures are still kept, so the frame rate can be read.
    smoothedDelta_ = deltaTime_ * 0.1f + previousSmoothedDelta_ * 0.9f;
    previousSmoothedDelta_ = smoothedDelta_;
    if (smoothedDelta_ > 0)
        frameRate_ = 1.0f / smoothedDelta_;
    if (accumDt_ > 0.1f) {
        if (labels) {
            char text[64];
            std::snprintf(text, sizeof text, "%.1f / %.3f", frameRate_, secondsPerFrame_);
            factory.setString(fpsLabel_, text);
        }
        accumDt_ = 0.0f;
    }
    if (!labels)
        return;
    const unsigned long batches = static_cast<unsigned long>(renderer_ ? renderer_->getDrawnBatches() : 0);
    const unsigned long vertices = static_cast<unsigned long>(renderer_ ? renderer_->getDrawnVertices() : 0);
    char text[64];
    if (batches != lastDrawnBatches_) {
        lastDrawnBatches_ = batches;
        std::snprintf(text, sizeof text, "GL calls:%6lu", batches);
        factory.setString(drawnBatchesLabel_, text);
    }
    if (vertices != lastDrawnVertices_) {
        lastDrawnVertices_ = vertices;
        std::snprintf(text, sizeof text, "GL verts:%6lu", vertices);
        factory.setString(drawnVerticesLabel_, text);
    }
    drawnVerticesLabel_->visit(renderer_, Mat4::IDENTITY, 0);
    drawnBatchesLabel_->visit(renderer_, Mat4::IDENTITY, 0);
    fpsLabel_->visit(renderer_, Mat4::IDENTITY, 0);
}

// The calls below reach the application's interval handler or the projection listeners, which
// may end the engine: each holds the director, and stops where a member it needs is gone.
void Director::startAnimation() {
    const RefPtr<Director> hold = holdWhileAlive(this);
    lastUpdate_ = clockNow();
    invalid_ = false;
    if (animationIntervalHandler_)
        animationIntervalHandler_(static_cast<double>(animationInterval_));
    nextDeltaTimeZero_ = true;
}

void Director::stopAnimation() {
    invalid_ = true;
}

void Director::setAnimationInterval(float seconds) {
    const RefPtr<Director> hold = holdWhileAlive(this);
    animationInterval_ = seconds;
    if (!invalid_) {
        stopAnimation();
        startAnimation();
    }
}

void Director::pause() {
    if (paused_)
        return;
    const RefPtr<Director> hold = holdWhileAlive(this);
    oldAnimationInterval_ = animationInterval_;
    setAnimationInterval(kPausedAnimationInterval);
    paused_ = true;
}

void Director::resume() {
    if (!paused_)
        return;
    const RefPtr<Director> hold = holdWhileAlive(this);
    setAnimationInterval(oldAnimationInterval_);
    paused_ = false;
    deltaTime_ = 0.0f;
    nextDeltaTimeZero_ = true;
}

// ---- GL view ----------------------------------------------------------------------------------

void Director::setOpenGLView(GLView* view) {
    if (view == glView_)
        return;
    const RefPtr<Director> hold = holdWhileAlive(this);
    if (gl::isLoaded())
        Configuration::getInstance()->gatherGPUInfo();
    glView_ = view;
    if (!glView_)
        return;
    winSizeInPoints_ = glView_->getDesignResolutionSize();
    statsLabelsStale_ = true;
    // A projection listener may end the engine.
    if (gl::isLoaded()) {
        setGLDefaultValues();
        if (tornDown_)
            return;
        renderer_->initGLView();
    } else {
        setProjection(projection_);
    }
    if (tornDown_)
        return;
    eventDispatcher_->setEnabled(true);
    if (gl::isLoaded() && !defaultFBO_) {
        defaultFBO_ = experimental::FrameBuffer::getOrCreateDefaultFBO(glView_);
        // Each frame starts from transparent black.
        if (defaultFBO_)
            defaultFBO_->setClearColor(Color4F(0, 0, 0, 0));
    }
}

void Director::setGLDefaultValues() {
    GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    renderer_->setDepthTest(false);
    setProjection(projection_);
}

// ---- Window and projection ------------------------------------------------------------------

void Director::setWinSize(const Size& size) {
    const RefPtr<Director> hold = holdWhileAlive(this);
    winSizeInPoints_ = size;
    setProjection(projection_);
}

Size Director::getVisibleSize() const {
    return glView_ ? glView_->getVisibleSize() : Size();
}

Vec2 Director::getVisibleOrigin() const {
    return glView_ ? glView_->getVisibleOrigin() : Vec2();
}

void Director::setContentScaleFactor(float scale) {
    contentScaleFactor_ = scale > 0.0f ? scale : 1.0f;
    Texture2D::setContentScaleFactor(contentScaleFactor_);
}

float Director::getZEye() const {
    return winSizeInPoints_.height / 1.1566f;
}

void Director::setProjection(Projection projection) {
    Size size = winSizeInPoints_;
    if (size.width == 0 || size.height == 0)
        return;
    if (glView_)
        glView_->setViewPortInPoints(0, 0, size.width, size.height);
    switch (projection) {
        case Projection::_2D: {
            Mat4 orthographic;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
            loadMatrix(MatrixStackType::PROJECTION, orthographic);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        case Projection::_3D: {
            float zEye = getZEye();
            Mat4 perspective;
            Mat4 lookAt;
            Mat4::createPerspective(60, size.width / size.height, 10, zEye + size.height / 2, &perspective);
            Vec3 eye(size.width / 2, size.height / 2, zEye);
            Vec3 center(size.width / 2, size.height / 2, 0.0f);
            Vec3 up(0.0f, 1.0f, 0.0f);
            Mat4::createLookAt(eye, center, up, &lookAt);
            loadMatrix(MatrixStackType::PROJECTION, perspective * lookAt);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        default:
            break;
    }
    projection_ = projection;
    GLStateCache::markProjectionChanged();
    if (eventDispatcher_)
        eventDispatcher_->dispatchCustomEvent(kEventProjectionChanged, this);
}

void Director::getClipTransform(Mat4* out) const {
    if (out)
        *out = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
}

Vec2 Director::convertToGL(const Vec2& point) const {
    Size size = glView_ ? glView_->getDesignResolutionSize() : winSizeInPoints_;
    // Without a size or an invertible clip transform there is no projection to undo: flip y over
    // the window instead of dividing by zero.
    Vec2 flipped(point.x, size.height - point.y);
    if (size.width <= 0 || size.height <= 0)
        return flipped;
    Mat4 clip;
    getClipTransform(&clip);
    Mat4 inverse = clip;
    if (!inverse.inverse() || clip.m[15] == 0.0f)
        return flipped;
    float z = clip.m[14] / clip.m[15];
    Vec4 glCoord(2.0f * point.x / size.width - 1.0f, 1.0f - 2.0f * point.y / size.height, z, 1.0f);
    Vec4 result;
    inverse.transformVector(glCoord, &result);
    if (result.w == 0.0f || !std::isfinite(result.x / result.w) || !std::isfinite(result.y / result.w))
        return flipped;
    return Vec2(result.x / result.w, result.y / result.w);
}

// ---- Scenes -----------------------------------------------------------------------------------

const RenderCamera* Director::getRunningSceneDefaultCamera() const {
    return runningScene_ ? runningScene_->getDefaultCamera() : nullptr;
}

void Director::runWithScene(Scene* scene) {
    if (!scene)
        return;
    sendCleanupToScene_ = false;
    scenesStack_.emplace_back(scene);
    replaceScene(scene);
    sendCleanupToScene_ = false;
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == nextScene_)
        return;
    sendCleanupToScene_ = true;
    nextScene_ = scene;
}

void Director::setNextScene() {
    // A switch asked from the callbacks below is left in nextScene_ for the next frame, where it
    // runs whole; a nested call does nothing meanwhile.
    if (!nextScene_ || switchingScenes_)
        return;
    const RefPtr<Director> hold = holdWhileAlive(this);
    switchingScenes_ = true;
    struct SwitchEnd {
        bool& switching;
        ~SwitchEnd() { switching = false; }
    } switchEnd{switchingScenes_};

    // The callbacks may end the engine: the switch then stops where it stands (the teardown
    // took the running scene down; the incoming one never entered).
    const RefPtr<Scene> incoming = std::move(nextScene_);
    if (const RefPtr<Scene> outgoing = runningScene_) {
        outgoing->onExitTransitionDidStart();
        if (tornDown_)
            return;
        outgoing->onExit();
        if (tornDown_)
            return;
        if (sendCleanupToScene_)
            outgoing->cleanup();
        if (tornDown_)
            return;
    }
    runningScene_ = incoming;
    incoming->onEnter();
    if (tornDown_ || runningScene_ != incoming)
        return;
    incoming->onEnterTransitionDidFinish();
}

void Director::setNotificationNode(Node* node) {
    const RefPtr<Director> hold = holdWhileAlive(this);
    pendingNotificationNode_ = node;
    notificationNodePending_ = true;
    if (changingNotificationNode_)
        return;  // the change under way applies it when it is done
    changingNotificationNode_ = true;
    while (notificationNodePending_ && !tornDown_) {
        notificationNodePending_ = false;
        const RefPtr<Node> incoming = std::move(pendingNotificationNode_);
        if (incoming == notificationNode_)
            continue;
        if (const RefPtr<Node> outgoing = notificationNode_) {
            outgoing->onExit();
            if (tornDown_)
                break;
            outgoing->cleanup();
            if (tornDown_)
                break;
        }
        notificationNode_ = incoming;
        if (incoming)
            incoming->onEnter();
    }
    changingNotificationNode_ = false;
    pendingNotificationNode_ = nullptr;
    notificationNodePending_ = false;
}

void Director::reset() {
    tearDown(Ending::Reset);
}

void Director::purgeDirector() {
    const RefPtr<Director> hold = holdWhileAlive(this);
    reset();
    if (tornDown_)
        return;  // a callback of the reset ended the director already
    if (const RefPtr<GLView> view = std::move(glView_))
        view->end();
    endNow();
}

void Director::restartDirector() {
    const RefPtr<Director> hold = holdWhileAlive(this);
    reset();
    if (tornDown_)
        return;  // a callback of the reset ended the director
    RenderState::initialize();
    initTextureCache();
    scheduler_->scheduleUpdate(actionManager_.get(), Scheduler::kPrioritySystem, false);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    startAnimation();
}

}  // namespace engine
