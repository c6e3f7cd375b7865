// The host's launch, measured from outside: each run starts the release host and reads the
// child's CPU time (user + system, every thread) and peak resident memory from wait4().
//   BM_BareStart (the reference): the same program loaded, EGL and SDL started, nothing else.
//   BM_WindowLaunchVsBare/<device>: what a user waits for, the desktop window's launch on a warm
//     data folder up to its first present (`velmora --window`, in an Xvfb server of the
//     benchmark's own), against the bare start of the same device, the two interleaved in the
//     same rounds. The time column is the whole process's CPU at the first present (the host's
//     --cpu-report), ratio the median of the rounds' window / bare (spread_lo and spread_hi its
//     smallest and largest), window_ms and bare_ms the medians, peak_MB the largest peak resident
//     memory at the first present; step_NAME_ms the median CPU of each step the host noted up to
//     the first present, from the step before (the first from the process's start). Goal: phone
//     and tablet at most 1.4x the bare start, on every path (VELMORA_GL_WINDOW=swap or =copy,
//     VELMORA_SOFTWARE_WINDOW=1).
//   BM_WindowAfterFirstPresent/<device>: what the same launch leaves for after its first present,
//     where the user already sees the window: the wall-clock milliseconds from the first present
//     to the window's GL ready (gl_wall_ms; 0 for a host that starts it before the first present)
//     and to the engine's start with its context (engine_wall_ms: from then on a menu opens with
//     no wait for the driver), and the main thread's CPU up to that start (engine_main_ms),
//     medians of the rounds. The time column is engine_wall_ms.
//   BM_HeadlessSecondLaunch/<device>: the headless host (`velmora --headless --seconds 0`, up to
//     the first snapshot of the table, which loads no GL driver, SDL or engine and opens no sound
//     device) on a warm data folder (the store seeded, the game saved).
//   BM_HeadlessFirstLaunch/<device>: the same on an empty data folder (the store seeded from the
//     bundle).
//   BM_OpenMainMenu: a warm phone launch that opens the main menu from the menu bar and runs 0.1 s
//     on, against the same launch and waits without the tap. The time column is the main thread's
//     CPU for the first opening (its first frames included): the tap run's less the other's.
//     After the first table frame the engine decodes and uploads the menus' sheets on the texture
//     cache's loader thread, which the main thread no longer does when the tap comes; so nothing
//     is hidden, preload_ms is that thread's CPU in the tap run (all of it: the menu waits for
//     it), others_ms the difference of every other thread (the driver's among them), and
//     total_ms = time + others_ms + preload_ms what the first opening costs the process in all.
// For the headless launches the time column is the process's CPU when the table's first frame
// was drawn (all threads, as the host reports it with --cpu-report), frame_ms its median;
// launch_ms is the median CPU of the whole run to its exit, snapshot PNG included, split into
// user_ms and sys_ms (means); peak_MB the largest peak RSS. Goals: phone 300 ms and 120 MB,
// tablet 500 ms and 160 MB to the first frame of a second launch; a first launch within twice
// that; the first menu opening within 100 ms.
// LP_NUM_THREADS is 2 unless set; VELMORA_LAUNCH_HOST names another host program to measure;
// VELMORA_LAUNCH_ROUNDS sets the window launch's rounds per device (7).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ChildRun.h"

