#include "app/WindowHost.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>

#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/VLSAppDelegate.h"
#include "engine/host/EngineOverlay.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLContext.h"
#include "menus/AppDelegate.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "platform/ui/sdl/X11Lost.h"

namespace {

// The table's size for a window of `window` points: the device's own shape, as large as fits
// the window, never smaller than the device's screen. The layouts are made for the device's screen
// (off its shape they fail: on a phone's side at 800 x 600 holders lie under the bars, at
// 1000 x 211 the free cells under the columns; smaller, the bar's words run together); larger, at
// the same shape, they hold. A window of another shape or a smaller size shows the table whole,
// scaled to fit between black bars; one within a point of the shape is the table's size itself.
platform::Size tableSizeFor(platform::Size window, platform::Size screen) {
    const double shortSide = std::min(screen.width, screen.height),
                 longSide = std::max(screen.width, screen.height);
    const platform::Size shape = window.width < window.height ? platform::Size{shortSide, longSide}
                                                              : platform::Size{longSide, shortSide};
    const double k = std::max(1.0, std::min(window.width / shape.width, window.height / shape.height));
    const platform::Size table{std::round(shape.width * k), std::round(shape.height * k)};
    if (std::fabs(table.width - window.width) <= 1 && std::fabs(table.height - window.height) <= 1)
        return window;
    return table;
}

}  // namespace

WindowHost::WindowHost(const Options& options, std::string scriptText, std::string thenText)
    : Host(options, std::move(scriptText), std::move(thenText)) {}

WindowHost::~WindowHost() {
    if (quitWatch_.joinable()) {
        wakeQuitWatch();
        quitWatch_.join();
    }
}

bool WindowHost::play() {
    if (options_.virtualClock)
        platform::RunLoop::main().useVirtualClock();
    // The X server going away ends the run at once, saved where the application was launched.
    platform::onX11ServerLost([this] { endForLostDisplay(); });
    // The window comes first: the engine draws in a GL context that shares the window's, and the
    // window draws the engine's frame over the table from it, with no read-back.
    if (!openWindow())
        return false;
    // A quit signal (one that came while the program started too) closes the window as the user
    // would: the run ends at the window's next look at its events, which a signal's byte wakes.
    window_->setCloseCheck([] { return quitSignalled(); });
    if (const int signals = quitSignalPipe(); signals >= 0)
        quitWatch_ = std::thread([signals] {
            for (;;) {
                char byte = 0;
                const ssize_t n = read(signals, &byte, 1);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n != 1 || byte != 'q')
                    return;
                platform::RunLoop::main().dispatchAsync([] {});
            }
        });
    launch(true, [this] { return makeEngineContext(); });
    // The engine's launch start makes its context once the window's GL has started (apart, after
    // the first frame): the main thread never waits for the driver's start.
    if (engine_)
        engine_->setStartWaitsFor(
            [this](std::function<void()> run) { window_->whenGLStarted(std::move(run)); });
    connectWindow();
    connectKeyboard();
    openRequestedPicker();
    playScripts();
    return true;
}

bool WindowHost::openWindow() {
    const auto& device = platform::DeviceProfile::current();
    screen_ = {device.screenWidth, device.screenHeight};
    const platform::Size bounds{device.boundsWidth(), device.boundsHeight()};
    std::string error;
    window_ = platform::SdlWindow::open(platform::View::make({0, 0, bounds.width, bounds.height}), bounds,
                                        device.scale, "Velmora Solitaire", &error);
    if (!window_) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return false;
    }
    // Half the screen's short side across at the least: the table is shown no smaller than half
    // its size along it, its bar's buttons still a finger's width.
    const double least = std::ceil(std::min(screen_.width, screen_.height) / 2);
    window_->setMinimumSize({least, least});
    return true;
}

engine::GLContext* WindowHost::makeEngineContext() {
    if (engineContextTried_)
        return engineContext_.get();
    engineContextTried_ = true;
    // On no surface: the engine draws into frame buffers of its own, and its context, made current
    // at each of its frames, would otherwise have the window's surface take the window's size then,
    // before the window's next frame read it (a frame after a resize drawn again).
    if (window_->makeGLCurrent(true)) {
        const auto& device = platform::DeviceProfile::current();
        std::string error;
        // The engine's surface brings its own depth buffer: the context is made without one.
        engineContext_ = engine::GLContext::createSharedWithCurrent(
            static_cast<int>(device.boundsWidth() * device.scale),
            static_cast<int>(device.boundsHeight() * device.scale), &error, false);
        if (!engineContext_)
            platform::logLine("host", "the engine cannot share the window's GL context: %s", error.c_str());
    }
    return engineContext_.get();
}

