// Camera: a node whose world transform gives the view, with a perspective or orthographic
// projection. A scene renders once per visible camera in render order (frame buffer, then depth);
// a node is drawn by a camera when its camera mask shares a bit with the camera's flag. The camera
// of the pass in progress is published as the visiting camera. Main thread only.
#pragma once

#include <cstdint>

#include "engine/3d/BoundingVolumes.h"
#include "engine/core/EventNode.h"
#include "engine/core/Mat4.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/RenderCamera.h"
#include "engine/scene/Node.h"

namespace engine {

class CameraBackgroundBrush;
class Scene;

// Camera flags: the bits matched against node camera masks.
enum class CameraFlag : uint16_t {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

using experimental::Viewport;

class Camera : public Node, public EventCamera, public RenderCamera {
  public:
    enum class Type : int {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // A camera set up from the director's projection setting, depth 0.
    static Camera* create();
    // fieldOfView in degrees; depth -1, so it orders before default cameras of the same target.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The camera of the render pass in progress; null outside one.
    static Camera* getVisitingCamera() { return visitingCamera_; }
    static void setVisitingCamera(Camera* camera);
    // The default camera of the director's running scene, or null.
    static Camera* getDefaultCamera();
    static const Viewport& getDefaultViewport() { return defaultViewport_; }
    static void setDefaultViewport(const Viewport& viewport) { defaultViewport_ = viewport; }

    // Sets the projection from the director's projection setting and window size.
    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return type_; }
    uint16_t getCameraFlag() const { return cameraFlag_; }
    void setCameraFlag(uint16_t flag) { cameraFlag_ = flag; }
    void setCameraFlag(CameraFlag flag) { cameraFlag_ = static_cast<uint16_t>(flag); }
    int8_t getDepth() const { return depth_; }
    // A change re-sorts the cameras of the camera's scene.
    void setDepth(int8_t depth);
    // (frame buffer id, 127 for the screen) * 256 + depth.
    int getRenderOrder() const;

    float getFOV() const { return fieldOfView_; }
    float getNearPlane() const { return nearPlane_; }
    float getFarPlane() const { return farPlane_; }
    float getAspectRatio() const { return aspectRatio_; }

    const Mat4& getProjectionMatrix() const { return projection_; }
    // Inverse of the camera's world transform; recomputed only when that transform changed.
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    // projection = m * projection.
    void setAdditionalProjection(const Mat4& m);
    bool isViewProjectionUpdated() const { return viewProjectionUpdated_; }

    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // False when the world-space box lies wholly outside the camera's view volume; the volume is
    // rebuilt from the view-projection matrix when the camera moved or its projection changed.
    bool isVisibleInFrustum(const AABB* aabb) const;

    // World point to window coordinates (origin bottom left) over the window size.
    Vec2 project(const Vec3& src) const override;
    // Window point and depth (-1 near, 1 far) back to world space.
    void unprojectGL(const Vec3& src, Vec3* dst) const;
    void unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const;
    // Depth of a transform's translation along the camera's view direction.
    float getDepthInView(const Mat4& transform) const override;
    // The node's world transform, for the node and the renderer alike.
    Mat4 getNodeToWorldTransform() const override { return Node::getNodeToWorldTransform(); }

    // 127 for the screen; the frame buffer's GL name (8 bits) otherwise.
    int frameBufferId() const;

    // Clears the target before the camera draws; retained. A depth brush (depth 1) by default, made
    // at the first clear (it needs GL).
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return backgroundBrush_; }
    // Null draws to the screen; retained.
    void setFrameBufferObject(experimental::FrameBuffer* frameBuffer);
    void setViewport(const Viewport& viewport) { viewport_ = viewport; }

    Scene* getCameraScene() const { return scene_; }
    // Registered with a scene and still in its tree (one taken out of a scene that was not running
    // stays registered until it enters another or goes).
    bool isInItsScene() const;
    void setScene(Scene* scene);

    // Binds the camera's target and viewport (saving the one in force), and clears its background.
    void apply();
    void clearBackground();
    // Puts back the target and viewport that apply replaced.
    void restore();

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // EventCamera
    // A camera that left its scene (a listener removed it) asks no listeners.
    bool isEventCameraVisible() const override { return isVisible() && isInItsScene(); }
    uint16_t getEventCameraFlag() const override { return cameraFlag_; }
    Ref* getEventRef() override { return this; }

  public:
    Camera();
    ~Camera() override;

  protected:
    friend class Scene;

    Scene* scene_ = nullptr;  // not retained
    Mat4 projection_;
    mutable Mat4 view_;
    mutable Mat4 viewInv_;
    mutable Mat4 viewProjection_;
    Vec3 up_;
    Type type_ = Type::PERSPECTIVE;
    float fieldOfView_ = 0.0f;
    float zoom_[2] = {0.0f, 0.0f};
    float aspectRatio_ = 0.0f;
    float nearPlane_ = 0.0f;
    float farPlane_ = 0.0f;
    mutable bool viewProjectionDirty_ = true;
    bool viewProjectionUpdated_ = false;
    uint16_t cameraFlag_ = 1;
    mutable Frustum frustum_;  // near and far planes tested
    mutable bool frustumDirty_ = true;
    int8_t depth_ = -1;
    Viewport viewport_;
    RefPtr<CameraBackgroundBrush> backgroundBrush_;
    bool defaultBrushPending_ = true;
    RefPtr<experimental::FrameBuffer> frameBuffer_;
    int savedViewport_[4] = {0, 0, 0, 0};

    static Camera* visitingCamera_;
    static Viewport defaultViewport_;
};

}  // namespace engine
