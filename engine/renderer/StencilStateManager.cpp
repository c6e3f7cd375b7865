#include "engine/renderer/StencilStateManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mat4.h"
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

// The pixels whose centres lie inside (lo, hi) (window pixels) as first and count. False when an
// edge lies so near a pixel centre that the rasteriser's own rounding (sub-pixel snapping, the
// shader's float arithmetic) decides whether that pixel is covered.
bool coveredSpan(double lo, double hi, GLint* first, GLint* count) {
    constexpr double kMargin = 1.0 / 64;
    constexpr double kLimit = 1 << 24;
    auto nearCentre = [](double edge) { return std::fabs(edge - 0.5 - std::round(edge - 0.5)) < kMargin; };
    if (!(lo > -kLimit && hi < kLimit) || nearCentre(lo) || nearCentre(hi))
        return false;
    const double begin = std::ceil(lo - 0.5), end = std::floor(hi - 0.5) + 1;
    *first = static_cast<GLint>(begin);
    *count = static_cast<GLint>(std::max(0.0, end - begin));
    return true;
}

// The part of box a inside box b (x, y, width, height), written over a.
void intersectBox(GLint* a, const GLint* b) {
    const GLint x0 = std::max(a[0], b[0]), y0 = std::max(a[1], b[1]);
    const GLint x1 = std::min(a[0] + a[2], b[0] + b[2]), y1 = std::min(a[1] + a[3], b[1] + b[3]);
    a[0] = x0;
    a[1] = y0;
    a[2] = std::max(0, x1 - x0);
    a[3] = std::max(0, y1 - y0);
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

bool StencilStateManager::useScissorForRect(const Mat4& modelView, float width, float height) {
    scissor_ = false;
    RenderHost* host = RenderHost::getCurrent();
    if (inverted_ || !host || !gl::isLoaded() || !(width >= 0 && height >= 0))
        return false;
    GLint viewport[4] = {0, 0, 0, 0};
    gl::getIntegerv(GL_VIEWPORT, viewport);
    // The corners as the vertex shader places them: the same float product of projection and
    // model-view, then the divide and the viewport transform.
    const Mat4 mvp = host->getMatrix(MatrixStackType::PROJECTION) * modelView;
    const float corners[4][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        Vec4 clip(corners[i][0], corners[i][1], 0, 1);
        mvp.transformVector(&clip);
        if (!(clip.w > 0))
            return false;
        x[i] = viewport[0] + (static_cast<double>(clip.x / clip.w) + 1) * 0.5 * viewport[2];
        y[i] = viewport[1] + (static_cast<double>(clip.y / clip.w) + 1) * 0.5 * viewport[3];
    }
    // Axis-aligned: every corner lies on a side of the corners' bounding box in both directions.
    const double x0 = *std::min_element(x, x + 4), x1 = *std::max_element(x, x + 4);
    const double y0 = *std::min_element(y, y + 4), y1 = *std::max_element(y, y + 4);
    constexpr double kSame = 1.0 / 1024;
    for (int i = 0; i < 4; ++i) {
        const bool onX = std::fabs(x[i] - x0) < kSame || std::fabs(x[i] - x1) < kSame;
        const bool onY = std::fabs(y[i] - y0) < kSame || std::fabs(y[i] - y1) < kSame;
        if (!onX || !onY)
            return false;
    }
    // Opposite corners differ in both directions unless the rectangle is flat (then it covers
    // no pixel either way).
    if (x1 - x0 >= kSame && y1 - y0 >= kSame &&
        (std::fabs(x[0] - x[2]) < kSame || std::fabs(y[0] - y[2]) < kSame))
        return false;
    if (!coveredSpan(x0, x1, &scissorBox_[0], &scissorBox_[2]) ||
        !coveredSpan(y0, y1, &scissorBox_[1], &scissorBox_[3]))
        return false;
    scissor_ = true;
    return true;
}

void StencilStateManager::onBeforeVisit() {
    visiting_ = true;
    if (scissor_) {
        // Inside an enclosing scissor the box is what both allow.
        savedScissorEnabled_ = gl::isEnabled(GL_SCISSOR_TEST);
        gl::getIntegerv(GL_SCISSOR_BOX, savedScissorBox_);
        GLint box[4] = {scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]};
        if (savedScissorEnabled_)
            intersectBox(box, savedScissorBox_);
        gl::enable(GL_SCISSOR_TEST);
        gl::scissor(box[0], box[1], box[2], box[3]);
        return;
    }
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
    if (scissor_)
        return;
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
    if (scissor_) {
        gl::scissor(savedScissorBox_[0], savedScissorBox_[1], savedScissorBox_[2], savedScissorBox_[3]);
        if (!savedScissorEnabled_)
            gl::disable(GL_SCISSOR_TEST);
        scissor_ = false;
        return;
    }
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
