// How long the desktop window shows an unfilled area when it grows under a window manager (openbox
// paints the area its frame gains in its own colour, then gives the window the size; the window's
// side of the X server paints the last frame scaled to it): looked at every millisecond or so from
// the root window, each look in one server grab reading the window's size and two strips of the
// area it gained (a row across the new columns at half its height, a column down the new rows at
// half its width). A strip of one colour is unfilled: no frame of the host shows one there (the
// table's picture, whole or scaled, shows felt and cards across it).
//
//   window_grow HOST_PID [--from "W H"] [--to "W H,...|maximise"] [--rounds N] [--settle S]
//     Each round: the window is asked for --from and left to settle (--settle seconds, default 1.5),
//     then for each size of --to in turn (maximise: through the window manager, _NET_WM_STATE)
//     and looked at until it shows its new size filled (at most 2 s), then asked for --from again.
// Prints one line a grow (how long the window showed an unfilled area at its new size, and in how
// many looks) and the median and largest over all grows. Exit status 2: no display or no window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/board/XWindows.h"

namespace {

using xwindows::askMaximised;
using xwindows::findWindow;
using xwindows::now;
using xwindows::sleepFor;

// Whether the pixels of the root's rectangle are all one colour (`colour`); false for an empty one.
bool flat(Display* display, int x, int y, int w, int h, unsigned long& colour) {
    const int sw = DisplayWidth(display, DefaultScreen(display)),
              sh = DisplayHeight(display, DefaultScreen(display));
    const int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(sw, x + w), y1 = std::min(sh, y + h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool same = true;
    for (int row = 0; row < y1 - y0 && same; ++row)
        for (int column = 0; column < x1 - x0 && same; ++column)
            same = XGetPixel(image, column, row) == first;
    XDestroyImage(image);
    colour = first & 0xFFFFFF;
    return same;
}

std::string hex(unsigned long colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%06lx", colour);
    return text;
}

struct Look {
    double t = 0;
    int w = 0, h = 0;
    bool unfilled = false;
    unsigned long colour = 0;  // of the unfilled strip
};

// The window's size and whether the area beyond w0 x h0 shows a strip of one colour, in one grab.
Look lookAt(Display* display, Window window, int w0, int h0) {
    Look l;
    XGrabServer(display);
    XWindowAttributes attributes{};
    Window child = 0;
    int rx = 0, ry = 0;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rx, &ry, &child)) {
        l.w = attributes.width;
        l.h = attributes.height;
        if (l.w > w0)
            l.unfilled = flat(display, rx + w0, ry + l.h / 2, l.w - w0, 1, l.colour);
        if (l.h > h0 && !l.unfilled)
            l.unfilled = flat(display, rx + l.w / 2, ry + h0, 1, l.h - h0, l.colour);
    }
    XUngrabServer(display);
    XSync(display, False);
    l.t = now();
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: window_grow HOST_PID [--from \"W H\"] [--to \"W H,...|maximise\"] "
                     "[--rounds N] [--settle S]\n");
        return 2;
    }
    std::string fromText = "1000 750", toText = "1440 1080,2880 2160,maximise";
    int rounds = 3;
    double settle = 1.5;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--from")
            fromText = argv[i + 1];
        else if (option == "--to")
            toText = argv[i + 1];
        else if (option == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (option == "--settle")
            settle = std::atof(argv[i + 1]);
    }
    int fromW = 0, fromH = 0;
    std::istringstream(fromText) >> fromW >> fromH;
    std::vector<std::string> targets;
    std::istringstream list(toText);
    for (std::string target; std::getline(list, target, ',');)
        targets.push_back(target);
    Display* display = XOpenDisplay(nullptr);
    if (!display || fromW < 1 || fromH < 1 || targets.empty()) {
        std::fprintf(stderr, "window_grow: no display or no sizes\n");
        return 2;
    }
    Window window = 0;
    for (int i = 0; i < 1500 && !window; ++i) {
        if (Window found = findWindow(display, DefaultRootWindow(display), "Velmora Solitaire")) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, found, &attributes) && attributes.map_state == IsViewable)
                window = found;
        }
        if (!window)
            sleepFor(0.02);
    }
    if (!window) {
        std::fprintf(stderr, "window_grow: no window\n");
        return 2;
    }
    std::vector<double> unfilledTimes;
    for (int round = 0; round < rounds; ++round)
        for (const std::string& target : targets) {
            XResizeWindow(display, window, static_cast<unsigned>(fromW), static_cast<unsigned>(fromH));
            XFlush(display);
            sleepFor(settle);
            XWindowAttributes before{};
            XGetWindowAttributes(display, window, &before);
            const double asked = now();
            if (target == "maximise") {
                askMaximised(display, window, true);
            } else {
                int w = 0, h = 0;
                std::istringstream(target) >> w >> h;
                XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
                XFlush(display);
            }
            double grown = -1, filled = -1;
            int unfilledLooks = 0, looks = 0;
            unsigned long colour = 0;
            Look last;
            while (now() - asked < 2) {
                const Look l = lookAt(display, window, before.width, before.height);
                ++looks;
                last = l;
                const bool larger = l.w > before.width || l.h > before.height;
                if (larger && grown < 0)
                    grown = l.t;
                if (larger && l.unfilled) {
                    ++unfilledLooks;
                    colour = l.colour;
                } else if (larger && filled < 0) {
                    filled = l.t;
                    break;
                }
                usleep(500);
            }
            // From the first look at the new size to the first filled one (0 when the first was).
            const double unfilled = grown < 0 ? -1 : filled < 0 ? now() - grown : filled - grown;
            if (grown >= 0)
                unfilledTimes.push_back(unfilledLooks > 0 ? unfilled : 0);
            std::printf(
                "round %d %s: %dx%d, grown %.1f ms after the request, unfilled for %.1f ms (%d of %d "
                "looks%s)%s\n",
                round, target.c_str(), last.w, last.h, grown < 0 ? -1 : (grown - asked) * 1e3,
                unfilledLooks > 0 ? unfilled * 1e3 : 0.0, unfilledLooks, looks,
                unfilledLooks > 0 ? (", the last " + hex(colour)).c_str() : "",
                filled < 0 ? ", never filled" : "");
            if (target == "maximise") {
                askMaximised(display, window, false);
                sleepFor(0.3);
            }
            std::fflush(stdout);
        }
    std::sort(unfilledTimes.begin(), unfilledTimes.end());
    if (!unfilledTimes.empty())
        std::printf("unfilled: median %.1f ms, largest %.1f ms, in %zu grows (%ld with any)\n",
                    unfilledTimes[unfilledTimes.size() / 2] * 1e3, unfilledTimes.back() * 1e3,
                    unfilledTimes.size(),
                    static_cast<long>(std::count_if(unfilledTimes.begin(), unfilledTimes.end(),
                                                    [](double t) { return t > 0; })));
    XCloseDisplay(display);
    return 0;
}
