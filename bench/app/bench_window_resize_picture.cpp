// What a user sees of a resize of the desktop window, timed from outside: on an Xvfb of the
// benchmark's own with a 3840 x 2160 screen and no window manager (the window takes a size at once),
// the release host runs the tablet held sideways, launched at 1024 x 768; the benchmark resizes its
// window through the X server, as a drag of its edge or a maximise does, to W x H and back, and looks
// at the window every few milliseconds (its size and some rows of its pixels, in one grab of the
// server) from the request on: when it took the size, when it first showed its last frame scaled to
// the size (shape kept, between bars), when it first showed its right picture (the one it shows
// once it is still: the host's main thread idle for a quarter of a second), and how many looks
// between were neither (cards still gliding to their new places count among them: the checker,
// scripts/check-window-resizes.sh, judges the pictures themselves). The reference, in the same program: a
// plain X window (a child process of a few lines of Xlib) that draws each size it is given whole, put with
// XPutImage, resized the same way on the same server.
//   BM_ResizeToPicture/<W>/<path>/<busy>: counters taken_ms, scaled_ms, right_ms (medians over the
//   resizes), right_max_ms, other_looks (in all); paths 0 copy, 1 swap, 2 software; busy: that many
//   busy loops run beside it. Goal: scaled_ms within 100 and right_ms within 300 on a quiet machine.
//   BM_PlainWindowResize/<W>/<busy>: the reference; right_ms, right_max_ms.
// Sizes: 1440 x 1080, 2880 x 2160 and 3840 x 2160 (the screen). Needs Xvfb on the PATH;
// VELMORA_RESIZE_ROUNDS sets the resizes to each size (3), LP_NUM_THREADS is 2 unless set;
// VELMORA_RESIZE_HOST names another host program to measure (an earlier build's, on this bundle).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "XWindowFind.h"

namespace {

namespace fs = std::filesystem;

using benchapp::now;

benchapp::XServer& xServer() {
    static benchapp::XServer server("3840x2160x24");
    return server;
}

std::string hostProgram() {
    const char* other = std::getenv("VELMORA_RESIZE_HOST");
    return other && *other ? other : VELMORA_HOST;
}

int rounds() {
    const char* text = std::getenv("VELMORA_RESIZE_ROUNDS");
    return std::max(1, text ? std::atoi(text) : 3);
}

// ---- Busy loops beside the measure ------------------------------------------------------------

struct BusyLoops {
    std::vector<pid_t> pids;
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile uint64_t n = 0;
                for (;;)
                    n = static_cast<uint64_t>(n) + 1;
            }
            if (pid > 0)
                pids.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// ---- Looks ------------------------------------------------------------------------------------

// Some rows of a window's pixels (0xRRGGBB), read with its size while the server is grabbed.
struct Look {
    double t = 0;
    int w = 0, h = 0;
    std::vector<int> rows;     // which rows
    std::vector<uint32_t> px;  // rows.size() x w
    bool ok = false;
    uint32_t at(size_t row, int x) const { return px[row * static_cast<size_t>(w) + x]; }
};

constexpr int kRows = 12;

Look look(Display* display, Window window, double start) {
    Look l;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XGrabServer(display);
    l.t = now() - start;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        l.w = attributes.width;
        l.h = attributes.height;
        l.ok = true;
        for (int i = 0; i < kRows && l.ok; ++i) {
            const int y = (2 * i + 1) * l.h / (2 * kRows);
            XImage* image =
                XGetImage(display, window, 0, y, static_cast<unsigned>(l.w), 1, AllPlanes, ZPixmap);
            if (!image) {
                l.ok = false;
                break;
            }
            l.rows.push_back(y);
            for (int x = 0; x < l.w; ++x)
                l.px.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0)) & 0xFFFFFF);
            XDestroyImage(image);
        }
    }
    XUngrabServer(display);
    XSync(display, False);
    XSetErrorHandler(previous);
    return l;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The share of sampled pixels (every 4th of each row) where `l` shows `expected(x, y)`.
template <typename F>
double agreement(const Look& l, int tolerance, F expected) {
    long same = 0, all = 0;
    for (size_t r = 0; r < l.rows.size(); ++r)
        for (int x = 0; x < l.w; x += 4, ++all)
            same += near(l.at(r, x), expected(x, l.rows[r]), tolerance);
    return all ? static_cast<double>(same) / all : 0;
}

