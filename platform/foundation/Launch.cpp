/*
 * Holds one process-wide record of the start and passes deferred blocks to the main run loop.
 * Until the first frame is noted, blocks wait in the record with their delays; noting it schedules
 * them in one pass, and blocks given later are scheduled directly. Step names are looked up before
 * sampling, so a repeated name keeps its first figures. No lock guards the record.
 */
#include "platform/foundation/Launch.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <utility>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

struct Waiting {
    double delay;
    std::function<void()> block;
};

struct LaunchState {
    bool firstFrame = false;
    std::vector<LaunchStep> steps;
    std::vector<Waiting> waiting;
};

LaunchState& launchState() {
    static LaunchState launch;
    return launch;
}

// No delay: the next turn, due at once (a host that runs what is due right after its first frame
// takes it then), in the order given. A delay: a timer, ties in the order given.
void scheduleWaiting(double delay, std::function<void()> block) {
    // The negated comparison also sends a NaN delay to the next turn, so the timer gets only
    // positive delays.
    if (!(delay > 0)) {
        RunLoop::main().nextTurn(std::move(block));
        return;
    }
    RunLoop::main().scheduleTimer(delay, false, [block = std::move(block)](Timer&) { block(); });
}

}  // namespace

void Launch::firstFrameShown() {
    auto& launch = launchState();
    if (launch.firstFrame)
        return;
    launch.firstFrame = true;
    noteStep("first_frame");
    // Delays count from here, not from when the blocks were given.
    std::vector<Waiting> waiting = std::move(launch.waiting);
    launch.waiting.clear();
    for (auto& w : waiting)
        scheduleWaiting(w.delay, std::move(w.block));
}

bool Launch::firstFrameWasShown() {
    return launchState().firstFrame;
}

void Launch::afterFirstFrame(double delay, std::function<void()> block) {
    if (!block)
        return;
    if (launchState().firstFrame)
        scheduleWaiting(delay, std::move(block));
    else
        launchState().waiting.push_back({delay, std::move(block)});
}

void Launch::noteStep(std::string_view name) {
    auto& steps = launchState().steps;
    if (std::any_of(steps.begin(), steps.end(), [&](const LaunchStep& s) { return s.name == name; }))
        return;
    rusage usage{};
    LaunchStep step{std::string(name)};
    // Seconds and microseconds become milliseconds: 1 s and 250000 µs give 1250. A failed call
    // leaves the step's zeros.
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        step.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        step.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) == 0)
        step.wallMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    // This measures the calling thread, so it is the main thread's figure only when called there.
    if (getrusage(RUSAGE_THREAD, &usage) == 0)
        step.mainThreadMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    steps.push_back(std::move(step));
}

const std::vector<LaunchStep>& Launch::steps() {
    return launchState().steps;
}

// Blocks already handed to the run loop are not recalled.
void Launch::reset() {
    launchState() = LaunchState{};
}

}  // namespace platform
