// The host's launch, measured from outside: each run starts the release host as a user would
// (`velmora --headless --seconds 0`, up to the first snapshot of the table) and reads the child's
// CPU time (user + system) and peak resident memory from wait4().
//   BM_BareStart (the reference): the same program loaded, EGL and SDL started, nothing else.
//   BM_SecondLaunch/<device>: a launch on a warm data folder (the store seeded, the game saved).
//   BM_FirstLaunch/<device>: a launch on an empty data folder (the store seeded from the bundle).
//   BM_OpenMainMenu: a warm phone launch that opens the main menu from the menu bar and runs 0.1 s
//     on, against the same launch and waits without the tap. The time column is the main thread's
//     CPU for the first opening (its first frames included): the tap run's less the other's.
//     After the first table frame the engine decodes and uploads the menus' sheets on the texture
//     cache's loader thread, which the main thread no longer does when the tap comes; so nothing
//     is hidden, preload_ms is that thread's CPU in the tap run (all of it: the menu waits for
//     it), others_ms the difference of every other thread (the driver's among them), and
//     total_ms = time + others_ms + preload_ms what the first opening costs the process in all.
// The time column is the child's CPU time; the counters give it split, and the peak RSS in MB.
// Goals: phone 300 ms and 120 MB, tablet 500 ms and 160 MB on a second launch; a first launch
// within twice that; the first menu opening within 100 ms. LP_NUM_THREADS is 2 unless set.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Usage {
    double userSeconds = 0;
    double systemSeconds = 0;
    double peakMB = 0;
    bool ok = false;
    double cpu() const { return userSeconds + systemSeconds; }
};

// Runs the host with the arguments and waits for it; its output goes to /dev/null.
Usage launch(const std::vector<std::string>& args) {
    std::vector<std::string> all{VELMORA_HOST, "--bundle", VELMORA_BUNDLE_DIR};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Usage usage;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return usage;
    int status = 0;
    rusage r{};
    if (wait4(pid, &status, 0, &r) != pid)
        return usage;
    usage.userSeconds = static_cast<double>(r.ru_utime.tv_sec) + r.ru_utime.tv_usec / 1e6;
    usage.systemSeconds = static_cast<double>(r.ru_stime.tv_sec) + r.ru_stime.tv_usec / 1e6;
    usage.peakMB = static_cast<double>(r.ru_maxrss) / 1024.0;  // kilobytes on Linux
    usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return usage;
}

// The CPU seconds the host wrote with --cpu-report: its main thread's and its texture loader's.
struct ThreadCpu {
    double main = -1;  // negative when unreadable
    double loader = 0;
};
ThreadCpu threadCpu(const fs::path& report) {
    std::ifstream in(report);
    ThreadCpu cpu;
    std::string key;
    double ms = 0;
    while (in >> key >> ms) {
        if (key == "main_thread_ms")
            cpu.main = ms / 1000.0;
        else if (key == "loader_thread_ms")
            cpu.loader = ms / 1000.0;
    }
    return cpu;
}

// A fresh temporary folder, removed with the object.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "velmora-bench-launch-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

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

void BM_BareStart(benchmark::State& state) {
    setUp();
    std::vector<Usage> runs;
    for (auto _ : state) {
        Usage u = launch({"--bare-start"});
        if (!u.ok) {
            state.SkipWithError("the host's bare start failed");
            return;
        }
        state.SetIterationTime(u.cpu());
        runs.push_back(u);
    }
    report(state, runs);
}

void BM_SecondLaunch(benchmark::State& state) {
    setUp();
    TempDir dir;
    const auto args = launchArgs(dir.path / "data", state.range(0));
    if (!launch(args).ok) {  // the first launch seeds the folder
        state.SkipWithError("the host's first launch failed");
        return;
    }
    std::vector<Usage> runs;
    for (auto _ : state) {
        Usage u = launch(args);
        if (!u.ok) {
            state.SkipWithError("the host's launch failed");
            return;
        }
        state.SetIterationTime(u.cpu());
        runs.push_back(u);
    }
    state.SetLabel(deviceName(state.range(0)));
    report(state, runs);
}

void BM_FirstLaunch(benchmark::State& state) {
    setUp();
    std::vector<Usage> runs;
    for (auto _ : state) {
        TempDir dir;
        Usage u = launch(launchArgs(dir.path / "data", state.range(0)));
        if (!u.ok) {
            state.SkipWithError("the host's first launch failed");
            return;
        }
        state.SetIterationTime(u.cpu());
        runs.push_back(u);
    }
    state.SetLabel(deviceName(state.range(0)));
    report(state, runs);
}

// The phone's menu bar button opens the main menu; both scripts wait as long.
void BM_OpenMainMenu(benchmark::State& state) {
    setUp();
    TempDir dir;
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

}  // namespace

BENCHMARK(BM_BareStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SecondLaunch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstLaunch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
