// What the desktop window shows from the moment it is asked to close until it is gone, while it is
// resized from outside all along (as a user dragging its edge, through the window manager), looked
// at every few milliseconds from the root window in one server grab each: the window's state (shown,
// unmapped, destroyed), its window manager frame's, and a few rows across the window's middle as the
// screen shows them.
//
//   window_close HOST_PID sigint|close [--sizes "W H,W H,..."] [--every S] [--before S] [--limit S]
//     sigint: the host is sent SIGINT; close: the window manager is asked to close the window
//     (_NET_CLOSE_WINDOW, as its title bar's button does: the host gets WM_DELETE_WINDOW).
//     --sizes   the sizes the window is asked for in turn (default "1000 750,1300 975,900 1200")
//     --every   seconds between two sizes (default 0.04)
//     --before  seconds of resizing before the close (default 0.4)
//     --limit   seconds the window may stay on the screen after the close (default 30: a hang)
//     --flat    seconds a run of flat looks may last (default 0.1: what the X server shows by itself
//               of a new size before the window's side paints it, as the resize check allows)
// A look is flat when every pixel of those rows is one colour: what no frame of the host shows (the
// table's felt and cards, whole or scaled between black bars), and what a window shows that nothing
// paints (black, or the window manager's white); where the window no longer shows and its frame
// does, the frame's rows are looked at. Prints one line: how long the window stayed on the screen
// after the close request, and the flat looks while it or its frame did (their count and longest
// run, from the look before it to the look after). Exit status: 0 no run of flat looks longer than
// --flat and off the screen within the limit, 1 either, 2 no display or no window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/board/XWindows.h"

namespace {

using xwindows::findWindow;
using xwindows::now;
using xwindows::sleepFor;

// Whether the process runs yet (a zombie its parent has not waited for has ended).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return false;
    return line.substr(line.rfind(')') + 2, 1) != "Z";
}

int failedRequests = 0;
int countError(Display*, XErrorEvent*) {
    ++failedRequests;
    return 0;
}

enum class State { Shown, Unmapped, Destroyed };

struct Look {
    double t = 0;
    State state = State::Destroyed;
    bool frameShown = false;  // the window manager's frame (the window's first parent) is viewable
    bool flat = false;
    uint32_t colour = 0;
    int w = 0, h = 0;
};

// Whether three rows across the middle of the rectangle (root coordinates) show one colour.
bool flatRows(Display* display, int rx, int ry, int w, int h, uint32_t& colour) {
    const Window root = DefaultRootWindow(display);
    const int sw = DisplayWidth(display, DefaultScreen(display)),
              sh = DisplayHeight(display, DefaultScreen(display));
    const int x0 = std::max(0, rx), x1 = std::min(sw, rx + w);
    bool first = true, flat = true;
    for (const double at : {1.0 / 3, 0.5, 2.0 / 3}) {
        const int y = ry + static_cast<int>(h * at);
        if (x1 <= x0 || y < 0 || y >= sh)
            continue;
        XImage* row = XGetImage(display, root, x0, y, static_cast<unsigned>(x1 - x0), 1, AllPlanes, ZPixmap);
        if (!row)
            continue;
        for (int x = 0; x < x1 - x0 && flat; ++x) {
            const uint32_t pixel = static_cast<uint32_t>(XGetPixel(row, x, 0)) & 0xFFFFFF;
            if (first)
                colour = pixel;
            flat = pixel == colour;
            first = false;
        }
        XDestroyImage(row);
    }
    return !first && flat;
}

// One look, in one server grab: the window's state and size, its frame's (`frame`, the parent the
// window manager gave it), and three rows across the middle of the window (or, where the window
// no longer shows and its frame does, of the frame) as the root shows them.
Look lookAt(Display* display, Window window, Window frame, double start) {
    Look l;
    const Window root = DefaultRootWindow(display);
    XGrabServer(display);
    XSync(display, False);  // a resize's error, if the window went, is not this look's
    failedRequests = 0;
    XWindowAttributes attributes{};
    Window child = 0;
    int rx = 0, ry = 0;
    const bool exists = XGetWindowAttributes(display, window, &attributes) &&
                        XTranslateCoordinates(display, window, root, 0, 0, &rx, &ry, &child);
    XSync(display, False);
    if (exists && !failedRequests) {
        l.state = attributes.map_state == IsViewable ? State::Shown : State::Unmapped;
        l.w = attributes.width;
        l.h = attributes.height;
    }
    failedRequests = 0;
    XWindowAttributes around{};
    int fx = 0, fy = 0;
    const bool frameExists = frame && XGetWindowAttributes(display, frame, &around) &&
                             XTranslateCoordinates(display, frame, root, 0, 0, &fx, &fy, &child);
    XSync(display, False);
    l.frameShown = frameExists && !failedRequests && around.map_state == IsViewable;
    if (l.state == State::Shown)
        l.flat = flatRows(display, rx, ry, l.w, l.h, l.colour);
    else if (l.frameShown)
        l.flat = flatRows(display, fx, fy, around.width, around.height, l.colour);
    XUngrabServer(display);
    XSync(display, False);
    l.t = now() - start;
    return l;
}

