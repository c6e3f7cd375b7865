/*
 * Draws what lies behind a camera's scene: nothing for the plain brush, a quad that writes a
 * chosen depth (and colour if asked), or a cube-mapped sky box. The create functions return
 * autoreleased brushes, or null when allocation or init fails. Each init stores a retained program
 * state that drawForCamera uses without a null test, so a brush must be initialised before it
 * draws, and the base destructor releases that state. The depth brush puts the depth settings back
 * after drawing; the sky box leaves its own set and records them in the default state block.
 */
#include "engine/renderer/CameraBackgroundBrush.h"

#include <new>

#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLHelpers.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCamera.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCube.h"

namespace engine {

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    CameraBackgroundBrush* brush = new (std::nothrow) CameraBackgroundBrush();
    if (brush && brush->init()) {
        brush->autorelease();
        return brush;
    }
    // Reached with null when the allocation failed, which delete accepts.
    delete brush;
    return nullptr;
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundBrush::createSkyboxBrush(
    const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
    const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ) {
    return CameraBackgroundSkyBoxBrush::create(positiveX, negativeX, positiveY, negativeY, positiveZ,
                                               negativeZ);
}

CameraBackgroundBrush::CameraBackgroundBrush() = default;

// Gives back the reference that a derived class's init took on the program state.
CameraBackgroundBrush::~CameraBackgroundBrush() {
    if (glProgramState_)
        glProgramState_->release();
}

// The plain brush leaves the frame buffer as it found it.
void CameraBackgroundBrush::drawForCamera(const RenderCamera*) {}

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    auto* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (!brush)
        return nullptr;
    // Kept in the brush and only handed to the shader at draw time, so init does not depend on it.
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
    // Retained before the old state is released: on a repeated init both may be the same object,
    // and releasing first could destroy it.
    state->retain();
    if (glProgramState_)
        glProgramState_->release();
    glProgramState_ = state;

    // The corners span -1 to 1 on both axes and the texture coordinates 0 to 1. The vertices stay
    // in this object, and drawForCamera reads them straight from quad_.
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
    // One flag drives all four channels: with clearColor_ false the quad changes depth alone.
    // Stencil writes are off during the draw, so stencil contents survive.
    gl::colorMask(clearColor_, clearColor_, clearColor_, clearColor_);
    gl::stencilMask(0);

    // Read from GL itself, so that whatever was in force before can be put back after the draw.
    GLboolean oldDepthTest = gl::isEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    GLboolean oldDepthMask = GL_FALSE;
    gl::getIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    gl::getBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    gl::depthMask(GL_TRUE);
    // GL writes no depth while the depth test is disabled, even with the mask on. The test is
    // therefore enabled and GL_ALWAYS makes each fragment pass, whatever depth is already stored.
    gl::enable(GL_DEPTH_TEST);
    gl::depthFunc(GL_ALWAYS);

    glProgramState_->setUniformFloat("depth", depth_);
    glProgramState_->apply(Mat4::IDENTITY);

    // Two triangles that share vertices 1 and 2 of the quad.
    static const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
    // The quad and the indices live in client memory. With a vertex array or a buffer still bound,
    // GL would take the pointers below as offsets into that buffer.
    GLStateCache::bindVAO(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    detail::setQuadVertexPointers(&quad_);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);

    // Only a setting that was off needs undoing, as the draw turned both the test and the mask on;
    // the depth function is always written back.
    if (!oldDepthTest)
        gl::disable(GL_DEPTH_TEST);
    gl::depthFunc(static_cast<GLenum>(oldDepthFunc));
    if (!oldDepthMask)
        gl::depthMask(GL_FALSE);

