/*
 * Keeps axis-aligned boxes and tests them against planes and a six-plane view volume. A box starts
 * empty through reset and grows by updateMinMax or merge; transform rebuilds it from its eight
 * moved corners. createPlane turns a view-projection matrix into unit-normal planes facing out of
 * the volume, and isOutOfFrustum asks getSide about one corner per plane. Culling therefore
 * depends on that outward direction.
 */
#include "engine/3d/BoundingVolumes.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// The empty box's corners: far enough out for any model, close enough that transforming the empty
// box stays finite.
constexpr float kEmptyExtent = 99999.0f;
}  // namespace

AABB::AABB() {
    reset();
}

AABB::AABB(const Vec3& min, const Vec3& max) : min_(min), max_(max) {}

void AABB::set(const Vec3& min, const Vec3& max) {
    min_ = min;
    max_ = max;
}

void AABB::reset() {
    min_.set(kEmptyExtent, kEmptyExtent, kEmptyExtent);
    max_.set(-kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
}

void AABB::getCorners(Vec3* dst) const {
    dst[0].set(min_.x, max_.y, max_.z);
    dst[1].set(min_.x, min_.y, max_.z);
    dst[2].set(max_.x, min_.y, max_.z);
    dst[3].set(max_.x, max_.y, max_.z);
    dst[4].set(max_.x, max_.y, min_.z);
    dst[5].set(max_.x, min_.y, min_.z);
    dst[6].set(min_.x, min_.y, min_.z);
    dst[7].set(min_.x, max_.y, min_.z);
}

// On each axis the intervals overlap when one of them starts inside the other, which also covers
// full containment. With [0, 2] and [2, 5] the second starts at 2, inside the first, so they
// overlap.
bool AABB::intersects(const AABB& other) const {
    auto axis = [](float aMin, float aMax, float bMin, float bMax) {
        return (aMin >= bMin && aMin <= bMax) || (bMin >= aMin && bMin <= aMax);
    };
    return axis(min_.x, max_.x, other.min_.x, other.max_.x) &&
           axis(min_.y, max_.y, other.min_.y, other.max_.y) &&
           axis(min_.z, max_.z, other.min_.z, other.max_.z);
}

bool AABB::containPoint(const Vec3& point) const {
    return point.x >= min_.x && point.x <= max_.x && point.y >= min_.y && point.y <= max_.y &&
           point.z >= min_.z && point.z <= max_.z;
}

// Merging an empty box changes nothing for coordinates within the empty extent, since its corners
// lose every comparison.
void AABB::merge(const AABB& other) {
    min_.x = std::min(min_.x, other.min_.x);
    min_.y = std::min(min_.y, other.min_.y);
    min_.z = std::min(min_.z, other.min_.z);
    max_.x = std::max(max_.x, other.max_.x);
    max_.y = std::max(max_.y, other.max_.y);
    max_.z = std::max(max_.z, other.max_.z);
}

void AABB::updateMinMax(const Vec3* points, int count) {
    for (int i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        if (p.x < min_.x)
            min_.x = p.x;
        if (p.y < min_.y)
            min_.y = p.y;
        if (p.z < min_.z)
            min_.z = p.z;
        // Not an else branch: the first point put into an empty box must set both corners. For x =
        // 5, 5 < 99999 sets the minimum and 5 > -99999 sets the maximum.
        if (p.x > max_.x)
            max_.x = p.x;
        if (p.y > max_.y)
            max_.y = p.y;
        if (p.z > max_.z)
            max_.z = p.z;
    }
}

// The corners are copied out before the reset wipes them. The result encloses the turned box and
// can be larger: a box from -1 to 1 turned 45 degrees about z spans about -1.41 to 1.41 in x and
// y.
void AABB::transform(const Mat4& matrix) {
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners)
        matrix.transformVector(corner.x, corner.y, corner.z, 1.0f, &corner);
    reset();
    updateMinMax(corners, 8);
}

// The normal must not be zero, as its length is divided by. Normal (2, 0, 0) with distance 6
// becomes (1, 0, 0) with distance 3, the same plane.
void Plane::initPlane(const Vec3& normal, float distance) {
    const float scale = 1.0f / std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    normal_ = normal * scale;
    dist_ = distance * scale;
}

PointSide Plane::getSide(const Vec3& point) const {
    const float d = dist2Plane(point);
    if (d > 0.0f)
        return PointSide::FrontPlane;
    if (d < 0.0f)
        return PointSide::BehindPlane;
    return PointSide::InPlane;
}

// A point is inside the left plane when x + w >= 0 in clip space. With the identity matrix the
// left plane gets normal (-1, 0, 0) and distance 1, so x = -2 gives 2 - 1 = 1, in front and thus
// outside.
void Frustum::createPlane(const Mat4& viewProjection) {
    const float* m = viewProjection.m;
    // Each plane is a row combination of the matrix, negated so that the inside is behind it.
    planes_[kLeft].initPlane(-Vec3(m[3] + m[0], m[7] + m[4], m[11] + m[8]), m[15] + m[12]);
    planes_[kRight].initPlane(-Vec3(m[3] - m[0], m[7] - m[4], m[11] - m[8]), m[15] - m[12]);
    planes_[kBottom].initPlane(-Vec3(m[3] + m[1], m[7] + m[5], m[11] + m[9]), m[15] + m[13]);
    planes_[kTop].initPlane(-Vec3(m[3] - m[1], m[7] - m[5], m[11] - m[9]), m[15] - m[13]);
    planes_[kNear].initPlane(-Vec3(m[3] + m[2], m[7] + m[6], m[11] + m[10]), m[15] + m[14]);
    planes_[kFar].initPlane(-Vec3(m[3] - m[2], m[7] - m[6], m[11] - m[10]), m[15] - m[14]);
}

bool Frustum::isOutOfFrustum(const AABB& box) const {
    if (!initialized_)
        return false;
    // kNear serves as a count here: the four side planes come before it in PlaneIndex, so without
    // z clipping only they are tested. Reordering the enum would break this.
    const int planes = clipZ_ ? kPlaneCount : kNear;
    for (int i = 0; i < planes; ++i) {
        const Vec3& n = planes_[i].getNormal();
        // The corner furthest behind this plane: if even it is in front, the whole box is.
        const Vec3 corner(n.x < 0.0f ? box.getMax().x : box.getMin().x,
                          n.y < 0.0f ? box.getMax().y : box.getMin().y,
                          n.z < 0.0f ? box.getMax().z : box.getMin().z);
        // A corner exactly on the plane does not cull. A box outside the volume but not wholly in
        // front of a single plane is kept too, so false does not prove that it is visible.
        if (planes_[i].getSide(corner) == PointSide::FrontPlane)
            return true;
    }
    return false;
}

}  // namespace engine