namespace {

namespace fs = std::filesystem;

using Usage = benchapp::ChildUsage;

// The host program: the build's, or VELMORA_LAUNCH_HOST's (an earlier build, for a comparison
// back to back on the same bundle).
const char* hostProgram() {
    const char* other = std::getenv("VELMORA_LAUNCH_HOST");
    return other && *other ? other : VELMORA_HOST;
}

// Runs the host with the arguments and waits for it; its output goes to /dev/null.
Usage launch(const std::vector<std::string>& args) {
    std::vector<std::string> all{hostProgram(), "--bundle", VELMORA_BUNDLE_DIR};
    all.insert(all.end(), args.begin(), args.end());
    return benchapp::runChild(all);
}

// One value the host wrote with --cpu-report as it stands; negative when missing or unreadable.
double reportedValue(const fs::path& report, const std::string& wanted) {
    std::ifstream in(report);
    std::string key;
    double value = -1;
    while (in >> key >> value) {
        if (key == wanted)
            return value;
    }
    return -1;
}

// The steps the host wrote with --cpu-report up to its first frame, in their order: each one's
// name and the CPU milliseconds since the step before (the first: since the process started).
std::vector<std::pair<std::string, double>> stepsToFirstFrame(const fs::path& report) {
    std::ifstream in(report);
    std::vector<std::pair<std::string, double>> steps;
    std::string key;
    double value = 0, before = 0;
    const std::string prefix = "step_", suffix = "_ms";
    while (in >> key >> value) {
        if (key.size() <= prefix.size() + suffix.size() || key.compare(0, prefix.size(), prefix) != 0)
            continue;
        steps.emplace_back(key.substr(prefix.size(), key.size() - prefix.size() - suffix.size()),
                           value - before);
        before = value;
        if (steps.back().first == "first_frame")
            break;
    }
    return steps;
}

// One CPU time the host wrote with --cpu-report (main_thread_ms, process_ms, first_frame_ms), in
// seconds; negative when missing or unreadable.
double reportedSeconds(const fs::path& report, const std::string& wanted) {
    const double ms = reportedValue(report, wanted);
    return ms < 0 ? -1 : ms / 1000.0;
}

// The main thread's CPU seconds the host wrote with --cpu-report; negative when unreadable.
double mainThreadSeconds(const fs::path& report) {
    return reportedSeconds(report, "main_thread_ms");
}

// The CPU seconds the host wrote with --cpu-report for its main thread and its texture loader.
struct ThreadCpu {
    double main = -1;  // negative when unreadable
    double loader = 0;
};
ThreadCpu threadCpu(const fs::path& report) {
    return {mainThreadSeconds(report), std::max(0.0, reportedSeconds(report, "loader_thread_ms"))};
}

void setUp() {
    static bool done = [] {
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        return true;
    }();
    (void)done;
}

void report(benchmark::State& state, const std::vector<Usage>& runs) {
    Usage sum;
    double peak = 0;
    for (const auto& u : runs) {
        sum.userSeconds += u.userSeconds;
        sum.systemSeconds += u.systemSeconds;
        peak = std::max(peak, u.peakMB);
    }
    const double n = runs.empty() ? 1 : static_cast<double>(runs.size());
    state.counters["user_ms"] = 1000 * sum.userSeconds / n;
    state.counters["sys_ms"] = 1000 * sum.systemSeconds / n;
    state.counters["peak_MB"] = peak;
}

const char* deviceName(int64_t index) {
    return index == 0 ? "phone" : "tablet";
}

std::vector<std::string> launchArgs(const fs::path& data, int64_t device) {
    return {"--headless",  "--seconds",        "0",
            "--device",    deviceName(device), "--data",
            data.string(), "--snapshot",       (data / "launch.png").string()};
}

// A launch with its CPU report: the whole run's usage and the first frame's CPU seconds.
struct Launch {
    Usage usage;
    double firstFrameSeconds = -1;
    bool ok() const { return usage.ok && firstFrameSeconds >= 0; }
};

Launch measuredLaunch(const fs::path& data, int64_t device, const fs::path& cpuReport) {
    auto args = launchArgs(data, device);
    args.insert(args.end(), {"--cpu-report", cpuReport.string()});
    std::error_code ignored;
    fs::remove(cpuReport, ignored);
    Launch run;
    run.usage = launch(args);
    run.firstFrameSeconds = reportedSeconds(cpuReport, "first_frame_ms");
    return run;
}

void reportLaunches(benchmark::State& state, const std::vector<Launch>& runs) {
    std::vector<Usage> usages;
    std::vector<double> frames, wholes;
    for (const auto& run : runs) {
        usages.push_back(run.usage);
        frames.push_back(run.firstFrameSeconds);
        wholes.push_back(run.usage.cpu());
    }
    report(state, usages);
    state.counters["frame_ms"] = 1000 * benchapp::median(frames);
    state.counters["launch_ms"] = 1000 * benchapp::median(wholes);
    state.SetLabel(deviceName(state.range(0)));
}

void BM_BareStart(benchmark::State& state) {
    setUp();
    std::vector<Usage> runs;
    std::vector<double> wholes;
    for (auto _ : state) {
        Usage u = launch({"--bare-start"});
        if (!u.ok) {
            state.SkipWithError("the host's bare start failed");
            return;
        }
        state.SetIterationTime(u.cpu());
        runs.push_back(u);
        wholes.push_back(u.cpu());
    }
    report(state, runs);
    state.counters["launch_ms"] = 1000 * benchapp::median(wholes);
}

void BM_HeadlessSecondLaunch(benchmark::State& state) {
    setUp();
    benchapp::TempDir dir("velmora-bench-launch");
    const fs::path data = dir.path / "data", cpuReport = dir.path / "cpu.txt";
    if (!launch(launchArgs(data, state.range(0))).ok) {  // the first launch seeds the folder
        state.SkipWithError("the host's first launch failed");
        return;
    }
    std::vector<Launch> runs;
    for (auto _ : state) {
        Launch run = measuredLaunch(data, state.range(0), cpuReport);
        if (!run.ok()) {
            state.SkipWithError("the host's launch failed");
            return;
        }
        state.SetIterationTime(run.firstFrameSeconds);
        runs.push_back(run);
    }
    reportLaunches(state, runs);
}

void BM_HeadlessFirstLaunch(benchmark::State& state) {
    setUp();
    std::vector<Launch> runs;
    for (auto _ : state) {
        benchapp::TempDir dir("velmora-bench-launch");
        Launch run = measuredLaunch(dir.path / "data", state.range(0), dir.path / "cpu.txt");
        if (!run.ok()) {
            state.SkipWithError("the host's first launch failed");
            return;
        }
        state.SetIterationTime(run.firstFrameSeconds);
        runs.push_back(run);
    }
    reportLaunches(state, runs);
}

// The window's launch to its first present, against the bare start, in the same rounds; both
// with the benchmark's X server as the display (the bare start does not open it).
void BM_WindowLaunchVsBare(benchmark::State& state) {
    setUp();
    // An Xvfb server of the benchmark's own for the window's launches, stopped with the program.
    static benchapp::XServer server("1600x1600x24");
    if (!server.ok()) {
        state.SkipWithError("no Xvfb server could be started");
        return;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("DISPLAY"); }
    } unsetAfter;
    benchapp::TempDir dir("velmora-bench-launch");
    const fs::path data = dir.path / "data", cpuReport = dir.path / "cpu.txt";
    // The window runs a second on the real clock after its first present; only that frame counts.
    auto windowArgs = [&] {
        return std::vector<std::string>{"--window",
                                        "--seconds",
                                        "1",
                                        "--device",
                                        deviceName(state.range(0)),
                                        "--data",
                                        data.string(),
                                        "--cpu-report",
                                        cpuReport.string()};
    };
    if (!launch(windowArgs()).ok) {  // the first launch seeds the folder
        state.SkipWithError("the window's first launch failed");
        return;
    }
    std::vector<double> ratios, windows, bares;
    std::vector<std::string> stepOrder;
    std::map<std::string, std::vector<double>> stepTimes;
    double peak = 0;
    for (auto _ : state) {
        Usage bare = launch({"--bare-start", "--device", deviceName(state.range(0))});
        std::error_code ignored;
        fs::remove(cpuReport, ignored);
        Usage window = launch(windowArgs());
        const double present = reportedSeconds(cpuReport, "first_frame_ms");
        const double presentPeak = reportedValue(cpuReport, "first_frame_peak_MB");
        if (!bare.ok || !window.ok || present < 0 || bare.cpu() <= 0) {
            state.SkipWithError("a launch failed or reported no first present");
            return;
        }
        state.SetIterationTime(present);
        ratios.push_back(present / bare.cpu());
        windows.push_back(present);
        bares.push_back(bare.cpu());
        peak = std::max(peak, presentPeak);
        for (const auto& [name, ms] : stepsToFirstFrame(cpuReport)) {
            if (!stepTimes.count(name))
                stepOrder.push_back(name);
            stepTimes[name].push_back(ms);
        }
    }
    for (const auto& name : stepOrder)
        state.counters["step_" + name + "_ms"] = benchapp::median(stepTimes[name]);
    state.counters["ratio"] = benchapp::median(ratios);
    state.counters["spread_lo"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["spread_hi"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    state.counters["window_ms"] = 1000 * benchapp::median(windows);
    state.counters["bare_ms"] = 1000 * benchapp::median(bares);
    state.counters["peak_MB"] = peak;
    state.SetLabel(deviceName(state.range(0)));
}

// The window's launch once more, for what follows its first present (read from the host's
// --cpu-report after_* lines).
void BM_WindowAfterFirstPresent(benchmark::State& state) {
    setUp();
    static benchapp::XServer server("1600x1600x24");
    if (!server.ok()) {
        state.SkipWithError("no Xvfb server could be started");
        return;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("DISPLAY"); }
    } unsetAfter;
    benchapp::TempDir dir("velmora-bench-launch");
    const fs::path data = dir.path / "data", cpuReport = dir.path / "cpu.txt";
    const std::vector<std::string> args{"--window",
                                        "--seconds",
                                        "1",
                                        "--device",
                                        deviceName(state.range(0)),
                                        "--data",
                                        data.string(),
                                        "--cpu-report",
                                        cpuReport.string()};
    if (!launch(args).ok) {  // the first launch seeds the folder
        state.SkipWithError("the window's first launch failed");
        return;
    }
    std::vector<double> gl, engine, engineMain;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(cpuReport, ignored);
        if (!launch(args).ok) {
            state.SkipWithError("a launch failed");
            return;
        }
        const double started = reportedValue(cpuReport, "after_engine_start_wall_ms");
        if (started < 0) {
            state.SkipWithError("the host reported no engine start after its first present");
            return;
        }
        state.SetIterationTime(started / 1000);
        gl.push_back(std::max(0.0, reportedValue(cpuReport, "after_window_gl_wall_ms")));
        engine.push_back(started);
        engineMain.push_back(reportedValue(cpuReport, "after_engine_start_main_ms"));
    }
    state.counters["gl_wall_ms"] = benchapp::median(gl);
    state.counters["engine_wall_ms"] = benchapp::median(engine);
    state.counters["engine_main_ms"] = benchapp::median(engineMain);
    state.SetLabel(deviceName(state.range(0)));
}