void closeThroughWindowManager(Display* display, Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // a pager's or a user's request
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: window_close HOST_PID sigint|close [--sizes ...] [--every S] [--before S] "
                     "[--limit S]\n");
        return 2;
    }
    const pid_t host = static_cast<pid_t>(std::atol(argv[1]));
    const std::string how = argv[2];
    std::string sizesText = "1000 750,1300 975,900 1200";
    double every = 0.04, before = 0.4, limit = 30, flatLimit = 0.1;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sizes")
            sizesText = argv[i + 1];
        else if (option == "--every")
            every = std::atof(argv[i + 1]);
        else if (option == "--before")
            before = std::atof(argv[i + 1]);
        else if (option == "--limit")
            limit = std::atof(argv[i + 1]);
        else if (option == "--flat")
            flatLimit = std::atof(argv[i + 1]);
    }
    std::vector<std::pair<int, int>> sizes;
    std::istringstream list(sizesText);
    for (std::string size; std::getline(list, size, ',');) {
        int w = 0, h = 0;
        if (std::istringstream(size) >> w >> h && w > 0 && h > 0)
            sizes.emplace_back(w, h);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display || sizes.empty() || (how != "sigint" && how != "close")) {
        std::fprintf(stderr, "window_close: no display, no sizes or no way to close\n");
        return 2;
    }
    XSetErrorHandler(countError);
    Window window = 0;
    for (int i = 0; i < 1500 && !window; ++i) {
        if (Window found = findWindow(display, DefaultRootWindow(display), "Velmora Solitaire")) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, found, &attributes) && attributes.map_state == IsViewable)
                window = found;
        }
        if (!window && !running(host))
            break;
        if (!window)
            sleepFor(0.02);
    }
    if (!window) {
        std::fprintf(stderr, "window_close: no window\n");
        return 2;
    }
    // The window manager's frame: the window's parent while it is managed.
    Window frame = 0;
    {
        Window top = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &top, &parent, &children, &count) && parent != top)
            frame = parent;
        if (children)
            XFree(children);
    }
    const double start = now();
    double closedAt = -1, nextSize = 0;
    size_t sizeIndex = 0;
    double goneAt = -1, unmappedAt = -1, destroyedAt = -1, endedAt = -1;
    int flatLooks = 0, looks = 0;
    double flatSince = -1, longestFlat = 0, lastLook = 0;
    std::string firstFlat;
    while (now() - start < before + limit + 5) {
        const double t = now() - start;
        if (closedAt < 0 && t >= before) {
            if (how == "sigint")
                kill(host, SIGINT);
            else
                closeThroughWindowManager(display, window);
            closedAt = now() - start;
        }
        // Resized all along, before the close and after it, until the window is gone.
        if (goneAt < 0 && t >= nextSize) {
            XResizeWindow(display, window, static_cast<unsigned>(sizes[sizeIndex].first),
                          static_cast<unsigned>(sizes[sizeIndex].second));
            XFlush(display);
            sizeIndex = (sizeIndex + 1) % sizes.size();
            nextSize = t + every;
        }
        const Look l = lookAt(display, window, frame, start);
        if (closedAt >= 0) {
            ++looks;
            if ((l.state == State::Shown || l.frameShown) && l.flat) {
                ++flatLooks;
                if (flatSince < 0)
                    flatSince = lastLook;
                longestFlat = std::max(longestFlat, l.t - flatSince);
                if (firstFlat.empty()) {
                    char text[96];
                    std::snprintf(text, sizeof text, "%06x in the %s at %.3f s, %dx%d", l.colour,
                                  l.state == State::Shown ? "window" : "frame", l.t - closedAt, l.w, l.h);
                    firstFlat = text;
                }
            } else {
                // A run of flat looks lasted from the look before its first to the look after it.
                if (flatSince >= 0)
                    longestFlat = std::max(longestFlat, l.t - flatSince);
                flatSince = -1;
            }
            if (l.state != State::Shown && unmappedAt < 0)
                unmappedAt = l.t;
            if (l.state == State::Destroyed && destroyedAt < 0)
                destroyedAt = l.t;
            // Off the screen: neither the window nor its frame shows.
            if (goneAt < 0 && l.state != State::Shown && !l.frameShown)
                goneAt = l.t;
        }
        lastLook = l.t;
        if (closedAt >= 0 && endedAt < 0 && !running(host))
            endedAt = now() - start;
        if (goneAt >= 0 && endedAt >= 0)
            break;
        if (closedAt >= 0 && goneAt < 0 && now() - start - closedAt > limit)
            break;
        sleepFor(0.003);
    }
    auto since = [closedAt](double t) { return t < 0 ? -1.0 : t - closedAt; };
    std::printf(
        "close by %s: off the screen %.3f s after the request (unmapped %.3f, destroyed %.3f, "
        "process ended %.3f), %d looks, %d flat while shown (the longest run %.0f ms%s%s)\n",
        how.c_str(), since(goneAt), since(unmappedAt), since(destroyedAt), since(endedAt), looks, flatLooks,
        longestFlat * 1e3, firstFlat.empty() ? "" : ", first ", firstFlat.c_str());
    XCloseDisplay(display);
    return longestFlat > flatLimit || goneAt < 0 ? 1 : 0;
}
