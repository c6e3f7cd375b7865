// Geometry of a nine-slice image: texture coordinates, vertex positions and triangle indices for
// nine quads (slice rendering) or one (simple rendering), from the frame, the cap insets and the
// preferred size. Plain data, no GL; the nine-slice sprite copies it into its image's geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine::ui {

struct Scale9Input {
    Rect rect;             // frame rectangle in the texture, points
    bool rotated = false;  // frame stored rotated by 90 degrees
    Vec2 offset;           // trimmed centre minus untrimmed centre, points, y up
    Size untrimmedSize;    // points
    Rect capInsets;        // x left cap, y top cap, width and height the stretchable centre; points
    Size preferredSize;    // points
    Size textureSize;      // pixels
    float contentScale = 1.0f;
    bool ninePatch = false;  // the texture carries a one-pixel guide border
    bool simple = false;     // one quad instead of nine
};

struct Scale9Vertex {
    Vec2 position;  // points
    Vec2 texCoord;
};

struct Scale9Geometry {
    std::vector<Scale9Vertex> vertices;  // row i, column j at n * i + j; rows from the bottom
    std::vector<uint16_t> indices;
};

Scale9Geometry buildScale9Geometry(const Scale9Input& input);

}  // namespace engine::ui