// The phone's menu bar button opens the main menu; both scripts wait as long.
void BM_OpenMainMenu(benchmark::State& state) {
    setUp();
    benchapp::TempDir dir("velmora-bench-launch");
    const fs::path data = dir.path / "data";
    const fs::path withMenu = dir.path / "menu.touches", without = dir.path / "wait.touches";
    std::ofstream(withMenu) << "wait 0.5\ntap 187 640\nwait 0.1\n";
    std::ofstream(without) << "wait 0.5\nwait 0.1\n";
    const fs::path cpuReport = dir.path / "cpu.txt";
    auto args = [&](const fs::path& script) {
        auto a = launchArgs(data, 0);
        a.insert(a.end(), {"--script", script.string(), "--cpu-report", cpuReport.string()});
        return a;
    };
    if (!launch(launchArgs(data, 0)).ok) {
        state.SkipWithError("the host's first launch failed");
        return;
    }
    double mainSum = 0, othersSum = 0, preloadSum = 0, peak = 0;
    int n = 0;
    for (auto _ : state) {
        Usage opened = launch(args(withMenu));
        const ThreadCpu openedCpu = threadCpu(cpuReport);
        Usage plain = launch(args(without));
        const ThreadCpu plainCpu = threadCpu(cpuReport);
        if (!opened.ok || !plain.ok || openedCpu.main < 0 || plainCpu.main < 0) {
            state.SkipWithError("a launch with a script failed");
            return;
        }
        const double main = openedCpu.main - plainCpu.main;
        // The plain run may stop before its loader has finished: its loader is left out of both.
        const double others = (opened.cpu() - openedCpu.main - openedCpu.loader) -
                              (plain.cpu() - plainCpu.main - plainCpu.loader);
        mainSum += main;
        othersSum += others;
        preloadSum += openedCpu.loader;
        peak = std::max(peak, opened.peakMB - plain.peakMB);
        ++n;
        state.SetIterationTime(std::max(1e-6, main));
    }
    const double runs = std::max(1, n);
    state.counters["others_ms"] = 1000 * othersSum / runs;
    state.counters["preload_ms"] = 1000 * preloadSum / runs;
    state.counters["total_ms"] = 1000 * (mainSum + othersSum + preloadSum) / runs;
    state.counters["peak_MB"] = peak;  // what the menus add to the launch's peak
}

// The window launch's rounds per device: VELMORA_LAUNCH_ROUNDS, or 7.
int windowLaunchRounds() {
    const char* text = std::getenv("VELMORA_LAUNCH_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 7;
}

}  // namespace

BENCHMARK(BM_BareStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowLaunchVsBare)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(windowLaunchRounds());
BENCHMARK(BM_WindowAfterFirstPresent)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(windowLaunchRounds());
BENCHMARK(BM_HeadlessSecondLaunch)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_HeadlessFirstLaunch)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
