/*
 * Keeps a CPU array of quads and its index pattern, and copies them to GL buffers when a draw
 * needs it. Edits change quads_ and totalQuads_ and usually set dirty_, while a new capacity also
 * sets buffersStale_. drawNumberOfQuads reads both flags: stale buffers are first given storage
 * for the whole capacity, then dirty quads are uploaded, then the triangles are drawn. The
 * initialiser must succeed before quads can be stored, and totalQuads_ stays between 0 and
 * capacity_.
 */
#include "engine/renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLHelpers.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

namespace {}  // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() {
    std::free(quads_);
    std::free(indices_);
    if (buffersVBO_[0] || buffersVBO_[1])
        gl::deleteBuffers(2, buffersVBO_);
    // The zero bind goes through the state cache, so its record does not keep naming the array
    // object just deleted.
    if (vao_ && detail::useVAO()) {
        gl::deleteVertexArraysOES(1, &vao_);
        GLStateCache::bindVAO(0);
    }
    if (texture_)
        texture_->release();
}

bool TextureAtlas::initWithTexture(Texture2D* texture, long capacity) {
    // 16-bit indices address at most 16384 quads of four vertices.
    if (capacity < 0 || capacity > MAX_QUADS) {
        engineLog("TextureAtlas: capacity %ld refused (0 to %ld)", capacity, MAX_QUADS);
        return false;
    }
    totalQuads_ = 0;
    capacity_ = capacity;
    setTexture(texture);
    std::free(quads_);
    std::free(indices_);
    // Capacity 0 still allocates one slot, because calloc may answer null for a zero size and the
    // check below would take that for a lack of memory.
    quads_ = static_cast<VertexQuad*>(
        std::calloc(static_cast<size_t>(capacity_ ? capacity_ : 1), sizeof(VertexQuad)));
    indices_ = static_cast<unsigned short*>(
        std::calloc(static_cast<size_t>(capacity_ ? capacity_ : 1) * 6, sizeof(unsigned short)));
    if (!quads_ || !indices_) {
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        setTexture(nullptr);
        capacity_ = 0;
        return false;
    }
    setupIndices();
    buffersStale_ = true;
    dirty_ = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    if (texture == texture_)
        return;
    // The new texture is retained before the old one is released, so it survives even if the old
    // one held the last other reference to it.
    if (texture)
        texture->retain();
    if (texture_)
        texture_->release();
    texture_ = texture;
}

// The mark is set when the pointer is handed out, not when it is written through: a pointer kept
// across a draw needs another call, or setDirty, for later writes to be uploaded. Resizing or
// initialising again can move the array and leave an old pointer dangling.
VertexQuad* TextureAtlas::getQuads() {
    dirty_ = true;
    return quads_;
}

void TextureAtlas::setupIndices() {
    // Each quad gets two triangles sharing the edge between its vertices 1 and 2. Quad 1 gives 4,
    // 5, 6 and 7, 6, 5. The last permitted quad, 16383, ends at vertex 16383 * 4 + 3 = 65535, the
    // largest value an unsigned short holds.
    for (long i = 0; i < capacity_; i++) {
        indices_[i * 6 + 0] = static_cast<unsigned short>(i * 4 + 0);
        indices_[i * 6 + 1] = static_cast<unsigned short>(i * 4 + 1);
        indices_[i * 6 + 2] = static_cast<unsigned short>(i * 4 + 2);
        indices_[i * 6 + 3] = static_cast<unsigned short>(i * 4 + 3);
        indices_[i * 6 + 4] = static_cast<unsigned short>(i * 4 + 2);
        indices_[i * 6 + 5] = static_cast<unsigned short>(i * 4 + 1);
    }
}

void TextureAtlas::setupVBOandVAO() {
    // Names are generated once and reused after a capacity change; only the buffer storage is made
    // again.
    if (!vao_)
        gl::genVertexArraysOES(1, &vao_);
    GLStateCache::bindVAO(vao_);
    if (!buffersVBO_[0])
        gl::genBuffers(2, buffersVBO_);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(VertexQuad) * capacity_), quads_,
                   GL_DYNAMIC_DRAW);
    gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    detail::setQuadVertexPointers();
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * capacity_ * 6),
                   indices_, GL_STATIC_DRAW);
    // The array object is unbound before the index buffer. The element buffer binding is part of
    // the array object's state, so clearing it first would leave vao_ without indices for the
    // draw.
    GLStateCache::bindVAO(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
    if (!buffersVBO_[0])
        gl::genBuffers(2, buffersVBO_);
    mapBuffers();
}

