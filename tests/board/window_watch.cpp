// Watches what the X server shows of the window named TITLE, from before it is mapped until it
// goes (or LIMIT seconds pass), as a user at the screen would see it, and says what came first.
// Each look reads rows and columns across the window at once and judges it along them: pure
// black along all of them is a black window, along some of them a frame drawn in part (the table
// in one corner of a black window, a black band along a new edge); neither is a whole frame. The
// window passes when what it showed first was a whole frame of the expected shape (landscape:
// wider than high, portrait: higher than wide), with no black look at all before it (the window
// is mapped with that frame already on the server), and no frame in part came before or after
// it. Each change of what it shows is printed with its time.
//   usage: window_watch TITLE landscape|portrait LIMIT
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/board/XWindows.h"

namespace {

using xwindows::now;

enum class Look { Whole, Black, Part };

const char* nameOf(Look look) {
    return look == Look::Whole ? "whole" : look == Look::Black ? "black" : "drawn in part";
}

// Along the rows and columns at a tenth, a quarter, the middle, three quarters and nine tenths,
// read from the X server in one grab (so all of one moment): only those lines, not the whole window,
// so a look every few milliseconds costs the server and the watcher little. Nothing when the window
// went or took another size meanwhile.
struct Seen {
    Look look;
    int w, h;
};
std::optional<Seen> look(Display* display, Window window) {
    XGrabServer(display);
    XWindowAttributes attributes{};
    const bool sized = XGetWindowAttributes(display, window, &attributes);
    const int w = attributes.width, h = attributes.height;
    int black = 0, lines = 0;
    bool read = sized;
    for (double at : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        if (!read)
            break;
        const int y = static_cast<int>(at * (h - 1)), x = static_cast<int>(at * (w - 1));
        const std::vector<uint32_t> row = xwindows::pixelsOf(display, window, 0, y, w, 1);
        const std::vector<uint32_t> column = xwindows::pixelsOf(display, window, x, 0, 1, h);
        if (row.size() != static_cast<size_t>(w) || column.size() != static_cast<size_t>(h)) {
            read = false;
            break;
        }
        const auto dark = [](const std::vector<uint32_t>& line) {
            return std::all_of(line.begin(), line.end(), [](uint32_t p) { return p == 0; });
        };
        black += dark(row) + dark(column);
        lines += 2;
    }
    XUngrabServer(display);
    XFlush(display);
    if (!read)
        return std::nullopt;
    return Seen{black == lines ? Look::Black : black > 0 ? Look::Part : Look::Whole, w, h};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_watch TITLE landscape|portrait LIMIT\n");
        return 2;
    }
    const char* title = argv[1];
    const std::string shape = argv[2];
    const double limit = std::atof(argv[3]);
    // A window that goes between two requests is no fault of the watcher's.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_watch: no X display\n");
        return 2;
    }
    std::vector<std::string> faults;
    bool seen = false, whole = false;
    std::string last;
    const double start = now();
    while (now() - start < limit && faults.empty()) {
        const double t = now() - start;  // when the look was asked for
        const Window window = xwindows::shownWindow(display, title);
        const std::optional<Seen> looked = window ? look(display, window) : std::nullopt;
        if (!looked) {
            if (seen && !window)
                break;  // the run is over
            usleep(2000);
            continue;  // not shown yet, or it went meanwhile
        }
        seen = true;
        const Look seenNow = looked->look;
        const int w = looked->w, h = looked->h;
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        if (const std::string what = std::string(nameOf(seenNow)) + " " + size; what != last) {
            std::printf("%.3f s: %s\n", t, what.c_str());
            last = what;
        }
        const bool shaped = shape == "landscape" ? w > h : h > w;
        if (!whole && !shaped)
            faults.push_back("shown " + size + " before its first frame (" + shape + " expected)");
        if (seenNow == Look::Part)
            faults.push_back(std::string("a frame drawn in part shown ") + (whole ? "after" : "before") +
                             " the first whole one");
        if (!whole && seenNow == Look::Black)
            faults.push_back("shown black before its first frame");
        whole = whole || (seenNow == Look::Whole && shaped);
        usleep(2000);
    }
    XCloseDisplay(display);
    if (!seen)
        faults.push_back("the window was never shown");
    else if (!whole && faults.empty())
        faults.push_back("no whole frame was shown");
    for (const auto& fault : faults)
        std::printf("fault: %s\n", fault.c_str());
    return faults.empty() ? 0 : 1;
}
