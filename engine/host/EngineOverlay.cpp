#include "engine/host/EngineOverlay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/platform/GEES2Renderer.h"
#include "engine/platform/UIVideoViewWrapperIos.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GEEAGLView.h"
#include "engine/scene/GLViewImpl.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerWalk.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace engine {

namespace {

std::unique_ptr<EngineOverlay>& sharedOverlay() {
    static std::unique_ptr<EngineOverlay> overlay;
    return overlay;
}

// GL rows run bottom-up in RGBA bytes; the picture runs top-down in native 0xAARRGGBB words.
// Colour is clamped to alpha so a blend that left a pixel out of premultiplied form still gives a
// valid premultiplied picture.
platform::Image imageFromFrameBuffer(GLContext& context, int width, int height, double scale) {
    if (width <= 0 || height <= 0)
        return {};
    // Read into a buffer that is not cleared first: glReadPixels writes every byte.
    std::unique_ptr<uint8_t[]> rgba(new uint8_t[static_cast<size_t>(width) * height * 4]);
    context.readPixels(0, 0, width, height, rgba.get());
    // A window shows a frame read back this way on every frame: each pixel is read as one word and
    // the buffer is not cleared first (every word is written).
    std::unique_ptr<uint32_t[]> argb(new uint32_t[static_cast<size_t>(width) * height]);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba.get() + static_cast<size_t>(height - 1 - y) * width * 4;
        uint32_t* dst = argb.get() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x, src += 4) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            if constexpr (std::endian::native == std::endian::big)
                word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
            // The bytes R, G, B, A in memory make the word 0xAABBGGRR.
            const uint32_t a = word >> 24;
            const uint32_t r = std::min<uint32_t>(word & 0xFFu, a);
            const uint32_t g = std::min<uint32_t>((word >> 8) & 0xFFu, a);
            const uint32_t b = std::min<uint32_t>((word >> 16) & 0xFFu, a);
            dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    auto image = platform::Image::fromARGB32(width, height, argb.get(), 0, scale);
    return image ? *image : platform::Image();
}

// The layer that shows the engine's frame: marked on each presented frame, it reads the frame
// back only when the compositor draws it (never while hidden). The commit after each presented
// frame displays every marked layer; here that only notes the frame as new, so the frames no one
// draws (a headless run between its snapshots) are never read back.
class FrameLayer : public platform::Layer {
  public:
    std::function<platform::Image()> readFrame;
    // The window draws the frame on the GPU: nothing to show or read here.
    bool onGPU = false;
    // On the GPU, but views lie above the surface: the window composites the frame in its place in
    // the tree, so each presented frame is read back at once (the window draws every frame).
    bool underViews = false;
    void display() override {
        if (onGPU && underViews) {
            setContents(readFrame ? readFrame() : platform::Image());
            return;
        }
        stale_ = !onGPU;
        if (stale_)
            ++presented_;
    }
    // A frame read back when it is drawn is a new picture from the moment it is presented.
    void pictureSignature(platform::Signature& signature, const platform::LayerState& state) const override {
        platform::Layer::pictureSignature(signature, state);
        signature.word(presented_);
        signature.word(onGPU);
        signature.word(underViews);
    }
    void renderContents(platform::GraphicsContext& context,
                        const platform::LayerState& state) const override {
        if (onGPU && !underViews)
            return;
        if (stale_) {
            stale_ = false;
            // Drawing is when the layer's picture is due; the layer itself is never const.
            const_cast<FrameLayer*>(this)->setContents(readFrame ? readFrame() : platform::Image());
        }
        platform::Layer::renderContents(context, state);
    }

  private:
    mutable bool stale_ = false;
    uint64_t presented_ = 0;
};

}  // namespace