// On the GPU where it shares the window's context, else read back only when its frame changed;
// either way nothing is drawn, nor a surface made at a new size, while it shows nothing.
engine::EngineOverlay* WindowHost::engineForTheWindow() {
    auto* running = engine::EngineOverlay::shared();
    if (running && engineContext_) {
        if (!running->presentsOnGPU())
            running->setPresentsOnGPU(true);
    } else if (running && !running->skipsUnchangedFrames()) {
        running->setSkipsUnchangedFrames(true);
    }
    return running;
}

// The window shows the application's view tree and passes the application what happens to it.
void WindowHost::connectWindow() {
    auto* controller = controller_;
    auto* window = window_.get();
    auto root = delegate_->window();
    window->setRoot(root);
    // The engine's frame is drawn over the table by the window on the GPU, from the engine's
    // start on, when it draws in the context that shares the window's. Without GL its frames are
    // read back into the table's picture; either way the engine draws only what changed, as the
    // window does.
    window->setGpuOverlaySource([this] {
        platform::SdlWindow::GpuOverlay shown;
        auto* running = engineForTheWindow();
        if (running && engineContext_) {
            auto frame = running->gpuFrame();
            shown = {frame.texture, frame.frame, frame.visible, frame.generation};
        }
        return shown;
    });
    if (options_.frameStats)
        window->setFrameStatsHandler([](const platform::SdlWindow::FrameStats& second, double cpuMs) {
            std::printf("frames: drawn %ld, skipped %ld, cpu %.1f ms/s\n", second.drawn, second.skipped,
                        cpuMs);
            std::fflush(stdout);
        });
    if (options_.virtualClock)
        window->setFrameInterval(1.0 / 60);
    // A resize is a size change of the screen: the table is rebuilt around the same game at the
    // size its layouts take in the window (tableSizeFor), in a shape the game allows; another
    // shape keeps the last layout. The window shows the table scaled to fit where the two differ.
    window->setResizeHandler([this, controller](platform::Size size) {
        // Before the layout: an engine started since the last frame (the launch starts it just
        // after the first) makes no surface at the new size while it shows nothing, which at the
        // screen's size costs a quarter of a second of new pages.
        engineForTheWindow();
        const platform::Size table = tableSizeFor(size, screen_);
        if (controller->view() && controller->view()->bounds().size != table)
            controller->screenDidChangeSize(table);
    });
    // A script's snapshot is what the window shows.
    window->setSnapshotHandler(
        [this, root](const std::string& label) { return scriptSnapshot(label, *root); });
    // A window that loses the focus, is minimised or closed sends the application to the
    // background (the game and statistics are saved, the game clock stops); back in front
    // it comes to the foreground again. The application's state follows, so the engine's frame
    // loop pauses meanwhile.
    window->setActivityHandler([this](bool active) {
        if (active) {
            delegate_->applicationWillEnterForeground();
            platform::ApplicationState::set(platform::ApplicationState::State::Active);
        } else {
            platform::ApplicationState::set(platform::ApplicationState::State::Background);
            delegate_->applicationDidEnterBackground();
            platform::logLine("host", "in the background: game and statistics saved");
        }
    });
    // The device turning (a script's step, or a game that needs another shape) resizes the
    // window; the board has laid itself out for the size already.
    controller->setOrientationRequestHandler([window](platform::Size size) { window->resize(size, false); });
    window->setTurnHandler(
        [controller](platform::Orientation orientation) { turnFromScript(*controller, orientation); });
    // A game started before the handler was set (a hold'em table on an upright screen) may
    // have turned the device already.
    if (root->bounds().size != window->sizeInPoints())
        window->resize(root->bounds().size, false);
    window->setAccelerometerHandler(
        [] {
            auto* accelerometer = engine::AccelerometerDispatcher::getInstance();
            return platform::SdlWindow::AccelerometerState{accelerometer->isEnabled(),
                                                           accelerometer->interval()};
        },
        feedAccelerometer);
}

