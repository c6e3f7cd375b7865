// VertexBuffer and IndexBuffer: GL buffer objects of 3D meshes and 3D particle renderers (the 2D
// renderer keeps its own buffers). Each owns one GL buffer, created with it and deleted with it,
// sized once at creation and filled by updates. A process-wide switch per class asks new buffers
// to keep a shadow copy of their bytes (off unless a caller turns it on). Reference counted;
// GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class VertexBuffer : public Ref {
  public:
    // Autoreleased; null for a zero size or count.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);
    static void enableShadowCopy(bool enabled) { enableShadowCopy_ = enabled; }
    static bool isShadowCopyEnabled() { return enableShadowCopy_; }

    ~VertexBuffer() override;

    // Writes count vertices from first (a negative first is 0; a count running past the end is cut
    // there). False for null data or a count below 1.
    bool updateVertices(const void* verts, int count, int begin);

    int getSizePerVertex() const { return sizePerVertex_; }
    int getVertexNumber() const { return vertexNumber_; }
    int getSize() const { return sizePerVertex_ * vertexNumber_; }
    GLuint getVBO() const { return vbo_; }
    const std::vector<unsigned char>& getShadowCopy() const { return shadowCopy_; }

  protected:
    VertexBuffer() = default;
    bool init(int sizePerVertex, int vertexNumber, GLenum usage);

    GLuint vbo_ = 0;
    int sizePerVertex_ = 0;
    int vertexNumber_ = 0;
    std::vector<unsigned char> shadowCopy_;
    GLenum usage_ = GL_STATIC_DRAW;

    static inline bool enableShadowCopy_ = false;
};

class IndexBuffer : public Ref {
  public:
    enum class IndexType : int { INDEX_TYPE_SHORT_16 = 0, INDEX_TYPE_UINT_32 = 1 };

    // Autoreleased; null for a count below 1.
    static IndexBuffer* create(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);
    static void enableShadowCopy(bool enabled) { enableShadowCopy_ = enabled; }

    ~IndexBuffer() override;

    // As VertexBuffer::updateVertices, in indices.
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return type_; }
    int getSizePerIndex() const { return type_ == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return indexNumber_; }
    int getSize() const { return getSizePerIndex() * indexNumber_; }
    GLuint getVBO() const { return vbo_; }
    const std::vector<unsigned char>& getShadowCopy() const { return shadowCopy_; }

  protected:
    IndexBuffer() = default;
    bool init(IndexType type, int number, GLenum usage);

    GLuint vbo_ = 0;
    IndexType type_ = IndexType::INDEX_TYPE_SHORT_16;
    int indexNumber_ = 0;
    std::vector<unsigned char> shadowCopy_;
    GLenum usage_ = GL_STATIC_DRAW;

    static inline bool enableShadowCopy_ = false;
};

}  // namespace engine
