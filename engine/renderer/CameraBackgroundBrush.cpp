#include "engine/renderer/CameraBackgroundBrush.h"

#include <new>

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLHelpers.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"

namespace engine {

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    CameraBackgroundBrush* brush = new (std::nothrow) CameraBackgroundBrush();
    if (brush && brush->init()) {
        brush->autorelease();
        return brush;
    }
    delete brush;
    return nullptr;
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundBrush::CameraBackgroundBrush() = default;

CameraBackgroundBrush::~CameraBackgroundBrush() {
    if (glProgramState_)
        glProgramState_->release();
}

void CameraBackgroundBrush::drawForCamera(const RenderCamera*) {}

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    auto* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (!brush)
        return nullptr;
    brush->depth_ = depth;
    if (!brush->init()) {
        delete brush;
        return nullptr;
    }
    brush->autorelease();
    return brush;
}

bool CameraBackgroundDepthBrush::init() {
    GLProgramState* state = GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_CAMERA_CLEAR);
    if (!state)
        return false;
    state->retain();
    if (glProgramState_)
        glProgramState_->release();
    glProgramState_ = state;

    quad_.bl.vertices = Vec3(-1, -1, 0);
    quad_.br.vertices = Vec3(1, -1, 0);
    quad_.tl.vertices = Vec3(-1, 1, 0);
    quad_.tr.vertices = Vec3(1, 1, 0);
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = Color4B(0, 0, 0, 1);
    quad_.bl.texCoords = Tex2F{0, 0};
    quad_.br.texCoords = Tex2F{1, 0};
    quad_.tl.texCoords = Tex2F{0, 1};
    quad_.tr.texCoords = Tex2F{1, 1};
    return true;
}

void CameraBackgroundDepthBrush::drawForCamera(const RenderCamera*) {
    gl::colorMask(clearColor_, clearColor_, clearColor_, clearColor_);
    gl::stencilMask(0);

    GLboolean oldDepthTest = gl::isEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    GLboolean oldDepthMask = GL_FALSE;
    gl::getIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    gl::getBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    gl::depthMask(GL_TRUE);
    gl::enable(GL_DEPTH_TEST);
    gl::depthFunc(GL_ALWAYS);

    glProgramState_->setUniformFloat("depth", depth_);
    glProgramState_->apply(Mat4::IDENTITY);

    static const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
    GLStateCache::bindVAO(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    detail::setQuadVertexPointers(&quad_);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);

    if (!oldDepthTest)
        gl::disable(GL_DEPTH_TEST);
    gl::depthFunc(static_cast<GLenum>(oldDepthFunc));
    if (!oldDepthMask)
        gl::depthMask(GL_FALSE);

    gl::stencilMask(0xFFFFF);
    gl::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace engine
