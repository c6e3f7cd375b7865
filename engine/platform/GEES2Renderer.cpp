#include "engine/platform/GEES2Renderer.h"

#include <cstdint>
#include <cstdio>

namespace engine {

std::unique_ptr<GEES2Renderer> GEES2Renderer::create(int width, int height, std::string* error) {
    std::unique_ptr<GLContext> context = GLContext::create(width, height, error);
    if (!context)
        return nullptr;
    std::unique_ptr<GEES2Renderer> renderer(new GEES2Renderer());
    renderer->ownedContext_ = std::move(context);
    renderer->context_ = renderer->ownedContext_.get();
    return renderer;
}

std::unique_ptr<GEES2Renderer> GEES2Renderer::createWithContext(GLContext* context, int width, int height) {
    if (!context || !context->makeCurrent())
        return nullptr;
    std::unique_ptr<GEES2Renderer> renderer(new GEES2Renderer());
    renderer->context_ = context;
    if ((context->width() != width || context->height() != height) &&
        !renderer->resizeFromLayer(width, height))
        return nullptr;
    context->bindDefaultFramebuffer();
    return renderer;
}

GEES2Renderer::~GEES2Renderer() = default;

void GEES2Renderer::clearToTransparent() {
    if (!context_->makeCurrent())
        return;
    context_->bindDefaultFramebuffer();
    gl::clearColor(0, 0, 0, 0);
    gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool GEES2Renderer::resizeFromLayer(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    if (!context_->resize(width, height))
        return false;
    GLenum error = gl::getError();
    if (error != GL_NO_ERROR)
        std::fprintf(stderr, "OpenGL error 0x%04X in %s %d\n", error, "GEES2Renderer::resizeFromLayer",
                     __LINE__);
    return gl::checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

Size GEES2Renderer::backingSize() const {
    return Size(static_cast<float>(context_->width()), static_cast<float>(context_->height()));
}

std::string GEES2Renderer::description() const {
    char text[96];
    std::snprintf(text, sizeof text, "<GEES2Renderer = %08X | size = %ix%i>",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), context_->width(),
                  context_->height());
    return text;
}

}  // namespace engine
