#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"

namespace engine {

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene::Scene() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    cameraOrderDirty_ = true;

    defaultCamera_ = Camera::create();
    addChild(defaultCamera_);

    if (eventDispatcher_) {
        projectionListener_ = eventDispatcher_->addCustomEventListener(
            kEventProjectionChanged, [this](EventCustom* event) { onProjectionChanged(event); });
    }
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene() {
    if (projectionListener_ && eventDispatcher_)
        eventDispatcher_->removeEventListener(projectionListener_);
    projectionListener_ = nullptr;
    // The cameras outlive this list (the node's child list releases them after it): let them forget
    // the scene so none of them reaches back into it.
    for (Camera* camera : cameras_)
        camera->scene_ = nullptr;
    cameras_.clear();
}

bool Scene::init() {
    setContentSize(director_->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    return "<Scene | tag = " + std::to_string(tag_) + ">";
}

void Scene::removeAllChildren() {
    if (defaultCamera_)
        defaultCamera_->retain();
    Node::removeAllChildren();
    if (defaultCamera_) {
        addChild(defaultCamera_);
        defaultCamera_->release();
    }
}

void Scene::onProjectionChanged(EventCustom*) {
    if (defaultCamera_)
        defaultCamera_->initDefault();
}

const std::vector<Camera*>& Scene::getCameras() {
    if (cameraOrderDirty_) {
        std::stable_sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) {
            return a->getRenderOrder() < b->getRenderOrder();
        });
        cameraOrderDirty_ = false;
    }
    return cameras_;
}

std::vector<EventCamera*> Scene::getEventCameras() {
    const std::vector<Camera*>& cameras = getCameras();
    return std::vector<EventCamera*>(cameras.begin(), cameras.end());
}

void Scene::setVisitingCamera(EventCamera* camera) {
    Camera::setVisitingCamera(static_cast<Camera*>(camera));
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) {
    // A pass may remove this scene, any camera or end the director: the scene and the cameras
    // live through the call, a camera that left meanwhile is skipped, and the passes stop once
    // the director is gone.
    RefPtr<Scene> hold(this);
    Director* director = director_;
    const Mat4 transform = getNodeToParentTransform();
    const std::vector<RefPtr<Camera>> cameras = retainedSnapshot<Camera>(getCameras());
    for (const RefPtr<Camera>& camera : cameras) {
        if (camera->getCameraScene() != this || !camera->isInItsScene() || !camera->isVisible())
            continue;
        Camera::setVisitingCamera(camera);
        if (eyeProjection)
            camera->setAdditionalProjection(*eyeProjection * camera->getProjectionMatrix().getInversed());
        Mat4 eyeInverse = eyeTransform.getInversed();
        camera->setAdditionalTransform(&eyeInverse);

        director->pushMatrix(Director::MatrixStackType::PROJECTION);
        director->loadMatrix(Director::MatrixStackType::PROJECTION, camera->getViewProjectionMatrix());
        // Without a renderer, or one that draws nothing, the pass only visits (nothing is drawn,
        // and GL is not touched).
        const bool draws = renderer && !renderer->drawsNothing();
        if (draws) {
            camera->apply();
            camera->clearBackground();
        }
        visit(renderer, transform, 0);
        if (Director::getInstanceIfAny() != director)
            break;
        if (renderer) {
            drawQueued(renderer);  // a renderer that draws nothing empties its queues
        }
        if (draws) {
            camera->restore();
            if (Director::getInstanceIfAny() != director)
                break;
        }
        director->popMatrix(Director::MatrixStackType::PROJECTION);
    }
    Camera::setVisitingCamera(nullptr);
}

}  // namespace engine
