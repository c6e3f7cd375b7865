// A drag in the desktop window, measured by what the whole system spends on it: the host's CPU
// (every thread, from wait4) and the X server's (from /proc), per frame the window draws. The
// window's GL path and its software fallback (the reference) run side by side on one Xvfb, in
// interleaved rounds. Each round runs the host twice per path, on the tablet, on its virtual clock:
// once for its launch and a second, and once for the same followed by card drags; the difference
// of the two runs' CPU over the difference of their frames drawn is the cost of a frame drawn
// while dragging, the launch taken out. (The software window draws every frame, also those in
// which nothing moved, as it does in use; the GL window only those that changed.)
//   BM_DragFrame: time column unused; counters gl_ms and software_ms (host + X server CPU per drag
//   frame, medians over the rounds), gl_host_ms, gl_x_ms, software_host_ms, software_x_ms (the two
//   shares), frames (drag frames a run draws) and ratio (gl_ms / software_ms). Goal: ratio below 1.
// Needs Xvfb on the PATH; LP_NUM_THREADS is 2 unless set; VELMORA_DRAG_ROUNDS sets the rounds (3).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "velmora-bench-drag-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

// A process's CPU seconds (user + system) from /proc/PID/stat; negative when unreadable.
double procCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = -1, stime = -1;
    // Fields from the state (3rd): utime is the 14th, stime the 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    if (utime < 0 || stime < 0)
        return -1;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One Xvfb for the whole program, on a display number it chooses.
struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd",   fd,          "-screen",
                                      "0",    "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char buffer[32] = {};
        const ssize_t n = pid > 0 ? read(fds[0], buffer, sizeof buffer - 1) : 0;
        close(fds[0]);
        if (n > 0) {
            std::string number(buffer);
            while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
                number.pop_back();
            display = ":" + number;
        }
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool ok() const { return pid > 0 && !display.empty(); }
};

XServer& xServer() {
    static XServer server;
    return server;
}

struct Run {
    double hostSeconds = 0;
    double xSeconds = 0;
    long frames = 0;
    bool ok = false;
};

// Runs the windowed host with the script and reads its CPU, the X server's and the frames drawn.
Run runHost(const fs::path& work, const std::string& script, const char* seconds, bool software) {
    Run run;
    const fs::path data = work / (software ? "software" : "gl");
    std::error_code ignored;
    fs::remove_all(data, ignored);
    const fs::path scriptFile = work / "drag.touches", out = work / "out.txt";
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args{VELMORA_HOST,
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
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"DISPLAY=" + xServer().display, "ALSOFT_DRIVERS=null"};
    const char* threads = std::getenv("LP_NUM_THREADS");
    env.push_back(std::string("LP_NUM_THREADS=") + (threads ? threads : "2"));
    if (const char* home = std::getenv("HOME"))
        env.push_back(std::string("HOME=") + home);
    env.push_back(software ? "VELMORA_SOFTWARE_WINDOW=1" : "VELMORA_GL_WINDOW=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double xBefore = procCpuSeconds(xServer().pid);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage r{};
    if (wait4(pid, &status, 0, &r) != pid)
        return run;
    const double xAfter = procCpuSeconds(xServer().pid);
    run.hostSeconds = static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                      static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    run.xSeconds = xAfter - xBefore;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (std::sscanf(line.c_str(), "frames in all: drawn %ld", &run.frames) == 1)
            break;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && xBefore >= 0 && run.frames > 0;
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
    TempDir work;
    struct Side {
        std::vector<double> host, x, total, frames;
    } sides[2];  // GL, software
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (int software = 0; software < 2; ++software) {
                const Run drag = runHost(work.path, dragScript(), "12", software);
                const Run idle = runHost(work.path, "wait 1\n", "1", software);
                const long frames = drag.frames - idle.frames;
                if (!drag.ok || !idle.ok || frames <= 0) {
                    state.SkipWithError("a host run failed");
                    return;
                }
                Side& side = sides[software];
                side.host.push_back(1000 * (drag.hostSeconds - idle.hostSeconds) / frames);
                side.x.push_back(1000 * (drag.xSeconds - idle.xSeconds) / frames);
                side.total.push_back(side.host.back() + side.x.back());
                side.frames.push_back(static_cast<double>(frames));
            }
        }
    }
    state.counters["gl_ms"] = median(sides[0].total);
    state.counters["gl_host_ms"] = median(sides[0].host);
    state.counters["gl_x_ms"] = median(sides[0].x);
    state.counters["software_ms"] = median(sides[1].total);
    state.counters["software_host_ms"] = median(sides[1].host);
    state.counters["software_x_ms"] = median(sides[1].x);
    state.counters["frames"] = median(sides[0].frames);
    state.counters["software_frames"] = median(sides[1].frames);
    state.counters["ratio"] =
        median(sides[1].total) > 0 ? median(sides[0].total) / median(sides[1].total) : 0;
}
BENCHMARK(BM_DragFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
