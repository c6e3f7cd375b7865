#pragma once
// SdlWindow: the desktop window of the view tree (SDL2): shows the composited root layer at the
// window's size and scale, turns the left mouse button and touch fingers into touches, passes
// keyboard text and editing keys on, reports resizes, and drives the main run loop on the real
// clock at the display's rate (or a virtual one a frame at a time). A root view whose size differs
// from the window's (a shape the application refused) is shown whole, scaled to fit and centred
// between black bars, and the mouse and the fingers are mapped into it. The table's picture is
// kept at the window's own pixels, brought up to date only where the layer tree changed; a frame
// is drawn only when that, the engine's frame over it or the window's size changed, and then only
// where it changed; an exposure or a size change draws the whole frame again. How a frame reaches
// the window system (WindowPresenter: a swap of its GL surface, GL drawn off-screen and the
// changed rectangles copied to the window, or without GL the picture copied) is chosen by what it
// costs there and said in one log line. The window opens hidden and is shown with its first whole
// frame, so it never shows black or a shape it is resized away from before its first present, and
// leaves the screen as soon as it is asked to close, before the application hears of it (what it
// then saves and shuts down shows nothing). An idle window sleeps until input or the next run-loop
// item and draws at once when woken.
// SdlEventPump handles the input, real and scripted. Main thread only; one window per process.
//   auto w = platform::SdlWindow::open(root, {1024, 768}, 1, "Velmora", &error);
//   w->runFor(seconds)  or  w->run()  (until the window is closed)

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