void TextureAtlas::mapBuffers() {
    // With no array object bound, the element buffer binding below cannot alter one that belongs
    // to someone else.
    GLStateCache::bindVAO(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(VertexQuad) * capacity_), quads_,
                   GL_DYNAMIC_DRAW);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * capacity_ * 6),
                   indices_, GL_STATIC_DRAW);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::updateQuad(const VertexQuad* quad, long index) {
    if (!quad || index < 0 || index >= capacity_) {
        engineLog("TextureAtlas: updateQuad at %ld refused (capacity %ld)", index, capacity_);
        return;
    }
    // Writing past the quads in use extends the total over the gap: with 3 in use, an update at 7
    // makes the total 8, and slots 3 to 6 count with whatever they already hold.
    totalQuads_ = std::max(index + 1, totalQuads_);
    quads_[index] = *quad;
    dirty_ = true;
}

void TextureAtlas::insertQuad(const VertexQuad* quad, long index) {
    if (!quad || index < 0 || index > totalQuads_ || totalQuads_ >= capacity_) {
        engineLog("TextureAtlas: insertQuad at %ld refused (%ld of %ld quads in use)", index, totalQuads_,
                  capacity_);
        return;
    }
    // An index equal to the total appends and moves nothing. With 3 quads in use, inserting at 1
    // moves quads 1 and 2 to slots 2 and 3; the ranges overlap, hence memmove.
    long remaining = totalQuads_ - index;
    totalQuads_++;
    if (remaining > 0)
        std::memmove(&quads_[index + 1], &quads_[index], sizeof(VertexQuad) * static_cast<size_t>(remaining));
    quads_[index] = *quad;
    dirty_ = true;
}

void TextureAtlas::removeQuadAtIndex(long index) {
    if (index < 0 || index >= totalQuads_) {
        engineLog("TextureAtlas: removeQuadAtIndex %ld refused (%ld quads in use)", index, totalQuads_);
        return;
    }
    // Later quads close the gap and keep their order: removing index 1 of 5 moves quads 2 to 4
    // into slots 1 to 3. Any index a caller stored for a later quad is then one too high.
    long remaining = totalQuads_ - (index + 1);
    if (remaining > 0)
        std::memmove(&quads_[index], &quads_[index + 1], sizeof(VertexQuad) * static_cast<size_t>(remaining));
    totalQuads_--;
    dirty_ = true;
}

bool TextureAtlas::increaseTotalQuadsWith(long amount) {
    if (amount < 0 || totalQuads_ + amount > capacity_) {
        engineLog("TextureAtlas: %ld more quads refused (%ld of %ld in use)", amount, totalQuads_, capacity_);
        return false;
    }
    // Only the count grows: the added slots keep their contents and dirty_ is not touched.
    totalQuads_ += amount;
    return true;
}

bool TextureAtlas::resizeCapacity(long newCapacity) {
    if (newCapacity < 0 || newCapacity > MAX_QUADS) {
        engineLog("TextureAtlas: capacity %ld refused (0 to %ld)", newCapacity, MAX_QUADS);
        return false;
    }
    if (newCapacity == capacity_)
        return true;
    long oldCapacity = capacity_;
    // Shrinking drops quads from the end: 7 in use cut to a capacity of 4 leaves the first 4.
    totalQuads_ = std::min(totalQuads_, newCapacity);
    capacity_ = newCapacity;

    size_t quadCount = static_cast<size_t>(capacity_ ? capacity_ : 1);
    auto* quads = static_cast<VertexQuad*>(std::realloc(quads_, quadCount * sizeof(VertexQuad)));
    // Each successful realloc is stored at once because the old pointer is then dead. A failed one
    // leaves the old block allocated, so the failure branch below can free both members whichever
    // call failed.
    if (quads)
        quads_ = quads;
    auto* indices =
        static_cast<unsigned short*>(std::realloc(indices_, quadCount * 6 * sizeof(unsigned short)));
    if (indices)
        indices_ = indices;
    if (!quads || !indices) {
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        capacity_ = 0;
        totalQuads_ = 0;
        return false;
    }
    if (capacity_ > oldCapacity) {
        // realloc leaves the added tail uninitialised. Growing from 4 to 8 clears slots 4 to 7 and
        // keeps 0 to 3.
        std::fill(quads_ + oldCapacity, quads_ + capacity_, VertexQuad{});
        std::memset(indices_ + oldCapacity * 6, 0,
                    sizeof(unsigned short) * 6 * static_cast<size_t>(capacity_ - oldCapacity));
    }
    setupIndices();
    buffersStale_ = true;
    dirty_ = true;
    return true;
}