    gl::stencilMask(0xFFFFF);
    // The earlier colour mask was not saved, so colour writes end up on for all channels whatever
    // the caller had.
    gl::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// --- Sky box ----------------------------------------------------------------------------

namespace {
// Enters in the default state block the same values that drawForCamera has just set through direct
// GL calls, so that the block agrees with GL. The two lists must be changed together.
void recordSkyboxState() {
    RenderState::StateBlock* block = RenderState::StateBlock::getDefault();
    if (!block)
        return;
    block->setDepthTest(true);
    block->setDepthWrite(true);
    block->setDepthFunction(GL_ALWAYS);
    block->setCullFace(true);
    block->setCullFaceSide(GL_BACK);
    block->setBlend(false);
}
}  // namespace

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create(
    const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
    const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ) {
    TextureCube* texture =
        TextureCube::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
    // A cube without a single face would draw an undefined texture.
    if (!texture || texture->getUploadedFaceCount() == 0)
        return nullptr;
    // Clamping keeps linear filtering from wrapping round to the opposite edge of a face, which
    // would show as seams along the cube's edges.
    texture->setTexParameters(Texture2D::TexParams{GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    // Must come before setTexture, which writes to the program state that init creates.
    CameraBackgroundSkyBoxBrush* brush = create();
    if (brush)
        brush->setTexture(texture);
    return brush;
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() {
    auto* brush = new (std::nothrow) CameraBackgroundSkyBoxBrush();
    if (brush && brush->init()) {
        brush->autorelease();
        return brush;
    }
    delete brush;
    return nullptr;
}

CameraBackgroundSkyBoxBrush::CameraBackgroundSkyBoxBrush() = default;

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush() {
    if (texture_)
        texture_->release();
    // Either name may be zero here, since glDeleteBuffers ignores zeros.
    GLuint buffers[2] = {vertexBuffer_, indexBuffer_};
    if (vertexBuffer_ || indexBuffer_)
        gl::deleteBuffers(2, buffers);
    if (vao_ && detail::useVAO()) {
        gl::deleteVertexArraysOES(1, &vao_);
        // Unbinds through the cache as well, so that it does not go on holding the deleted name.
        GLStateCache::bindVAO(0);
    }
}

bool CameraBackgroundSkyBoxBrush::init() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_3D_SKYBOX);
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (!state)
        return false;
    // The null pointer is an offset of 0 into the vertex buffer bound when the attributes are
    // applied; the corners are tightly packed Vec3 values.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3),
                                  nullptr);
    state->retain();
    if (glProgramState_)
        glProgramState_->release();
    glProgramState_ = state;
    // Has to follow the assignment of glProgramState_, because initBuffer applies that state's
    // attributes while recording the vertex array.
    initBuffer();
    return true;
}

// Builds the cube's buffers and, where supported, a vertex array that remembers them. Older
// objects are deleted first, so a repeated call does not leak.
void CameraBackgroundSkyBoxBrush::initBuffer() {
    GLuint buffers[2] = {vertexBuffer_, indexBuffer_};
    if (vertexBuffer_ || indexBuffer_)
        gl::deleteBuffers(2, buffers);
    vertexBuffer_ = indexBuffer_ = 0;
    bool vao = detail::useVAO();
    if (vao_ && vao) {
        gl::deleteVertexArraysOES(1, &vao_);
        GLStateCache::bindVAO(0);
        vao_ = 0;
    }
    if (vao) {
        gl::genVertexArraysOES(1, &vao_);
        // Bound before the buffers are filled, so that the index buffer binding below is recorded
        // in it.
        GLStateCache::bindVAO(vao_);
    }
    static const Vec3 corners[8] = {Vec3(1, -1, 1),  Vec3(1, 1, 1),  Vec3(-1, 1, 1),  Vec3(-1, -1, 1),
                                    Vec3(1, -1, -1), Vec3(1, 1, -1), Vec3(-1, 1, -1), Vec3(-1, -1, -1)};
    // Six faces of two triangles each, 6 * 2 * 3 = 36 indices into the eight corners. They are
    // bytes, which the GL_UNSIGNED_BYTE in drawForCamera must match. Their winding decides which
    // side back-face culling removes, so reordering a triangle can make it vanish.
    static const unsigned char indices[36] = {2, 1, 0, 3, 2, 0, 1, 5, 4, 1, 4, 0, 4, 5, 6, 4, 6, 7,
                                              7, 6, 2, 7, 2, 3, 2, 6, 5, 2, 5, 1, 3, 0, 4, 3, 4, 7};
    gl::genBuffers(1, &vertexBuffer_);
    gl::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl::bufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    gl::genBuffers(1, &indexBuffer_);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    if (vao) {
        gl::enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glProgramState_->applyAttributes(false);
        // The vertex array must be unbound before the index buffer is: that binding belongs to the
        // bound vertex array, and clearing it first would leave the array without indices.
        GLStateCache::bindVAO(0);
    }
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture) {
    // Retaining first keeps the texture alive when the same one is set again. Null is accepted and
    // drops the brush's reference to the old texture.
    if (texture)
        texture->retain();
    if (texture_)
        texture_->release();
    texture_ = texture;
    glProgramState_->setUniformTexture("u_Env", texture);
}

void CameraBackgroundSkyBoxBrush::drawForCamera(const RenderCamera* camera) {
    if (!active_)
        return;
    Mat4 cameraModelMat = camera ? camera->getNodeToWorldTransform() : Mat4::IDENTITY;
    // Elements 12 to 14 hold the translation. Clearing them leaves the camera's rotation, so a
    // camera at (10, 0, 5) sees the same sky as one at the origin and can never move towards a
    // wall of the box.
    cameraModelMat.m[12] = cameraModelMat.m[13] = cameraModelMat.m[14] = 0;
    glProgramState_->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    glProgramState_->setUniformMat4("u_cameraRot", cameraModelMat);
    glProgramState_->apply(Mat4::IDENTITY);

    gl::enable(GL_DEPTH_TEST);
    gl::depthMask(GL_TRUE);
    // The box passes over any depth already stored and, with the mask on, replaces it; it
    // therefore has to be drawn before the scene it lies behind.
    gl::depthFunc(GL_ALWAYS);
    gl::enable(GL_CULL_FACE);
    gl::cullFace(GL_BACK);
    gl::disable(GL_BLEND);
    recordSkyboxState();

    // Without a vertex array, the attribute and both buffer bindings it would have held are set by
    // hand for this draw.
    bool vao = detail::useVAO() && vao_;
    if (vao) {
        GLStateCache::bindVAO(vao_);
    } else {
        GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION);
        gl::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3),
                                nullptr);
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    }
    // The null pointer is offset 0 in the bound index buffer.
    gl::drawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);
    if (vao) {
        GLStateCache::bindVAO(0);
    } else {
        gl::bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // A current RenderHost must exist here; its renderer may be null, and then nothing is counted.
    // The vertex count is the 8 distinct corners, not the 36 indices.
    if (Renderer* renderer = RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(8);
    }
}

}  // namespace engine
