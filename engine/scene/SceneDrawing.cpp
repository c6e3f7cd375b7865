// The scene library's GL work, all inside the renderer's frame: the camera's target and viewport
// around its pass, and the draw routines that custom render commands run. GL goes through the
// engine's entry table and the GL state cache, like the renderer's own code.
#include <algorithm>

#include "engine/core/Macros.h"
#include "engine/core/Vec4.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {

void Camera::apply() {
    if (frameBuffer_)
        frameBuffer_->applyFBO();
    gl::getIntegerv(GL_VIEWPORT, savedViewport_);
    if (frameBuffer_) {
        // The only frame buffer here is the default one, as large as the window in pixels.
        Size size = Director::getInstance()->getWinSizeInPixels();
        gl::viewport(static_cast<GLint>(viewport_.left_ * size.width),
                     static_cast<GLint>(viewport_.bottom_ * size.height),
                     static_cast<GLsizei>(viewport_.width_ * size.width),
                     static_cast<GLsizei>(viewport_.height_ * size.height));
    } else {
        const Viewport& v = defaultViewport_;
        gl::viewport(static_cast<GLint>(v.left_), static_cast<GLint>(v.bottom_),
                     static_cast<GLsizei>(v.width_), static_cast<GLsizei>(v.height_));
    }
}

void Camera::clearBackground() {
    if (defaultBrushPending_) {
        defaultBrushPending_ = false;
        backgroundBrush_ = CameraBackgroundDepthBrush::create(1.0f);
    }
    if (!backgroundBrush_)
        return;
    // The frame's clear left the default frame buffer's depth at the clear value: a depth
    // background of that value, drawn before anything else, is a full-screen pass that changes
    // nothing.
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (backgroundBrush_->brushType() == CameraBackgroundBrush::BrushType::DEPTH && !frameBuffer_ &&
        renderer) {
        auto* depth = static_cast<CameraBackgroundDepthBrush*>(backgroundBrush_.get());
        if (!depth->clearsColor() && renderer->depthClearedTo(depth->getDepth()))
            return;
    }
    backgroundBrush_->drawForCamera(this);
    if (renderer)
        renderer->noteDepthWritten();
}

void Camera::restore() {
    if (frameBuffer_)
        frameBuffer_->restoreFBO();
    gl::viewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
}

void Scene::drawQueued(Renderer* renderer) {
    if (renderer)
        renderer->render();
}

// ---- LayerColor ----

void LayerColor::useColorProgram() {
    setGLProgramState(
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_POSITION_COLOR_NO_MVP));
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer)
        return;
    customCommand_.init(globalZOrder_, transform, flags);
    // The callback reads these, so it captures only the node (no allocation per frame).
    drawTransform_ = transform;
    drawFlags_ = flags;
    customCommand_.func = [this] { onDraw(drawTransform_, drawFlags_); };
    // What an opaque picture drawn right after it hides need not be filled.
    customCommand_.setOccludable(true);
    renderer->addCommand(&customCommand_);

    // The corners through the model-view transform: the program takes them as they are.
    for (int i = 0; i < 4; ++i) {
        Vec4 position(squareVertices_[i].x, squareVertices_[i].y, positionZ_, 1.0f);
        Vec4 out;
        modelViewTransform_.transformVector(position, &out);
        noMVPVertices_[i] = Vec3(out.x / out.w, out.y / out.w, out.z / out.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->applyBuiltinUniforms(transform);
    GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLProgram::VERTEX_ATTRIB_FLAG_COLOR);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    const int vertices = fillAroundOccluder() ? kRingVertices : 4;
    if (vertices == 4) {
        gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, noMVPVertices_);
        gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, squareColors_);
        gl::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, ringVertices_);
        gl::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, ringColors_);
        gl::drawArrays(GL_TRIANGLES, 0, kRingVertices);
    }
    if (Renderer* renderer = RenderHost::getCurrent()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(vertices);
    }
}

// The fill as four bands around the part an opaque command after it hides (the renderer's
// occluder), shrunk by a margin so that every pixel left out is one that command covers. Only
// for one colour over an axis-aligned rectangle in the plane z = 0; the outer corners are the
// rectangle's own values, so its edges cover the same pixels as the whole fill.
bool LayerColor::fillAroundOccluder() {
    const Rect* occluder = customCommand_.getOccluder();
    if (!occluder)
        return false;
    const Vec3* v = noMVPVertices_;  // bottom left, bottom right, top left, top right
    if (v[0].x != v[2].x || v[1].x != v[3].x || v[0].y != v[1].y || v[2].y != v[3].y || v[0].z != 0 ||
        v[1].z != 0 || v[2].z != 0 || v[3].z != 0)
        return false;
    for (int i = 1; i < 4; ++i) {
        const Color4F& a = squareColors_[i];
        const Color4F& b = squareColors_[0];
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)
            return false;
    }
    // In model-view units; the pixels they make stay far above the float error of either draw.
    constexpr float kMargin = 2;
    const float x0 = std::min(v[0].x, v[1].x), x1 = std::max(v[0].x, v[1].x);
    const float y0 = std::min(v[0].y, v[2].y), y1 = std::max(v[0].y, v[2].y);
    const float hx0 = std::max(x0, occluder->getMinX()) + kMargin,
                hx1 = std::min(x1, occluder->getMaxX()) - kMargin;
    const float hy0 = std::max(y0, occluder->getMinY()) + kMargin,
                hy1 = std::min(y1, occluder->getMaxY()) - kMargin;
    if (!(hx0 < hx1 && hy0 < hy1))
        return false;
    const float bands[4][4] = {
        {x0, y0, x1, hy0}, {x0, hy1, x1, y1}, {x0, hy0, hx0, hy1}, {hx1, hy0, x1, hy1}};
    Vec3* out = ringVertices_;
    for (const auto& b : bands) {
        const Vec3 bl(b[0], b[1], 0), br(b[2], b[1], 0), tl(b[0], b[3], 0), tr(b[2], b[3], 0);
        for (const Vec3& corner : {bl, br, tl, tr, tl, br})
            *out++ = corner;
    }
    for (Color4F& colour : ringColors_)
        colour = squareColors_[0];
    return true;
}

}  // namespace engine
