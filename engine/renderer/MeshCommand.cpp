/*
 * Holds what one mesh draw needs and issues it, either alone through execute or in a run through
 * beginBatch, batchDraw and endBatch. A non-null material selects drawing by passes; otherwise the
 * program state, texture and state block are used, and each init clears the fields of the other
 * mode. In a run without a material, the attribute set-up from beginBatch stays bound across the
 * draws until endBatch removes it. The vertex array is kept when the command is refilled.
 */
#include "engine/renderer/MeshCommand.h"

#include <xxhash.h>

#include <cstring>

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLHelpers.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"

namespace engine {

MeshCommand::MeshCommand() {
    type_ = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() {
    deleteVertexArray();
}

void MeshCommand::initCommon(float globalZOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                             GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags) {
    // A mesh is drawn as 3D whatever its node's flags: it takes its depth from the camera.
    RenderCommand::init(globalZOrder, mv, flags);
    vertexBuffer_ = vertexBuffer;
    indexBuffer_ = indexBuffer;
    primitive_ = primitive;
    indexFormat_ = indexFormat;
    indexCount_ = indexCount;
    mv_ = mv;
    set3D(true);  // the transparent flag stays the mesh's
}

void MeshCommand::init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    initCommon(globalZOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv,
               flags | FLAGS_RENDER_AS_3D);
    // Clearing the other mode's fields matters because commands are reused, and stale pointers
    // from an earlier frame are not retained.
    material_ = material;
    glProgramState_ = nullptr;
    stateBlock_ = nullptr;
    textureID_ = 0;
}

void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    initCommon(globalZOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv,
               flags | FLAGS_RENDER_AS_3D);
    material_ = nullptr;
    textureID_ = textureID;
    glProgramState_ = glProgramState;
    stateBlock_ = stateBlock;
}

void MeshCommand::generateMaterialId(GLuint texID, GLProgramState* glProgramState, GLuint vertexBuffer,
                                     GLuint indexBuffer, BlendFunc blend) {
    // 4 bytes of texture, 8 of address and 16 for the four words make 28. Packing them by hand
    // keeps padding out of the hash, and widening the address gives 32-bit and 64-bit builds the
    // same layout. The program state counts by identity, so two equal but separate states normally
    // give different ids. Neither init sets the id; it has to be generated separately.
    unsigned char bytes[28];
    const uint32_t texture = texID;
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(glProgramState));
    const uint32_t words[4] = {vertexBuffer, indexBuffer, blend.src, blend.dst};
    std::memcpy(bytes, &texture, 4);
    std::memcpy(bytes + 4, &address, 8);
    std::memcpy(bytes + 12, words, sizeof words);
    materialId_ = XXH32(bytes, sizeof bytes, 0);
}

GLProgramState* MeshCommand::vertexArrayState() const {
    if (!material_)
        return glProgramState_;
    Technique* technique = material_->getTechnique();
    // With a material, the first pass alone decides the attribute layout of the vertex array.
    Pass* pass = technique ? technique->getPassByIndex(0) : nullptr;
    return pass ? pass->getEffectiveGLProgramState() : nullptr;
}

void MeshCommand::buildVertexArray() {
    // Both conditions are checked before the old array is deleted, so a call that cannot build
    // leaves the existing one in place.
    GLProgramState* state = vertexArrayState();
    if (!state || !detail::useVAO())
        return;
    deleteVertexArray();
    gl::genVertexArraysOES(1, &vao_);
    GLStateCache::bindVAO(vao_);
    // GL records the bound array buffer when an attribute pointer is set, so this must come before
    // applyAttributes.
    gl::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const uint32_t flags = state->getVertexAttribsFlags();
    for (int i = 0; i < GLStateCache::MAX_ATTRIBUTES; ++i) {
        // One bit per attribute location: flags of 5 (binary 101) enable locations 0 and 2.
        if (flags & (1u << i))
            gl::enableVertexAttribArray(static_cast<GLuint>(i));
    }
    state->applyAttributes(false);
    // The element buffer binding is part of the vertex array, so it is made while the array is
    // bound. The array is then unbound before the buffers are; clearing the element buffer first
    // would erase it from the array.
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    GLStateCache::bindVAO(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::deleteVertexArray() {
    if (vao_) {
        GLStateCache::bindVAO(0);
        gl::deleteVertexArraysOES(1, &vao_);
        // Zero makes a second call harmless and lets beginBatch build a new array.
        vao_ = 0;
    }
}

void MeshCommand::drawElements() const {
    // A mesh without indices has no index buffer: nothing is drawn rather than reading from none.
    if (indexBuffer_ == 0 || vertexBuffer_ == 0 || indexCount_ <= 0)
        return;
    // The null pointer is an offset of 0 into the bound index buffer, so the caller must have
    // bound it. Statistics count indices, not distinct vertices: a quad of 6 indices adds 6.
    gl::drawElements(primitive_, static_cast<GLsizei>(indexCount_), indexFormat_, nullptr);
    if (Renderer* renderer = RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<long>(indexCount_));
    }
}

void MeshCommand::beginBatch() {
    // A material's passes set up and undo their own attributes in batchDraw, so a run has nothing
    // to share here.
    if (material_)
        return;
    if (!vao_ && detail::useVAO())
        buildVertexArray();
    if (vao_) {
        GLStateCache::bindVAO(vao_);
        return;
    }
    gl::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    if (glProgramState_)
        glProgramState_->applyAttributes(true);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
}

void MeshCommand::batchDraw() {
    if (material_) {
        Technique* technique = material_->getTechnique();
        if (!technique)
            return;
        for (Pass* pass : technique->getPasses()) {
            // A pass that fails to bind has changed nothing, so it is skipped without an unbind.
            if (!pass->bind(mv_))
                continue;
            drawElements();
            pass->unbind();
        }
        return;
    }
    if (!glProgramState_)
        return;
    // Program and built-in uniforms only: user uniforms are not sent within a batch.
    glProgramState_->applyGLProgram(mv_);
    GLStateCache::bindTexture2D(textureID_);
    if (stateBlock_)
        stateBlock_->bind();
    drawElements();
}

void MeshCommand::endBatch() {
    if (material_)
        return;
    // Mirrors the branch beginBatch took: either the vertex array or the two plain buffer bindings
    // are undone.
    if (vao_) {
        GLStateCache::bindVAO(0);
    } else {
        gl::bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Resets the state blocks that the run's batchDraw calls left applied.
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute() {
    // Vertex array 0 first: the element binding below must not land in another array.
    GLStateCache::bindVAO(0);
    if (material_) {
        // Bound once for all passes, since the passes differ in program and state but share the
        // mesh's buffers.
        gl::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        if (Technique* technique = material_->getTechnique()) {
            for (Pass* pass : technique->getPasses()) {
                if (!pass->bind(mv_))
                    continue;
                drawElements();
                pass->unbind();
            }
        }
    } else if (glProgramState_) {
        // Must precede apply, whose attribute pointers refer to whichever array buffer is bound at
        // that moment.
        gl::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glProgramState_->apply(mv_);  // program, attributes with enabling, uniforms
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        GLStateCache::bindTexture2D(textureID_);
        if (stateBlock_)
            stateBlock_->bind();
        drawElements();
    }
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace engine
