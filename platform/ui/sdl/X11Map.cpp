#include "platform/ui/sdl/X11Map.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <bit>

#include "platform/ui/sdl/X11Calls.h"

namespace platform {

namespace {

// Runs `change` (a map or a resize of the window to w x h) while the window's background is a
// pixmap of `pixels`; false, with nothing done, where that cannot be had.
bool withPicture(SDL_Window* window, const std::vector<uint32_t>& pixels, int w, int h, bool sized,
                 void (*change)(SDL_Window*, int, int)) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w < 1 || h < 1 || pixels.size() != static_cast<size_t>(w) * h ||
        !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    const X11Calls& x = x11Calls();
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    XWindowAttributes attributes{};
    if (!x.xlib || !display || !x.getWindowAttributes(display, xwindow, &attributes) || !attributes.visual ||
        (sized && (attributes.width != w || attributes.height != h)) ||
        (attributes.depth != 24 && attributes.depth != 32) || attributes.visual->red_mask != 0xFF0000 ||
        attributes.visual->green_mask != 0xFF00 || attributes.visual->blue_mask != 0xFF)
        return false;
    // Opaque words for a visual of depth 32, which reads the top byte as alpha; one of depth 24
    // ignores it, and takes the picture as it is (no copy of a whole frame).
    std::vector<uint32_t> opaque;
    if (attributes.depth == 32) {
        opaque.resize(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            opaque[i] = pixels[i] | 0xFF000000u;
    }
    // XPutImage only reads the image's data.
    char* data =
        reinterpret_cast<char*>(const_cast<uint32_t*>(opaque.empty() ? pixels.data() : opaque.data()));
    const Pixmap picture = x.createPixmap(display, xwindow, static_cast<unsigned>(w),
                                          static_cast<unsigned>(h), static_cast<unsigned>(attributes.depth));
    GC gc = picture ? x.createGC(display, picture, 0, nullptr) : nullptr;
    XImage* image =
        gc ? x.createImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                           data, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4)
           : nullptr;
    if (image)
        image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;  // our words
    if (!image) {
        if (gc)
            x.freeGC(display, gc);
        if (picture)
            x.freePixmap(display, picture);
        return false;
    }
    x.putImage(display, picture, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    image->data = nullptr;  // the words are ours
    XDestroyImage(image);
    x.freeGC(display, gc);
    // The server paints a window's background as it maps it, and all of it after a size change
    // where the window forgets its contents: the picture is there from the first moment the
    // window is seen at that size.
    x.setBackgroundPixmap(display, xwindow, picture);
    XSetWindowAttributes forget{};
    forget.bit_gravity = ForgetGravity;
    x.changeAttributes(display, xwindow, CWBitGravity, &forget);
    change(window, w, h);
    // No background from now on (as SDL makes its windows): an exposure or a size change the
    // window system makes keeps what shows until the window's next frame, drawn whole.
    x.setBackgroundPixmap(display, xwindow, None);
    XSetWindowAttributes kept{};
    kept.bit_gravity = attributes.bit_gravity;
    x.changeAttributes(display, xwindow, CWBitGravity, &kept);
    x.freePixmap(display, picture);
    x.flush(display);
    return true;
}

}  // namespace

bool serverWindowSize(SDL_Window* window, int& w, int& h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const X11Calls& x = x11Calls();
    if (!x.xlib || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    ::Window root = 0;
    int left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!x.getGeometry(info.info.x11.display, info.info.x11.window, &root, &left, &top, &width, &height,
                       &border, &depth) ||
        width < 1 || height < 1)
        return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

bool serverWindowSizeAllRead(SDL_Window* window, int& w, int& h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return serverWindowSize(window, w, h) && SDL_GetWindowWMInfo(window, &info) &&
           x11Calls().eventsQueued(info.info.x11.display, QueuedAlready) == 0;
}

bool tellSdlTheSize(SDL_Window* window, int w, int h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const X11Calls& x = x11Calls();
    if (!x.xlib || w < 1 || h < 1 || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    ::Window child = 0;
    int left = 0, top = 0;
    if (!x.translateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &left, &top, &child))
        return false;
    // SDL takes a size from a configure only when it differs from the last it read: one a pixel
    // taller first, then the size. With no event mask the events go to the window's creator alone
    // (SDL's connection), not to the window manager or the resize watch.
    for (const int taller : {1, 0}) {
        XEvent e{};
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.display = display;
        e.xconfigure.event = xwindow;
        e.xconfigure.window = xwindow;
        e.xconfigure.x = left;  // a synthetic configure's place is the root's
        e.xconfigure.y = top;
        e.xconfigure.width = w;
        e.xconfigure.height = h + taller;
        e.xconfigure.above = None;
        x.sendEvent(display, xwindow, False, 0, &e);
    }
    x.sync(display, False);
    return true;
}

void keepContentsOnServer(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const X11Calls& x = x11Calls();
    if (!x.xlib || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return;
    XSetWindowAttributes kept{};
    kept.backing_store = WhenMapped;
    x.changeAttributes(info.info.x11.display, info.info.x11.window, CWBackingStore, &kept);
    x.flush(info.info.x11.display);
}

bool showWithPicture(SDL_Window* window, const std::vector<uint32_t>& pixels, int w, int h) {
    return withPicture(window, pixels, w, h, true,
                       [](SDL_Window* shown, int, int) { SDL_ShowWindow(shown); });
}

bool resizeWithPicture(SDL_Window* window, const std::vector<uint32_t>& pixels, int w, int h) {
    return withPicture(window, pixels, w, h, false, [](SDL_Window* resized, int width, int height) {
        SDL_SetWindowSize(resized, width, height);
    });
}

}  // namespace platform
