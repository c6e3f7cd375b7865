// The run loop's worker under ThreadSanitizer, as the image picker uses it: jobs work on the worker
// and hand their results back to the main thread, which keeps turning meanwhile (performs, timers,
// blocks of its own) on the real clock, with a wake handler called from the worker; then a reset
// while a job is under way (a host quitting during a pick) and a loop destroyed with jobs queued.
// Built with -fsanitize=thread alone, so this program compiles the code it tests itself (see
// CMakeLists.txt); a race ends the run with a report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

// A job's work on data of its own, as a picture's decode is: the result it hands back.
uint64_t work(int job) {
    std::vector<uint32_t> pixels(1 << 14, static_cast<uint32_t>(job));
    return std::accumulate(pixels.begin(), pixels.end(), uint64_t{0});
}

TEST(RunLoopRaceTest, ResultsComeBackInOrderWhileTheMainThreadTurns) {
    RunLoop loop;  // the real clock: no turn waits for the worker
    std::atomic<int> wakes{0};
    loop.setWakeHandler([&wakes] { ++wakes; });
    auto board = std::make_shared<int>(0);  // what a pick's completion holds weakly
    std::weak_ptr<int> weakBoard = board;
    std::vector<int> delivered;
    int turned = 0;
    auto timer = loop.scheduleTimer(0.0001, true, [&turned](Timer&) { ++turned; });
    constexpr int kJobs = 40;
    for (int i = 0; i < kJobs; ++i) {
        loop.runInBackground([i, weakBoard, &delivered]() -> std::function<void()> {
            const uint64_t sum = work(i);
            return [i, sum, weakBoard, &delivered] {
                if (auto alive = weakBoard.lock();
                    alive && sum == uint64_t{1u << 14} * static_cast<uint64_t>(i))
                    delivered.push_back(i);
            };
        });
        loop.perform(board, "turn", i, 0, [&turned] { ++turned; });
        loop.dispatchAsync([&turned] { ++turned; });
        loop.runOnce();
    }
    EXPECT_TRUE(loop.runUntil([&] { return delivered.size() == kJobs; }, 60));
    timer->invalidate();
    std::vector<int> expected(kJobs);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(delivered, expected);
    EXPECT_GT(turned, kJobs);
    EXPECT_GE(wakes.load(), kJobs) << "each result wakes the loop";
}

TEST(RunLoopRaceTest, AResetWaitsForTheJobUnderWayAndDropsItsResult) {
    RunLoop loop;
    std::atomic<bool> started{false};
    bool delivered = false;
    loop.runInBackground([&started, &delivered]() -> std::function<void()> {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        (void)work(1);
        return [&delivered] { delivered = true; };
    });
    while (!started)
        std::this_thread::yield();
    loop.reset();
    loop.runFor(0.01);
    EXPECT_FALSE(delivered);

    // A loop that goes with jobs still queued finishes them on its worker first.
    std::atomic<int> ran{0};
    {
        RunLoop leaving;
        for (int i = 0; i < 4; ++i)
            leaving.runInBackground([&ran, i]() -> std::function<void()> {
                (void)work(i);
                ++ran;
                return [] {};
            });
    }
    EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace platform
