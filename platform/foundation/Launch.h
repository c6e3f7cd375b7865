// Launch: the order of the application's start. The hosts note the first frame shown (the
// window's first present; headless, the first table frame composited, right after the launch);
// everything the launch puts off so as not to delay that frame waits with afterFirstFrame(), the one
// way to say "after the first frame": the store's whole check, the card faces, the sound files, the
// scaled pictures' copies, the engine's start, the menus' pictures and the audio device. Each step
// noted keeps the process's CPU time and peak memory at that moment, for the host's --cpu-report
// and the launch benchmark. Standard library and POSIX only. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct LaunchStep {
    std::string name;
    double cpuMs = 0;         // the whole process's (every thread, user + system)
    double peakMB = 0;        // the process's peak resident memory so far
    double mainThreadMs = 0;  // the main thread's alone (user + system)
    double wallMs = 0;        // the monotonic clock's milliseconds (a moment to compare steps by)
};

class Launch {
  public:
    // The step "first_frame"; runs what waits for it. Later calls do nothing.
    static void firstFrameShown();
    static bool firstFrameWasShown();
    // Runs the block `delay` seconds (run-loop time) after the first frame was shown, or after
    // now when it already was; never from inside this call or firstFrameShown(), always on a later
    // turn of the main run loop. Blocks due at the same time run in the order they were given.
    // Nothing runs before a first frame: a program (or test) that launches without one says so
    // with firstFrameShown().
    static void afterFirstFrame(double delay, std::function<void()> block);
    // Notes a step of the launch the first time it comes; later notes of the name do nothing.
    static void noteStep(std::string_view name);
    // The steps noted, in their order.
    static const std::vector<LaunchStep>& steps();
    // Forgets the steps, the first frame and what waits for it (tests).
    static void reset();
};

}  // namespace platform
