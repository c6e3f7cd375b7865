/*
 * Derives view, projection and combined matrices from a node's world transform, and uses them to
 * cull boxes and to convert points between world and window. The init methods write the projection
 * and raise two dirty flags; const getters then refresh mutable caches on demand. Movement is
 * noticed only in getViewMatrix, so whatever reads the combined matrix or the frustum passes
 * through it first. setScene keeps scene_ and the scene's camera list in step and is reached from
 * onEnter, onExit and the destructor. A new depth or frame buffer marks that scene's camera order
 * dirty.
 */
#include "engine/scene/Camera.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Macros.h"
#include "engine/core/Quaternion.h"
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

Camera* Camera::visitingCamera_ = nullptr;
Viewport Camera::defaultViewport_;

Camera::Camera() = default;

Camera::~Camera() {
    // The visiting camera is a plain pointer that is not retained, so it must be cleared before
    // this object goes or it would dangle.
    if (visitingCamera_ == this)
        setVisitingCamera(nullptr);
    // A camera taken out of a scene that was not running (so it never left it) unregisters now.
    setScene(nullptr);
    frameBuffer_ = nullptr;
    backgroundBrush_ = nullptr;
}

void Camera::setVisitingCamera(Camera* camera) {
    visitingCamera_ = camera;
    // RenderCamera holds its own visiting pointer; both are set here so that the scene side and
    // the renderer side agree on the camera.
    RenderCamera::setVisitingCamera(camera);
}

int Camera::frameBufferId() const {
    // The mask keeps the id within 0 to 255, which bounds the values getRenderOrder can produce.
    return frameBuffer_ ? static_cast<int>(frameBuffer_->getFBO() & 0xFF) : 127;
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush) {
    // An explicit choice, null included, cancels the default brush that would otherwise still be
    // pending.
    defaultBrushPending_ = false;
    backgroundBrush_ = brush;
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* frameBuffer) {
    frameBuffer_ = frameBuffer;
    // The frame buffer id is the major part of getRenderOrder, so changing the target can move
    // this camera in its scene's order.
    if (scene_)
        scene_->setCameraOrderDirty();
}

