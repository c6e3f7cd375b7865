#pragma once
// GlStart: OpenGL ES 2.0 for the window started on a thread of its own, so that nothing on the main
// thread waits for the driver's start (Mesa's driver and LLVM loaded and relocated, EGL set up:
// 40-60 ms of CPU): the window's first frames are put from its image meanwhile, as the software
// path puts them. On X11 the EGL display is one of the X11 platform on an X connection of the
// thread's own (the window's surface, if one is made, is the same X window; the engine's context
// shares this one's objects, so it comes from this display too); elsewhere it is Mesa's surfaceless
// platform, for a path that draws off-screen. The context is made, its renderer named and the
// window's GL program built on that thread, then the context is released there for the main
// thread to make current. What it made is handed over once (take), or let go with the object.

#include <EGL/egl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/ui/sdl/GlPresenter.h"

struct _XDisplay;

namespace platform {

// Whether `name` is one of the words of an extension list (EGL's or GL's, spaces between); false
// for a null list.
bool hasExtension(const char* list, const char* name);

// What the start made: released together (release()), on any thread, with no context of it current.
struct StartedGl {
    _XDisplay* x = nullptr;  // the EGL display's own X connection (none on the surfaceless platform)
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;  // of the X window's visual where there is one
    EGLContext context = EGL_NO_CONTEXT;
    std::string renderer;  // the GL renderer's name
    GlPresenter drawer;    // its program and table texture made in the context
    std::string error;     // why GL could not start (then nothing above is kept)
    bool ok() const { return context != EGL_NO_CONTEXT; }
    // The drawer's objects, the context, the display and its connection given back.
    void release();
};

class GlStart {
  public:
    // For an X window of `visual` on the X server `displayName` (empty: the surfaceless platform).
    GlStart(std::string displayName, unsigned long visual);
    // Waits for the thread, and lets go of what was made and not taken.
    ~GlStart();
    GlStart(const GlStart&) = delete;
    GlStart& operator=(const GlStart&) = delete;

    // Starts the thread (later calls do nothing); `done` runs on it when the start has ended.
    void begin(std::function<void()> done = nullptr);
    bool begun() const { return thread_.joinable() || taken_; }
    // Whether the start has ended (any thread).
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // What the start made, once: begins it where it has not begun and waits for it.
    StartedGl take();

  private:
    void run();

    std::string displayName_;
    unsigned long visual_;
    StartedGl made_;
    bool taken_ = false;
    std::atomic<bool> finished_{false};
    std::function<void()> done_;
    std::thread thread_;
};

}  // namespace platform
