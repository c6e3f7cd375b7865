#include "platform/ui/sdl/SdlWindow.h"

#include <EGL/egl.h>
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/DamageTracker.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/sdl/EventPump.h"
#include "platform/ui/sdl/GlPresenter.h"

namespace platform {

namespace {

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The EGL context current on this thread, put back after the window drew with its own (the
// engine's context shares the window's objects but keeps its own state).
struct CurrentContext {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface read = eglGetCurrentSurface(EGL_READ);
    EGLContext context = eglGetCurrentContext();
    void restore() const {
        if (context != EGL_NO_CONTEXT && context != eglGetCurrentContext())
            eglMakeCurrent(display, draw, read, context);
    }
};

// What the presenter draws over the table for an overlay.
GlPresenter::Overlay presented(const SdlWindow::GpuOverlay& overlay) {
    return {overlay.visible ? overlay.texture : 0u, overlay.frame};
}

// Where the root view's picture lies in a target of viewW x viewH pixels: k pixels per root point,
// its top left corner at (x, y) pixels. A root as large as the window fills it; a root of
// another size (a shape the application refused, which keeps its last layout) is shown whole,
// scaled to fit and centred between black bars.
struct Placement {
    double k = 1, x = 0, y = 0;
    Size content;
};
Placement placeRoot(Size root, Size window, int viewW, int viewH) {
    Placement place;
    place.content = root.width >= 1 && root.height >= 1 ? root : window;
    if (place.content == window) {
        place.k = viewW / window.width;
        return place;
    }
    place.k = std::min(viewW / place.content.width, viewH / place.content.height);
    place.x = std::floor((viewW - place.content.width * place.k) / 2);
    place.y = std::floor((viewH - place.content.height * place.k) / 2);
    return place;
}

bool hasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0'))
            return true;
    return false;
}

// Whether SDL's video driver shows windows on a screen, or the caller asked for the one it has
// (SDL_VIDEODRIVER names one driver or a list).
bool shownDriverOrAskedFor(std::string_view driver) {
    if (driver != "offscreen" && driver != "dummy")
        return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && std::string_view(asked).find(driver) != std::string_view::npos;
}

}  // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    // The GL path: the window's context, the table's retained picture and what was last shown.
    SDL_GLContext gl = nullptr;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    GlPresenter presenter;
    // eglSwapBuffersWithDamageKHR (or the EXT's): a swap hands the window system only what changed.
    using SwapWithDamage = EGLBoolean (*)(EGLDisplay, EGLSurface, const EGLint*, EGLint);
    SwapWithDamage swapWithDamage = nullptr;
    RetainedCompositor screen;
    double tableScale = 1;  // pixels per point of the table's picture: the window's own
    // The window surface keeps its back buffer through a swap: a frame redraws only what changed.
    bool preserved = false;
    // The frame is drawn off-screen, and only its changed rectangles are read back into the
    // window's image (SDL's window surface) and put to the window system; the window's surface
    // is never swapped.
    bool copies = false;
    // The next frame is drawn whole: the window was exposed or shown, or its buffer changed.
    bool redrawAll = true;
    GpuOverlay shown;
    int drawnW = 0, drawnH = 0;
    // The root's place in the window's pixels at the last frame, and the window's pixels per point
    // then: the mouse and the fingers are mapped back through them.
    Placement placed;
    double pixelsPerWindowPoint = 1;
    Point toRoot(double x, double y) const {
        return {(x * pixelsPerWindowPoint - placed.x) / placed.k,
                (y * pixelsPerWindowPoint - placed.y) / placed.k};
    }
    FrameStats stats;
    double frameInterval = 1.0 / 60;
    // The input: a queued script's events, and every event handled.
    SdlEventPump pump;
    // The machine's accelerometer, open while the application wants samples.
    SDL_Sensor* sensor = nullptr;
    bool sensorTried = false;
    bool sensorSubsystem = false;
    double nextSensorSample = 0;
    // An event of our own that the run loop pushes from any thread to end an idle wait.
    Uint32 wakeEvent = 0;
    void closeSensor() {
        if (sensor) {
            SDL_SensorClose(sensor);
            sensor = nullptr;
        }
        if (sensorSubsystem)
            SDL_QuitSubSystem(SDL_INIT_SENSOR);
        sensorSubsystem = false;
        sensorTried = false;
    }
    ~Impl() {
        if (wakeEvent)
            RunLoop::main().setWakeHandler(nullptr);
        closeSensor();
        if (gl) {
            CurrentContext previous;
            if (SDL_GL_MakeCurrent(window, gl) == 0)
                presenter.destroy();
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(gl);
            if (previous.context != static_cast<EGLContext>(gl))
                previous.restore();
        }
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// How the window's GL frames reach the window system, with the renderer's name and the reason in
// `why`. A swap where the driver takes only the damaged areas, or where the GPU draws (a swap
// hands over a buffer, not its pixels). A rasteriser on the CPU without swap with damage hands the
// X server the whole window at every swap, which costs it several times the software window's
// whole frame (bench_window_drag): there the frame is drawn off-screen and only the changed
// rectangles are read back and copied into the window's shared-memory image, which costs less
// than both. VELMORA_GL_WINDOW=swap keeps the swap and =copy the copy whatever the driver; the
// software renderer draws where the window's image is not one of 32-bit RGB words.
SdlWindow::Presentation SdlWindow::choosePresentation(Impl& impl, std::string* why) {
    const std::string name = GlPresenter::rendererName();
    const char* extensions = eglQueryString(impl.eglDisplay, EGL_EXTENSIONS);
    for (const char* swap : {"EGL_KHR_swap_buffers_with_damage", "EGL_EXT_swap_buffers_with_damage"}) {
        if (!impl.swapWithDamage && hasExtension(extensions, swap))
            impl.swapWithDamage = reinterpret_cast<Impl::SwapWithDamage>(eglGetProcAddress(
                std::strcmp(swap, "EGL_KHR_swap_buffers_with_damage") == 0 ? "eglSwapBuffersWithDamageKHR"
                                                                           : "eglSwapBuffersWithDamageEXT"));
    }
    const bool cpu = name.find("llvmpipe") != std::string::npos ||
                     name.find("softpipe") != std::string::npos || name.find("swrast") != std::string::npos;
    const char* forcedText = std::getenv("VELMORA_GL_WINDOW");
    const std::string forced = forcedText ? forcedText : "";
    Presentation chosen = Presentation::Swap;
    if (forced == "swap") {
        *why = name + ", swaps kept (VELMORA_GL_WINDOW)";
    } else if (forced == "copy") {
        chosen = Presentation::Copy;
        *why = name + ", copies chosen (VELMORA_GL_WINDOW)";
    } else if (impl.swapWithDamage) {
        *why = name + ", its swap takes only the damaged areas";
    } else if (cpu) {
        chosen = Presentation::Copy;
        *why = name + " draws on the CPU and its swap hands the whole window over";
    } else {
        *why = name + ", drawn on the GPU";
    }
    if (chosen == Presentation::Copy) {
        // The window's image in the window system (shared memory on X11), which SDL puts by the
        // rectangle. SDL must not make it a texture of a renderer of its own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* surface = SDL_GetWindowSurface(impl.window);
        if (!surface || surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0xFF0000u ||
            surface->format->Gmask != 0xFF00u || surface->format->Bmask != 0xFFu) {
            *why = name + " draws on the CPU and the window's image is not one of 32-bit RGB words";
            return forced == "copy" ? Presentation::Swap : Presentation::Software;
        }
    }
    return chosen;
}

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}
SdlWindow::~SdlWindow() = default;

bool SdlWindow::startAndStopEvents(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    return true;
}

std::unique_ptr<SdlWindow> SdlWindow::open(std::shared_ptr<View> root, Size points, double scale,
                                           const std::string& title, std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<SdlWindow> {
        if (error)
            *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (!root || points.width < 1 || points.height < 1 || !(scale > 0)) {
        if (error)
            *error = "no view or an empty window size";
        return nullptr;
    }
    // OpenGL ES through EGL on the window (not GLX): the engine's context is an EGL one too and
    // shares the window's objects, so both must come from the same EGL display. The engine is
    // written for ES 2.0, which Mesa is asked to keep to (unless the caller chose).
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail("cannot open the display");
    // When SDL cannot reach the display it falls back to a driver that shows nothing anywhere; the
    // window would then open, run and draw unseen. Only a caller that named that driver gets it.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !shownDriverOrAskedFor(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error)
            *error =
                std::string("cannot open the display: SDL reached none and chose its ") + driver + " driver";
        return nullptr;
    }
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->root_ = std::move(root);
    w->points_ = points;
    w->scale_ = scale;
    auto& impl = *w->impl_;
    const int width = static_cast<int>(std::lround(points.width));
    const int height = static_cast<int>(std::lround(points.height));
    if (!std::getenv("VELMORA_SOFTWARE_WINDOW")) {
        CurrentContext previous;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        impl.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                       height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
        if (impl.window)
            impl.gl = SDL_GL_CreateContext(impl.window);
        std::string why = SDL_GetError();
        if (impl.gl && SDL_GL_MakeCurrent(impl.window, impl.gl) == 0) {
            impl.eglDisplay = eglGetCurrentDisplay();
            impl.eglSurface = eglGetCurrentSurface(EGL_DRAW);
            // The run loop paces the frames; a frame that changed nothing is not drawn at all.
            SDL_GL_SetSwapInterval(0);
            impl.preserved =
                impl.eglSurface != EGL_NO_SURFACE &&
                eglSurfaceAttrib(impl.eglDisplay, impl.eglSurface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
            const bool ready = impl.eglDisplay != EGL_NO_DISPLAY && impl.presenter.init(&why);
            const Presentation chosen = ready ? choosePresentation(impl, &why) : Presentation::Software;
            impl.copies = chosen == Presentation::Copy;
            if (chosen == Presentation::Swap)
                logLine("window", "presenting through OpenGL ES by swaps of the window (%s)%s", why.c_str(),
                        impl.swapWithDamage ? ", only the damaged areas of a frame" : "");
            if (chosen == Presentation::Copy)
                logLine("window",
                        "presenting through OpenGL ES drawn off-screen, only the changed rectangles "
                        "copied to the window, which costs less here (%s)",
                        why.c_str());
            if (!ready || chosen == Presentation::Software) {
                impl.presenter.destroy();
                SDL_GL_MakeCurrent(impl.window, nullptr);
                SDL_GL_DeleteContext(impl.gl);
                impl.gl = nullptr;
            }
            if (ready && chosen == Presentation::Software) {
                logLine("window", "presenting through SDL's software renderer, which costs less here: %s",
                        why.c_str());
                why.clear();
            }
        }
        if (!impl.gl) {
            if (!why.empty())
                logLine("window", "no OpenGL ES on the window (%s): SDL's software renderer draws it",
                        why.c_str());
            // The software renderer gets a window of its own: the GL one goes, not left open beside it.
            if (impl.window)
                SDL_DestroyWindow(impl.window);
            impl.window = nullptr;
        }
        previous.restore();
    }
    if (!impl.gl) {
        impl.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                       height, SDL_WINDOW_RESIZABLE);
        if (!impl.window)
            return fail("cannot create the window");
        // Without GL the frame is composed on the CPU and a software renderer only copies it to
        // the window's own frame buffer; the run loop paces the frames instead of vsync.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        impl.renderer = SDL_CreateRenderer(impl.window, -1, SDL_RENDERER_SOFTWARE);
        if (!impl.renderer)
            return fail("cannot create the renderer");
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        impl.frameInterval = 1.0 / mode.refresh_rate;
    impl.pump.setRoot(w->root_);
    w->receiveEvents();
    // Two events of the window's own: the run loop's wake-up (pushed from any thread to end an
    // idle wait) and a script's actions.
    impl.wakeEvent = SDL_RegisterEvents(2);
    if (impl.wakeEvent != static_cast<Uint32>(-1)) {
        impl.pump.setActionEvent(impl.wakeEvent + 1);
        RunLoop::main().setWakeHandler([type = impl.wakeEvent] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        });
    } else {
        impl.wakeEvent = 0;
    }
    SDL_StartTextInput();
    return w;
}

void SdlWindow::setRoot(std::shared_ptr<View> root) {
    if (!root || root == root_)
        return;
    root_ = std::move(root);
    impl_->pump.setRoot(root_);
    impl_->screen.invalidate();
}

void SdlWindow::resize(Size points, bool report) {
    if (!(points.width >= 1 && points.height >= 1))
        return;
    SDL_SetWindowSize(impl_->window, static_cast<int>(std::lround(points.width)),
                      static_cast<int>(std::lround(points.height)));
    if (points.width == points_.width && points.height == points_.height)
        return;
    points_ = points;
    if (onResize_ && report)
        onResize_(points);
}

// What the pump's events reach: the window's handlers, looked up when an event comes (a host sets
// them after opening the window), and its placement of the root for the mouse and the fingers.
void SdlWindow::receiveEvents() {
    auto& receiver = impl_->pump.receiver();
    receiver.windowSize = [this] { return points_; };
    receiver.toRoot = [this](double x, double y) { return impl_->toRoot(x, y); };
    receiver.sizeChanged = [this](Size size) {
        points_ = size;
        if (onResize_)
            onResize_(size);
    };
    receiver.exposed = [this] { impl_->redrawAll = true; };
    receiver.text = [this](const std::string& text) {
        if (onText_)
            onText_(text);
    };
    receiver.key = [this](SdlKey key) {
        if (onKey_)
            onKey_(key);
    };
    receiver.activity = [this](bool active) {
        if (onActivity_)
            onActivity_(active);
    };
    receiver.snapshot = [this](const std::string& label) { return onSnapshot_ && onSnapshot_(label); };
    receiver.accelerate = [this](double x, double y, double z) {
        if (onAcceleration_)
            onAcceleration_(x, y, z);
    };
    receiver.turn = [this](Orientation orientation) {
        if (!onTurn_)
            return false;
        onTurn_(orientation);
        return true;
    };
}

bool SdlWindow::pumpEvents() {
    auto& impl = *impl_;
    // A script's events that are due go through the window system's queue like real input.
    const double now = RunLoop::main().now();
    impl.pump.pushDue(now, impl.window, points_);
    pollAccelerometer(now);
    return impl.pump.handlePending();
}

void SdlWindow::setAccelerometerHandler(std::function<AccelerometerState()> state,
                                        std::function<void(double, double, double)> sample) {
    accelerometerState_ = std::move(state);
    onAcceleration_ = std::move(sample);
}

void SdlWindow::pollAccelerometer(double now) {
    auto& impl = *impl_;
    AccelerometerState state;
    if (accelerometerState_ && onAcceleration_)
        state = accelerometerState_();
    if (!state.enabled) {
        impl.closeSensor();
        return;
    }
    if (!impl.sensorTried) {
        // Opened once per switch-on; a machine without an accelerometer is simply not asked again.
        impl.sensorTried = true;
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
            impl.sensorSubsystem = true;
            for (int i = 0; i < SDL_NumSensors() && !impl.sensor; ++i)
                if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
                    impl.sensor = SDL_SensorOpen(i);
        }
        impl.nextSensorSample = now;
    }
    if (!impl.sensor || now < impl.nextSensorSample)
        return;
    impl.nextSensorSample = now + (state.interval > 0 ? state.interval : 0.02);
    SDL_SensorUpdate();
    float data[3] = {0, 0, 0};
    if (SDL_SensorGetData(impl.sensor, data, 3) != 0)
        return;
    // SDL gives m/s^2 with the reaction to gravity positive (+g up at rest); samples here are in g
    // with gravity itself, so the signs turn.
    onAcceleration_(-data[0] / SDL_STANDARD_GRAVITY, -data[1] / SDL_STANDARD_GRAVITY,
                    -data[2] / SDL_STANDARD_GRAVITY);
}