// Covers the host view: carries the frame layer and takes the host view's touches for the engine.
class EngineOverlay::FrameView : public platform::View {
  public:
    explicit FrameView(const platform::Rect& frame) : platform::View(frame) {
        frameLayer = std::make_shared<FrameLayer>();
        // The frame layer follows the view at once; a sublayer would otherwise glide.
        platform::Transaction::begin();
        platform::Transaction::setDisableActions(true);
        frameLayer->setFrame(bounds());
        layer()->addSublayer(frameLayer);
        platform::Transaction::commit();
    }

    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent&) override {
        if (GEEAGLView* surface = surfaceOf())
            surface->touchesBegan(hostTouches(touches));
    }
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent&) override {
        if (GEEAGLView* surface = surfaceOf())
            surface->touchesMoved(hostTouches(touches));
    }
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent&) override {
        if (GEEAGLView* surface = surfaceOf())
            surface->touchesEnded(hostTouches(touches));
    }
    void touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent&) override {
        if (GEEAGLView* surface = surfaceOf())
            surface->touchesCancelled(hostTouches(touches));
    }

    std::shared_ptr<FrameLayer> frameLayer;
    EngineOverlay* overlay = nullptr;

  private:
    GEEAGLView* surfaceOf() const { return overlay ? overlay->surfaceView() : nullptr; }

    // Each touch is known by its object's address; its place is in the surface view's points with
    // the surface view's frame origin added, as the surface view expects.
    std::vector<GEEAGLView::HostTouch> hostTouches(const platform::TouchSet& touches) const {
        std::vector<GEEAGLView::HostTouch> out;
        out.reserve(touches.size());
        const platform::View* surfaceHost = superview() ? superview() : this;
        const platform::Rect hostFrame = surfaceHost->frame();
        for (const auto& touch : touches) {
            const platform::Point p = touch->locationInView(surfaceHost);
            out.push_back({reinterpret_cast<intptr_t>(touch.get()),
                           static_cast<float>(p.x + hostFrame.minX()),
                           static_cast<float>(p.y + hostFrame.minY()), 0.0f, 0.0f});
        }
        return out;
    }
};

