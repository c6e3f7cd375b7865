#include "platform/ui/sdl/SdlWindow.h"

#include <SDL.h>
#include <time.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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
#include "platform/ui/sdl/WindowPresenter.h"
#include "platform/ui/sdl/X11HeldConfigures.h"
#include "platform/ui/sdl/X11Lost.h"
#include "platform/ui/sdl/X11Map.h"
#include "platform/ui/sdl/X11Resize.h"
#include "platform/ui/sdl/X11Shared.h"

namespace platform {

namespace {

// The engine is written for OpenGL ES 2.0, which Mesa is asked to keep to on the window too
// (unless the caller chose). Set as the library loads, while the process has one thread: a write
// to the environment while another thread reads it (the GL driver's threads do) can hand that
// reader a freed array.
[[maybe_unused]] const bool kWindowGlesTwoAsked = setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0) == 0;

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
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

// The size of the screen the window is on (SDL's first one before there is a window), in points:
// SDL's windows have one pixel a point on X11. 0 x 0 when SDL cannot say.
Size screenOf(SDL_Window* window) {
    SDL_Rect bounds{};
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
        return {0, 0};
    return {static_cast<double>(bounds.w), static_cast<double>(bounds.h)};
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
    // How frames reach the window system (the window's GL context, where it has one).
    std::unique_ptr<WindowPresenter> output;
    // On X11: the server shows the last frame scaled to a size the window system gives, at once,
    // and frames are sent while the size holds (null elsewhere: the main thread scales it).
    std::unique_ptr<X11ResizeWatch> watch;
    // Hidden until its first whole frame is drawn: the window never shows black, or a shape the
    // launch turns away from.
    bool hidden = true;
    // Asked to close (or the run over): off the screen at once, before the application saves and
    // shuts down, and never shown again (a frame drawn meanwhile, for a snapshot, is not mapped),
    // nor are SDL's events taken any more. Kept up, the window would be resized and exposed
    // through that work with the watch's scaled copy as all it shows, or nothing where it stops
    // first.
    bool withdrawn = false;
    void withdraw() {
        if (window && !hidden && !withdrawn)
            SDL_HideWindow(window);
        withdrawn = true;
    }
    // The program (or a script) resized the window: the window system's window takes the size
    // with the next frame. The least size, in points.
    bool resizePending = false;
    Size minimum{1, 1};
    // The screen's size (0 x 0: unknown): the window is never larger, so no frame is drawn larger
    // than the screen can show it, nor laid out so. A size the window took from a window system
    // that would not hold it to that, asked back to the screen's: drawn as it is when it comes
    // again. A size taken that the application was not told of yet (a program's resize the screen
    // cut short).
    // The watch's count of the window's configures when the program last asked for a size: SDL's
    // size is that asked one until the window manager answers.
    long askedAt = -1;
    Size largest{0, 0};
    Size askedBack{0, 0};
    bool reportPending = false;
    // The screen the window is on now is its largest size, and the window manager is told so.
    void boundToScreen() {
        if (const Size screen = screenOf(window); screen.width >= 1 && screen.height >= 1)
            largest = screen;
        if (largest == told || largest.width < 1 || largest.height < 1)
            return;
        told = largest;
        SDL_SetWindowMaximumSize(window, static_cast<int>(largest.width), static_cast<int>(largest.height));
    }
    Size told{0, 0};  // the largest size the window manager was told
    Size bounded(Size size) const {
        if (largest.width < 1 || largest.height < 1)
            return size;
        return {std::min(size.width, largest.width), std::min(size.height, largest.height)};
    }
    // The table's picture at the window's pixels, brought up to date where its layers changed.
    RetainedCompositor screen;
    // The next frame is drawn whole: the window was exposed or shown, or a frame was not shown.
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
    // Fires kGiveBackSeconds after the window took a size that leaves shared memory spare (the
    // size it was set for).
    std::shared_ptr<Timer> giveBack;
    int giveBackW = 0, giveBackH = 0;
    // The window system has the window at a size no frame was drawn for yet (as the watch saw it).
    bool sizeOwed() const {
        int w = 0, h = 0;
        return !hidden && watch && watch->configuredSize(w, h) && (w != drawnW || h != drawnH);
    }
    ~Impl() {
        if (giveBack)
            giveBack->invalidate();
        if (wakeEvent)
            RunLoop::main().setWakeHandler(nullptr);
        if (watch)
            RunLoop::main().setTurnYield(nullptr);
        closeSensor();
        // Off the screen (where no close took it off already) before anything it shows goes: never
        // a black or cleared window while the GL context, the image or the scaled copy is taken
        // down.
        withdraw();
        watch.reset();
        output.reset();  // its GL context goes before the window
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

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
    if (!root || points.width < 1 || points.height < 1 || !(scale > 0)) {
        if (error)
            *error = "no view or an empty window size";
        return nullptr;
    }
    // OpenGL ES through EGL on the window (not GLX): the engine's context is an EGL one too and
    // shares the window's objects, so both must come from the same EGL display.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // A click that gives the window the focus acts (SDL drops one that comes with the focus): the
    // first click back on a card after another window had the focus is a move like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = std::string("cannot open the display: ") + SDL_GetError();
        return nullptr;
    }
    // When SDL cannot reach the display it falls back to a driver that shows nothing anywhere; the
    // window would then open, run and draw unseen. Only a caller that named that driver gets it.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !shownDriverOrAskedFor(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error)
            *error =
                std::string("cannot open the display: SDL reached none and chose its ") + driver + " driver";
        return nullptr;
    }
    keepX11ServerLostHandler();
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    auto& impl = *w->impl_;
    // No larger than the screen: a root of another size is shown scaled to fit.
    impl.largest = screenOf(nullptr);
    points = impl.bounded({std::round(points.width), std::round(points.height)});
    w->root_ = std::move(root);
    w->points_ = points;
    w->scale_ = scale;
    const int width = static_cast<int>(points.width);
    const int height = static_cast<int>(points.height);
    PresentedWindow opened = openPresentedWindow(title, width, height, error);
    if (!opened.window)
        return nullptr;
    impl.window = opened.window;
    impl.output = std::move(opened.presenter);
    impl.boundToScreen();
    // What another window uncovers is repainted from the window's last frame at once, however busy
    // the main thread is: by the watch from its copy, or where there is none by the X server from
    // its own (backing store, where it keeps windows' contents: it then draws every frame twice).
    impl.watch = X11ResizeWatch::start(impl.window);
    if (!impl.watch)
        keepContentsOnServer(impl.window);
    // A size the window system gives while a long turn of the run loop runs (the work the launch
    // put off until its first frame, a quarter of a second) is drawn before the rest of that turn.
    else
        RunLoop::main().setTurnYield([&impl] { return impl.sizeOwed(); });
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

void SdlWindow::setMinimumSize(Size points) {
    impl_->minimum = impl_->bounded({std::round(points.width), std::round(points.height)});
    SDL_SetWindowMinimumSize(impl_->window, static_cast<int>(impl_->minimum.width),
                             static_cast<int>(impl_->minimum.height));
}

void SdlWindow::resize(Size points, bool report) {
    if (!(points.width >= 1 && points.height >= 1))
        return;
    // Whole points, not below the least size nor above the screen's.
    const Size asked{std::max(std::round(points.width), impl_->minimum.width),
                     std::max(std::round(points.height), impl_->minimum.height)};
    points = impl_->bounded(asked);
    if (points == points_)
        return;
    points_ = points;
    // The window system's window takes the size with the next frame, drawn for it (present).
    impl_->resizePending = true;
    if (onResize_ && report)
        onResize_(points);
    // A size the program laid itself out for that the screen cut short: the layout follows the
    // window's size before its frame (not from inside the program's own change).
    else if (points != asked)
        impl_->reportPending = true;
}

// The window system gave the window a size of its own (the user dragged its edge, a window
// manager answered). One larger than the screen is asked back to the screen's size, with no frame
// drawn for it. Otherwise the last frame shows scaled to the new size at once (viewW x viewH
// pixels), and the layout follows the size before the frame for it is drawn: only the latest size
// counts, so the sizes a drag passed through while a frame was laid out and drawn cost nothing.
// False when no frame is to be drawn now.
bool SdlWindow::takeWindowSystemSize(Size given, int viewW, int viewH) {
    auto& impl = *impl_;
    impl.boundToScreen();  // the window may have moved to another screen
    const Size bounded = impl.bounded(given);
    if (bounded != given && impl.askedBack != given) {
        impl.askedBack = given;
        SDL_SetWindowSize(impl.window, static_cast<int>(bounded.width), static_cast<int>(bounded.height));
        impl.redrawAll = true;
        return false;
    }
    impl.askedBack = {0, 0};
    // Where the X server shows it (the watch), it did so as the size came.
    if (!impl.watch)
        showLastFrameScaled(viewW, viewH);
    points_ = given;
    impl.reportPending = false;
    if (onResize_)
        onResize_(given);
    return true;
}

// SDL's size of the window is the one its events last said, or the one SDL last asked for: where a
// window manager kept its own size instead (a maximised window does), no event says so, and SDL
// would keep the asked size for good, its window image too, with no frame drawn for the size the
// window has. Once SDL has taken every event the X server sent before its answer to a size
// asked now (a round trip), the window system's size is told to SDL where SDL's still differs (never
// asked for: a window manager would answer, and take a maximised window out of its state);
// with events still to take, SDL may only be behind, and the next frame looks again; nor while a
// size the program asked for waits for the window manager's answer.
void SdlWindow::followWindowSystemSize() {
    auto& impl = *impl_;
    if (impl.watch && impl.watch->configures() <= impl.askedAt)
        return;
    SDL_PumpEvents();
    int w = 0, h = 0;
    if (!serverWindowSizeAllRead(impl.window, w, h))
        return;
    int sdlW = 0, sdlH = 0;
    SDL_GetWindowSize(impl.window, &sdlW, &sdlH);
    if (sdlW == w && sdlH == h)
        return;
    logLine("window", "SDL kept %dx%d for a window the X server has at %dx%d: told the server's", sdlW, sdlH,
            w, h);
    releaseSdlConfigures();
    if (tellSdlTheSize(impl.window, w, h))
        SDL_PumpEvents();
}

// The last frame sent, scaled to fit viewW x viewH pixels and centred between black bars, from
// the table's picture and the overlay as they were drawn for it.
void SdlWindow::showLastFrameScaled(int viewW, int viewH) {
    auto& impl = *impl_;
    if (impl.drawnW < 1 || impl.drawnH < 1 || viewW < 1 || viewH < 1 || !impl.screen.pixels())
        return;
    const double zoom =
        std::min(static_cast<double>(viewW) / impl.drawnW, static_cast<double>(viewH) / impl.drawnH);
    static const std::vector<PixelRect> kNoDamage;
    WindowFrame frame;
    frame.width = viewW;
    frame.height = viewH;
    frame.table = &impl.screen;
    frame.tableDamage = &kNoDamage;
    frame.originX = std::floor((viewW - impl.drawnW * zoom) / 2) + impl.placed.x * zoom;
    frame.originY = std::floor((viewH - impl.drawnH * zoom) / 2) + impl.placed.y * zoom;
    frame.pixelsPerPoint = impl.placed.k * zoom;
    frame.pictureZoom = zoom;
    frame.overlay = {impl.shown.visible ? impl.shown.texture : 0u, impl.shown.frame};
    if (impl.output->showScaled(frame))
        ++impl.stats.scaled;
}

// What the pump's events reach: the window's handlers, looked up when an event comes (a host sets
// them after opening the window), and its placement of the root for the mouse and the fingers.
void SdlWindow::receiveEvents() {
    auto& receiver = impl_->pump.receiver();
    receiver.windowSize = [this] { return points_; };
    receiver.toRoot = [this](double x, double y) { return impl_->toRoot(x, y); };
    // A size the window system gives is taken by the next frame, the latest of them only.
    receiver.sizeChanged = [](Size) {};
    receiver.resize = [this](Size size) { resize(size, true); };
    // Where the watch repaints exposures (and a size change owes a whole frame anyway), only an
    // uncovering it reports sends the frame again (present).
    receiver.exposed = [this] {
        if (!impl_->watch)
            impl_->redrawAll = true;
    };
    receiver.text = [this](const std::string& text) {
        if (onText_)
            onText_(text);
    };
    receiver.key = [this](WindowKey key) {
        if (onKey_)
            onKey_(key);
    };
    receiver.closing = [this] { impl_->withdraw(); };
    receiver.activity = [this](bool active) {
        // The window leaves the front as its X server ends too (a window manager whose connection
        // the ending server closed first gives the window up): a round trip meets the lost
        // connection before the application hears of it, and the process ends with the lost
        // display's one line, not as a trip to the background.
        if (!active) {
            int w = 0, h = 0;
            serverWindowSize(impl_->window, w, h);
        }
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
    // Withdrawn, the window takes no more events (as after a close): its window manager's frame
    // is going, and SDL would ask the X server about it.
    if (impl.withdrawn)
        return false;
    // A script's events that are due go through the window system's queue like real input.
    const double now = RunLoop::main().now();
    impl.pump.pushDue(now, impl.window, points_);
    pollAccelerometer(now);
    if (closeCheck_ && !impl.pump.quitRequested() && closeCheck_()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        impl.pump.handle(quit);
    }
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

// One frame on its way from the layer tree to the window: its size in pixels, the root's place in
// it, the overlay asked for it, where the table's picture changed and where the frame is drawn
// again, and the frame as the presenter takes it (pointing into the rest: kept in place).
struct SdlWindow::FrameInProgress {
    int width = 0, height = 0;
    Placement place;
    GpuOverlay overlay;
    std::vector<PixelRect> damage;
    std::vector<PixelRect> region;
    WindowFrame frame;
};

// The table's picture is brought up to date where its layers changed; a frame is drawn only when
// that, the overlay or the window's size changed, and then only where it changed if the window
// keeps its last frame. The picture has the window's pixels (not the device's scale), so it is
// drawn one to one and no larger than what shows. The window is shown with its first frame, drawn
// before it is mapped and sent after.
void SdlWindow::present() {
    auto& impl = *impl_;
    impl.output->frameStarts();
    if (impl.watch && impl.watch->takeUncovered())
        impl.redrawAll = true;
    const bool resizing = takeProgramSize();
    FrameInProgress f;
    if (!frameSize(resizing, f.width, f.height) || !compose(f))
        return;
    if (resizing && !resizeWithFrame(f))
        return;
    const bool shownFirst = showPictureFirst(f, false);
    if (!impl.output->draw(f.frame)) {
        // Nothing of the damage taken from the tree shows: the next frame is drawn whole, from a
        // picture made whole again.
        impl.screen.invalidate();
        impl.redrawAll = true;
        return;
    }
    const bool mapping = impl.hidden;
    const bool mappedWithFrame = mapping && mapWithFrame(f);
    sendFrame(f, mapping, mappedWithFrame, shownFirst);
    Launch::firstFrameShown();
    impl.output->framePresented();
}

// A size the program asked for: a hidden window takes it now; a shown one with the frame drawn
// for it, at the window's pixels per point (true: this frame is that one).
bool SdlWindow::takeProgramSize() {
    auto& impl = *impl_;
    if (impl.resizePending && impl.hidden) {
        SDL_SetWindowSize(impl.window, static_cast<int>(points_.width), static_cast<int>(points_.height));
        impl.resizePending = false;
    }
    return impl.resizePending;
}

// The size in pixels the frame is drawn at. The window system gave the window a size (the user or
// a window manager resized it) whose event is still queued: SDL took the size in a pump whose
// events come after the last poll, or (where the path draws at the window system's size) SDL has
// not read it at all yet. It is reported now, so the layout follows before this frame: never the
// last size's layout stretched to the new one, nor a frame of the last size misplaced in the new
// one. False when no frame is to be drawn now.
bool SdlWindow::frameSize(bool resizing, int& viewW, int& viewH) {
    auto& impl = *impl_;
    WindowPresenter& output = *impl.output;
    int serverW = 0, serverH = 0;
    const bool serverSized = !resizing && output.windowSystemSize(serverW, serverH);
    if (!resizing && !serverSized)
        followIfSdlBehind();
    if (!impl.resizePending && !impl.hidden) {
        int w = serverW, h = serverH;
        if (!serverSized)
            SDL_GetWindowSize(impl.window, &w, &h);
        const Size given{static_cast<double>(w), static_cast<double>(h)};
        if (w >= 1 && h >= 1 && given != points_) {
            int pixelW = serverW, pixelH = serverH;
            if (!serverSized)
                output.pixelSize(pixelW, pixelH);
            if (!takeWindowSystemSize(given, pixelW, pixelH))
                return false;
        }
    }
    if (impl.reportPending) {
        impl.reportPending = false;
        if (onResize_)
            onResize_(points_);
    }
    if (resizing) {
        viewW = static_cast<int>(std::lround(points_.width * impl.pixelsPerWindowPoint));
        viewH = static_cast<int>(std::lround(points_.height * impl.pixelsPerWindowPoint));
    } else if (serverSized) {
        viewW = serverW;
        viewH = serverH;
    } else {
        output.pixelSize(viewW, viewH);
    }
    return viewW >= 1 && viewH >= 1;
}

// Where the path draws at SDL's size (its window image is SDL's), that size must be the window
// system's: the watch sees the window system's own, SDL only what its events said (a window
// withdrawn at a close takes no more events: nothing is followed).
void SdlWindow::followIfSdlBehind() {
    auto& impl = *impl_;
    if (!impl.watch || impl.hidden || impl.withdrawn)
        return;
    int configuredW = 0, configuredH = 0, sdlW = 0, sdlH = 0;
    SDL_GetWindowSize(impl.window, &sdlW, &sdlH);
    if (impl.watch->configuredSize(configuredW, configuredH) && (configuredW != sdlW || configuredH != sdlH))
        followWindowSystemSize();
}

// The table's picture brought up to date at the frame's size, and what is drawn again: where the
// table changed and where the overlay was or is, if it changed; all of it after a size change or
// an exposure, or where the last frame is not kept. False when nothing changed (a frame skipped).
bool SdlWindow::compose(FrameInProgress& f) {
    auto& impl = *impl_;
    const int viewW = f.width, viewH = f.height;
    f.place = placeRoot(root_->bounds().size, points_, viewW, viewH);
    const Placement& place = f.place;
    // Asked before the table is composited: a source whose picture has layers above it in the tree
    // puts it into the table's picture (and reports it not visible), which this frame then shows.
    f.overlay = overlaySource_ ? overlaySource_() : GpuOverlay{};
    const GpuOverlay& overlay = f.overlay;
    // Where the path shows the table's picture as it is, the picture is kept in the window's image
    // itself: a frame then copies nothing of it (a new size's is 24-33 MB at 3840 x 2160). Only
    // beside the watch: without it the last frame is zoomed from the table's picture into that
    // same image (showLastFrameScaled).
    PixelTarget into;
    const TableInWindow table{viewW,
                              viewH,
                              static_cast<int>(place.x),
                              static_cast<int>(place.y),
                              static_cast<int>(std::ceil(place.content.width * place.k)),
                              static_cast<int>(std::ceil(place.content.height * place.k))};
    const bool intoImage = impl.watch && place.x == table.x && place.y == table.y &&
                           impl.output->tableTarget(table, overlay.visible && overlay.texture != 0, into);
    const bool sizeChanged = viewW != impl.drawnW || viewH != impl.drawnH || place.x != impl.placed.x ||
                             place.y != impl.placed.y || place.k != impl.placed.k;
    // The path keeps the picture in its image no more at the same size (GL took over, or draws over
    // it now): the picture is taken out as it is, not drawn whole again.
    if (!intoImage && !sizeChanged && impl.screen.keptInCallersMemory())
        impl.screen.keepInOwnMemory();
    f.damage = impl.screen.update(*root_->layer(), place.content, place.k, RunLoop::main().now(),
                                  Color{0, 0, 0, 1}, intoImage ? &into : nullptr);
    const bool overlayChanged =
        overlay.visible != impl.shown.visible ||
        (overlay.visible && (overlay.generation != impl.shown.generation ||
                             overlay.texture != impl.shown.texture || overlay.frame != impl.shown.frame));
    const bool whole = sizeChanged || impl.redrawAll || !impl.output->keepsFrames();
    // The table changed at this size: a frame kept from another size shows it as it was.
    if (impl.watch && !sizeChanged && (!f.damage.empty() || overlayChanged))
        impl.watch->tableChanged();
    if (f.damage.empty() && !overlayChanged && !sizeChanged && !impl.redrawAll) {
        ++impl.stats.skipped;
        return false;
    }
    if (!whole) {
        auto add = [&](double x, double y, double w, double h) {
            x += place.x;
            y += place.y;
            const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
            const PixelRect r = GlPresenter::clipped(
                {x0, y0, static_cast<int>(std::ceil(x + w)) - x0, static_cast<int>(std::ceil(y + h)) - y0},
                viewW, viewH);
            if (r.width > 0 && r.height > 0)
                f.region.push_back(r);
        };
        for (const PixelRect& r : f.damage)
            add(r.x, r.y, r.width, r.height);
        const GpuOverlay& last = impl.shown;
        if (overlayChanged)
            for (const GpuOverlay* o : {&last, &overlay})
                if (o->visible)
                    add(o->frame.x() * place.k, o->frame.y() * place.k, o->frame.width() * place.k,
                        o->frame.height() * place.k);
    }
    WindowFrame& frame = f.frame;
    frame.width = viewW;
    frame.height = viewH;
    frame.table = &impl.screen;
    frame.tableDamage = &f.damage;
    frame.originX = place.x;
    frame.originY = place.y;
    frame.pixelsPerPoint = place.k;
    frame.overlay = {overlay.visible ? overlay.texture : 0u, overlay.frame};
    frame.region = whole ? nullptr : &f.region;
    return true;
}

// The program's own resize of a shown window: the window system's window takes its new size
// showing the whole frame for it, never what it showed before (the corner of a larger frame, stale
// until this one is sent). False when the window system gave it another size (a window manager's
// say), which it reports: the frame is drawn whole at that size.
bool SdlWindow::resizeWithFrame(FrameInProgress& f) {
    auto& impl = *impl_;
    impl.resizePending = false;
    impl.askedAt = impl.watch ? impl.watch->configures() : 0;
    std::vector<uint32_t> picture;
    const bool rendered = impl.output->renderPicture(f.frame, picture);
    // The window shows that picture whole at its new size: no scaled frame for the size.
    if (rendered && impl.watch)
        impl.watch->keep(picture, f.width, f.height);
    if (!rendered || !resizeWithPicture(impl.window, picture, f.width, f.height))
        SDL_SetWindowSize(impl.window, static_cast<int>(points_.width), static_cast<int>(points_.height));
    int takenW = 0, takenH = 0;
    impl.output->pixelSize(takenW, takenH);
    if (takenW == f.width && takenH == f.height)
        return true;
    impl.redrawAll = true;
    return false;
}

// The hidden window shown with its first whole frame, mapped with the frame already on the window
// system's side: its first picture is this frame, not black while the frame is sent (on the swap
// path the send is the swap, which follows the map). Where that cannot be had it is simply shown
// (false). A withdrawn window is never shown.
bool SdlWindow::mapWithFrame(FrameInProgress& f) {
    auto& impl = *impl_;
    if (impl.withdrawn)
        return false;
    std::vector<uint32_t> picture;
    bool mapped = impl.output->drawnPicture(f.frame, picture);
    if (mapped && impl.watch)
        impl.watch->keep(picture, f.width, f.height);
    mapped = mapped && showWithPicture(impl.window, picture, f.width, f.height);
    if (!mapped)
        SDL_ShowWindow(impl.window);
    impl.hidden = false;
    // A check may hold what SDL reads of the sizes to come (off otherwise).
    holdSdlConfiguresIfAsked(impl.window, f.width, f.height);
    return mapped;
}

// A whole frame of a shown window that the path hands over in several requests (Mesa's software
// swap splits a large one) is shown first whole, in one request, from its picture: before it is
// drawn where the picture needs no drawing (the table alone, which the window then shows while GL
// draws it: at a new size, an upload, a draw and a swap of the whole window), else once drawn.
// True when shown.
bool SdlWindow::showPictureFirst(FrameInProgress& f, bool drawn) {
    auto& impl = *impl_;
    WindowPresenter& output = *impl.output;
    if (!impl.watch || impl.hidden || f.frame.region || output.sendsOnlyThePicture() ||
        !output.copiesWholeFramesInParts() || drawn == output.pictureBeforeDrawing(f.frame))
        return false;
    return impl.watch->showFirst(f.width, f.height,
                                 [&](uint32_t* out) { return output.drawnPictureInto(f.frame, out); });
}

// The frame drawn handed to the window system, and what was shown noted. The map waits until the
// window is shown, its background (the frame) painted: a path whose send would only put that same
// picture again has nothing left to send. A shown window's frame is sent while its size holds:
// drawn for a size it no longer has, the server covers it with the last frame scaled, and the
// frame for the new size is owed.
void SdlWindow::sendFrame(FrameInProgress& f, bool mapping, bool mappedWithFrame, bool shownFirst) {
    auto& impl = *impl_;
    WindowPresenter& output = *impl.output;
    std::optional<std::vector<PixelRect>> sent;
    bool owed = false;
    if (mappedWithFrame && output.sendsOnlyThePicture()) {
        sent = std::vector<PixelRect>{};
    } else if (impl.watch && !mapping) {
        bool put = false;
        X11ResizeWatch::Pixels pixels;
        shownFirst = shownFirst || showPictureFirst(f, true);
        owed = !impl.watch->send(
            f.width, f.height, f.frame.region, !output.sendsOnlyThePicture(),
            [&] {
                sent = output.send(f.frame);
                if (sent)
                    output.sentPixels(f.frame, pixels.data, pixels.pitch);
                return sent.has_value();
            },
            &put, &pixels, shownFirst);
    } else {
        sent = output.send(f.frame);
    }
    impl.shown = f.overlay;
    impl.drawnW = f.width;
    impl.drawnH = f.height;
    // What the window system did not take is sent whole with the next frame.
    impl.redrawAll = !sent || owed;
    impl.placed = f.place;
    impl.pixelsPerWindowPoint = f.width / points_.width;
    ++impl.stats.drawn;
    for (const PixelRect& r : sent ? *sent : std::vector<PixelRect>{}) {
        ++impl.stats.sentRects;
        impl.stats.sentPixels += static_cast<long long>(r.width) * r.height;
    }
    waitToGiveBackMemory();
}

// Shared memory made for a larger size than the window has (a maximise, a drag) is given back
// once the window has kept a smaller size for kGiveBackSeconds: a new size starts the wait again,
// and a size that needs it all ends it. Less than a megabyte spare is not worth a new segment.
void SdlWindow::waitToGiveBackMemory() {
    auto& impl = *impl_;
    const size_t spare = impl.output->spareSharedBytes() + (impl.watch ? impl.watch->spareSharedBytes() : 0);
    const bool waiting = impl.giveBack && impl.giveBack->isValid();
    if (spare < (1u << 20)) {
        if (waiting)
            impl.giveBack->invalidate();
        return;
    }
    if (waiting && impl.giveBackW == impl.drawnW && impl.giveBackH == impl.drawnH)
        return;
    if (waiting)
        impl.giveBack->invalidate();
    impl.giveBackW = impl.drawnW;
    impl.giveBackH = impl.drawnH;
    impl.giveBack =
        RunLoop::main().scheduleTimer(kGiveBackSeconds, false, [this](Timer&) { giveBackMemory(); });
}

// The window's image and the kept frame are made again at the window's size, their pictures kept:
// nothing is drawn or sent again.
void SdlWindow::giveBackMemory() {
    auto& impl = *impl_;
    if (impl.withdrawn)
        return;
    // The table's picture kept in the image is taken out first: its memory goes.
    if (impl.screen.keptInCallersMemory() && impl.output->spareSharedBytes())
        impl.screen.keepInOwnMemory();
    const bool image = impl.output->giveBackSpareSharedBytes();
    const bool kept = impl.watch && impl.watch->giveBackSpare();
#ifdef __GLIBC__
    // The heap's free pages too: what a larger size freed below the heap's top stays with the
    // process until now.
    malloc_trim(0);
#endif
    if (image || kept)
        logLine("window", "shared memory given back: %.1f MB held at %dx%d",
                static_cast<double>(frameStats().sharedBytes) / (1 << 20), impl.drawnW, impl.drawnH);
}

bool SdlWindow::waitForWork(double end) {
    auto& impl = *impl_;
    auto& loop = RunLoop::main();
    // Frames go on at the frame rate while the table animates or a frame is owed; without a wake
    // event, another thread's blocks could wait for the next input.
    if (loop.hasVirtualClock() || !impl.wakeEvent || impl.screen.isAnimating() || impl.redrawAll ||
        impl.resizePending)
        return false;
    // Nor while the window system has the window at a size no frame was drawn for (its event read
    // while the last frame was drawn): that frame is owed too.
    int w = 0, h = 0;
    if (!impl.hidden && !impl.output->windowSystemSize(w, h))
        SDL_GetWindowSize(impl.window, &w, &h);
    if (!impl.hidden && (w != static_cast<int>(points_.width) || h != static_cast<int>(points_.height)))
        return false;
    if (!impl.hidden && impl.watch && impl.watch->configuredSize(w, h) &&
        (w != static_cast<int>(points_.width) || h != static_cast<int>(points_.height)))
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
    // The window's first frame comes before anything due on the run loop runs; what the launch
    // put off until after it runs next, before the window's seconds start to count: on the real
    // clock that work holds the main thread, and a script's steps would otherwise lose its time.
    if (impl_->stats.drawn == 0 && impl_->stats.skipped == 0) {
        if (!pumpEvents())
            return;
        present();
        loop.runFor(0);
        // On the virtual clock the window's GL start (a thread of its own, on the real clock) and
        // what waits for it (the engine's launch start) come before the seconds count too: a
        // script's run is then the same however long the driver takes to start.
        if (loop.hasVirtualClock() && impl_->output) {
            impl_->output->awaitGl();
            loop.runFor(0);
        }
    }
    const double end = loop.now() + seconds;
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
    // The clock stands at the end now: what is due then (a step in the last frame, a wait that
    // ends with the seconds) is taken and shown too, so only steps not yet due are left.
    if (!pumpEvents())
        return;
    loop.runFor(0);
    present();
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

int SdlWindow::scriptStepsLeft() const {
    return impl_->pump.stepsLeft();
}

int SdlWindow::scriptLineLeft() const {
    return impl_->pump.firstLineLeft();
}

bool SdlWindow::closeRequested() const {
    return impl_->pump.quitRequested();
}

void SdlWindow::withdraw() {
    impl_->withdraw();
}

Image SdlWindow::screenshot() const {
    return impl_->output->screenshot(scale_);
}

bool SdlWindow::usesGL() const {
    return impl_->output->awaitGl();
}

bool SdlWindow::copiesChangedRects() const {
    return impl_->output->awaitGl() && impl_->output->path() == WindowPresenter::Path::Copy;
}

bool SdlWindow::makeGLCurrent(bool apart) {
    return apart ? impl_->output->makeCurrentApart() : impl_->output->makeCurrent();
}

void SdlWindow::whenGLStarted(std::function<void()> run) {
    impl_->output->whenGlStarted(std::move(run));
}

SdlWindow::FrameStats SdlWindow::frameStats() const {
    FrameStats stats = impl_->stats;
    stats.readBacks = impl_->output ? impl_->output->readBacks() : 0;
    stats.copiedPixels = impl_->output ? impl_->output->copiedPixels() : 0;
    if (impl_->watch) {
        stats.scaled += impl_->watch->scaledFrames();
        stats.keptShown = impl_->watch->keptFramesShown();
    }
    stats.sharedBytes = static_cast<long long>((impl_->output ? impl_->output->sharedBytes() : 0) +
                                               (impl_->watch ? impl_->watch->sharedBytes() : 0));
    stats.sharedSegmentsMade = sharedSegmentsMade();
    return stats;
}

}  // namespace platform