void SdlWindow::present() {
    auto& impl = *impl_;
    if (!impl.gl) {
        int outW = 0, outH = 0;
        if (SDL_GetRendererOutputSize(impl.renderer, &outW, &outH) != 0 || outW < 1 || outH < 1)
            return;
        impl.placed = placeRoot(root_->bounds().size, points_, outW, outH);
        impl.pixelsPerWindowPoint = outW / points_.width;
        const Size content = impl.placed.content;
        int pw = static_cast<int>(std::lround(content.width * scale_));
        int ph = static_cast<int>(std::lround(content.height * scale_));
        Image frame = Compositor::renderImage(*root_->layer(), content, scale_, RunLoop::main().now(),
                                              Color{0, 0, 0, 1});
        if (!frame)
            return;
        if (!impl.texture || impl.textureW != pw || impl.textureH != ph) {
            if (impl.texture)
                SDL_DestroyTexture(impl.texture);
            impl.texture = SDL_CreateTexture(impl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, pw, ph);
            impl.textureW = pw;
            impl.textureH = ph;
            if (!impl.texture)
                return;
        }
        SDL_UpdateTexture(impl.texture, nullptr, frame.data(), frame.stride());
        SDL_RenderClear(impl.renderer);  // the renderer's draw colour: black, SDL's default
        const SDL_Rect to{static_cast<int>(impl.placed.x), static_cast<int>(impl.placed.y),
                          static_cast<int>(std::lround(content.width * impl.placed.k)),
                          static_cast<int>(std::lround(content.height * impl.placed.k))};
        SDL_RenderCopy(impl.renderer, impl.texture, nullptr, &to);
        SDL_RenderPresent(impl.renderer);
        ++impl.stats.drawn;
        ++impl.stats.sentRects;
        impl.stats.sentPixels += static_cast<long long>(outW) * outH;
        Launch::firstFrameShown();
        return;
    }
    // The table's picture is brought up to date where its layers changed; a frame is drawn only
    // when that, the overlay or the window's size changed. The picture has the window's pixels
    // (not the device's scale), so it is drawn one to one and no larger than what shows.
    int viewW = 0, viewH = 0;
    SDL_Surface* image = nullptr;
    if (impl.copies) {
        // The window's image: SDL makes it anew at the window's new size after a size change.
        image = SDL_GetWindowSurface(impl.window);
        if (image) {
            viewW = image->w;
            viewH = image->h;
        }
    } else {
        SDL_GL_GetDrawableSize(impl.window, &viewW, &viewH);
    }
    if (viewW < 1 || viewH < 1)
        return;
    const Placement place = placeRoot(root_->bounds().size, points_, viewW, viewH);
    impl.tableScale = place.k;
    // Asked before the table is composited: a source whose picture has layers above it in the tree
    // puts it into the table's picture (and reports it not visible), which this frame then shows.
    GpuOverlay overlay = overlaySource_ ? overlaySource_() : GpuOverlay{};
    std::vector<PixelRect> damage = impl.screen.update(*root_->layer(), place.content, impl.tableScale,
                                                       RunLoop::main().now(), Color{0, 0, 0, 1});
    const bool overlayChanged =
        overlay.visible != impl.shown.visible ||
        (overlay.visible && (overlay.generation != impl.shown.generation ||
                             overlay.texture != impl.shown.texture || overlay.frame != impl.shown.frame));
    const bool sizeChanged = viewW != impl.drawnW || viewH != impl.drawnH || place.x != impl.placed.x ||
                             place.y != impl.placed.y || place.k != impl.placed.k;
    const bool resized = sizeChanged || impl.redrawAll;
    if (damage.empty() && !overlayChanged && !resized) {
        ++impl.stats.skipped;
        return;
    }
    CurrentContext previous;
    if (SDL_GL_MakeCurrent(impl.window, nullptr) != 0 || SDL_GL_MakeCurrent(impl.window, impl.gl) != 0) {
        previous.restore();
        impl.redrawAll = true;  // the damage taken from the tree is not shown: the next frame is whole
        return;
    }
    impl.presenter.upload(impl.screen.pixels(), impl.screen.pixelWidth(), impl.screen.pixelHeight(),
                          impl.screen.stride(), damage);
    impl.presenter.setOrigin(place.x, place.y);
    const double pixelsPerPoint = place.k;
    // Where the frame is drawn again: where the table changed and where the overlay was or is, if
    // it changed; all of it after a size change or an exposure, or where the last frame is not kept.
    std::vector<PixelRect> region;
    const bool partial = (impl.preserved || impl.copies) && !resized;
    if (partial) {
        const double k = pixelsPerPoint / impl.tableScale;
        auto add = [&](double x, double y, double w, double h) {
            x += place.x;
            y += place.y;
            const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
            const PixelRect r = GlPresenter::clipped(
                {x0, y0, static_cast<int>(std::ceil(x + w)) - x0, static_cast<int>(std::ceil(y + h)) - y0},
                viewW, viewH);
            if (r.width > 0 && r.height > 0)
                region.push_back(r);
        };
        for (const PixelRect& r : damage)
            add(r.x * k, r.y * k, r.width * k, r.height * k);
        if (overlayChanged)
            for (const GpuOverlay* o : {&impl.shown, &overlay})
                if (o->visible)
                    add(o->frame.x() * pixelsPerPoint, o->frame.y() * pixelsPerPoint,
                        o->frame.width() * pixelsPerPoint, o->frame.height() * pixelsPerPoint);
    } else {
        region.push_back({0, 0, viewW, viewH});
    }
    std::vector<PixelRect> sent = region;
    bool putFailed = false;
    if (impl.copies) {
        // Drawn into the off-screen frame, which keeps the last one; the changed rectangles are read
        // into the window's image and only they are put (with shared memory on X11).
        const unsigned target = impl.presenter.offscreenTarget(viewW, viewH);
        if (!target) {
            previous.restore();
            impl.redrawAll = true;
            return;
        }
        impl.presenter.draw(target, viewW, viewH, pixelsPerPoint, impl.tableScale, presented(overlay),
                            partial ? &region : nullptr);
        std::vector<SDL_Rect> rects;
        for (const PixelRect& r : region) {
            impl.presenter.readInto(target, viewH, r, static_cast<uint32_t*>(image->pixels), image->pitch);
            rects.push_back({r.x, r.y, r.width, r.height});
        }
        // What the window system did not take is sent whole with the next frame.
        putFailed =
            SDL_UpdateWindowSurfaceRects(impl.window, rects.data(), static_cast<int>(rects.size())) != 0;
    } else if (partial) {
        // The back buffer still shows the last frame: only the region is drawn again.
        impl.presenter.draw(0, viewW, viewH, pixelsPerPoint, impl.tableScale, presented(overlay), &region);
        bool swapped = false;
        if (impl.swapWithDamage) {
            // Rectangles with their origin at the bottom left, as EGL takes them.
            std::vector<EGLint> rects;
            for (const PixelRect& r : region)
                rects.insert(rects.end(), {r.x, viewH - r.y - r.height, r.width, r.height});
            swapped = impl.swapWithDamage(impl.eglDisplay, impl.eglSurface, rects.data(),
                                          static_cast<EGLint>(region.size()));
        }
        if (!swapped) {
            SDL_GL_SwapWindow(impl.window);
            sent = {{0, 0, viewW, viewH}};
        }
    } else {
        impl.presenter.draw(0, viewW, viewH, pixelsPerPoint, impl.tableScale, presented(overlay));
        SDL_GL_SwapWindow(impl.window);
    }
    previous.restore();
    impl.shown = overlay;
    impl.drawnW = viewW;
    impl.drawnH = viewH;
    // The buffer EGL draws into takes a new window size only at a swap, so the first frame after a
    // size change may land in a buffer of the old size (a corner of the table in a black window):
    // the next frame is drawn whole again, into the buffer the swap brought up to date. (The
    // window's image for copies has the size it was drawn at.)
    impl.redrawAll = (sizeChanged && !impl.copies) || putFailed;
    impl.placed = place;
    impl.pixelsPerWindowPoint = viewW / points_.width;
    ++impl.stats.drawn;
    for (const PixelRect& r : sent) {
        ++impl.stats.sentRects;
        impl.stats.sentPixels += static_cast<long long>(r.width) * r.height;
    }
    Launch::firstFrameShown();
}

