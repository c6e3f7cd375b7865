// Plain data shared by all 2D drawing: the 24-byte vertex (used directly as the GL vertex
// format), the four-vertex quad and the blend-function pair. Header only.
#pragma once

#include <GLES2/gl2.h>

#include <cstddef>

#include "engine/core/Color.h"
#include "engine/core/Vec3.h"

namespace engine {

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

// Position (3 floats, offset 0), colour (4 normalised bytes, offset 12), texture coordinate
// (2 floats, offset 16); vertex attributes 0, 1 and 2 with stride 24.
struct QuadVertex {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};
static_assert(sizeof(QuadVertex) == 24, "QuadVertex is the GL vertex format");
static_assert(offsetof(QuadVertex, colors) == 12 && offsetof(QuadVertex, texCoords) == 16);

// Four vertices: top-left, bottom-left, top-right, bottom-right; drawn as the triangles
// (0, 1, 2) and (3, 2, 1).
struct VertexQuad {
    QuadVertex tl;
    QuadVertex bl;
    QuadVertex tr;
    QuadVertex br;
};
static_assert(sizeof(VertexQuad) == 96);

struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ZERO;

    // (GL_ONE, GL_ZERO): blending off.
    static const BlendFunc DISABLE;
    // For textures with premultiplied alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // For textures without premultiplied alpha.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;

    bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    bool operator!=(const BlendFunc& other) const { return !(*this == other); }
};

inline const BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};
inline const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};

}  // namespace engine
