/*
 * Keeps a list of points and one tangent per point, and evaluates a smooth curve through them.
 * Adding a point rebuilds the tangents, so interpolation only reads stored data. The whole-curve
 * lookup turns its parameter into a segment and a local fraction, then hands both to the segment
 * lookup, which blends two points and two tangents.
 */
#include "engine/particles3d/PUHermiteSpline.h"

#include <cassert>
#include <cstddef>

namespace engine {

void PUHermiteSpline::addPoint(const Vec3& point) {
    points_.push_back(point);
    updateTangents();
}

const Vec3& PUHermiteSpline::getPoint(unsigned short index) const {
    assert(index < points_.size());
    return points_[index];
}

void PUHermiteSpline::clear() {
    points_.clear();
    tangents_.clear();
}

void PUHermiteSpline::updateTangents() {
    const std::size_t n = points_.size();
    if (n < 2) {
        return;
    }
    const Vec3& first = points_.front();
    const Vec3& last = points_.back();
    // Closure is an exact comparison, so a loop must repeat its first point as its last.
    const bool closed = first.x == last.x && first.y == last.y && first.z == last.z;
    tangents_.resize(n);
    // On a closed spline the last point duplicates the first, so the neighbour before point 0 is n
    // - 2.
    tangents_[0] = closed ? (points_[1] - points_[n - 2]) * 0.5f : (points_[1] - points_[0]) * 0.5f;
    tangents_[n - 1] = closed ? tangents_[0] : (points_[n - 1] - points_[n - 2]) * 0.5f;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        tangents_[i] = (points_[i + 1] - points_[i - 1]) * 0.5f;
    }
}

Vec3 PUHermiteSpline::interpolate(float t) const {
    if (points_.empty()) {
        return Vec3();
    }
    // With 5 points and t = 0.6, f is 2.4: segment 2, local fraction 0.4.
    const float f = static_cast<float>(points_.size() - 1) * t;
    // Negative and NaN parameters start at the first segment.
    const unsigned int index = f > 0.0f ? static_cast<unsigned int>(f) : 0u;
    return interpolateSegment(index, f - static_cast<float>(index));
}

Vec3 PUHermiteSpline::interpolateSegment(unsigned int fromIndex, float s) const {
    const std::size_t n = points_.size();
    if (n == 0) {
        return Vec3();
    }
    // The last point, and any index past it, has no segment after it.
    if (fromIndex + 1 >= n) {
        return points_[fromIndex < n ? fromIndex : n - 1];
    }
    if (s == 0.0f) {
        return points_[fromIndex];
    }
    if (s == 1.0f) {
        return points_[fromIndex + 1];
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    // The point weights h00 and h01 sum to 1; at s = 0.5 both are 0.5, and the tangent weights are
    // 0.125 and -0.125.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    return points_[fromIndex] * h00 + points_[fromIndex + 1] * h01 + tangents_[fromIndex] * h10 +
           tangents_[fromIndex + 1] * h11;
}

}  // namespace engine
