// Mat4: 4x4 float matrix, column-major (m[0..3] first column, m[12..14] translation),
// identity by default. Plain value type; create functions write a whole matrix into a
// destination. Angles are radians except createPerspective's field of view (degrees).
#pragma once

#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"

namespace engine {

class Quaternion;

class Mat4 {
  public:
    float m[16];

    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Elements given row by row (m12 is row 1, column 2), stored column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    explicit Mat4(const float* mat);  // 16 floats, column-major
    Mat4(const Mat4& copy) = default;
    Mat4& operator=(const Mat4&) = default;

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // Leaves dst unchanged when half the angle is a multiple of pi/2 (within 1e-6).
    static void createPerspective(float fieldOfViewDegrees, float aspectRatio, float zNear, float zFar,
                                  Mat4* dst);
    static void createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    static void createRotation(const Quaternion& quat, Mat4* dst);
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);

    // Each output is optional; false when a scale is (near) zero and a rotation was asked for.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    float determinant() const;
    void getScale(Vec3* scale) const;
    bool getRotation(Quaternion* rotation) const;
    void getTranslation(Vec3* translation) const;
    Vec3 getUpVector() const;
    Vec3 getForwardVector() const;
    Vec3 getRightVector() const;

    // False (and unchanged) when |determinant| <= 2e-37.
    bool inverse();
    Mat4 getInversed() const;
    bool isIdentity() const;

    // this = this x mat
    void multiply(const Mat4& mat);
    void multiply(float scalar);
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    static void multiply(const Mat4& mat, float scalar, Mat4* dst);
    static void add(const Mat4& m1, const Mat4& m2, Mat4* dst);
    static void subtract(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void negate();
    Mat4 getNegated() const;

    // Post-multiply by a rotation, scale or translation.
    void rotate(const Quaternion& q);
    void rotate(const Vec3& axis, float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void scale(float value);
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s);
    void translate(float x, float y, float z);
    void translate(const Vec3& t);

    void set(const float* mat);
    void set(const Mat4& mat) { *this = mat; }
    void setIdentity();
    void setZero();

    // Points (w = 1) and directions (w = 0).
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;
    void transformVector(Vec3* vector) const;
    void transformVector(const Vec3& vector, Vec3* dst) const;
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;

    void transpose();
    Mat4 getTransposed() const;

    Mat4 operator+(const Mat4& mat) const;
    Mat4 operator-(const Mat4& mat) const;
    Mat4 operator-() const { return getNegated(); }
    Mat4 operator*(const Mat4& mat) const;
    Mat4 operator*(float scalar) const;
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }
};

Vec3 operator*(const Mat4& m, const Vec3& v);  // direction (w = 0)
Vec4 operator*(const Mat4& m, const Vec4& v);

// The small kernels the matrix code is built on (column-major, four lanes at a time).
struct VectorMath {
    static void addMatrix(const float* m, float scalar, float* dst);
    static void addMatrix(const float* m1, const float* m2, float* dst);
    static void subtractMatrix(const float* m1, const float* m2, float* dst);
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void negateMatrix(const float* m, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    static void transformVec4(const float* m, const float* v, float* dst);
    static void crossVec3(const float* v1, const float* v2, float* dst);
};

}  // namespace engine
