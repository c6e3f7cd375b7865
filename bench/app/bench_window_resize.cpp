// A resize of the desktop window to its frame, measured from outside. On an Xvfb of the
// benchmark's own with a 3840 x 2160 screen and no window manager (the window takes a size at
// once), the release host runs the tablet held sideways, launched at 1024 x 768; the benchmark
// resizes its window through the X server, as a user's drag of its edge does, to W x (W * 3 / 4)
// and back, and reads the host's main thread's CPU (and the whole process's, and the X server's)
// from the request until the window has its frame for the size: its size taken, and the host's
// CPU still for a quarter of a second (an idle window sleeps). The reference: the window launched
// at that size, up to its first frame (the host's --cpu-report), in the same rounds.
//   BM_WindowResizeToFrame/<W>/<path>: time column unused; counters resize_ms (main thread,
//   median of two resizes a round over the rounds), resize_max_ms (the largest), resize_process_ms,
//   resize_x_ms, launch_ms (the launch's main thread to its first frame, median), launch_process_ms, ratio
//   (resize_ms / launch_ms). Paths: 0 the GL frame drawn off-screen and copied by the rectangle, 1 swapped
//   whole, 2 software. Goal: resize_ms at most 300 at every size on a quiet machine.
// Sizes: 1440 (a 1920 x 1080 screen's largest tablet table), 2048 and 2880 (a 3840 x 2160
// screen's). Needs Xvfb on the PATH; LP_NUM_THREADS is 2 unless set; VELMORA_RESIZE_ROUNDS sets
// the rounds (3); VELMORA_RESIZE_HOST names another host program to measure (an earlier build's
// has no first_frame_main_ms: launch_ms is then 0).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

const char* pathEnvironment(int path) {
    return path == 0   ? "VELMORA_GL_WINDOW=copy"
           : path == 1 ? "VELMORA_GL_WINDOW=swap"
                       : "VELMORA_SOFTWARE_WINDOW=1";
}

std::vector<std::string> hostEnvironment(int path) {
    std::vector<std::string> env{"DISPLAY=" + xServer().display, "ALSOFT_DRIVERS=null",
                                 pathEnvironment(path)};
    const char* threads = std::getenv("LP_NUM_THREADS");
    env.push_back(std::string("LP_NUM_THREADS=") + (threads ? threads : "2"));
    if (const char* home = std::getenv("HOME"))
        env.push_back(std::string("HOME=") + home);
    return env;
}

// The host program: the build's, or VELMORA_RESIZE_HOST's (an earlier build, for a comparison on
// the same bundle).
std::string hostProgram() {
    const char* other = std::getenv("VELMORA_RESIZE_HOST");
    return other && *other ? other : VELMORA_HOST;
}

std::vector<std::string> hostArgs(const fs::path& work, const std::string& name, const std::string& screen,
                                  const std::string& seconds) {
    return {hostProgram(),      "--bundle",
            VELMORA_BUNDLE_DIR, "--window",
            "--device",         "tablet",
            "--orientation",    "landscape-left",
            "--screen",         screen,
            "--game",           "3",
            "--seed",           "5",
            "--backend-seed",   (work / "none.plist").string(),
            "--data",           (work / name).string(),
            "--cpu-report",     (work / (name + ".cpu")).string(),
            "--seconds",        seconds};
}

double reported(const fs::path& file, const std::string& wanted) {
    std::ifstream in(file);
    std::string key;
    double value = -1;
    while (in >> key >> value)
        if (key == wanted)
            return value;
    return -1;
}

struct Sample {
    double main = 0, process = 0, x = 0;
};

void BM_WindowResizeToFrame(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (!xServer().ok()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    const int path = static_cast<int>(state.range(1));
    const char* roundsText = std::getenv("VELMORA_RESIZE_ROUNDS");
    const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);
    benchapp::TempDir work("velmora-bench-resize");
    Display* display = XOpenDisplay(xServer().display.c_str());
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    const std::vector<std::string> env = hostEnvironment(path);
    std::vector<double> resizeMain, resizeProcess, resizeX, launchMain, launchProcess;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            // The launch at the size, to its first frame (and a second more).
            const std::string name = "launch" + std::to_string(round);
            const benchapp::ChildUsage launched = benchapp::runChild(
                hostArgs(work.path, name, std::to_string(height) + "x" + std::to_string(width), "1"), &env);
            const fs::path report = work.path / (name + ".cpu");
            if (!launched.ok || reported(report, "first_frame_ms") < 0) {
                state.SkipWithError("the launch at the size failed");
                XCloseDisplay(display);
                return;
            }
            launchMain.push_back(std::max(0.0, reported(report, "first_frame_main_ms")));
            launchProcess.push_back(reported(report, "first_frame_ms"));
            // The window at the tablet's own size, resized from outside there and back.
            const pid_t host = benchapp::startChild(hostArgs(work.path, "resized", "768x1024", "600"), &env);
            const Window window = benchapp::settledWindow(display, host, "Velmora Solitaire", 1024, 768);
            if (!window) {
                state.SkipWithError("the window did not show");
                XCloseDisplay(display);
                return;
            }
            for (int i = 0; i < 2; ++i) {
                const double main = benchapp::threadCpuSeconds(host, host),
                             process = benchapp::processCpuSeconds(host),
                             x = benchapp::processCpuSeconds(xServer().pid);
                XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
                XFlush(display);
                const double after = benchapp::settledAt(display, window, host, width, height, 30);
                if (after >= 0) {
                    resizeMain.push_back(1000 * (after - main));
                    resizeProcess.push_back(1000 * (benchapp::processCpuSeconds(host) - process));
                    resizeX.push_back(1000 * (benchapp::processCpuSeconds(xServer().pid) - x));
                }
                XResizeWindow(display, window, 1024, 768);
                XFlush(display);
                benchapp::settledAt(display, window, host, 1024, 768, 30);
            }
            kill(host, SIGTERM);
            benchapp::waitChild(host);
        }
    }
    XCloseDisplay(display);
    if (resizeMain.empty()) {
        state.SkipWithError("no resize was measured");
        return;
    }
    state.counters["resize_ms"] = benchapp::median(resizeMain);
    state.counters["resize_max_ms"] = *std::max_element(resizeMain.begin(), resizeMain.end());
    state.counters["resize_process_ms"] = benchapp::median(resizeProcess);
    state.counters["resize_x_ms"] = benchapp::median(resizeX);
    state.counters["launch_ms"] = benchapp::median(launchMain);
    state.counters["launch_process_ms"] = benchapp::median(launchProcess);
    state.counters["ratio"] = benchapp::median(resizeMain) / std::max(1.0, benchapp::median(launchMain));
    state.SetLabel(path == 0 ? "copy" : path == 1 ? "swap" : "software");
}
BENCHMARK(BM_WindowResizeToFrame)
    ->ArgsProduct({{1440, 2048, 2880}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
