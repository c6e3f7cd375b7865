#include "platform/foundation/WorkSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The ranges one split ran, in the order they were reported.
std::vector<std::pair<int, int>> rangesOf(int count, int parts) {
    std::mutex mutex;
    std::vector<std::pair<int, int>> ranges;
    splitWork(count, parts, [&](int begin, int end) {
        std::lock_guard lock(mutex);
        ranges.emplace_back(begin, end);
    });
    return ranges;
}

// Every index of [0, count) is worked exactly once, in as many consecutive ranges as asked (no
// more than the count, at least one), each of about the same size.
TEST(WorkSplitTest, EveryIndexIsWorkedOnceInTheRangesAsked) {
    struct Case {
        int count, parts, ranges;
    };
    for (const Case c : {Case{1, 1, 1}, Case{10, 1, 1}, Case{10, 4, 4}, Case{3, 8, 3}, Case{7, 0, 1},
                         Case{2160, 4, 4}, Case{1000, 3, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.count << " in " << c.parts);
        const auto ranges = rangesOf(c.count, c.parts);
        EXPECT_EQ(static_cast<int>(ranges.size()), c.ranges);
        std::vector<int> worked(static_cast<size_t>(c.count), 0);
        for (const auto& [begin, end] : ranges) {
            EXPECT_LE(end - begin, c.count / c.ranges + 1);
            EXPECT_GE(end - begin, c.count / c.ranges);
            for (int i = begin; i < end; ++i)
                ++worked[static_cast<size_t>(i)];
        }
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(worked[static_cast<size_t>(i)], 1) << "index " << i;
    }
    EXPECT_TRUE(rangesOf(0, 4).empty());
    EXPECT_TRUE(rangesOf(-3, 4).empty());
}

// Splits asked from several threads at once, and from inside a range, all finish with their own
// work done: a caller works its own ranges when every worker is busy.
TEST(WorkSplitTest, SplitsFromSeveralThreadsAndInsideARangeFinish) {
    constexpr int kCallers = 6, kRounds = 40, kCount = 64;
    std::atomic<long long> sum{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
                splitWork(kCount, workSplitThreads(), [&](int begin, int end) {
                    for (int i = begin; i < end; ++i)
                        splitWork(3, 3, [&](int b, int e) { sum += static_cast<long long>(e - b) * i; });
                });
        });
    for (std::thread& caller : callers)
        caller.join();
    // Each index i counted 3 times, in every round of every caller.
    EXPECT_EQ(sum.load(), 3LL * kCallers * kRounds * (kCount * (kCount - 1) / 2));
}

// A split begun in the background ends with every index worked once: finishing it works what no
// worker took, so it ends even while every worker is held elsewhere, and a split asked meanwhile
// still finishes.
TEST(WorkSplitTest, ASplitBegunInTheBackgroundEndsWithEveryIndexWorkedOnce) {
    constexpr int kCount = 50;
    std::vector<std::atomic<int>> worked(kCount);
    auto count = [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            ++worked[static_cast<size_t>(i)];
    };
    // The workers held: each takes a part that waits until let go.
    std::atomic<bool> letGo{false};
    const int workers = std::max(1, workSplitThreads() - 1);
    auto holding = std::make_unique<SplitInBackground>(workers, workers, [&](int, int) {
        while (!letGo.load())
            std::this_thread::yield();
    });
    {
        SplitInBackground parts(kCount, kCount, count);
        std::atomic<int> asked{0};
        splitWork(8, 4, [&](int begin, int end) { asked += end - begin; });
        EXPECT_EQ(asked.load(), 8);
        parts.finish();
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(worked[static_cast<size_t>(i)].load(), 1) << "index " << i;
        parts.finish();  // again, and at its end: nothing more
    }
    letGo = true;
    holding.reset();
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(worked[static_cast<size_t>(i)].load(), 1) << "index " << i;
    SplitInBackground none(0, 4, count);  // nothing to work
}

}  // namespace
}  // namespace platform
