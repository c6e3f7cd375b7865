/*
 * Allocates GL buffer objects of fixed size and fills them range by range. Creation checks the
 * byte size and reserves storage through makeBuffer; updates clamp their range, write the shadow
 * bytes if there are any, then upload the same bytes. Both leave zero bound to the target they
 * used, so code that draws has to bind the buffer itself.
 */
#include "engine/renderer/VertexIndexBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/platform/GLFunctions.h"

namespace engine {

namespace {

// The range of an update after clamping: first not below 0, count not past the end.
bool clampRange(int total, int* begin, int* count) {
    if (*begin < 0)
        *begin = 0;
    // With a total of 10, begin 8 and count 5 become 8 and 2; begin -3 and count 5 become 0 and 5,
    // since a negative begin moves the range without shortening it.
    if (*begin >= total)
        return false;
    if (*begin + *count > total)
        *count = total - *begin;
    return *count > 0;
}

GLuint makeBuffer(GLenum target, GLsizeiptr bytes, GLenum usage) {
    GLuint name = 0;
    gl::genBuffers(1, &name);
    gl::bindBuffer(target, name);
    // Null data reserves the bytes without filling them, so their contents are undefined until an
    // update writes them.
    gl::bufferData(target, bytes, nullptr, usage);
    gl::bindBuffer(target, 0);
    return name;
}

void deleteBuffer(GLuint* name) {
    if (*name != 0) {
        gl::deleteBuffers(1, name);
        *name = 0;
    }
}

}  // namespace

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage) {
    // Autorelease comes only after a successful init; a failed object is deleted directly, with
    // vbo_ still 0, so its destructor makes no GL call.
    auto* buffer = new (std::nothrow) VertexBuffer();
    if (buffer && buffer->init(sizePerVertex, vertexNumber, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

VertexBuffer::~VertexBuffer() {
    deleteBuffer(&vbo_);
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage) {
    // The byte size must fit GL's size type as well as ours.
    if (sizePerVertex <= 0 || vertexNumber <= 0 || int64_t{sizePerVertex} * vertexNumber > INT32_MAX)
        return false;
    sizePerVertex_ = sizePerVertex;
    vertexNumber_ = vertexNumber;
    usage_ = usage;
    // The switch counts only here: turning it on later gives an existing buffer no copy.
    if (enableShadowCopy_)
        shadowCopy_.assign(static_cast<size_t>(getSize()), 0);
    vbo_ = makeBuffer(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerVertex) * vertexNumber, usage);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin) {
    if (!verts || count < 1)
        return false;
    // A first vertex at or past the end writes nothing (the range is clamped into the buffer).
    if (!clampRange(vertexNumber_, &begin, &count))
        return false;
    const size_t offset = static_cast<size_t>(begin) * sizePerVertex_;
    const size_t bytes = static_cast<size_t>(count) * sizePerVertex_;
    // An empty copy means shadowing was off at creation, as init refuses zero sizes.
    if (!shadowCopy_.empty())
        std::memcpy(shadowCopy_.data() + offset, verts, bytes);
    gl::bindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::bufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), verts);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage) {
    auto* buffer = new (std::nothrow) IndexBuffer();
    if (buffer && buffer->init(type, number, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

IndexBuffer::~IndexBuffer() {
    deleteBuffer(&vbo_);
}

bool IndexBuffer::init(IndexType type, int number, GLenum usage) {
    // Assumes 4 bytes per index whatever the type, so 16-bit buffers also stop at 536870911
    // indices.
    if (number <= 0 || int64_t{number} * 4 > INT32_MAX)
        return false;
    type_ = type;
    indexNumber_ = number;
    usage_ = usage;
    // type_ must be set by now, since getSizePerIndex reads it.
    vbo_ = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSizePerIndex()) * number, usage);
    if (enableShadowCopy_)
        shadowCopy_.assign(static_cast<size_t>(getSize()), 0);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    if (!indices || count < 1)
        return false;
    if (!clampRange(indexNumber_, &begin, &count))
        return false;
    // In a 16-bit buffer, begin 6 and count 3 write 6 bytes at offset 12.
    const size_t offset = static_cast<size_t>(begin) * getSizePerIndex();
    const size_t bytes = static_cast<size_t>(count) * getSizePerIndex();
    if (!shadowCopy_.empty())
        std::memcpy(shadowCopy_.data() + offset, indices, bytes);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo_);
    gl::bufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                      indices);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace engine