EngineOverlay* EngineOverlay::start(const std::shared_ptr<platform::View>& host, const Options& options,
                                    std::string* error) {
    auto fail = [error](const std::string& why) -> EngineOverlay* {
        platform::logLine("engine", "%s", why.c_str());
        if (error)
            *error = why;
        return nullptr;
    };
    if (!host)
        return fail("no host view for the engine's surface");
    if (auto& running = sharedOverlay()) {
        if (running->host_ == host)
            return running.get();
        return fail("the engine's surface already runs on another view");
    }
    const platform::Rect bounds = host->bounds();
    const float scale = options.contentScale > 0 ? options.contentScale : 1.0f;
    const Size points(static_cast<float>(bounds.width()), static_cast<float>(bounds.height()));
    const int width = static_cast<int>(std::trunc(std::trunc(points.width) * scale));
    const int height = static_cast<int>(std::trunc(std::trunc(points.height) * scale));
    if (width <= 0 || height <= 0)
        return fail("the engine's surface view has no size");

    // On the GPU the surface has the GL view's frame size, which the menus fit to the screen: made
    // at the lent context's size (the screen's pixels) it is not made again when that happens.
    const bool onGPU = options.presentsOnGPU && options.context;
    const int surfaceW = onGPU ? std::min(width, options.context->width()) : width;
    const int surfaceH = onGPU ? std::min(height, options.context->height()) : height;
    std::string why;
    GEES2Renderer::Format format;
    format.depthFormat = options.depthFormat;
    std::unique_ptr<GEES2Renderer> renderer =
        options.context ? GEES2Renderer::createWithContext(options.context, surfaceW, surfaceH, format)
                        : GEES2Renderer::create(width, height, format, &why);
    if (!renderer)
        return fail("OpenGL ES 2.0 is unavailable, the engine does not draw: " +
                    (why.empty() ? std::string("no frame buffer") : why));

    renderer->clearToTransparent();
    GLContext* context = renderer->context();
    // The context may be new to the engine (a second start in one process): whatever the state
    // cache recorded was another context's, the active texture unit included.
    GLStateCache::invalidateForNewContext();

    std::unique_ptr<EngineOverlay> overlay(new EngineOverlay());
    overlay->host_ = host;
    auto surface = std::make_unique<GEEAGLView>(points, scale, std::move(renderer));
    surface->setFrame(Rect(static_cast<float>(host->frame().minX()), static_cast<float>(host->frame().minY()),
                           points.width, points.height));
    EngineOverlay* self = overlay.get();
    overlay->surface_ = surface.get();

    overlay->frameView_ = std::make_shared<FrameView>(platform::Rect{0, 0, bounds.width(), bounds.height()});
    overlay->frameView_->overlay = self;
    overlay->frameView_->frameLayer->setContentsScale(scale);
    overlay->frameView_->frameLayer->readFrame = [self] { return self->frameImage(); };
    host->addSubview(overlay->frameView_);

    surface->setPresentHandler([self] {
        if (self->isShown())
            self->frameView_->frameLayer->setNeedsDisplay();
    });
    // The keyboard slides the host view itself, as the surface view would slide.
    surface->setFrameHandler([self](const Rect& frame, float) {
        self->host_->setFrame({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height});
    });
    surface->setRemovedHandler([self] { self->surfaceRemoved(); });

    GLViewImpl* glView = GLViewImpl::createWithEAGLView(std::move(surface));
    Director* director = Director::getInstance();
    // Without the program's engine application, the director's interval goes straight to the
    // display link (the application would pass it on the same way).
    if (!Application::getInstance())
        director->setAnimationIntervalHandler(
            [](double seconds) { GEDirectorCaller::sharedDirectorCaller()->setAnimationInterval(seconds); });
    director->setOpenGLView(glView);
    glView->retain();
    // Pictures loaded ahead on the texture cache's loader thread (the menus' sheets) are uploaded
    // there too, in a context of its own: taking them over costs the GL thread next to nothing.
    if (TextureCache* textures = director->getTextureCache(); textures && context)
        textures->uploadOnLoaderThread(*context);
    overlay->glView_ = glView;
    GEDirectorCaller::sharedDirectorCaller()->startMainLoop();
    // Video players go over the director's surface view.
    UIVideoViewWrapperIos::setSurfaceViewProvider([]() -> const void* {
        auto* view = dynamic_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView());
        return view ? view->getEAGLView() : nullptr;
    });

    // Fitted from the next projection change on (the menus' fit of the GL view), not to the GL
    // view's first frame size, the host view's.
    if (onGPU)
        self->presentOnGPU(true);
    sharedOverlay() = std::move(overlay);
    return self;
}

EngineOverlay* EngineOverlay::shared() {
    return sharedOverlay().get();
}

