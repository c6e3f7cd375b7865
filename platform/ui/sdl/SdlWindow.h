#pragma once
// SdlWindow: the desktop window of the view tree (SDL2): draws the composited root layer at the
// window's size and scale, turns the left mouse button into one touch (press, drag, release),
// passes keyboard text and editing keys on, reports resizes, and drives the main run loop on the
// real clock at the display's rate. Main thread only; one window per process.
//   auto w = platform::SdlWindow::open(root, {1024, 768}, 1, "Velmora", &error);
//   w->runFor(seconds)  or  w->run()  (until the window is closed)

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

class TouchFeeder;

enum class SdlKey { Return, Backspace, Escape, F2, F3 };

class SdlWindow {
  public:
    // Null (and an error text) when no display can be opened.
    static std::unique_ptr<SdlWindow> open(std::shared_ptr<View> root, Size points, double scale,
                                           const std::string& title, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Called with the new size in points when the user resizes the window.
    void setResizeHandler(std::function<void(Size)> handler) { onResize_ = std::move(handler); }
    void setTextHandler(std::function<void(const std::string&)> handler) { onText_ = std::move(handler); }
    void setKeyHandler(std::function<void(SdlKey)> handler) { onKey_ = std::move(handler); }
    // Called with false when the window loses the focus, is minimised or is closed, and with
    // true when it is back (focused and shown); only on a change.
    void setActivityHandler(std::function<void(bool)> handler) { onActivity_ = std::move(handler); }
    bool isActive() const;

    // Resizes the window to the given size in points (the program turning its screen) and reports
    // it like a resize by the user.
    void resize(Size points);
    // Handles pending window events; false once the window was asked to close.
    bool pumpEvents();
    // Composites the root layer at the run loop's time and shows it.
    void present();
    // Pumps events, the run loop and frames for the given seconds on the run loop's clock (or
    // until closed). On a virtual clock each frame moves it on by one frame interval.
    void runFor(double seconds);
    void run();

    // Queues synthetic input through the window system's event queue from a touch script
    // (tap X Y, drag X1 Y1 X2 Y2 [STEPS], wait SECONDS) with the window's own steps: type TEXT
    // (the rest of the line as typed text), key return|backspace|escape|f2|f3, resize W H (the
    // window's size in points), orientation portrait|landscape-left|landscape-right|upside-down
    // (the device turns and the window takes its screen's size), window
    // focus-lost|focus-gained|minimize|restore|close. A bad line refuses the whole script with its
    // line number. Steps are spaced a frame apart.
    bool queueMouseScript(std::string_view script, std::string* error);
    // Seconds between frames (and between a script's steps); the display's refresh rate by
    // default. Set it before queueing a script.
    void setFrameInterval(double seconds);
    bool scriptDone() const;

    // The pixels last shown in the window, read back from the renderer.
    Image screenshot() const;
    Size sizeInPoints() const { return points_; }
    double scale() const { return scale_; }

  private:
    struct Impl;
    SdlWindow();
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<View> root_;
    Size points_;
    double scale_ = 1;
    std::function<void(Size)> onResize_;
    std::function<void(const std::string&)> onText_;
    std::function<void(SdlKey)> onKey_;
    std::function<void(bool)> onActivity_;
};

}  // namespace platform
