// Input to pixels in the desktop window, timed from outside: the benchmark sends the window a
// press on a card and a move of the pointer through the X server (as a window system's input
// comes), and times from the move to the moment the X server shows the card at its new place,
// read back from the server every quarter millisecond. The window's three ways of presenting run
// on one Xvfb, each for its own host on the real clock: the GL frame drawn off-screen with only
// its changed rectangles copied to the window, the GL frame swapped whole, and the software path
// (the table's picture copied to the window without GL; the reference).
//   BM_InputToPixel: time column unused; counters gl_ms, swap_ms and software_ms (medians over the
//   samples), ratio (gl_ms / software_ms). VELMORA_CLICK_SAMPLES sets the samples per path (15).
// Needs Xvfb on the PATH; LP_NUM_THREADS is 2 unless set.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "XWindowFind.h"

namespace {

namespace fs = std::filesystem;

using benchapp::now;

benchapp::XServer& xServer() {
    static benchapp::XServer server("1280x1024x24");
    return server;
}

// The pixels of a square of the window, as the X server shows them; empty when it cannot be read
// (the window went, or was unmapped meanwhile): an error, not the end of the program.
std::vector<uint32_t> pixels(Display* display, Window window, int x, int y, int size) {
    std::vector<uint32_t> out;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (XImage* image = XGetImage(display, window, x, y, size, size, AllPlanes, ZPixmap)) {
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                out.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)));
        XDestroyImage(image);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return out;
}

void sendMotion(Display* display, Window window, int x, int y, unsigned state) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = display;
    e.xmotion.window = window;
    e.xmotion.root = DefaultRootWindow(display);
    e.xmotion.x = e.xmotion.x_root = x;
    e.xmotion.y = e.xmotion.y_root = y;
    e.xmotion.state = state;
    e.xmotion.same_screen = True;
    XSendEvent(display, window, True, PointerMotionMask, &e);
}

void sendButton(Display* display, Window window, int x, int y, bool press) {
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.x = e.xbutton.x_root = x;
    e.xbutton.y = e.xbutton.y_root = y;
    e.xbutton.button = Button1;
    e.xbutton.state = press ? 0 : Button1Mask;
    e.xbutton.same_screen = True;
    XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
}

enum Path { kCopy, kSwap, kSoftware, kPaths };
const char* pathEnvironment(int path) {
    return path == kCopy   ? "VELMORA_GL_WINDOW=copy"
           : path == kSwap ? "VELMORA_GL_WINDOW=swap"
                           : "VELMORA_SOFTWARE_WINDOW=1";
}

// The tablet's Freecell deal 5: the 7 of clubs, the last card of its column, at (86, 400) points;
// a move of it to (236, 550) shows it there, and a drop on the empty table at (600, 800) is refused.
constexpr int kCardX = 86, kCardY = 400, kToX = 236, kToY = 550, kDropX = 600, kDropY = 800, kProbe = 16;
constexpr int kMissesAllowed = 5;

// Input-to-pixel seconds of `samples` card moves in a host presenting by `path`; empty on failure.
std::vector<double> samplePath(const fs::path& work, int path, int samples) {
    std::vector<double> latencies;
    const fs::path data = work / ("path" + std::to_string(path));
    std::error_code ignored;
    fs::remove_all(data, ignored);
    std::ofstream(work / "none.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<plist version=\"1.0\"><dict/></plist>\n";
    const std::vector<std::string> args{
        VELMORA_HOST, "--bundle",    VELMORA_BUNDLE_DIR, "--window",
        "--device",   "tablet",      "--game",           "3",
        "--seed",     "5",           "--backend-seed",   (work / "none.plist").string(),
        "--data",     data.string(), "--seconds",        "300"};
    std::vector<std::string> env{"DISPLAY=" + xServer().display, "ALSOFT_DRIVERS=null"};
    const char* threads = std::getenv("LP_NUM_THREADS");
    env.push_back(std::string("LP_NUM_THREADS=") + (threads ? threads : "2"));
    if (const char* home = std::getenv("HOME"))
        env.push_back(std::string("HOME=") + home);
    env.push_back(pathEnvironment(path));
    const pid_t host = benchapp::startChild(args, &env);
    if (host <= 0)
        return latencies;
    Display* display = XOpenDisplay(xServer().display.c_str());
    Window window = 0;
    for (double end = now() + 60; display && !window && now() < end; usleep(50000))
        window = benchapp::findWindow(display, "Velmora Solitaire");
    if (window) {
        usleep(3000000);  // the launch and what it puts off (the engine's start) are over
        // The first move after the launch is left out (what it costs once is the launch's), and so
        // is a move that never showed (the press went astray on a loaded machine).
        for (int i = 0; i <= samples + kMissesAllowed && static_cast<int>(latencies.size()) < samples; ++i) {
            sendMotion(display, window, kCardX, kCardY, 0);
            sendButton(display, window, kCardX, kCardY, true);
            XSync(display, False);
            usleep(200000);
            const auto before = pixels(display, window, kToX - kProbe / 2, kToY - kProbe / 2, kProbe);
            const double start = now();
            sendMotion(display, window, kToX, kToY, Button1Mask);
            XFlush(display);
            double shown = -1;
            while (shown < 0 && !before.empty() && now() - start < 2) {
                const auto seen = pixels(display, window, kToX - kProbe / 2, kToY - kProbe / 2, kProbe);
                if (!seen.empty() && seen != before)
                    shown = now();
                else
                    usleep(250);
            }
            sendMotion(display, window, kDropX, kDropY, Button1Mask);
            sendButton(display, window, kDropX, kDropY, false);
            XSync(display, False);
            usleep(700000);  // the refused card glides back
            if (shown >= 0 && i > 0)
                latencies.push_back(shown - start);
        }
        if (static_cast<int>(latencies.size()) < samples)
            latencies.clear();
    }
    if (display)
        XCloseDisplay(display);
    kill(host, SIGTERM);
    benchapp::waitChild(host);
    return latencies;
}

void BM_InputToPixel(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (!xServer().ok()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const char* samplesText = std::getenv("VELMORA_CLICK_SAMPLES");
    const int samples = std::max(1, samplesText ? std::atoi(samplesText) : 15);
    benchapp::TempDir work("velmora-bench-click");
    double medians[kPaths] = {};
    for (auto _ : state) {
        for (int path = 0; path < kPaths; ++path) {
            const std::vector<double> latencies = samplePath(work.path, path, samples);
            if (latencies.empty()) {
                state.SkipWithError("no card move showed in the window");
                return;
            }
            medians[path] = 1000 * benchapp::median(latencies);
        }
    }
    state.counters["gl_ms"] = medians[kCopy];
    state.counters["swap_ms"] = medians[kSwap];
    state.counters["software_ms"] = medians[kSoftware];
    state.counters["ratio"] = medians[kSoftware] > 0 ? medians[kCopy] / medians[kSoftware] : 0;
}
BENCHMARK(BM_InputToPixel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
