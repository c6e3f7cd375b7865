// AffineTransform: 2D transform (a, b, c, d, tx, ty): (x, y) -> (a x + c y + tx, b x + d y + ty),
// with the helpers that apply transforms and 4x4 matrices to points and rectangles.
#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

class Mat4;

struct AffineTransform {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static const AffineTransform IDENTITY;
};

AffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty);
Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
Size sizeApplyAffineTransform(const Size& size, const AffineTransform& t);
Rect rectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Vec2 pointApplyTransform(const Vec2& point, const Mat4& transform);
Rect rectApplyTransform(const Rect& rect, const Mat4& transform);
AffineTransform affineTransformMakeIdentity();
AffineTransform affineTransformTranslate(const AffineTransform& t, float tx, float ty);
AffineTransform affineTransformRotate(const AffineTransform& t, float angle);
AffineTransform affineTransformScale(const AffineTransform& t, float sx, float sy);
// t1 followed by t2.
AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
Mat4 transformConcat(const Mat4& m1, const Mat4& m2);
bool affineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// No determinant check: a singular transform gives infinite components.
AffineTransform affineTransformInvert(const AffineTransform& t);
// Elements 0, 1, 4, 5, 12, 13 of the matrix.
AffineTransform matrixToAffineTransform(const Mat4& matrix);
Mat4 affineTransformToMatrix(const AffineTransform& t);

}  // namespace engine
