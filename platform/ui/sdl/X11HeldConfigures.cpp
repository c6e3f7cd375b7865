#include "platform/ui/sdl/X11HeldConfigures.h"

#ifndef VELMORA_TEST_HOOKS

// What ships: no hold, and nothing of Xlib's replaced.
namespace platform {
void holdSdlConfiguresIfAsked(SDL_Window*, int, int) {}
void releaseSdlConfigures() {}
}  // namespace platform

#else

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Assert.h"

namespace platform {

namespace {

// Xlib's conversion of an event from the wire (its third argument an xEvent, which only Xlib reads).
using WireToEvent = Bool (*)(Display*, XEvent*, void*);
using SetWireToEvent = WireToEvent (*)(Display*, int, WireToEvent);
using DisplayLock = void (*)(Display*);

// Set on the main thread before the conversion below is put in place; read by whichever thread
// reads SDL's connection, under its display lock.
WireToEvent xlibConversion = nullptr;
std::atomic<bool> holding{false};
std::atomic< ::Window> heldWindow{0};
std::atomic<int> shownW{0}, shownH{0};
std::atomic<long> dropped{0};

// Xlib's conversion, and a configure of the held window at another size than it was shown at not
// queued (False: Xlib drops the event).
Bool convertOrDrop(Display* display, XEvent* event, void* wire) {
    if (!xlibConversion(display, event, wire))
        return False;
    if (holding.load() && event->type == ConfigureNotify && event->xconfigure.window == heldWindow.load() &&
        (event->xconfigure.width != shownW.load() || event->xconfigure.height != shownH.load())) {
        dropped.fetch_add(1);
        return False;
    }
    return True;
}

}  // namespace

void holdSdlConfiguresIfAsked(SDL_Window* window, int w, int h) {
    const char* asked = std::getenv("VELMORA_HOLD_SDL_CONFIGURES");
    if (!asked || std::strcmp(asked, "1") != 0 || xlibConversion)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    auto set = handle ? reinterpret_cast<SetWireToEvent>(dlsym(handle, "XESetWireToEvent")) : nullptr;
    auto lock = handle ? reinterpret_cast<DisplayLock>(dlsym(handle, "XLockDisplay")) : nullptr;
    auto unlock = handle ? reinterpret_cast<DisplayLock>(dlsym(handle, "XUnlockDisplay")) : nullptr;
    if (!set || !lock || !unlock || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display) {
        logLine("window", "cannot hold SDL's configures: no X11 window");
        return;
    }
    heldWindow = info.info.x11.window;
    shownW = w;
    shownH = h;
    holding = true;
    // The conversion Xlib had is kept, and called first for every configure: no thread reads the
    // connection until it is.
    lock(info.info.x11.display);
    xlibConversion = set(info.info.x11.display, ConfigureNotify, convertOrDrop);
    unlock(info.info.x11.display);
    if (!xlibConversion) {
        holding = false;
        return;
    }
    logLine("window", "SDL's configures of another size than %dx%d held (VELMORA_HOLD_SDL_CONFIGURES)", w, h);
}

void releaseSdlConfigures() {
    if (holding.exchange(false))
        logLine("window", "SDL's configures released, %ld dropped", dropped.load());
}

}  // namespace platform

#endif  // VELMORA_TEST_HOOKS