Camera* Camera::create() {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->initDefault();
    camera->autorelease();
    // The member starts at -1; a camera made here is raised to 0, while the perspective and
    // orthographic creators leave it at -1.
    camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->initOrthographic(zoomX, zoomY, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::getDefaultCamera() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

// Any projection setting other than the two cases leaves the projection and transform untouched,
// and the result is still true.
bool Camera::initDefault() {
    Director* director = Director::getInstance();
    Size size = director->getWinSize();
    switch (director->getProjection()) {
        case Director::Projection::_3D: {
            float zEye = director->getZEye();
            // The far plane lies half a window height behind the z = 0 plane: with a height of 640
            // and zEye of 550 it is 550 + 320 = 870 from the camera.
            initPerspective(60.0f, size.width / size.height, 10.0f, zEye + size.height / 2.0f);
            // The position must be set before lookAt, which takes its direction from the current
            // position to the target.
            setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zEye));
            lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
            break;
        }
        case Director::Projection::_2D:
            initOrthographic(size.width, size.height, -1024.0f, 1024.0f);
            // The orthographic volume starts at the camera's own origin, so an unrotated camera at
            // (0, 0, 0) puts the world origin at the window's bottom left corner.
            setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
            setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
            break;
        default:
            break;
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    type_ = Type::PERSPECTIVE;
    fieldOfView_ = fieldOfView;
    aspectRatio_ = aspectRatio;
    nearPlane_ = nearPlane;
    farPlane_ = farPlane;
    Mat4::createPerspective(fieldOfView_, aspectRatio_, nearPlane_, farPlane_, &projection_);
    viewProjectionDirty_ = true;
    frustumDirty_ = true;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    type_ = Type::ORTHOGRAPHIC;
    zoom_[0] = zoomX;
    zoom_[1] = zoomY;
    nearPlane_ = nearPlane;
    farPlane_ = farPlane;
    // zoom_ is the width and height of the view volume in world units. The volume runs from 0 to
    // those sizes rather than being centred on the camera.
    Mat4::createOrthographicOffCenter(0.0f, zoom_[0], 0.0f, zoom_[1], nearPlane_, farPlane_, &projection_);
    viewProjectionDirty_ = true;
    frustumDirty_ = true;
    return true;
}

void Camera::setDepth(int8_t depth) {
    if (depth_ == depth)
        return;
    depth_ = depth;
    if (scene_)
        scene_->setCameraOrderDirty();
}

int Camera::getRenderOrder() const {
    // Depth spans -128 to 127, exactly 256 values, so ranges of different ids never overlap. The
    // screen at depth 0 gives 127 * 256 = 32512, at depth -1 it gives 32511, and frame buffer 3 at
    // depth 0 gives 768.
    return frameBufferId() * 256 + depth_;
}

const Mat4& Camera::getViewMatrix() const {
    Mat4 viewInv(getNodeToWorldTransform());
    // The cached inverse view is the last world transform seen. A bitwise difference is enough to
    // recompute, and both dependent caches are marked stale here because nothing else reports that
    // the camera moved.
    if (std::memcmp(viewInv.m, viewInv_.m, sizeof(viewInv.m)) != 0) {
        viewProjectionDirty_ = true;
        frustumDirty_ = true;
        viewInv_ = viewInv;
        view_ = viewInv.getInversed();
    }
    return view_;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called for its side effect: it refreshes view_ and raises viewProjectionDirty_ after a move,
    // so it has to run before the flag is tested.
    getViewMatrix();
    if (viewProjectionDirty_) {
        viewProjectionDirty_ = false;
        Mat4::multiply(projection_, view_, &viewProjection_);
    }
    return viewProjection_;
}

void Camera::setAdditionalProjection(const Mat4& m) {
    // Calls accumulate, each multiplying onto the current projection. A later initPerspective or
    // initOrthographic rebuilds the matrix and drops these additions.
    projection_ = m * projection_;
    // The view volume follows the new projection.
    viewProjectionDirty_ = true;
    frustumDirty_ = true;
    getViewProjectionMatrix();
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const {
    if (!aabb)
        return false;
    // The view matrix is brought up to date first: a moved camera marks the frustum dirty there.
    getViewProjectionMatrix();
    // This flag is separate from viewProjectionDirty_, which getViewProjectionMatrix has already
    // cleared by now. With a single flag, a call such as project() after a move would hide the
    // need to rebuild the frustum.
    if (frustumDirty_) {
        frustum_.initFrustum(this);
        frustumDirty_ = false;
    }
    return !frustum_.isOutOfFrustum(*aabb);
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upVector = up;
    upVector.normalize();
    // The axis points from the target back to the camera, because the camera looks along its
    // negative z. Position and target are subtracted directly, so the target must be in the same
    // space as the node's position, that of its parent.
    Vec3 zAxis = getPosition3D() - target;
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upVector, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    // The axes fill the matrix columns. A camera at (0, 0, 10) looking at the origin with up (0,
    // 1, 0) gets z = (0, 0, 1), x = up × z = (1, 0, 0) and y = z × x = (0, 1, 0), which is no
    // rotation.
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    rotation.m[11] = 0.0f;

    Quaternion quaternion;
    Quaternion::createFromRotationMatrix(rotation, &quaternion);
    quaternion.normalize();
    setRotationQuat(quaternion);
}

Vec2 Camera::project(const Vec3& src) const {
    Size viewport = Director::getInstance()->getWinSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clip);
    // Dividing by w applies the perspective. The result runs from -1 to 1 across the view, so on a
    // 960 by 640 window (0, 0) becomes (480, 320).
    float ndcX = clip.x / clip.w;
    float ndcY = clip.y / clip.w;
    return Vec2((ndcX + 1.0f) * 0.5f * viewport.width, (ndcY + 1.0f) * 0.5f * viewport.height);
}

void Camera::unprojectGL(const Vec3& src, Vec3* dst) const {
    unprojectGL(Director::getInstance()->getWinSize(), &src, dst);
}

void Camera::unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const {
    Vec4 screen(src->x / viewport.width, src->y / viewport.height, src->z, 1.0f);
    // Each coordinate goes from the 0 to 1 range to -1 to 1, the reverse of the last step in
    // project: x = 480 on a 960 wide viewport gives 0.5, then 0.
    screen.x = screen.x * 2.0f - 1.0f;
    screen.y = screen.y * 2.0f - 1.0f;
    screen.z = screen.z * 2.0f - 1.0f;
    getViewProjectionMatrix().getInversed().transformVector(screen, &screen);
    // The inverse projection leaves a w other than 1, which must be divided out to get a world
    // point; a zero w skips the division.
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->set(screen.x, screen.y, screen.z);
}

float Camera::getDepthInView(const Mat4& transform) const {
    Mat4 view = getNodeToWorldTransform().getInversed();
    // This is the third row of the view matrix applied to the translation, negated so that points
    // in front come out positive. An unrotated camera at z = 10 and a transform at z = 0 give -(0
    // - 10) = 10.
    return -(view.m[2] * transform.m[12] + view.m[6] * transform.m[13] + view.m[10] * transform.m[14] +
             view.m[14]);
}

void Camera::setScene(Scene* scene) {
    if (scene_ == scene)
        return;
    // Leave the old scene before joining the new one, so the camera is never listed in two. Null
    // just unregisters it.
    if (scene_) {
        auto& cameras = scene_->cameras_;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end())
            cameras.erase(it);
        scene_ = nullptr;
    }
    if (scene) {
        scene_ = scene;
        auto& cameras = scene->cameras_;
        // The search prevents a duplicate entry if the scene already lists this camera; the order
        // is marked dirty only for a real addition.
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

bool Camera::isInItsScene() const {
    // scene_ records the registration while getScene() is looked up afresh; they can differ when
    // the camera was detached without onExit being called.
    return scene_ != nullptr && getScene() == scene_;
}

void Camera::onEnter() {
    // An existing registration is kept. Registering before Node::onEnter means scene_ is already
    // set while the base class runs its own enter work.
    if (scene_ == nullptr) {
        if (Scene* scene = getScene())
            setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Copied before Node::visit so that it keeps the value the flag had when this visit began.
    viewProjectionUpdated_ = transformUpdated_;
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace engine
