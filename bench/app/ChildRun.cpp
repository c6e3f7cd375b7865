/*
 * Runs child processes for measurement and turns their resource usage into seconds and megabytes.
 * A started child has to be waited for once, which both reaps it and yields its figures; the CPU
 * time of a process or thread still running is read from /proc instead. XServer and TempDir tie a
 * display server and a scratch directory to an object's lifetime, and set their display or path
 * only when the setup succeeds.
 */
#include "ChildRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace benchapp {

namespace {

// The result borrows the strings' buffers, so `words` must outlive it unchanged. The closing null
// marks the end of the array for the spawn calls.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> list;
    for (auto& w : words)
        list.push_back(w.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

pid_t startChild(const std::vector<std::string>& args, const std::vector<std::string>* env,
                 const std::string& out) {
    // Copied because the spawn call takes non-const pointers; the copies need to last only until
    // it returns.
    std::vector<std::string> argWords = args, envWords = env ? *env : std::vector<std::string>{};
    std::vector<char*> argv = pointers(argWords), envp = pointers(envWords);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // A null `env` passes on this process's environment, while an empty vector gives the child an
    // empty one. The program is not looked up in PATH, so args[0] must be a path.
    const int spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

ChildUsage waitChild(pid_t pid) {
    ChildUsage usage;
    int status = 0;
    rusage r{};
    // A failed spawn arrives here as -1, which wait4 would take to mean any child; the default
    // usage is returned instead.
    if (pid <= 0 || wait4(pid, &status, 0, &r) != pid)
        return usage;
    usage.userSeconds = static_cast<double>(r.ru_utime.tv_sec) + r.ru_utime.tv_usec / 1e6;
    usage.systemSeconds = static_cast<double>(r.ru_stime.tv_sec) + r.ru_stime.tv_usec / 1e6;
    usage.peakMB = static_cast<double>(r.ru_maxrss) / 1024.0;  // kilobytes on Linux
    // A child ended by a signal is not ok, though its times and memory are still filled in.
    usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return usage;
}

ChildUsage runChild(const std::vector<std::string>& args, const std::vector<std::string>* env,
                    const std::string& out) {
    return waitChild(startChild(args, env, out));
}

namespace {
// User + system CPU seconds from a /proc stat file; negative when unreadable.
double statCpuSeconds(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last parenthesis is sought because the name may hold one too: in "12 (a) b) S 1" the
    // state follows the second.
    const size_t close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos || close + 2 > text.size())
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = -1, stime = -1;
    // Fields from the state (3rd): utime is the 14th, stime the 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atof(field.c_str());
        if (i == 15)
            stime = std::atof(field.c_str());
    }
    // A line that ends too early leaves one of these at -1.
    if (utime < 0 || stime < 0)
        return -1;
    // The fields are clock ticks: 150 user and 50 system at 100 ticks a second make 2 seconds.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
}  // namespace

double processCpuSeconds(pid_t pid) {
    return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}

double threadCpuSeconds(pid_t pid, pid_t thread) {
    return statCpuSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/stat");
}

XServer::XServer(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // -noreset: the server otherwise resets when its last client goes, and a host started during
    // the reset cannot reach it.
    std::vector<std::string> args{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv = pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops the read end but inherits the write end, under the number passed after
    // -displayfd.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, the read below would never see end of file if the server died
    // before answering.
    close(fds[1]);
    // The server writes its display number once it takes connections.
    char number[16] = {};
    size_t got = 0;
    ssize_t n = 0;
    // The number may arrive in pieces, so reading goes on to the newline. One byte of the zeroed
    // buffer is held back to keep the text terminated for atoi.
    while (pid > 0 && got < sizeof number - 1 &&
           (n = read(fds[0], number + got, sizeof number - 1 - got)) > 0) {
        got += static_cast<size_t>(n);
        if (number[got - 1] == '\n')
            break;
    }
    close(fds[0]);
    // Appended rather than ":" + a temporary, which GCC 12 at -O3 warns of as an overlapping copy.
    if (got > 0 && number[0] >= '0' && number[0] <= '9')
        display.append(":").append(std::to_string(std::atoi(number)));
}

XServer::~XServer() {
    // Guards kill as well as the wait: a pid of 0 or -1 would signal a whole group of processes.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// Sorts its own copy, so the caller's order is kept; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real directory name.
    if (mkdtemp(pattern.data()))
        path = pattern;
}

TempDir::~TempDir() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

}  // namespace benchapp
