#pragma once
// 4x4 transform of the layer tree, in the row-vector convention: a point (x, y, z, 1) is
// multiplied on the left, so translation lives in m41..m43 and concat(a, b) applies a first.
// Units are points and radians.

namespace platform {

struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    static Transform3D identity() { return {}; }
    static Transform3D translation(double tx, double ty, double tz);
    static Transform3D scale(double sx, double sy, double sz);
    // Rotation by angle radians about the axis (x, y, z); a zero axis gives the identity.
    static Transform3D rotation(double angle, double x, double y, double z);

    bool isIdentity() const;
    bool operator==(const Transform3D&) const = default;

    // this * other: this transform first, then other.
    Transform3D concat(const Transform3D& other) const;
    // Operations applied in the layer's own space first (the order the Parts use: "the transform
    // scaled by s", "rotated by 0.2 radians about the z axis").
    Transform3D scaled(double sx, double sy, double sz) const;
    Transform3D rotated(double angle, double x, double y, double z) const;
    Transform3D translated(double tx, double ty, double tz) const;
    // The inverse; false when the matrix is singular (out is left unchanged).
    bool invert(Transform3D& out) const;

    // Key paths of the transform: "transform.scale" is the mean of the three axis scales,
    // "transform.rotation" the angle about z in radians. Setting one keeps the other, the
    // translation and any flip.
    double scaleValue() const;
    double rotationValue() const;
    Transform3D withScale(double s) const;
    Transform3D withRotation(double radians) const;

    // Interpolation used by animations of "transform": transforms made of a z rotation, an
    // axis scale (flips included) and a translation are decomposed and blended part by part, so
    // a turn stays a turn; anything else is blended element by element.
    static Transform3D interpolate(const Transform3D& a, const Transform3D& b, double t);
};

// a + (b - a) t: the straight blend shared by transform and property interpolation.
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

}  // namespace platform