bool SdlWindow::waitForWork(double end) {
    auto& impl = *impl_;
    auto& loop = RunLoop::main();
    // Frames go on at the frame rate while the table animates (the software renderer does not
    // track that) or a frame is owed; without a wake event, another thread's blocks could wait for
    // the next input.
    if (loop.hasVirtualClock() || !impl.gl || !impl.wakeEvent || impl.screen.isAnimating() || impl.redrawAll)
        return false;
    double until = end;
    if (double due = loop.nextDueTime(); due >= 0)
        until = std::min(until, due);
    if (!impl.pump.done())
        until = std::min(until, impl.pump.nextStepTime());
    if (impl.sensor)
        until = std::min(until, impl.nextSensorSample);
    if (onFrameStats_ && statsStart_ >= 0)
        until = std::min(until, statsStart_ + 1);
    const double wait = until - loop.now();
    if (wait <= impl.frameInterval)
        return false;
    // Nothing is due before `until`: sleep in the window system's wait, which input, a resize,
    // an exposure or a block queued from another thread (the wake event) ends early.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min(wait, 3600.0) * 1000));
    return true;
}

void SdlWindow::reportFrameStats() {
    if (!onFrameStats_)
        return;
    // One report per second of window time: the frames of that second and the CPU the whole
    // process (GL's threads included) spent in it.
    auto& impl = *impl_;
    auto& loop = RunLoop::main();
    if (statsStart_ < 0) {
        statsStart_ = loop.now();
        statsCpu_ = processCpuMs();
        statsBase_ = impl.stats;
    } else if (loop.now() - statsStart_ >= 1.0 - 1e-9) {
        double cpu = processCpuMs();
        double elapsed = loop.now() - statsStart_;
        FrameStats second{impl.stats.drawn - statsBase_.drawn, impl.stats.skipped - statsBase_.skipped,
                          impl.stats.sentRects - statsBase_.sentRects,
                          impl.stats.sentPixels - statsBase_.sentPixels};
        onFrameStats_(second, (cpu - statsCpu_) / elapsed);
        statsStart_ = loop.now();
        statsCpu_ = cpu;
        statsBase_ = impl.stats;
    }
}

