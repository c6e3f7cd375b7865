/*
 * Brings up EGL, an OpenGL ES 2 context and its GlPresenter on a worker thread, so that the caller
 * can do other work meanwhile. begin() starts run(), which fills made_ step by step; the first
 * step to fail releases what was made and leaves its reason in `error`, and the later steps are
 * skipped. take() joins the thread and hands the result over once, with the context current on no
 * thread, so the taker makes it current itself. A result nobody took is released by the
 * destructor.
 */
#include "platform/ui/sdl/GlStart.h"

#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/ui/sdl/X11Calls.h"

namespace platform {

namespace {

// eglGetError reports the calling thread's last EGL call and resets it, so this has to run right
// after the failed call, on the same thread and before any clean-up.
std::string eglFailed(const char* step) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", step, eglGetError());
    return text;
}

// An OpenGL ES 2 configuration with 8-bit colour, no depth or stencil (the window draws flat
// pictures), that draws into windows of `visual` where one is given (the X window's: a surface of
// another visual is refused); the first EGL offers otherwise.
EGLConfig chooseConfig(EGLDisplay display, unsigned long visual, std::string& error) {
    // Without a visual the surface type is an empty mask, which every configuration meets. The
    // colour sizes are minimums, not exact values.
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES2_BIT,
                             EGL_SURFACE_TYPE,
                             visual ? EGL_WINDOW_BIT : 0,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_NONE};
    // Asked twice: first for the count alone, then for the configurations, when `count` becomes
    // the number really written.
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count < 1) {
        error = "no OpenGL ES 2 configuration" + std::string(visual ? " for windows" : "");
        return nullptr;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    if (count < 1) {
        error = eglFailed("eglChooseConfig");
        return nullptr;
    }
    if (!visual)
        return configs[0];
    // eglChooseConfig ignores a visual ID among the wanted attributes, so the match is made here.
    for (EGLint i = 0; i < count; ++i) {
        EGLint id = 0;
        if (eglGetConfigAttrib(display, configs[static_cast<size_t>(i)], EGL_NATIVE_VISUAL_ID, &id) &&
            static_cast<unsigned long>(id) == visual)
            return configs[static_cast<size_t>(i)];
    }
    error = "no OpenGL ES 2 configuration for the window's visual";
    return nullptr;
}

}  // namespace

// Matches whole names only. Looking for EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image", the
// first hit is followed by '_' and passed over; the second has a space before it and the end of
// the list after it. A null list has no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0'))
            return true;
    return false;
}

// Undone in reverse: the drawer's GL objects need the context current, the context needs the
// display, and EGL uses the X connection until it is terminated. The handles are then cleared, so
// a second call does nothing; `error` is kept.
void StartedGl::release() {
    if (display != EGL_NO_DISPLAY) {
        if (context != EGL_NO_CONTEXT) {
            if (drawer.ready() && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
                drawer.destroy();
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        eglTerminate(display);
        eglReleaseThread();
    }
    if (x)
        x11Calls().closeDisplay(x);
    x = nullptr;
    display = EGL_NO_DISPLAY;
    config = nullptr;
    context = EGL_NO_CONTEXT;
    drawer = GlPresenter{};
}

GlStart::GlStart(std::string displayName, unsigned long visual)
    : displayName_(std::move(displayName)), visual_(visual) {}

// Joined first: run() writes made_ until it ends, and destroying a joinable std::thread terminates
// the program.
GlStart::~GlStart() {
    if (thread_.joinable())
        thread_.join();
    if (!taken_)
        made_.release();
}

void GlStart::begin(std::function<void()> done) {
    if (begun())
        return;
    // Stored before the thread starts, so run() reads it without a lock.
    done_ = std::move(done);
    thread_ = std::thread([this] { run(); });
}

// Starts the work if nobody has, and blocks until it ends. A second call gets an empty result with
// an error.
StartedGl GlStart::take() {
    begin();
    if (thread_.joinable())
        thread_.join();
    if (taken_) {
        StartedGl none;
        none.error = "OpenGL ES was taken already";
        return none;
    }
    taken_ = true;
    return std::move(made_);
}

void GlStart::run() {
    StartedGl& gl = made_;
    auto fail = [&gl](std::string why) {
        gl.release();
        gl.error = std::move(why);
    };
    // Client extensions are asked for without a display, as they decide which platform one can be
    // had from.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!displayName_.empty()) {
        const X11Calls& x = x11Calls();
        gl.x = x.xlib ? x.openDisplay(displayName_.c_str()) : nullptr;
        if (!gl.x)
            fail("cannot open an X connection for EGL");
        else if (!hasExtension(client, "EGL_KHR_platform_x11") &&
                 !hasExtension(client, "EGL_EXT_platform_x11"))
            fail("EGL has no X11 platform");
        else
            gl.display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gl.x, nullptr);
    } else if (!hasExtension(client, "EGL_MESA_platform_surfaceless")) {
        fail("EGL has no surfaceless platform");
    } else {
        gl.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (gl.error.empty() && gl.display == EGL_NO_DISPLAY)
        fail(eglFailed("eglGetPlatformDisplay"));
    if (gl.error.empty() && !eglInitialize(gl.display, nullptr, nullptr)) {
        const std::string why = eglFailed("eglInitialize");
        gl.display = EGL_NO_DISPLAY;  // not initialised: nothing to terminate
        fail(why);
    }
    // The context is made current on no surface here, and the copy path draws off-screen in it.
    if (gl.error.empty() &&
        !hasExtension(eglQueryString(gl.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        fail("EGL lacks EGL_KHR_surfaceless_context");
    if (gl.error.empty() && !eglBindAPI(EGL_OPENGL_ES_API))
        fail(eglFailed("eglBindAPI"));
    std::string why;
    if (gl.error.empty() && !(gl.config = chooseConfig(gl.display, visual_, why)))
        fail(why);
    if (gl.error.empty()) {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        gl.context = eglCreateContext(gl.display, gl.config, EGL_NO_CONTEXT, attributes);
        if (gl.context == EGL_NO_CONTEXT)
            fail(eglFailed("eglCreateContext"));
    }
    if (gl.error.empty() && !eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.context))
        fail(eglFailed("eglMakeCurrent"));
    // Both the renderer's name and the drawer's program need the context current.
    if (gl.error.empty()) {
        gl.renderer = GlPresenter::rendererName();
        if (!gl.drawer.init(&why))
            fail(why);
    }
    if (gl.error.empty()) {
        // Released here, for the main thread to make current.
        eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // Frees EGL's state for this thread, which is about to end.
        eglReleaseThread();
    }
    // Set on failure too, and before done_, which runs on this worker thread and so must not call
    // take(): that would join the thread from itself.
    finished_.store(true, std::memory_order_release);
    if (done_)
        done_();
}

}  // namespace platform
