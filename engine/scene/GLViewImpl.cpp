/*
 * Wraps a platform surface view as the engine's GL view. Creation takes ownership of the surface
 * and, if it has a renderer, registers a hook with the director caller that makes that renderer's
 * context current. Presenting, keyboard and scale calls are then forwarded to the surface for as
 * long as it is held. The colour and depth formats are file-wide state rather than per view, so
 * convertAttrs() has to run before the getters can reflect the context attributes.
 */
#include "engine/scene/GLViewImpl.h"

#include "engine/scene/GEDirectorCaller.h"

namespace engine {

namespace {
// Reported by the getters until convertAttrs() meets a combination it recognises.
GLViewImpl::ColorFormat colorFormat = GLViewImpl::ColorFormat::RGB565;
unsigned depthFormat = 0x81A5;  // GL_DEPTH_COMPONENT16
}  // namespace

void GLViewImpl::convertAttrs() {
    const GLContextAttrs& a = getGLContextAttrs();
    if (a.redBits == 8 && a.greenBits == 8 && a.blueBits == 8 && a.alphaBits == 8)
        colorFormat = ColorFormat::RGBA8;
    else if (a.redBits == 5 && a.greenBits == 6 && a.blueBits == 5 && a.alphaBits == 0)
        colorFormat = ColorFormat::RGB565;
    if (a.depthBits == 24 && a.stencilBits == 8)
        depthFormat = 0x88F0;  // GL_DEPTH24_STENCIL8_OES
    else if (a.depthBits == 0 && a.stencilBits == 0)
        depthFormat = 0;
}

GLViewImpl::ColorFormat GLViewImpl::getColorFormat() {
    return colorFormat;
}

unsigned GLViewImpl::getDepthFormat() {
    return depthFormat;
}

GLViewImpl* GLViewImpl::createWithEAGLView(std::unique_ptr<GEEAGLView> view) {
    if (!view)
        return nullptr;
    auto* glView = new GLViewImpl();
    float width = static_cast<float>(view->getWidth());
    float height = static_cast<float>(view->getHeight());
    glView->eaglView_ = std::move(view);
    glView->setFrameSize(width, height);
    glView->designResolutionSize_ = Size(width, height);
    glView->autorelease();
    if (GEES2Renderer* renderer = glView->eaglView_->renderer()) {
        // Each frame makes the surface's context current first. The surface (and its renderer)
        // belongs to this view, which clears the hook when it ends or goes.
        GEDirectorCaller::sharedDirectorCaller()->setMakeCurrent([renderer] { renderer->makeCurrent(); },
                                                                 glView);
    }
    return glView;
}

GLViewImpl::~GLViewImpl() {
    releaseSurface();
}

// The hook is cleared before the surface is reset because it captures a raw pointer to the
// surface's renderer. end() destroys the director caller first, so there may be none left to
// clear.
void GLViewImpl::releaseSurface() {
    if (GEDirectorCaller* caller = GEDirectorCaller::existingDirectorCaller())
        caller->clearMakeCurrent(this);
    eaglView_.reset();
}

void GLViewImpl::end() {
    GEDirectorCaller::destroy();
    releaseSurface();
}

void GLViewImpl::swapBuffers() {
    if (eaglView_)
        eaglView_->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (!eaglView_)
        return;
    if (open)
        eaglView_->becomeFirstResponder();
    else
        eaglView_->resignFirstResponder();
}

bool GLViewImpl::setContentScaleFactor(float scale) {
    // Stored even without a surface, although getContentScaleFactor() reports 1 in that case.
    scaleX_ = scaleY_ = scale;
    if (eaglView_) {
        eaglView_->setContentScaleFactor(scale);
        // The surface follows at its new pixel size (and redraws while the loop runs).
        eaglView_->layoutSubviews();
    }
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return eaglView_ ? eaglView_->getContentScaleFactor() : 1.0f;
}

}  // namespace engine