void SdlWindow::runFor(double seconds) {
    auto& loop = RunLoop::main();
    // The window's first frame comes before anything due on the run loop runs: what the launch
    // put off until after it (the engine's start, the menus' pictures, the audio device) is due
    // by then on the real clock.
    if (impl_->stats.drawn == 0 && impl_->stats.skipped == 0) {
        if (!pumpEvents())
            return;
        present();
    }
    double end = loop.now() + seconds;
    while (loop.now() < end) {
        if (!pumpEvents())
            return;
        const double frameEnd = std::min(end, loop.now() + impl_->frameInterval);
        if (loop.hasVirtualClock()) {
            // Each frame moves the virtual clock on by one frame interval, then is drawn.
            loop.runFor(std::max(0.0, frameEnd - loop.now()));
            present();
            reportFrameStats();
            continue;
        }
        // What is due runs and the frame is drawn at once (input that woke an idle window shows
        // without a frame's wait); the rest of the frame interval passes in the run loop, or in
        // an idle wait for input while nothing is due.
        loop.runFor(0);
        present();
        reportFrameStats();
        if (!waitForWork(end))
            loop.runFor(std::max(0.0, frameEnd - loop.now()));
    }
}

void SdlWindow::run() {
    while (!impl_->pump.quitRequested())
        runFor(1);
}

