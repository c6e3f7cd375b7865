#pragma once
// What the X server shows of a test's window, found by its title: whether it is shown (mapped and
// viewable) and the pixels it shows there; and another window laid over it and taken away again.
// Xlib only; for the window tests and their watcher.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xwindows {

// Seconds of the monotonic clock.
inline double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

inline void sleepFor(double seconds) {
    if (seconds > 0)
        usleep(static_cast<useconds_t>(seconds * 1e6));
}

// Asks the window manager to maximise the window (or to restore it), as the title bar's button
// does: a message to the root window, sent at once.
inline void askMaximised(Display* display, Window window, bool maximised) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = maximised ? 1 : 0;  // add or remove
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(display);
}

// The window named `title`, searched down from `from` (a window manager puts the application's
// window inside a frame of its own); 0: none.
inline Window findWindow(Display* display, Window from, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, from, &name) && name) {
        const bool found = std::string(name) == title;
        XFree(name);
        if (found)
            return from;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, from, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = findWindow(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

// The window named `title` among the root window's children that the X server shows (0: none).
inline Window shownWindow(Display* display, const char* title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(display, children[i], &name) && name && std::string(name) == title &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

// The pixels (0xRRGGBB, rows top-down) the X server shows in the rectangle of the window; empty
// when it cannot be read (the window went, or the rectangle leaves it).
inline std::vector<uint32_t> pixelsOf(Display* display, Window window, int x, int y, int w, int h) {
    std::vector<uint32_t> pixels;
    if (!window || w < 1 || h < 1)
        return pixels;
    // A window that goes meanwhile makes the read fail with an error, not end the program.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSync(display, False);
    if (XImage* image = XGetImage(display, window, x, y, w, h, AllPlanes, ZPixmap)) {
        pixels.reserve(static_cast<size_t>(w) * h);
        // 32-bit words of the server's byte order read as they lie; any other form pixel by pixel.
        const bool words = image->bits_per_pixel == 32 && std::endian::native == std::endian::little &&
                           image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                           image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
        for (int row = 0; row < h; ++row) {
            const auto* line = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(row) *
                                                                                   image->bytes_per_line);
            for (int column = 0; column < w; ++column)
                pixels.push_back(
                    (words ? line[column] : static_cast<uint32_t>(XGetPixel(image, column, row))) & 0xFFFFFF);
        }
        XDestroyImage(image);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return pixels;
}

// A white window over the whole screen, without a window manager's say, shown while `meanwhile`
// runs and then taken away: what it covered is exposed again.
inline void coverAndUncover(Display* display, const std::function<void()>& meanwhile = {}) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    Window cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 4000, 4000, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    if (meanwhile)
        meanwhile();
    XUnmapWindow(display, cover);
    XDestroyWindow(display, cover);
    XSync(display, False);
}

}  // namespace xwindows
