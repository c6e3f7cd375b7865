#include "engine/scene/GLViewImpl.h"

#include "engine/scene/GEDirectorCaller.h"

namespace engine {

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
        // Each frame makes the surface's context current first.
        GEDirectorCaller::sharedDirectorCaller()->setMakeCurrent([renderer] { renderer->makeCurrent(); });
    }
    return glView;
}

void GLViewImpl::end() {
    GEDirectorCaller::destroy();
    eaglView_.reset();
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
    scaleX_ = scaleY_ = scale;
    if (eaglView_)
        eaglView_->setContentScaleFactor(scale);
    return true;
}

float GLViewImpl::getContentScaleFactor() const {
    return eaglView_ ? eaglView_->getContentScaleFactor() : 1.0f;
}

}  // namespace engine
