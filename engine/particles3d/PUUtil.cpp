/*
 * Turns vectors by way of a quaternion and its matrix. A deviation takes two turns: the axis about
 * v for the bearing, then v about that axis.
 */
#include "engine/particles3d/PUUtil.h"

#include "engine/core/Mat4.h"
#include "engine/core/Quaternion.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {
constexpr double kHalfTurn = 3.141592653589793;

Vec3 rotateAbout(const Vec3& axis, float angle, const Vec3& v) {
    Quaternion q;
    Quaternion::createFromAxisAngle(axis, angle, &q);
    Mat4 m;
    Mat4::createRotation(q, &m);
    Vec3 out;
    m.transformVector(v, &out);
    return out;
}
}  // namespace

Vec3 perpendicularVector(const Vec3& v) {
    Vec3 perpendicular;
    Vec3::cross(v, Vec3(1.0f, 0.0f, 0.0f), &perpendicular);
    // Nearly zero means v lies along x: (2, 0, 0) × y gives (0, 0, 2), normalised to (0, 0, 1).
    if (perpendicular.lengthSquared() < 1e-12f)
        Vec3::cross(v, Vec3(0.0f, 1.0f, 0.0f), &perpendicular);
    perpendicular.normalize();
    return perpendicular;
}

Vec3 deviateDirection(const Vec3& v, float angle, const Vec3& up) {
    Vec3 axis = up == Vec3() ? perpendicularVector(v) : up;
    // Scales the draw to a full turn: 0.25 becomes π/2.
    const float spin = static_cast<float>(unitRandom() * kHalfTurn * 2.0);
    axis = rotateAbout(v, spin, axis);
    return rotateAbout(axis, angle, v);
}

}  // namespace engine
