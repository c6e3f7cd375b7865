/*
 * Implements the 3D vector's products, lengths and normalization, plus its shared constants. The
 * static forms write through a destination pointer and do nothing when it is null.
 */
#include "engine/core/Vec3.h"

#include <cmath>

#include "engine/core/Mat4.h"
#include "engine/core/MathBase.h"

namespace engine {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

void Vec3::cross(const Vec3& v) {
    // This vector is both the first operand and the destination, so crossVec3 has to cope with its
    // output overlapping an input.
    cross(*this, v, this);
}

void Vec3::cross(const Vec3& p, const Vec3& q, Vec3* destination) {
    if (!destination)
        return;
    // Each vector is passed by the address of x, which relies on x, y and z staying adjacent and
    // in this order.
    VectorMath::crossVec3(&p.x, &q.x, &destination->x);
}

float Vec3::distance(const Vec3& v) const {
    return std::sqrt(distanceSquared(v));
}

float Vec3::distanceSquared(const Vec3& v) const {
    float dx = v.x - x;
    float dy = v.y - y;
    float dz = v.z - z;
    return dx * dx + dy * dy + dz * dz;
}

float Vec3::length() const {
    return std::sqrt(lengthSquared());
}

// (1, 2, 2) has length 3 and becomes about (0.333, 0.667, 0.667). Returns this vector in the
// unchanged cases too, so calls can be chained.
Vec3& Vec3::normalize() {
    float n = lengthSquared();
    if (n == 1.0f)
        return *this;
    n = std::sqrt(n);
    if (n < kMathTolerance)
        return *this;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    return *this;
}

Vec3 Vec3::getNormalized() const {
    Vec3 v(*this);
    v.normalize();
    return v;
}

// The sum is complete before it is assigned, so destination may be p or q.
void Vec3::add(const Vec3& p, const Vec3& q, Vec3* destination) {
    if (destination)
        *destination = Vec3(p.x + q.x, p.y + q.y, p.z + q.z);
}

void Vec3::subtract(const Vec3& p, const Vec3& q, Vec3* destination) {
    if (destination)
        *destination = Vec3(p.x - q.x, p.y - q.y, p.z - q.z);
}

}  // namespace engine
