// The SDL functions the window uses, loaded from libSDL2 at their first call instead of linked:
// SDL pulls in some twenty-five libraries of its own (audio servers, Wayland, D-Bus, ...) that a
// headless launch would otherwise map and relocate before its first frame. Each function here
// has SDL's own signature (SDL.h declares them) and forwards to the library's; without the
// library every call that reports a status fails (-1, SDL's error), SDL_GetError says why, and
// the rest answer zero, null or nothing. VELMORA_SDL2_LIBRARY names another file to load.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

const char* libraryName() {
    const char* chosen = std::getenv("VELMORA_SDL2_LIBRARY");
    return chosen && *chosen ? chosen : kLibrary;
}

struct Library {
    void* handle = nullptr;
    std::string error;
};

// Opened once, on the first call, and kept for the life of the process (SDL's own exit hooks
// and the display drivers it loads stay valid).
const Library& library() {
    static const Library loaded = [] {
        Library l;
        l.handle = dlopen(libraryName(), RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char* why = dlerror();
            l.error = std::string("SDL2 could not be loaded: ") + (why ? why : libraryName());
        }
        return l;
    }();
    return loaded;
}

void* symbol(const char* name) {
    const Library& l = library();
    return l.handle ? dlsym(l.handle, name) : nullptr;
}

// What a call answers without the library: a failed status where SDL answers one.
template <class R>
R missing(bool status) {
    if constexpr (std::is_same_v<R, int>)
        return status ? -1 : 0;
    else if constexpr (!std::is_void_v<R>)
        return R{};
}

}  // namespace

// ret: the return type; params: the parameter list; args: the call's arguments; status: whether
// an int answer is a status (0 success, negative error) rather than a count.
#define VELMORA_SDL_FORWARD_AS(status, ret, name, params, args)         \
    extern "C" ret SDLCALL name params {                                \
        using Real = ret(SDLCALL*) params;                              \
        static const Real real = reinterpret_cast<Real>(symbol(#name)); \
        if (!real)                                                      \
            return missing<ret>(status);                                \
        return real args;                                               \
    }
#define VELMORA_SDL_FORWARD(ret, name, params, args) VELMORA_SDL_FORWARD_AS(true, ret, name, params, args)
#define VELMORA_SDL_FORWARD_COUNT(ret, name, params, args) \
    VELMORA_SDL_FORWARD_AS(false, ret, name, params, args)

extern "C" const char* SDLCALL SDL_GetError(void) {
    using Real = const char*(SDLCALL*)(void);
    static const Real real = reinterpret_cast<Real>(symbol("SDL_GetError"));
    return real ? real() : library().error.c_str();
}

VELMORA_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
VELMORA_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), ())
VELMORA_SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
VELMORA_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
VELMORA_SDL_FORWARD(int, SDL_GetCurrentDisplayMode, (int displayIndex, SDL_DisplayMode* mode),
                    (displayIndex, mode))
VELMORA_SDL_FORWARD(SDL_Window*, SDL_CreateWindow,
                    (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
VELMORA_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
VELMORA_SDL_FORWARD(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h), (window, w, h))
VELMORA_SDL_FORWARD(void, SDL_SetWindowMaximumSize, (SDL_Window * window, int w, int h), (window, w, h))
VELMORA_SDL_FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
VELMORA_SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
VELMORA_SDL_FORWARD(void, SDL_ShowWindow, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(void, SDL_HideWindow, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info))
VELMORA_SDL_FORWARD(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
VELMORA_SDL_FORWARD(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
VELMORA_SDL_FORWARD(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
VELMORA_SDL_FORWARD(int, SDL_GL_SetSwapInterval, (int interval), (interval))
VELMORA_SDL_FORWARD(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
VELMORA_SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
VELMORA_SDL_FORWARD(int, SDL_UpdateWindowSurfaceRects,
                    (SDL_Window * window, const SDL_Rect* rects, int numrects), (window, rects, numrects))
VELMORA_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
                    (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
                    (pixels, width, height, depth, pitch, format))
VELMORA_SDL_FORWARD(SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface * src, Uint32 format, Uint32 flags),
                    (src, format, flags))
VELMORA_SDL_FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
VELMORA_SDL_FORWARD(int, SDL_SetSurfaceBlendMode, (SDL_Surface * surface, SDL_BlendMode mode),
                    (surface, mode))
VELMORA_SDL_FORWARD(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b),
                    (format, r, g, b))
VELMORA_SDL_FORWARD(int, SDL_FillRect, (SDL_Surface * dst, const SDL_Rect* rect, Uint32 color),
                    (dst, rect, color))
VELMORA_SDL_FORWARD(int, SDL_UpperBlit,
                    (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
                    (src, srcrect, dst, dstrect))
VELMORA_SDL_FORWARD(int, SDL_SoftStretch,
                    (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, const SDL_Rect* dstrect),
                    (src, srcrect, dst, dstrect))
VELMORA_SDL_FORWARD_COUNT(int, SDL_PollEvent, (SDL_Event * event), (event))
VELMORA_SDL_FORWARD(void, SDL_PumpEvents, (void), ())
VELMORA_SDL_FORWARD_COUNT(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
VELMORA_SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event))
VELMORA_SDL_FORWARD(Uint32, SDL_RegisterEvents, (int numevents), (numevents))
VELMORA_SDL_FORWARD(void, SDL_StartTextInput, (void), ())
VELMORA_SDL_FORWARD_COUNT(int, SDL_NumSensors, (void), ())
VELMORA_SDL_FORWARD(SDL_SensorType, SDL_SensorGetDeviceType, (int device_index), (device_index))
VELMORA_SDL_FORWARD(SDL_Sensor*, SDL_SensorOpen, (int device_index), (device_index))
VELMORA_SDL_FORWARD(int, SDL_SensorGetData, (SDL_Sensor * sensor, float* data, int num_values),
                    (sensor, data, num_values))
VELMORA_SDL_FORWARD(void, SDL_SensorUpdate, (void), ())
VELMORA_SDL_FORWARD(void, SDL_SensorClose, (SDL_Sensor * sensor), (sensor))
