#pragma once
// Finding the host's window on the benchmark's X server.
#include <X11/Xlib.h>

#include <string>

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

}  // namespace benchapp
