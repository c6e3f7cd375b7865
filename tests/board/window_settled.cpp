// Whether the window with X id ID shows a stale picture once it has settled: waits until what the
// X server shows of it (and its size) stays the same for a second and a half (at most 20 s), then
// lays another window over all of it and takes it away, so the window draws itself whole again,
// and compares what it shows then with what it showed before. A settled window whose picture
// changes that way showed something other than its own frame (the corner of an earlier, larger
// frame, or a frame placed wrong). Prints one line: the size and the count of differing pixels.
// Exit status: 0 same, 1 stale, 2 no display or no such window. For scripts/check-window-resizes.sh.
//   usage: window_settled ID
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/board/XWindows.h"

int main(int argc, char** argv) {
    Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        std::fprintf(stderr, "usage: window_settled ID (with an X display)\n");
        return 2;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int screenW = DisplayWidth(display, DefaultScreen(display)),
              screenH = DisplayHeight(display, DefaultScreen(display));
    // The part of the window on the screen (a larger one is read where it shows).
    auto onScreen = [&](int& w, int& h) {
        XWindowAttributes attributes{};
        Window child = 0;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(display, window, &attributes) ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return false;
        w = std::min(attributes.width, screenW - std::max(x, 0));
        h = std::min(attributes.height, screenH - std::max(y, 0));
        return w > 0 && h > 0;
    };
    int w = 0, h = 0;
    std::vector<uint32_t> before;
    for (int steady = 0, i = 0; steady < 15 && i < 200; ++i) {
        usleep(100000);
        int nowW = 0, nowH = 0;
        if (!onScreen(nowW, nowH)) {
            std::fprintf(stderr, "window_settled: no window %s\n", argv[1]);
            return 2;
        }
        std::vector<uint32_t> shown = xwindows::pixelsOf(display, window, 0, 0, nowW, nowH);
        steady = nowW == w && nowH == h && shown == before ? steady + 1 : 0;
        w = nowW;
        h = nowH;
        before = std::move(shown);
    }
    xwindows::coverAndUncover(display, [] { usleep(100000); });
    usleep(700000);  // the window's redraw of its exposure
    const std::vector<uint32_t> after = xwindows::pixelsOf(display, window, 0, 0, w, h);
    long differing = after.size() == before.size() ? 0 : static_cast<long>(before.size());
    for (size_t i = 0; i < after.size() && i < before.size(); ++i)
        differing += after[i] != before[i];
    std::printf("%dx%d differing %ld\n", w, h, differing);
    XCloseDisplay(display);
    return differing == 0 ? 0 : 1;
}
