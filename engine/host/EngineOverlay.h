// EngineOverlay: the engine's drawing surface shown over the table. Started on a table-side host
// view (the application's transparent GL view), it makes the GL surface (EGL renderer, surface
// view, the director's GL view), drives the display-link caller on the main run loop, shows each
// presented frame in the host view's layer tree (so the compositor draws it over the table, in the
// desktop window and in snapshots alike) and passes the touches that reach the host view, and the
// host's keyboard text, to the engine. Hidden, the host view neither draws nor takes touches, and
// no frame is read back. In the desktop window the frame is not read back at all: the window
// draws the context's colour texture over the table on the GPU (setPresentsOnGPU, gpuFrame) and
// the frame layer stays empty, unless views lie above the surface (a prompt over a menu): then the
// frame is read back into it, so the window's picture keeps the tree's order. One overlay per
// process. Main thread only.
//
//   auto* overlay = engine::EngineOverlay::start(delegate.glView(), {.contentScale = 2}, &error);
//   overlay->setShown(true);                    // a full-screen menu is up
//   platform::Image shot = engine::EngineOverlay::snapshot(*window, 2);
#pragma once

#include <memory>
#include <string>

#include "engine/core/RefPtr.h"
#include "platform/graphics/Image.h"

namespace platform {
class LayerWalk;
class View;
}  // namespace platform

namespace engine {

class EventListenerCustom;
class GEEAGLView;
class GLContext;
class GLViewImpl;

class EngineOverlay {
  public:
    struct Options {
        // Pixels per point of the surface (the screen's scale).
        float contentScale = 1.0f;
        // A context to draw into (not owned; tests lend the shared one). Null: the overlay makes
        // its own EGL context.
        GLContext* context = nullptr;
        // The surface's GL depth format: 0x88F0 depth and stencil, 0x81A5 depth only, 0 none.
        unsigned depthFormat = 0x88F0;
        // The window draws the frame on the GPU from the lent context (setPresentsOnGPU from the
        // start): the surface is made once, at the size it shows there, which is the lent
        // context's where the host view is larger (the host makes it at the screen's pixels, the
        // size the menus fit the GL view to), not at the host view's and again at its first frame.
        bool presentsOnGPU = false;
    };

    // Starts the engine on the host view, whose bounds give the surface's size in points. The
    // director gets the GL view (frame size and design resolution = the surface's pixels) and the
    // display-link caller starts. Null, with the reason in *error, when the surface cannot be
    // made; the table goes on without the engine. Starting again on the same host answers the
    // running overlay; another host is refused while one runs.
    static EngineOverlay* start(const std::shared_ptr<platform::View>& host, const Options& options,
                                std::string* error = nullptr);
    // The running overlay, or null.
    static EngineOverlay* shared();
    // Stops the loop, ends the GL view and the director (scenes, caches, GL objects) and removes
    // what the overlay added to the host view. The hosts call it before the program ends.
    static void shutdown();

    ~EngineOverlay();
    EngineOverlay(const EngineOverlay&) = delete;
    EngineOverlay& operator=(const EngineOverlay&) = delete;

    // Shown: the host view comes in front of its siblings, is visible, takes touches and shows
    // the engine's latest frame. Hidden: it neither draws nor takes touches.
    void setShown(bool shown);
    bool isShown() const;

    const std::shared_ptr<platform::View>& hostView() const { return host_; }
    // The host view took a new size (the screen's changed: the desktop window was resized): the
    // view that takes its touches, the surface view and the GL surface follow it.
    void fitToHostView();
    // Null once the GL view has ended.
    GEEAGLView* surfaceView() const { return surface_; }
    GLViewImpl* glView() const { return glView_; }

    // The host's keyboard: given to the engine while its surface holds the keyboard (an edit box
    // is open); false when it does not, so the host passes the key on elsewhere. Return is a
    // newline, as the text-input delegates expect.
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool insertReturn() { return insertText("\n"); }

    // The frame last drawn, read back now: premultiplied, the host view's size in points at the
    // surface's scale. Null when there is no surface.
    platform::Image frameImage() const;

    // On the GPU: the frame layer shows nothing and reads nothing back; whoever draws the window
    // shows gpuFrame() over the table instead, and the surface has the GL view's frame size (its
    // bottom-left part of the square host view, where GL draws), not the host view's square.
    // The display link sleeps while the engine has nothing to do (the window waits for input).
    // Off (the default): frames are read back into the frame layer when the compositor draws it.
    void setPresentsOnGPU(bool on);
    bool presentsOnGPU() const { return onGPU_; }
    // For a window that draws only what changed (on with setPresentsOnGPU; a window without GL,
    // whose frames are read back, turns it on alone): a frame that would repeat the last one is
    // neither drawn nor read back, none is while the surface is hidden, and the display link
    // sleeps while the engine has nothing to do.
    void setSkipsUnchangedFrames(bool on);
    bool skipsUnchangedFrames() const { return skipsUnchanged_; }
    struct GpuFrame {
        unsigned texture = 0;     // the context's colour texture, rows bottom-up
        platform::Rect frame;     // where it shows, in points of the root layer's superlayer space
        bool visible = false;     // to draw over the table: the frame layer is drawn, not covered
        uint64_t generation = 0;  // grows with each presented frame
        // Shown, but a visible layer lies above the surface in the tree over the frame: the frame
        // is read back into the frame layer (the table's picture) instead, so what lies above shows.
        bool covered = false;
    };
    // Asked by the window once per frame, before it composites the table: it also moves the frame
    // into the table's picture while something lies above the surface, and out again after.
    GpuFrame gpuFrame();

    // The table with the engine's frame over it: the root view's layer tree composited at the run
    // loop's time, at scale pixels per point.
    static platform::Image snapshot(platform::View& root, double scale);

  private:
    class FrameView;
    EngineOverlay() = default;
    void surfaceRemoved();
    // setPresentsOnGPU without fitting the surface now.
    void presentOnGPU(bool on);
    // Sizes the surface to the GL view's frame (on the GPU) or to the surface view (read back).
    void fitSurface();
    // Views lie above the surface on the GPU path: the frame layer shows the read-back frame.
    void setUnderViews(bool under);
    void placeFrameLayer();

    std::shared_ptr<platform::View> host_;
    std::shared_ptr<FrameView> frameView_;
    GEEAGLView* surface_ = nullptr;  // owned by the GL view
    GLViewImpl* glView_ = nullptr;   // retained
    bool onGPU_ = false;
    // The surface was to be fitted while hidden: it is, when it shows.
    bool surfaceUnfitted_ = false;
    bool skipsUnchanged_ = false;
    // Retained: the director's dispatcher (which also holds it) may end before the overlay.
    RefPtr<EventListenerCustom> projectionListener_;
    // The tree's walk gpuFrame() last read, kept so the window's frame that follows draws from it.
    std::shared_ptr<const platform::LayerWalk> walk_;
};

}  // namespace engine
