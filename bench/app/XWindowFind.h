#pragma once
// Finding the host's window on the benchmark's X server, and waiting for it to settle at a size.
#include <X11/Xlib.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "ChildRun.h"

namespace benchapp {

// The top-level window with the title that the X server shows, or 0. The host opens its window
// hidden and maps it with its first frame: an unmapped window cannot be read (X_GetImage fails
// with BadMatch, which would end the program).
inline Window findWindow(Display* display, const char* title) {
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

// Seconds on the monotonic clock.
inline double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Waits until the host's main thread has been still for a quarter of a second with the window at
// w x h (at most `limit` seconds); answers its CPU seconds then (negative: the host went).
inline double settledAt(Display* display, Window window, pid_t host, int w, int h, double limit) {
    const double start = now();
    double last = threadCpuSeconds(host, host), stillSince = now();
    while (now() - start < limit) {
        usleep(20000);
        const double cpu = threadCpuSeconds(host, host);
        if (cpu < 0)
            return -1;
        XWindowAttributes attributes{};
        const bool sized = XGetWindowAttributes(display, window, &attributes) && attributes.width == w &&
                           attributes.height == h;
        if (cpu != last || !sized) {
            last = cpu;
            stillSince = now();
        } else if (now() - stillSince >= 0.25) {
            return cpu;
        }
    }
    return last;
}

// The host's window with the title once it shows (within 10 s) and settles at w x h (within 30 s);
// 0 when it does not, the host then ended and waited for.
inline Window settledWindow(Display* display, pid_t host, const char* title, int w, int h) {
    Window window = 0;
    for (int i = 0; i < 500 && !window; ++i) {
        usleep(20000);
        window = findWindow(display, title);
    }
    if (!window || settledAt(display, window, host, w, h, 30) < 0) {
        kill(host, SIGTERM);
        waitChild(host);
        return 0;
    }
    return window;
}

}  // namespace benchapp
