/*
 * Turns poses into 2D matrices and back, and does arithmetic on poses. Both matrix forms share one
 * routine in each direction, so they agree on signs and layout. Re-expressing a pose relative to
 * its parent goes through matrices, while adding and subtracting work field by field.
 */
#include "engine/layouts/armature/TransformHelp.h"

#include <cmath>

namespace authoring {

namespace {

struct Linear {
    float a, b, c, d;
};

Linear linearPart(const BaseData& node) {
    // Opposite skews are a plain rotation, so one sine and cosine serve both axes. With skewX
    // 0.5236, skewY -0.5236 and both scales 2, the result is about (1.732, -1, 1, 1.732).
    if (node.skewX == -node.skewY) {
        float sine = std::sin(node.skewX);
        float cosine = std::cos(node.skewX);
        return {node.scaleX * cosine, -node.scaleX * sine, node.scaleY * sine, node.scaleY * cosine};
    }
    return {node.scaleX * std::cos(node.skewY), node.scaleX * std::sin(node.skewY),
            node.scaleY * std::sin(node.skewX), node.scaleY * std::cos(node.skewX)};
}

void decompose(float a, float b, float c, float d, float tx, float ty, BaseData& node) {
    // (0, 1) and (1, 0) taken through the linear part give the two skewed axes.
    float p1x = c, p1y = d;
    float p2x = a, p2y = b;
    // Skew X is measured from the vertical axis: c = 1 and d = 1.732 give 1.5708 - 1.0472 =
    // 0.5236. The scales are lengths and never negative, so a mirrored axis returns as a half turn
    // in its skew.
    node.skewX = -(std::atan2(p1y, p1x) - 1.5707964f);
    node.skewY = std::atan2(p2y, p2x);
    node.scaleX = std::sqrt(a * a + b * b);
    node.scaleY = std::sqrt(c * c + d * d);
    node.x = tx;
    node.y = ty;
}

}  // namespace

void nodeToMatrix(const BaseData& node, engine::AffineTransform& matrix) {
    Linear part = linearPart(node);
    matrix.a = part.a;
    matrix.b = part.b;
    matrix.c = part.c;
    matrix.d = part.d;
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void nodeToMatrix(const BaseData& node, engine::Mat4& matrix) {
    // Resets the matrix first, so no entry left unwritten below keeps the caller's old value.
    matrix = engine::Mat4();
    Linear part = linearPart(node);
    matrix.m[0] = part.a;
    matrix.m[1] = part.b;
    matrix.m[4] = part.c;
    matrix.m[5] = part.d;
    matrix.m[12] = node.x;
    matrix.m[13] = node.y;
}

void matrixToNode(const engine::AffineTransform& matrix, BaseData& node) {
    decompose(matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty, node);
}

void matrixToNode(const engine::Mat4& matrix, BaseData& node) {
    decompose(matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12], matrix.m[13], node);
}

void transformFromParent(BaseData& node, const BaseData& parentNode) {
    engine::AffineTransform own;
    engine::AffineTransform parent;
    nodeToMatrix(node, own);
    nodeToMatrix(parentNode, parent);
    // The pose is applied first, then the parent's inverse. With an unskewed parent at x = 10 and
    // scale 2, a pose at x = 30 becomes x = 10.
    engine::AffineTransform relative =
        engine::affineTransformConcat(own, engine::affineTransformInvert(parent));
    matrixToNode(relative, node);
}

void nodeConcat(BaseData& target, const BaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

// Scales are subtracted, not divided, so equal poses give scale 0 rather than 1. A caller wanting
// a usable pose must add 1 back.
void nodeSub(BaseData& target, const BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

}  // namespace authoring