// A whole picture of the window (its right picture once it is still).
struct Whole {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Whole wholeOf(Display* display, Window window) {
    Whole p;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return p;
    // A window that changed meanwhile makes the read fail with an error, not end the program.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image)
        return p;
    p.w = attributes.width;
    p.h = attributes.height;
    p.px.resize(static_cast<size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            p.px[static_cast<size_t>(y) * p.w + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// Whether the look shows `from` scaled to fit its size between black bars (nearest pixels here:
// the window filters, so most, not all, samples agree).
bool showsScaled(const Look& l, const Whole& from) {
    if (from.w < 1 || (l.w == from.w && l.h == from.h))
        return false;
    const double k = std::min(static_cast<double>(l.w) / from.w, static_cast<double>(l.h) / from.h);
    const double sw = from.w * k, sh = from.h * k;
    const double ox = (l.w - sw) / 2, oy = (l.h - sh) / 2;
    return agreement(l, 48, [&](int x, int y) -> uint32_t {
               const double fx = (x + 0.5 - ox) / k, fy = (y + 0.5 - oy) / k;
               if (fx < 0 || fy < 0 || fx >= from.w || fy >= from.h)
                   return 0;
               return from.at(static_cast<int>(fx), static_cast<int>(fy));
           }) >= 0.85;
}

bool showsPicture(const Look& l, const Whole& right) {
    return l.w == right.w && l.h == right.h &&
           agreement(l, 24, [&](int x, int y) { return right.at(x, y); }) >= 0.98;
}

// ---- The host ---------------------------------------------------------------------------------

std::vector<std::string> hostEnvironment(int path) {
    std::vector<std::string> env{"DISPLAY=" + xServer().display, "ALSOFT_DRIVERS=null",
                                 path == 0   ? "VELMORA_GL_WINDOW=copy"
                                 : path == 1 ? "VELMORA_GL_WINDOW=swap"
                                             : "VELMORA_SOFTWARE_WINDOW=1"};
    const char* threads = std::getenv("LP_NUM_THREADS");
    env.push_back(std::string("LP_NUM_THREADS=") + (threads ? threads : "2"));
    if (const char* home = std::getenv("HOME"))
        env.push_back(std::string("HOME=") + home);
    return env;
}

struct Timing {
    std::vector<double> taken, scaled, right;
    long wrong = 0;
};

// Resizes the window to w x h and looks at it until the host is still; adds the times to `timing`.
// `before`: the window's right picture before the request (answered: the one after it).
void resizeAndLook(Display* display, Window window, pid_t host, int w, int h, Whole& before, Timing& timing) {
    std::vector<Look> looks;
    const double start = now();
    XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFlush(display);
    double stillSince = -1, lastCpu = -1;
    while (now() - start < 20) {
        Look l = look(display, window, start);
        const bool sized = l.ok && l.w == w && l.h == h;
        if (l.ok)
            looks.push_back(std::move(l));
        const double cpu = benchapp::threadCpuSeconds(host, host);
        if (cpu < 0)
            return;
        if (!sized || cpu != lastCpu) {
            lastCpu = cpu;
            stillSince = now();
        } else if (now() - stillSince >= 0.25) {
            break;
        }
        usleep(2000);
    }
    const Whole right = wholeOf(display, window);
    double taken = -1, scaled = -1, shown = -1;
    for (const Look& l : looks) {
        if (l.w != w || l.h != h)
            continue;
        if (taken < 0)
            taken = l.t;
        if (showsPicture(l, right)) {
            shown = l.t;
            break;
        }
        if (showsScaled(l, before)) {
            if (scaled < 0)
                scaled = l.t;
        } else {
            ++timing.wrong;
        }
    }
    if (taken >= 0)
        timing.taken.push_back(1000 * taken);
    if (scaled >= 0)
        timing.scaled.push_back(1000 * scaled);
    if (shown >= 0)
        timing.right.push_back(1000 * shown);
    before = right;
}

void report(benchmark::State& state, const Timing& timing, bool host) {
    state.counters["taken_ms"] = benchapp::median(timing.taken);
    state.counters["right_ms"] = benchapp::median(timing.right);
    state.counters["right_max_ms"] =
        timing.right.empty() ? 0 : *std::max_element(timing.right.begin(), timing.right.end());
    if (host) {
        state.counters["scaled_ms"] = benchapp::median(timing.scaled);
        state.counters["scaled_count"] = static_cast<double>(timing.scaled.size());
        state.counters["other_looks"] = static_cast<double>(timing.wrong);
    }
}

int heightFor(int width) {
    return width == 3840 ? 2160 : width * 3 / 4;
}

void BM_ResizeToPicture(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (!xServer().ok()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = heightFor(width);
    const int path = static_cast<int>(state.range(1));
    Display* display = XOpenDisplay(xServer().display.c_str());
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    benchapp::TempDir work("velmora-bench-resize-picture");
    const std::vector<std::string> env = hostEnvironment(path);
    Timing timing;
    for (auto _ : state) {
        const pid_t host =
            benchapp::startChild({hostProgram(), "--bundle", VELMORA_BUNDLE_DIR, "--window", "--device",
                                  "tablet", "--orientation", "landscape-left", "--game", "3", "--seed", "5",
                                  "--backend-seed", (work.path / "none.plist").string(), "--data",
                                  (work.path / "data").string(), "--seconds", "600"},
                                 &env);
        const Window window = benchapp::settledWindow(display, host, "Velmora Solitaire", 1024, 768);
        if (!window) {
            state.SkipWithError("the window did not show");
            XCloseDisplay(display);
            return;
        }
        // At the screen's top left corner, so every size up to the screen's lies on it (a window
        // part off the screen cannot be read).
        XMoveWindow(display, window, 0, 0);
        XSync(display, False);
        Whole before = wholeOf(display, window);
        // The first resize to the size makes the scaled copies of the pictures kept on disk.
        BusyLoops busy(static_cast<int>(state.range(2)));
        for (int round = 0; round < rounds(); ++round) {
            resizeAndLook(display, window, host, width, height, before, timing);
            Timing back;
            resizeAndLook(display, window, host, 1024, 768, before, back);
        }
        kill(host, SIGTERM);
        benchapp::waitChild(host);
    }
    XCloseDisplay(display);
    report(state, timing, true);
    state.SetLabel(path == 0 ? "copy" : path == 1 ? "swap" : "software");
}
BENCHMARK(BM_ResizeToPicture)
    ->ArgsProduct({{1440, 2880, 3840}, {0, 1, 2}, {0, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The colour a plain window shows at w x h.
uint32_t plainColour(int w, int h) {
    return static_cast<uint32_t>((w * 2654435761u) ^ (h * 40503u)) & 0xF0F0F0u;
}

// A plain X window: takes each size it is given and draws it whole in one colour for the size
// (computed and put as an image, as a simple program draws), until killed.
[[noreturn]] void plainWindow(const std::string& name) {
    Display* display = XOpenDisplay(xServer().display.c_str());
    if (!display)
        _exit(1);
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1024, 768, 0, 0, 0);
    XStoreName(display, window, name.c_str());
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    std::vector<uint32_t> words;
    int drawnW = 0, drawnH = 0;
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        while (XPending(display))
            XNextEvent(display, &e);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        const int w = attributes.width, h = attributes.height;
        if (w == drawnW && h == drawnH && e.type != Expose)
            continue;
        words.assign(static_cast<size_t>(w) * h, plainColour(w, h));
        XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(words.data()), static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 32, w * 4);
        XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        image->data = nullptr;
        XDestroyImage(image);
        XSync(display, False);
        drawnW = w;
        drawnH = h;
    }
}

void BM_PlainWindowResize(benchmark::State& state) {
    if (!xServer().ok()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = heightFor(width);
    Display* display = XOpenDisplay(xServer().display.c_str());
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    Timing timing;
    for (auto _ : state) {
        const pid_t plain = fork();
        if (plain == 0)
            plainWindow("plain");
        Window window = 0;
        for (int i = 0; i < 500 && !window; ++i) {
            usleep(10000);
            window = benchapp::findWindow(display, "plain");
        }
        if (!window) {
            state.SkipWithError("the plain window did not show");
            kill(plain, SIGKILL);
            waitpid(plain, nullptr, 0);
            XCloseDisplay(display);
            return;
        }
        usleep(200000);
        BusyLoops busy(static_cast<int>(state.range(1)));
        for (int round = 0; round < rounds(); ++round)
            for (const auto& [w, h] : {std::pair{width, height}, std::pair{1024, 768}}) {
                const double start = now();
                XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
                XFlush(display);
                double taken = -1;
                while (now() - start < 20) {
                    const Look l = look(display, window, start);
                    if (l.ok && l.w == w && l.h == h && taken < 0)
                        taken = l.t;
                    if (l.ok && l.w == w && l.h == h &&
                        agreement(l, 0, [&](int, int) { return plainColour(w, h); }) == 1) {
                        if (w == width) {
                            timing.taken.push_back(1000 * taken);
                            timing.right.push_back(1000 * l.t);
                        }
                        break;
                    }
                    usleep(2000);
                }
            }
        kill(plain, SIGKILL);
        waitpid(plain, nullptr, 0);
    }
    XCloseDisplay(display);
    report(state, timing, false);
}
BENCHMARK(BM_PlainWindowResize)
    ->ArgsProduct({{1440, 2880, 3840}, {0, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
