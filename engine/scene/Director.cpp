#include "engine/scene/Director.h"

#include "engine/core/EventDispatcher.h"
#include "engine/core/Macros.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
Director* sharedDirector = nullptr;
}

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

void Director::destroyInstance() {
    Director* director = sharedDirector;
    if (!director)
        return;
    if (director->runningScene_) {
        director->runningScene_->onExitTransitionDidStart();
        director->runningScene_->onExit();
        director->runningScene_->cleanup();
    }
    ENGINE_SAFE_RELEASE_NULL(director->runningScene_);
    ENGINE_SAFE_RELEASE_NULL(director->nextScene_);
    director->release();
    sharedDirector = nullptr;
}

Director::Director() = default;

Director::~Director() {
    if (RenderHost::getCurrent() == this)
        RenderHost::setCurrent(nullptr);
    if (eventDispatcher_)
        eventDispatcher_->setRunningSceneSource(nullptr);
    ENGINE_SAFE_RELEASE_NULL(runningScene_);
    ENGINE_SAFE_RELEASE_NULL(nextScene_);
    if (scheduler_)
        scheduler_->unscheduleAll();
    // Entries hold their nodes and nodes hold the manager: empty it so both can go.
    if (actionManager_)
        actionManager_->removeAllActions();
    ENGINE_SAFE_RELEASE_NULL(actionManager_);
    ENGINE_SAFE_RELEASE_NULL(scheduler_);
    ENGINE_SAFE_RELEASE_NULL(eventDispatcher_);
}

bool Director::init() {
    scheduler_ = new (std::nothrow) Scheduler();
    actionManager_ = new (std::nothrow) ActionManager();
    eventDispatcher_ = new (std::nothrow) EventDispatcher();
    if (!scheduler_ || !actionManager_ || !eventDispatcher_)
        return false;
    // The action manager's pass comes before every other per-frame update.
    scheduler_->scheduleUpdate(actionManager_, Scheduler::kPrioritySystem, false);
    eventDispatcher_->setRunningSceneSource([this]() -> EventScene* { return runningScene_; });
    eventDispatcher_->setEnabled(true);
    resetMatrixStack();
    RenderHost::setCurrent(this);
    return true;
}

void Director::setWinSize(const Size& size) {
    winSizeInPoints_ = size;
    setProjection(projection_);
}

float Director::getZEye() const {
    return winSizeInPoints_.height / 1.1566f;
}

void Director::setProjection(Projection projection) {
    Size size = winSizeInPoints_;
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
    if (eventDispatcher_)
        eventDispatcher_->dispatchCustomEvent(kEventProjectionChanged, this);
}

const RenderCamera* Director::getRunningSceneDefaultCamera() const {
    return runningScene_ ? runningScene_->getDefaultCamera() : nullptr;
}

void Director::runWithScene(Scene* scene) {
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == nextScene_)
        return;
    scene->retain();
    ENGINE_SAFE_RELEASE(nextScene_);
    nextScene_ = scene;
}

void Director::setNextScene() {
    if (!nextScene_)
        return;
    Scene* incoming = nextScene_;
    nextScene_ = nullptr;
    if (runningScene_) {
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        runningScene_->cleanup();
        runningScene_->release();
    }
    runningScene_ = incoming;  // takes nextScene_'s reference
    runningScene_->onEnter();
    runningScene_->onEnterTransitionDidFinish();
}

}  // namespace engine
