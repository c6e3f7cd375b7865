// Bounding volumes for culling and picking 3D content: an axis-aligned box, a plane with a unit
// normal, and a camera's six-plane view volume. Plain values on engine_core's vectors and matrices,
// in a library of their own (engine_3d_volumes) below the renderer and the scene, so that the
// scene's camera and the renderer's mesh data can hold them; the frustum takes any camera that
// answers getViewProjectionMatrix.
#pragma once

#include "engine/core/Mat4.h"
#include "engine/core/Vec3.h"

namespace engine {

class AABB {
  public:
    // The empty box: its minimum corner lies above its maximum, so any point grows it to itself.
    AABB();
    AABB(const Vec3& min, const Vec3& max);

    void set(const Vec3& min, const Vec3& max);
    void reset();
    bool isEmpty() const { return min_.x > max_.x || min_.y > max_.y || min_.z > max_.z; }

    // Face at maximum z first (min-x max-y, min-x min-y, max-x min-y, max-x max-y), then the face at
    // minimum z (max-x max-y, max-x min-y, min-x min-y, min-x max-y).
    void getCorners(Vec3* dst) const;
    Vec3 getCenter() const { return (min_ + max_) * 0.5f; }

    // Touching boxes overlap; points on a face are inside.
    bool intersects(const AABB& other) const;
    bool containPoint(const Vec3& point) const;

    void merge(const AABB& other);
    void updateMinMax(const Vec3* points, int count);
    // The box of the eight transformed corners.
    void transform(const Mat4& matrix);

    const Vec3& getMin() const { return min_; }
    const Vec3& getMax() const { return max_; }

  private:
    Vec3 min_;
    Vec3 max_;
};

enum class PointSide { InPlane = 0, FrontPlane = 1, BehindPlane = 2 };

class Plane {
  public:
    Plane() = default;
    Plane(const Vec3& normal, float distance) { initPlane(normal, distance); }

    // Scales normal and distance together so the normal has unit length.
    void initPlane(const Vec3& normal, float distance);
    const Vec3& getNormal() const { return normal_; }
    float getDist() const { return dist_; }
    // normal . point - distance
    float dist2Plane(const Vec3& point) const { return normal_.dot(point) - dist_; }
    PointSide getSide(const Vec3& point) const;

  private:
    Vec3 normal_{0.0f, 0.0f, 1.0f};
    float dist_ = 0.0f;
};

class Frustum {
  public:
    enum PlaneIndex { kLeft = 0, kRight, kBottom, kTop, kNear, kFar, kPlaneCount };

    // Builds the planes from the camera's view-projection matrix; always true.
    template <typename CameraType>
    bool initFrustum(const CameraType* camera) {
        initialized_ = true;
        createPlane(camera);
        return true;
    }
    template <typename CameraType>
    void createPlane(const CameraType* camera) {
        createPlane(camera->getViewProjectionMatrix());
    }
    // Planes from a view-projection matrix directly (what createPlane does with the camera's).
    void createPlane(const Mat4& viewProjection);
    // True when the box lies wholly in front of one plane. A frustum never initialised culls nothing.
    bool isOutOfFrustum(const AABB& box) const;

    void setClipZ(bool clipZ) { clipZ_ = clipZ; }
    bool isClipZ() const { return clipZ_; }
    const Plane& getPlane(int index) const { return planes_[index]; }

  private:
    Plane planes_[kPlaneCount];
    bool clipZ_ = true;
    bool initialized_ = false;
};

}  // namespace engine
