// RenderCamera: the camera as the renderer sees it. The scene's camera derives from it and
// publishes itself with setVisitingCamera while it visits the scene (null afterwards);
// render commands then take their 3D depth from it and the renderer's culling test projects
// with it, and background brushes read its transform. Header only; main thread only.
#pragma once

#include "engine/core/Mat4.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"

namespace engine {

class RenderCamera {
  public:
    virtual ~RenderCamera() = default;

    // Depth in view space of the origin of the given model-view transform (larger is
    // farther); the sort key of transparent 3D commands.
    virtual float getDepthInView(const Mat4& transform) const = 0;
    // A world-space point in window coordinates, origin at the bottom left, in points.
    virtual Vec2 project(const Vec3& src) const = 0;
    // The camera's node-to-world transform (the sky box turns with its rotation). A scene
    // camera answers with its node's transform.
    virtual Mat4 getNodeToWorldTransform() const = 0;

    static const RenderCamera* getVisitingCamera() { return visitingCamera_; }
    static void setVisitingCamera(const RenderCamera* camera) { visitingCamera_ = camera; }

  private:
    static inline const RenderCamera* visitingCamera_ = nullptr;
};

}  // namespace engine
