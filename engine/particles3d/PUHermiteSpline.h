// PUHermiteSpline: a cubic Hermite spline through points, parametrised by point index (every
// segment takes an equal share of t). Used by curved dynamic attributes and path-like effects.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Vec3.h"

namespace engine {

class PUHermiteSpline {
  public:
    // Appends a point and recomputes every tangent.
    void addPoint(const Vec3& point);
    // The point at index, which must be below getNumPoints.
    const Vec3& getPoint(unsigned short index) const;
    unsigned short getNumPoints() const { return static_cast<unsigned short>(points_.size()); }
    void clear();
    // Central differences; a closed spline (first point == last) shares one end tangent.
    void updateTangents();
    // The point at t over the whole spline, t normally in [0, 1]. An empty spline gives
    // (0, 0, 0) and t beyond 1 gives the last point.
    Vec3 interpolate(float t) const;
    // The point at local parameter s within the segment starting at fromIndex.
    Vec3 interpolateSegment(unsigned int fromIndex, float s) const;

    const std::vector<Vec3>& getTangents() const { return tangents_; }

  private:
    std::vector<Vec3> points_;
    std::vector<Vec3> tangents_;
};

}  // namespace engine
