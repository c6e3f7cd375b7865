// Direction helpers of the emitters: turning a direction by an angle at a random bearing
// around it (one rand() draw), and a unit vector perpendicular to a vector.
#pragma once

#include "engine/core/Vec3.h"

namespace engine {

// v turned by angle (radians) about up, after up was spun about v at a random bearing; a
// zero up is replaced by the perpendicular of v. The result keeps v's length.
Vec3 deviateDirection(const Vec3& v, float angle, const Vec3& up);
// v × x, or v × y when v is along x; normalised ((0, 0, 0) for a zero v).
Vec3 perpendicularVector(const Vec3& v);

}  // namespace engine