// The window plays the device's on-screen keyboard: a text prompt rises above it. Keyboard text
// goes to a text prompt that is up, else to the engine while one of its edit boxes holds the
// keyboard; F2 and F3 open the picture picker.
void WindowHost::connectKeyboard() {
    platform::Keyboard::setEmulated(true);
    auto* controller = controller_;
    auto prompt = [controller]() -> std::shared_ptr<BlockTextPromptAlertView> {
        auto p = std::dynamic_pointer_cast<BlockTextPromptAlertView>(controller->alert());
        return p && p->isFirstResponder() ? p : nullptr;
    };
    window_->setTextHandler([prompt](const std::string& text) {
        if (auto p = prompt())
            p->insertText(text);
        else if (auto* engineSurface = engine::EngineOverlay::shared())
            engineSurface->insertText(text);
    });
    window_->setKeyHandler([this, controller, prompt](platform::WindowKey key) {
        if (auto p = prompt()) {
            if (key == platform::WindowKey::Return)
                p->textFieldShouldReturn();
            else if (key == platform::WindowKey::Backspace)
                p->deleteBackward();
            else if (key == platform::WindowKey::Escape)
                p->dismissWithClickedButtonIndex(0, true);
            return;
        }
        if (auto* engineSurface = engine::EngineOverlay::shared()) {
            if (key == platform::WindowKey::Return && engineSurface->insertReturn())
                return;
            if (key == platform::WindowKey::Backspace && engineSurface->deleteBackward())
                return;
        }
        if (controller->alertIsUp())
            return;
        if (key == platform::WindowKey::F2)
            openPickerFor("back");
        else if (key == platform::WindowKey::F3)
            openPickerFor("wallpaper");
    });
}

// The script, then the window's time (--seconds, or until closed); the stored win is played once
// the script has run, then the window shows the win screen for a second, or plays the second
// script while it comes up.
void WindowHost::playScripts() {
    auto& window = *window_;
    std::string error;
    if (!scriptText_.empty() && !window.queueTouchScript(scriptText_, &error)) {
        std::fprintf(stderr, "velmora: script %s\n", error.c_str());
        status_ = 2;
    }
    if (options_.seconds) {
        window.runFor(static_cast<double>(*options_.seconds));
        // The run was asked to play the script (headless plays all of it): what the time cut off
        // is said, and the run is a failure, as its report and snapshot miss what those steps do.
        if (const int left = window.scriptStepsLeft(); left > 0 && !window.closeRequested()) {
            std::fprintf(
                stderr,
                "velmora: --seconds %lld ended the window with %d step%s of the script left, from line %d\n",
                *options_.seconds, left, left == 1 ? "" : "s", window.scriptLineLeft());
            status_ = 1;
        }
    } else {
        window.run();
    }
    if (!options_.playWin.empty() && status_ == 0) {
        if (playStoredWin(false)) {
            if (!thenText_.empty() && !window.queueTouchScript(thenText_, &error)) {
                std::fprintf(stderr, "velmora: then-script %s\n", error.c_str());
                status_ = 2;
            }
            window.runFor(2);
            while (status_ == 0 && !window.scriptDone() && window.pumpEvents())
                window.runFor(1);
        } else {
            status_ = 1;
        }
    }
    if (auto failure = window.scriptFailure()) {
        std::fprintf(stderr, "velmora: script line %d: %s\n", failure->line, failure->message.c_str());
        status_ = 2;
    }
}

void WindowHost::printStateDetails() {
    auto table = controller_->view()->bounds().size;
    std::printf("table %.0fx%.0f\n", table.width, table.height);
    printOptionsInForce();
}

// What the window shows.
bool WindowHost::writeSnapshot(const std::string& path) {
    window_->present();
    auto shot = window_->screenshot();
    return shot && shot.writePNG(path, platform::Image::PngEncoding::Fast);
}

void WindowHost::beforeTerminate() {
    if (!window_)
        return;
    // Off the screen before the application saves and the engine goes, however the run ended (a
    // close took it off already): never a window left up that a resize or an exposure meanwhile
    // would find with nothing but a scaled copy, or nothing, to show.
    window_->withdraw();
    if (options_.frameStats) {
        auto total = window_->frameStats();
        std::printf("frames in all: drawn %ld, skipped %ld\n", total.drawn, total.skipped);
    }
    controller_->setOrientationRequestHandler(nullptr);
    window_->setTurnHandler(nullptr);
    window_->setActivityHandler(nullptr);
    window_->setGpuOverlaySource(nullptr);
}

// The engine's context goes before the window whose surface it draws on.
void WindowHost::afterTerminate() {
    engineContext_.reset();
    window_.reset();
}
