#include "engine/renderer/StencilStateManager.h"

#include "engine/core/Log.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"

namespace engine {

namespace {
int layer = -1;

void recordDepthWrite(bool enabled) {
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefault())
        block->setDepthWrite(enabled);
}
}  // namespace

int StencilStateManager::getCurrentLayer() {
    return layer;
}

void StencilStateManager::resetLayer() {
    layer = -1;
}

StencilStateManager::StencilStateManager() = default;

void StencilStateManager::drawFullScreenQuadClearStencil() {
    RenderHost* host = RenderHost::getCurrent();
    host->pushMatrix(MatrixStackType::MODELVIEW);
    host->loadIdentityMatrix(MatrixStackType::MODELVIEW);
    host->pushMatrix(MatrixStackType::PROJECTION);
    host->loadIdentityMatrix(MatrixStackType::PROJECTION);

    static const GLfloat vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_U_COLOR);
    if (program) {
        GLint colorLocation = program->getUniformLocation("u_color");
        program->use();
        program->applyBuiltinUniforms();
        program->setUniform4f(colorLocation, 1, 1, 1, 1);
        gl::bindBuffer(GL_ARRAY_BUFFER, 0);
        GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION);
        gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        gl::drawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = host->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    host->popMatrix(MatrixStackType::PROJECTION);
    host->popMatrix(MatrixStackType::MODELVIEW);
}

void StencilStateManager::onBeforeVisit() {
    visiting_ = true;
    GLint stencilBits = 0;
    gl::getIntegerv(GL_STENCIL_BITS, &stencilBits);
    // One bit per nesting level: a clipping past the last bit would shift its bit out of the
    // buffer and clip against nothing (or against another layer's bit).
    refused_ = layer + 1 >= stencilBits;

    // Save the stencil state.
    currentStencilEnabled_ = gl::isEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    gl::getIntegerv(GL_STENCIL_WRITEMASK, &value);
    currentStencilWriteMask_ = static_cast<GLuint>(value);
    gl::getIntegerv(GL_STENCIL_FUNC, &value);
    currentStencilFunc_ = static_cast<GLenum>(value);
    gl::getIntegerv(GL_STENCIL_REF, &currentStencilRef_);
    gl::getIntegerv(GL_STENCIL_VALUE_MASK, &value);
    currentStencilValueMask_ = static_cast<GLuint>(value);
    gl::getIntegerv(GL_STENCIL_FAIL, &value);
    currentStencilFail_ = static_cast<GLenum>(value);
    gl::getIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    currentStencilPassDepthFail_ = static_cast<GLenum>(value);
    gl::getIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    currentStencilPassDepthPass_ = static_cast<GLenum>(value);
    gl::getBooleanv(GL_DEPTH_WRITEMASK, &currentDepthWriteMask_);

    if (refused_) {
        engineLog("StencilStateManager: clipping nested %d deep refused, the stencil buffer has %d bits",
                  layer + 2, stencilBits);
        // The owner's stencil shape must not reach the colour buffer.
        gl::enable(GL_STENCIL_TEST);
        gl::stencilMask(0);
        gl::stencilFunc(GL_NEVER, 0, 0);
        return;
    }

    layer++;
    GLuint maskLayer = 1u << layer;
    layerMask_ = maskLayer | (maskLayer - 1);

    gl::enable(GL_STENCIL_TEST);
    gl::stencilMask(maskLayer);
    gl::depthMask(GL_FALSE);
    recordDepthWrite(false);

    // Clear this layer's bit on the whole screen (set it when inverted)...
    gl::stencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    gl::stencilOp(!inverted_ ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // ...then the stencil shape sets it (clears it when inverted), writing no colour.
    gl::stencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    gl::stencilOp(!inverted_ ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterDrawStencil() {
    if (refused_) {
        // Children draw under the enclosing clippings only.
        gl::stencilFunc(currentStencilFunc_, currentStencilRef_, currentStencilValueMask_);
        gl::stencilMask(currentStencilWriteMask_);
        if (!currentStencilEnabled_)
            gl::disable(GL_STENCIL_TEST);
        return;
    }
    gl::depthMask(currentDepthWriteMask_);
    recordDepthWrite(currentDepthWriteMask_ == GL_TRUE);
    gl::stencilFunc(GL_EQUAL, static_cast<GLint>(layerMask_), layerMask_);
    gl::stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterVisit() {
    // Only a visit this manager began is ended: an unbalanced call would pop another clipping's
    // layer (and shift by a negative count on the next one).
    if (!visiting_) {
        engineLog("StencilStateManager: onAfterVisit without onBeforeVisit ignored");
        return;
    }
    visiting_ = false;
    gl::stencilFunc(currentStencilFunc_, currentStencilRef_, currentStencilValueMask_);
    gl::stencilOp(currentStencilFail_, currentStencilPassDepthFail_, currentStencilPassDepthPass_);
    gl::stencilMask(currentStencilWriteMask_);
    if (!currentStencilEnabled_)
        gl::disable(GL_STENCIL_TEST);
    if (!refused_)
        layer--;
    refused_ = false;
}

}  // namespace engine