namespace platform {

class TouchFeeder;

class SdlWindow {
  public:
    // Null (and an error text) when no display can be opened.
    static std::unique_ptr<SdlWindow> open(std::shared_ptr<View> root, Size points, double scale,
                                           const std::string& title, std::string* error);
    // Starts and stops SDL's event subsystem (no display needed): what every start pays for SDL,
    // the reference of the launch benchmark. False, with the error, when SDL cannot start.
    static bool startAndStopEvents(std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Shows another view tree (touches go to it from now on); the window keeps its size. Lets a
    // host open the window, and its GL context, before the application makes its views.
    void setRoot(std::shared_ptr<View> root);

    // Called with the new size in points when the user resizes the window.
    void setResizeHandler(std::function<void(Size)> handler) { onResize_ = std::move(handler); }
    void setTextHandler(std::function<void(const std::string&)> handler) { onText_ = std::move(handler); }
    void setKeyHandler(std::function<void(WindowKey)> handler) { onKey_ = std::move(handler); }
    // Called with false when the window loses the focus, is minimised or is closed, and with
    // true when it is back (focused and shown); only on a change.
    void setActivityHandler(std::function<void(bool)> handler) { onActivity_ = std::move(handler); }
    bool isActive() const;

    // Accelerometer samples in g, device axes (x right, y up, z out of the screen; -1 g on y when
    // held upright). They come from a script's "accelerate X Y Z" steps and, while `state` says the
    // accelerometer is on, from the machine's accelerometer sensor when it has one, at most once
    // per the interval `state` gives (seconds). Set before queueing a script that feeds it.
    struct AccelerometerState {
        bool enabled = false;
        double interval = 0.02;
    };
    void setAccelerometerHandler(std::function<AccelerometerState()> state,
                                 std::function<void(double x, double y, double z)> sample);

    // The least size the user (or a script) may resize the window to, in points.
    void setMinimumSize(Size points);
    // Resizes the window to the given size in points (the program turning its screen, or a
    // script's resize), whole points not below the least size; reports it like a resize by the
    // user unless `report` is false (the program has laid itself out already). The window
    // system's window takes the size with the next frame, showing it whole from the start (on
    // X11), never a stale part of the frame before.
    void resize(Size points, bool report = true);
    // Asked each time the window handles its events: true closes the window as the user would (a
    // quit signal the host caught). Null: never.
    void setCloseCheck(std::function<bool()> check) { closeCheck_ = std::move(check); }
    // Handles pending window events; false once the window was asked to close (or withdrawn).
    bool pumpEvents();
    // Composites the root layer at the run loop's time and shows it.
    void present();
    // Pumps events, the run loop and frames for the given seconds on the run loop's clock (or
    // until closed); the window's first frame is presented before anything on the run loop runs,
    // and the seconds count from when what was due then has run. Every script step due by their
    // end is taken, one due at the very end too. On a virtual clock each frame moves it on by one
    // frame interval. On the real clock, while nothing animates and nothing is due on the run loop
    // (the engine's display link sleeps when it is idle), it waits for input instead of waking at
    // the frame rate.
    void runFor(double seconds);
    void run();

    // Queues a touch script (TouchScript.h, with the window's steps) as the window system's input:
    // taps and drags as the mouse (whole points), down, move and up as touch fingers, typed text,
    // keys, resizes and window events as theirs; cancel, snapshot, accelerate and orientation run
    // in their place in the queue through the handlers below. A bad line refuses the whole script
    // with its line number (as is a step whose handler is not set). Steps are spaced a frame apart.
    bool queueTouchScript(std::string_view script, std::string* error);
    // Takes a script's "snapshot NAME"; false stops the script (scriptFailure says where).
    void setSnapshotHandler(std::function<bool(const std::string&)> handler) {
        onSnapshot_ = std::move(handler);
    }
    // A script's "orientation NAME" asks the handler: the host decides whether the device turns
    // and resizes the window itself. Without one the step is refused.
    void setTurnHandler(std::function<void(Orientation)> handler) { onTurn_ = std::move(handler); }
    // The step that stopped the script, if one did.
    std::optional<TouchScriptError> scriptFailure() const;
    // Seconds between frames (and between a script's steps); the display's refresh rate by
    // default. Set it before queueing a script.
    void setFrameInterval(double seconds);
    bool scriptDone() const;
    // The queued script's steps not played yet, and the line of the first (0 when done).
    int scriptStepsLeft() const;
    int scriptLineLeft() const;
    // Whether the window was asked to close (by the user, or a script's "window close").
    bool closeRequested() const;
    // Takes the window off the screen for good, as a close does (a run that ends by its time): what
    // the program does before the window is destroyed shows nothing, and a frame drawn after it
    // (a snapshot) is not shown.
    void withdraw();

    // The pixels last shown in the window, read back from the renderer.
    Image screenshot() const;

    // ---- GPU presentation ---------------------------------------------------------------------
    // The GL paths start GL on a thread of their own once the first frame is shown (until then,
    // and where it cannot start, frames are put as the software path puts them). The three calls
    // below wait for that start where it is under way (and begin it where it has not begun).
    // True when the window presents through OpenGL ES (false: the software path).
    bool usesGL() const;
    // True when the GL frame is drawn off-screen and only its changed rectangles are copied to the
    // window (false: a swap of the window's surface, or no GL).
    bool copiesChangedRects() const;
    // Makes the window's GL context current on its surface, so a context that shares its objects
    // can be made from it; false without GL. apart: on no surface where EGL allows it, so the
    // context made from it (which takes the current surface as its own) draws only into frame
    // buffers of its own and never has the window's surface take the window's size between the
    // window's frames.
    bool makeGLCurrent(bool apart = false);
    // Runs `run` on the main thread (from the run loop, or at once) when GL's start has ended,
    // started or not: what needs the window's context then makes it with no wait for the driver.
    void whenGLStarted(std::function<void()> run);
    // A picture drawn over the layer tree on the GPU, premultiplied: a 2D texture of the window's
    // context or one sharing it, rows bottom-up as GL draws them, shown stretched over `frame`
    // (points in the root view). A new generation means new pixels; the window draws again only
    // when the generation, the frame or the visibility changes (or the tree does).
    struct GpuOverlay {
        unsigned texture = 0;
        Rect frame;
        bool visible = false;
        uint64_t generation = 0;
    };
    // Asked once per frame, before the table's picture is brought up to date; null: no overlay.
    void setGpuOverlaySource(std::function<GpuOverlay()> source) { overlaySource_ = std::move(source); }

    // Frames drawn and skipped (nothing changed) since the window opened, and the rectangles and
    // pixels handed to the window system for the frames drawn.
    struct FrameStats {
        long drawn = 0;
        long skipped = 0;
        long sentRects = 0;
        long long sentPixels = 0;
        // Frames (or pictures of one) read back from GL: none for the first, of the table alone.
        long readBacks = 0;
        // Pixels of the table's picture copied into the window's image: none where the path keeps
        // the picture in the image itself (the table alone shown, in shared memory).
        long long copiedPixels = 0;
        // Last frames shown scaled to a size the window system gave, while the frame for it was
        // laid out and drawn.
        long scaled = 0;
        // Frames kept from a size the window had before, shown as they were when it took that
        // size again with the table unchanged (in place of a scaled one).
        long keptShown = 0;
        // Shared memory with the window system held now (the window's image and the kept last
        // frame), in bytes: made when a size first needs it, never ahead of one.
        long long sharedBytes = 0;
        // Shared-memory segments made since the process started.
        long sharedSegmentsMade = 0;
    };
    // Shared memory the window's size does not need, held from a larger size it had, is given
    // back once the window has kept a smaller size this long on the run loop's clock.
    static constexpr double kGiveBackSeconds = 15;
    FrameStats frameStats() const;
    // Called after each second of window time (on the run loop's clock) that runFor spends, with
    // the frames drawn and skipped in it and the process's CPU milliseconds (all threads).
    void setFrameStatsHandler(std::function<void(const FrameStats&, double cpuMs)> handler) {
        onFrameStats_ = std::move(handler);
    }
    Size sizeInPoints() const { return points_; }
    double scale() const { return scale_; }

  private:
    struct Impl;
    struct FrameInProgress;
    SdlWindow();
    void pollAccelerometer(double now);
    void receiveEvents();
    bool waitForWork(double end);
    // The steps of present(), in their order.
    bool takeProgramSize();
    bool frameSize(bool resizing, int& viewW, int& viewH);
    void followIfSdlBehind();
    bool compose(FrameInProgress& frame);
    bool resizeWithFrame(FrameInProgress& frame);
    bool mapWithFrame(FrameInProgress& frame);
    bool showPictureFirst(FrameInProgress& frame, bool drawn);
    void sendFrame(FrameInProgress& frame, bool mapping, bool mappedWithFrame, bool shownFirst);
    void waitToGiveBackMemory();
    void giveBackMemory();
    bool takeWindowSystemSize(Size given, int viewW, int viewH);
    void showLastFrameScaled(int viewW, int viewH);
    void followWindowSystemSize();
    void reportFrameStats();
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<View> root_;
    Size points_;
    double scale_ = 1;
    std::function<void(Size)> onResize_;
    std::function<void(const std::string&)> onText_;
    std::function<void(WindowKey)> onKey_;
    std::function<void(bool)> onActivity_;
    std::function<bool(const std::string&)> onSnapshot_;
    std::function<void(Orientation)> onTurn_;
    std::function<AccelerometerState()> accelerometerState_;
    std::function<void(double, double, double)> onAcceleration_;
    std::function<GpuOverlay()> overlaySource_;
    std::function<void(const FrameStats&, double)> onFrameStats_;
    std::function<bool()> closeCheck_;
    double statsStart_ = -1;
    double statsCpu_ = 0;
    FrameStats statsBase_;
};

}  // namespace platform