bool SdlWindow::queueTouchScript(std::string_view script, std::string* error) {
    TouchScriptHost host;
    host.windowSteps = true;
    host.snapshots = static_cast<bool>(onSnapshot_);
    host.accelerometer = static_cast<bool>(onAcceleration_);
    host.orientation = static_cast<bool>(onTurn_);
    ParsedTouchScript parsed = parseTouchScript(script, host);
    if (parsed.error) {
        if (error)
            *error = "line " + std::to_string(parsed.error->line) + ": " + parsed.error->message;
        return false;
    }
    impl_->pump.queue(parsed.steps, impl_->frameInterval, RunLoop::main().now());
    return true;
}

std::optional<TouchScriptError> SdlWindow::scriptFailure() const {
    return impl_->pump.scriptFailure();
}

void SdlWindow::setFrameInterval(double seconds) {
    if (seconds > 0 && std::isfinite(seconds))
        impl_->frameInterval = seconds;
}

bool SdlWindow::isActive() const {
    return impl_->pump.isActive();
}

bool SdlWindow::scriptDone() const {
    return impl_->pump.done();
}

Image SdlWindow::screenshot() const {
    auto& impl = *impl_;
    if (impl.copies) {
        // The window's image holds the frame last shown, as the window system was given it.
        SDL_Surface* image = SDL_GetWindowSurface(impl.window);
        if (!image || image->w < 1 || image->h < 1)
            return {};
        std::vector<uint32_t> pixels(static_cast<size_t>(image->w) * image->h);
        for (int y = 0; y < image->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image->pixels) +
                                                                y * image->pitch);
            for (int x = 0; x < image->w; ++x)
                pixels[static_cast<size_t>(y) * image->w + x] = row[x] | 0xFF000000u;  // opaque
        }
        auto shot = Image::fromARGB32(image->w, image->h, pixels.data(), 0, scale_);
        return shot ? *shot : Image{};
    }
    if (impl.gl) {
        // A preserved back buffer holds the frame last shown; otherwise (what a swap leaves there
        // is undefined) the frame is drawn again into it and read.
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(impl.window, &w, &h);
        if (w < 1 || h < 1)
            return {};
        CurrentContext previous;
        if (SDL_GL_MakeCurrent(impl.window, nullptr) != 0 || SDL_GL_MakeCurrent(impl.window, impl.gl) != 0) {
            previous.restore();
            return {};
        }
        if (!impl.preserved || w != impl.drawnW || h != impl.drawnH)
            impl.presenter.draw(0, w, h, impl.placed.k, impl.tableScale, presented(impl.shown));
        std::vector<uint8_t> rgba = GlPresenter::readPixels(0, w, h);
        previous.restore();
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = rgba.data() + static_cast<size_t>(h - 1 - y) * w * 4;
            uint32_t* dst = pixels.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x, src += 4)
                dst[x] = 0xFF000000u | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
        }
        auto image = Image::fromARGB32(w, h, pixels.data(), 0, scale_);
        return image ? *image : Image{};
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(impl.renderer, &w, &h) != 0 || w < 1 || h < 1)
        return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(impl.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0)
        return {};
    for (auto& p : pixels)
        p |= 0xFF000000u;  // the window is opaque
    auto image = Image::fromARGB32(w, h, pixels.data(), 0, scale_);
    return image ? *image : Image{};
}

bool SdlWindow::usesGL() const {
    return impl_->gl != nullptr;
}

bool SdlWindow::copiesChangedRects() const {
    return impl_->copies;
}

bool SdlWindow::makeGLCurrent() {
    return impl_->gl && SDL_GL_MakeCurrent(impl_->window, nullptr) == 0 &&
           SDL_GL_MakeCurrent(impl_->window, impl_->gl) == 0;
}

SdlWindow::FrameStats SdlWindow::frameStats() const {
    return impl_->stats;
}

}  // namespace platform
