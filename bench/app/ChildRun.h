#pragma once
// What the app benchmarks share for measuring programs from outside: an Xvfb server of their own,
// a child run with its CPU (user + system, every thread) and peak memory from wait4(), and another
// running process's CPU from /proc. POSIX only; the caller's thread waits for each child.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace benchapp {

struct ChildUsage {
    double userSeconds = 0;
    double systemSeconds = 0;
    double peakMB = 0;
    bool ok = false;  // exited with status 0
    double cpu() const { return userSeconds + systemSeconds; }
};

// Runs args[0] (a path) with the arguments and waits for it. env: its whole environment (null:
// this process's); its output goes to `out` (empty: /dev/null), its errors to /dev/null.
ChildUsage runChild(const std::vector<std::string>& args, const std::vector<std::string>* env = nullptr,
                    const std::string& out = {});

// The same in two steps, for a child that runs while the caller works with it: startChild answers
// its pid (-1 when it could not start), waitChild waits for it and reads what it used.
pid_t startChild(const std::vector<std::string>& args, const std::vector<std::string>* env = nullptr,
                 const std::string& out = {});
ChildUsage waitChild(pid_t pid);

// A process's CPU seconds (user + system) from /proc/PID/stat, and one of its threads' from
// /proc/PID/task/TID/stat; negative when unreadable.
double processCpuSeconds(pid_t pid);
double threadCpuSeconds(pid_t pid, pid_t thread);

// An Xvfb server with one screen of `screen` ("WxHxDEPTH"), on a display number it chooses, that
// takes no TCP connections; stopped with the object. display is empty when none could be started.
struct XServer {
    pid_t pid = -1;
    std::string display;
    explicit XServer(const std::string& screen);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ok() const { return pid > 0 && !display.empty(); }
};

// The middle of the values (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// A fresh temporary folder named from `prefix`, removed with the object; path is empty when none
// could be made.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

}  // namespace benchapp
