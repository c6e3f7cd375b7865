/*
 * Draws geometry whose attributes may come from several vertex buffers. VertexData maps each
 * semantic to a buffer and its layout, Primitive joins that with an optional index buffer and a
 * draw range, and PrimitiveCommand sets texture, blending and program state before drawing one
 * primitive. VertexData and Primitive retain what they hold, while the command keeps plain
 * pointers.
 */
#include "engine/renderer/VertexData.h"

#include <new>

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"

namespace engine {

VertexData* VertexData::create() {
    auto* data = new (std::nothrow) VertexData();
    if (data)
        data->autorelease();
    return data;
}

VertexData::~VertexData() {
    for (auto& [semantic, stream] : streams_)
        stream.buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const StreamAttribute& stream) {
    if (!buffer)
        return false;
    // Retained before the old buffer is released: when both are the same buffer, the other order
    // could destroy it in between.
    buffer->retain();
    auto it = streams_.find(stream.semantic);
    if (it != streams_.end()) {
        it->second.buffer->release();
        it->second = Stream{buffer, stream};
    } else {
        streams_.emplace(stream.semantic, Stream{buffer, stream});
    }
    return true;
}

void VertexData::removeStream(int semantic) {
    auto it = streams_.find(semantic);
    if (it == streams_.end())
        return;
    it->second.buffer->release();
    streams_.erase(it);
}

const VertexBuffer* VertexData::getStreamBuffer(int semantic) const {
    auto it = streams_.find(semantic);
    return it == streams_.end() ? nullptr : it->second.buffer;
}

const VertexData::StreamAttribute* VertexData::getStreamAttribute(int semantic) const {
    auto it = streams_.find(semantic);
    return it == streams_.end() ? nullptr : &it->second.attribute;
}

// Reads the first stream only, so the count stands for the whole data only if all streams hold
// equally many vertices. Without streams it is 0.
int VertexData::getNumVertex() const {
    return streams_.empty() ? 0 : streams_.begin()->second.buffer->getVertexNumber();
}

// The semantic number is used directly as the attribute location, so a program must have its
// attributes at matching locations. Semantics 0 and 2 give the mask 1 | 4 = 5; one outside the
// range is neither enabled nor given a pointer.
void VertexData::bindStreams() const {
    uint32_t flags = 0;
    for (const auto& [semantic, stream] : streams_) {
        if (semantic >= 0 && semantic < GLStateCache::MAX_ATTRIBUTES)
            flags |= 1u << semantic;
    }
    GLStateCache::enableVertexAttribs(flags);
    const VertexBuffer* last = nullptr;
    for (const auto& [semantic, stream] : streams_) {
        if (semantic < 0 || semantic >= GLStateCache::MAX_ATTRIBUTES)
            continue;
        // Streams visited in a row that share a buffer need one bind, since each pointer call
        // takes whatever array buffer is bound.
        if (stream.buffer != last) {
            gl::bindBuffer(GL_ARRAY_BUFFER, stream.buffer->getVBO());
            last = stream.buffer;
        }
        const StreamAttribute& a = stream.attribute;
        gl::vertexAttribPointer(static_cast<GLuint>(semantic), a.size, a.type,
                                a.normalize ? GL_TRUE : GL_FALSE, stream.buffer->getSizePerVertex(),
                                reinterpret_cast<const GLvoid*>(static_cast<intptr_t>(a.offset)));
    }
}

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, GLenum type) {
    if (!verts)
        return nullptr;
    auto* primitive = new (std::nothrow) Primitive();
    if (!primitive)
        return nullptr;
    primitive->verts_ = verts;
    verts->retain();
    // Null indices are allowed and make draw take the vertices in order.
    primitive->indices_ = indices;
    if (indices)
        indices->retain();
    primitive->type_ = type;
    primitive->autorelease();
    return primitive;
}

Primitive::~Primitive() {
    if (verts_)
        verts_->release();
    if (indices_)
        indices_->release();
}

void Primitive::draw() {
    if (!verts_)
        return;
    // Streams first: enabling the attributes makes vertex array 0 current, and the element buffer
    // bound below has to land in that array.
    verts_->bindStreams();
    if (indices_) {
        const GLenum type = indices_->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16
                                ? GL_UNSIGNED_SHORT
                                : GL_UNSIGNED_INT;
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->getVBO());
        // start_ counts indices while GL wants bytes: a start of 6 with 2-byte indices gives
        // offset 12.
        gl::drawElements(
            type_, count_, type,
            reinterpret_cast<const GLvoid*>(static_cast<intptr_t>(start_) * indices_->getSizePerIndex()));
    } else {
        gl::drawArrays(type_, start_, count_);
    }
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
}

PrimitiveCommand::PrimitiveCommand() {
    type_ = Type::PRIMITIVE_COMMAND;
}

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, Primitive* primitive, const Mat4& mv, uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    textureID_ = textureID;
    // Stored without a retain, like the primitive below: both have to stay alive until execute has
    // run.
    glProgramState_ = glProgramState;
    blendType_ = blendType;
    primitive_ = primitive;
    mv_ = mv;
}

void PrimitiveCommand::execute() const {
    if (!glProgramState_ || !primitive_)
        return;
    GLStateCache::bindTexture2D(textureID_);
    GLStateCache::blendFunc(blendType_.src, blendType_.dst);
    glProgramState_->apply(mv_);
    primitive_->draw();
    if (Renderer* renderer = RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(primitive_->getCount());
    }
}

}  // namespace engine
