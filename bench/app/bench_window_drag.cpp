// A drag in the desktop window, measured by what the whole system spends on it: the host's CPU
// (every thread, from wait4) and the X server's (from /proc), per frame the window draws. The
// window's three ways of presenting run side by side on one Xvfb, in interleaved rounds: the GL
// frame drawn off-screen with only its changed rectangles copied to the window (what the window
// chooses on a CPU rasteriser without swap with damage), the GL frame swapped whole, and the
// software path (the table's picture copied to the window's image without GL; the reference).
// Each round runs the host twice per path, on the tablet, on its virtual clock: once for its
// launch and a second, and once for the same followed by card drags; the difference of the two
// runs' CPU over the difference of their frames drawn is the cost of a frame drawn while dragging,
// the launch taken out. (Every path draws only the frames in which something changed.)
//   BM_DragFrame: time column unused; counters gl_ms, swap_ms and software_ms (host + X server CPU
//   per drag frame, medians over the rounds), their shares *_host_ms and *_x_ms, frames (drag
//   frames a GL run draws), ratio (gl_ms / software_ms) and swap_ratio (swap_ms / software_ms).
//   Goal: ratio below 1.
// Needs Xvfb on the PATH; LP_NUM_THREADS is 2 unless set; VELMORA_DRAG_ROUNDS sets the rounds (3).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildRun.h"

namespace {

namespace fs = std::filesystem;

// One Xvfb for the whole program, on a display number it chooses.
benchapp::XServer& xServer() {
    static benchapp::XServer server("1280x1024x24");
    return server;
}

struct Run {
    double hostSeconds = 0;
    double xSeconds = 0;
    long frames = 0;
    bool ok = false;
};

// The window's ways of presenting, as the environment chooses them.
enum Path { kCopy, kSwap, kSoftware, kPaths };
const char* pathEnvironment(int path) {
    return path == kCopy   ? "VELMORA_GL_WINDOW=copy"
           : path == kSwap ? "VELMORA_GL_WINDOW=swap"
                           : "VELMORA_SOFTWARE_WINDOW=1";
}

// Runs the windowed host with the script and reads its CPU, the X server's and the frames drawn.
Run runHost(const fs::path& work, const std::string& script, const char* seconds, int path) {
    Run run;
    const fs::path data = work / ("path" + std::to_string(path));
    std::error_code ignored;
    fs::remove_all(data, ignored);
    const fs::path scriptFile = work / "drag.touches", out = work / "out.txt";
    std::ofstream(scriptFile) << script;
    const std::vector<std::string> args{VELMORA_HOST,
                                        "--bundle",
                                        VELMORA_BUNDLE_DIR,
                                        "--window",
                                        "--virtual-clock",
                                        "--device",
                                        "tablet",
                                        "--game",
                                        "3",
                                        "--seed",
                                        "5",
                                        "--backend-seed",
                                        (work / "none.plist").string(),
                                        "--data",
                                        data.string(),
                                        "--script",
                                        scriptFile.string(),
                                        "--seconds",
                                        seconds,
                                        "--frame-stats"};
    std::vector<std::string> env{"DISPLAY=" + xServer().display, "ALSOFT_DRIVERS=null"};
    const char* threads = std::getenv("LP_NUM_THREADS");
    env.push_back(std::string("LP_NUM_THREADS=") + (threads ? threads : "2"));
    if (const char* home = std::getenv("HOME"))
        env.push_back(std::string("HOME=") + home);
    env.push_back(pathEnvironment(path));
    const double xBefore = benchapp::processCpuSeconds(xServer().pid);
    const benchapp::ChildUsage usage = benchapp::runChild(args, &env, out.string());
    const double xAfter = benchapp::processCpuSeconds(xServer().pid);
    run.hostSeconds = usage.cpu();
    run.xSeconds = xAfter - xBefore;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (std::sscanf(line.c_str(), "frames in all: drawn %ld", &run.frames) == 1)
            break;
    run.ok = usage.ok && xBefore >= 0 && run.frames > 0;
    return run;
}

// Four drags of the 7 of clubs (its column's last card) across the table, 120 frames each; the
// drop on the empty table is refused and the card glides back. Run for 12 seconds; the launch
// alone for 1.
std::string dragScript() {
    std::string script = "wait 1\n";
    for (int i = 0; i < 4; ++i)
        script += "drag 86 400 600 800 120\nwait 0.5\n";
    return script;
}

void BM_DragFrame(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (!xServer().ok()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const char* roundsText = std::getenv("VELMORA_DRAG_ROUNDS");
    const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);
    benchapp::TempDir work("velmora-bench-drag");
    struct Side {
        std::vector<double> host, x, total, frames;
    } sides[kPaths];
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (int path = 0; path < kPaths; ++path) {
                const Run drag = runHost(work.path, dragScript(), "12", path);
                const Run idle = runHost(work.path, "wait 1\n", "1", path);
                const long frames = drag.frames - idle.frames;
                if (!drag.ok || !idle.ok || frames <= 0) {
                    state.SkipWithError("a host run failed");
                    return;
                }
                Side& side = sides[path];
                side.host.push_back(1000 * (drag.hostSeconds - idle.hostSeconds) / frames);
                side.x.push_back(1000 * (drag.xSeconds - idle.xSeconds) / frames);
                side.total.push_back(side.host.back() + side.x.back());
                side.frames.push_back(static_cast<double>(frames));
            }
        }
    }
    const char* names[kPaths] = {"gl", "swap", "software"};
    for (int path = 0; path < kPaths; ++path) {
        const std::string name = names[path];
        state.counters[name + "_ms"] = benchapp::median(sides[path].total);
        state.counters[name + "_host_ms"] = benchapp::median(sides[path].host);
        state.counters[name + "_x_ms"] = benchapp::median(sides[path].x);
    }
    state.counters["frames"] = benchapp::median(sides[kCopy].frames);
    state.counters["software_frames"] = benchapp::median(sides[kSoftware].frames);
    const double software = benchapp::median(sides[kSoftware].total);
    state.counters["ratio"] = software > 0 ? benchapp::median(sides[kCopy].total) / software : 0;
    state.counters["swap_ratio"] = software > 0 ? benchapp::median(sides[kSwap].total) / software : 0;
}
BENCHMARK(BM_DragFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