void EngineOverlay::shutdown() {
    std::unique_ptr<EngineOverlay> overlay = std::move(sharedOverlay());
    if (!overlay)
        return;
    UIVideoViewWrapperIos::setSurfaceViewProvider(nullptr);
    GEDirectorCaller::destroy();
    // A director already destroyed has no listener to remove, and none is made here just to end it.
    if (overlay->projectionListener_) {
        Director* director = Director::getInstanceIfAny();
        if (EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr)
            dispatcher->removeEventListener(overlay->projectionListener_);
        overlay->projectionListener_ = nullptr;
    }
    // The engine's caches hold objects of this surface's GL context (programs, their states,
    // textures) and the state cache remembers what is bound in it. They go with the surface, so
    // a later start on a context made anew builds its own instead of using names that are gone.
    if (Director* director = Director::getInstanceIfAny()) {
        if (GEES2Renderer* renderer = overlay->surface_ ? overlay->surface_->renderer() : nullptr)
            renderer->makeCurrent();
        director->reset();
    }
    if (overlay->glView_) {
        overlay->glView_->end();
        overlay->glView_->release();
        overlay->glView_ = nullptr;
    }
    Director::destroyInstance();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

EngineOverlay::~EngineOverlay() {
    if (frameView_) {
        frameView_->overlay = nullptr;
        frameView_->frameLayer->readFrame = nullptr;
        frameView_->removeFromSuperview();
    }
    if (surface_) {
        surface_->setRemovedHandler(nullptr);
        surface_->setPresentHandler(nullptr);
        surface_->setFrameHandler(nullptr);
    }
}

void EngineOverlay::surfaceRemoved() {
    surface_ = nullptr;
    if (frameView_) {
        frameView_->frameLayer->readFrame = nullptr;
        frameView_->frameLayer->setContents({});
    }
}

void EngineOverlay::setShown(bool shown) {
    // Shown, the surface is in front of everything the table added since: views, and the plain
    // layers the table draws with, which go on top of the views' layers.
    platform::View* parent = host_->superview();
    if (shown && parent && parent->layer()->sublayers().back() != host_->layer()) {
        auto keep = host_;
        parent->addSubview(keep);
    }
    host_->setHidden(!shown);
    host_->setUserInteractionEnabled(shown);
    // Sized now for the screen it shows on, if it was resized while hidden.
    if (shown && surfaceUnfitted_)
        fitSurface();
    if (frameView_ && skipsUnchanged_)
        Director::getInstance()->setSurfaceVisible(shown);
    if (shown && frameView_)
        frameView_->frameLayer->setNeedsDisplay();
}

bool EngineOverlay::isShown() const {
    return !host_->isHidden();
}

bool EngineOverlay::insertText(const std::string& text) {
    if (!surface_ || !surface_->isFirstResponder())
        return false;
    surface_->insertText(text);
    return true;
}

bool EngineOverlay::deleteBackward() {
    if (!surface_ || !surface_->isFirstResponder())
        return false;
    surface_->deleteBackward();
    return true;
}

platform::Image EngineOverlay::frameImage() const {
    GEES2Renderer* renderer = surface_ ? surface_->renderer() : nullptr;
    if (!renderer || !renderer->context() || !renderer->makeCurrent())
        return {};
    // The context's size: the surface's, or on the GPU the part of it the GL view's frame covers.
    GLContext* context = renderer->context();
    return imageFromFrameBuffer(*context, std::min(surface_->getWidth(), context->width()),
                                std::min(surface_->getHeight(), context->height()),
                                surface_->getContentScaleFactor());
}

void EngineOverlay::setPresentsOnGPU(bool on) {
    if (!frameView_)
        return;
    presentOnGPU(on);
    fitSurface();
}

void EngineOverlay::presentOnGPU(bool on) {
    FrameLayer& layer = *frameView_->frameLayer;
    layer.onGPU = on;
    onGPU_ = on;
    setUnderViews(false);
    layer.setContents({});
    if (!on)
        layer.setNeedsDisplay();
    // Nothing is read back, so a frame that would repeat the last one is not drawn either, and
    // nothing at all is drawn while the surface is hidden.
    setSkipsUnchangedFrames(on);
    Director* director = Director::getInstance();
    // The menus fit the GL view to the screen (a new frame size and projection): the surface
    // follows, so no pixel outside what shows is cleared or kept.
    EventDispatcher* dispatcher = director->getEventDispatcher();
    if (on && !projectionListener_ && dispatcher)
        projectionListener_ = dispatcher->addCustomEventListener(kEventProjectionChanged,
                                                                 [this](EventCustom*) { fitSurface(); });
    if (!on && projectionListener_ && dispatcher) {
        dispatcher->removeEventListener(projectionListener_);
        projectionListener_ = nullptr;
    }
}

void EngineOverlay::setSkipsUnchangedFrames(bool on) {
    skipsUnchanged_ = on;
    Director* director = Director::getInstance();
    director->setSkipsUnchangedFrames(on);
    director->setSurfaceVisible(!on || isShown());
    GEDirectorCaller::sharedDirectorCaller()->setSleepsWhenIdle(on);
    if (!on && surfaceUnfitted_)
        fitSurface();
}

void EngineOverlay::fitToHostView() {
    const platform::Rect bounds = host_->bounds();
    if (!frameView_ || frameView_->bounds().size == bounds.size)
        return;
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
    frameView_->setFrame(bounds);
    frameView_->frameLayer->setFrame(frameView_->bounds());
    platform::Transaction::commit();
    if (surface_)
        surface_->setFrame(Rect(surface_->frame().origin.x, surface_->frame().origin.y,
                                static_cast<float>(bounds.width()), static_cast<float>(bounds.height())));
    fitSurface();
}

void EngineOverlay::fitSurface() {
    GEES2Renderer* renderer = surface_ ? surface_->renderer() : nullptr;
    if (!renderer || !renderer->context() || !glView_)
        return;
    // Nothing is drawn while the surface is hidden (in a window that draws only what changed): its
    // storage, as large as the screen, is made again when it shows, not at every size the window
    // passes through (a resize of the window closes the menus).
    surfaceUnfitted_ = skipsUnchanged_ && !isShown();
    if (surfaceUnfitted_)
        return;
    int w = surface_->getWidth(), h = surface_->getHeight();
    if (onGPU_) {
        const Size frame = glView_->getFrameSize();
        w = std::min(w, static_cast<int>(frame.width));
        h = std::min(h, static_cast<int>(frame.height));
    }
    GLContext* context = renderer->context();
    if (w <= 0 || h <= 0 || (w == context->width() && h == context->height()))
        return;
    if (!renderer->makeCurrent() || !renderer->resizeFromLayer(w, h))
        return;
    renderer->clearToTransparent();
    Director::setNeedsRedraw();
    if (frameView_ && frameView_->frameLayer->underViews)
        placeFrameLayer();
}

void EngineOverlay::placeFrameLayer() {
    FrameLayer& layer = *frameView_->frameLayer;
    platform::Rect place = frameView_->bounds();
    GEES2Renderer* renderer = surface_ ? surface_->renderer() : nullptr;
    if (layer.underViews && renderer && renderer->context()) {
        // GL draws from the bottom left: a smaller surface covers the bottom left of the view.
        const double scale = surface_->getContentScaleFactor();
        const double w = renderer->context()->width() / scale, h = renderer->context()->height() / scale;
        place = {0, place.height() - h, w, h};
    }
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
    layer.setFrame(place);
    layer.setContents(layer.underViews && layer.readFrame ? layer.readFrame() : platform::Image());
    platform::Transaction::commit();
}

void EngineOverlay::setUnderViews(bool under) {
    if (!frameView_ || frameView_->frameLayer->underViews == under)
        return;
    frameView_->frameLayer->underViews = under;
    placeFrameLayer();
}

EngineOverlay::GpuFrame EngineOverlay::gpuFrame() {
    GpuFrame frame;
    GEES2Renderer* renderer = surface_ ? surface_->renderer() : nullptr;
    if (!renderer || !renderer->context() || !frameView_)
        return frame;
    const auto& layer = frameView_->frameLayer;
    const GLContext* context = renderer->context();
    frame.texture = context->colorTexture();
    frame.generation = static_cast<uint64_t>(surface_->presentedFrames());
    // Where and whether the frame layer shows is the walk's answer, the one the table's picture is
    // drawn from (the window composites this frame from it too).
    walk_ = platform::LayerWalk::of(*layer->rootLayer(), platform::RunLoop::main().now());
    if (const platform::DrawItem* shown = walk_->itemOf(*layer)) {
        // GL draws from the bottom left: a surface smaller than the host view covers its bottom left.
        const platform::Rect host = shown->toScreen.applyToRect(shown->state.bounds);
        const double scale = surface_->getContentScaleFactor();
        const double w = context->width() / scale, h = context->height() / scale;
        frame.frame = {host.x(), host.maxY() - h, w, h};
        // Clipped away or masked out whole, the frame shows nowhere.
        frame.visible = !shown->clipBox.intersection(frame.frame).isEmpty();
    }
    // Drawn over the whole table, the frame would hide what lies above it in the tree (a prompt or
    // an alert over an open menu): then the frame goes into the table's picture in its place.
    const bool under = onGPU_ && frame.visible && walk_->drawsAbove(*layer, frame.frame);
    setUnderViews(under);
    frame.covered = under;
    if (under)
        frame.visible = false;
    return frame;
}

platform::Image EngineOverlay::snapshot(platform::View& root, double scale) {
    return platform::Compositor::renderImage(*root.layer(), root.bounds().size, scale,
                                             platform::RunLoop::main().now());
}

}  // namespace engine