void TextureAtlas::drawQuads() {
    drawNumberOfQuads(totalQuads_, 0);
}

void TextureAtlas::drawNumberOfQuads(long numberOfQuads, long start) {
    if (numberOfQuads <= 0)
        return;
    // The range is checked against the capacity, not the quads in use. After a failed allocation
    // the capacity is 0, so every draw stops here before null arrays reach GL.
    if (start < 0 || start + numberOfQuads > capacity_) {
        engineLog("TextureAtlas: drawing %ld quads from %ld refused (capacity %ld)", numberOfQuads, start,
                  capacity_);
        return;
    }
    GLStateCache::bindTexture2D(texture_ ? texture_->getName() : 0);
    if (buffersStale_) {
        if (detail::useVAO())
            setupVBOandVAO();
        else
            setupVBO();
        buffersStale_ = false;
    }

    if (detail::useVAO() && detail::useMapBuffer()) {
        if (dirty_) {
            // The upload needs no array object bound, since the GL_ARRAY_BUFFER binding is not
            // part of one; vao_ already recorded its vertex buffer when the pointers were set.
            gl::bindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
            // Orphan the buffer so the upload never waits for the GPU.
            gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(VertexQuad) * capacity_), nullptr,
                           GL_DYNAMIC_DRAW);
            void* buf = gl::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (buf) {
                // Only the quads in use are copied. Orphaning left the rest of the store
                // undefined, so a draw should stay within the total.
                std::memcpy(buf, quads_, sizeof(VertexQuad) * static_cast<size_t>(totalQuads_));
                gl::unmapBufferOES(GL_ARRAY_BUFFER);
            } else {
                // Mapping can fail and return null; the same quads are then copied into the new
                // store by GL itself.
                gl::bufferSubData(GL_ARRAY_BUFFER, 0,
                                  static_cast<GLsizeiptr>(sizeof(VertexQuad) * totalQuads_), quads_);
            }
            gl::bindBuffer(GL_ARRAY_BUFFER, 0);
            dirty_ = false;
        }
        GLStateCache::bindVAO(vao_);
        // With an index buffer bound, the last argument is a byte offset: start 2 skips 2 * 6
        // indices of 2 bytes, 24 bytes in all.
        gl::drawElements(GL_TRIANGLES, static_cast<GLsizei>(numberOfQuads * 6), GL_UNSIGNED_SHORT,
                         reinterpret_cast<GLvoid*>(sizeof(unsigned short) * start * 6));
        GLStateCache::bindVAO(0);
    } else {
        // Taken unless both array objects and buffer mapping are in use. Attributes and pointers
        // are set on every draw here, and the vertex buffer must stay bound until then because the
        // pointers refer to the buffer bound when they are set.
        gl::bindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        if (dirty_) {
            gl::bufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(VertexQuad) * totalQuads_),
                              quads_);
            dirty_ = false;
        }
        GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        detail::setQuadVertexPointers();
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
        gl::drawElements(GL_TRIANGLES, static_cast<GLsizei>(numberOfQuads * 6), GL_UNSIGNED_SHORT,
                         reinterpret_cast<GLvoid*>(sizeof(unsigned short) * start * 6));
        gl::bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (Renderer* renderer = RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts six indices per quad, not its four stored vertices, so 10 quads add 60.
        renderer->addDrawnVertices(numberOfQuads * 6);
    }
}

std::string TextureAtlas::getDescription() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "<TextureAtlas | totalQuads = %ld>", totalQuads_);
    return buffer;
}

}  // namespace engine
