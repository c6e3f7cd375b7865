// The downloader's buffering and its limit on transfers running at once.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/DownloadTaskWrapper.h"

namespace engine::network {
namespace {

// Pieces of 3, 2 and 4 bytes are queued. A 4-byte buffer takes the first, and adding the second
// would need 5, so 3 bytes are copied and 6 remain.
TEST(DownloadTaskWrapperTest, TransfersWholePiecesThatFitAndFinishesWithWhatRemains) {
    DownloadTaskWrapper wrapper;
    wrapper.addData({1, 2, 3});
    wrapper.addData({4, 5});
    wrapper.addData({6, 7, 8, 9});
    uint8_t buffer[8] = {};
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 4), 3) << "the second piece would not fit whole";
    EXPECT_EQ(buffer[2], 3);
    // bytesReceived counts what is still buffered and drops with a transfer, while
    // totalBytesReceived keeps counting everything added.
    EXPECT_EQ(wrapper.bytesReceived(), 6);
    EXPECT_EQ(wrapper.totalBytesReceived(), 9);
    // The next piece has 2 bytes and is not split for a 1-byte buffer, so it stays queued.
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 1), 0);
    // The finishing data holds what is still buffered, nothing undefined.
    EXPECT_EQ(wrapper.takeAll(), (std::vector<uint8_t>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(wrapper.bytesReceived(), 0);
    EXPECT_TRUE(wrapper.takeAll().empty());
}

// The start callable runs inside add while a slot is free, and otherwise inside the complete call
// that frees one.
TEST(DownloadQueueTest, LimitHoldsAndWaitingTasksStartInOrder) {
    std::vector<int> started;
    DownloadQueue queue(2, [&](int task) { started.push_back(task); });
    for (int task = 1; task <= 4; ++task)
        queue.add(task);
    EXPECT_EQ(started, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.waiting(), 2u);
    queue.complete(1);
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3}));
    queue.complete(4);  // cancelled while waiting
    queue.complete(2);
    queue.complete(3);
    // Task 4 left the waiting list when it was completed, so the slots freed by 2 and 3 start
    // nothing.
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.running(), 0u);
    EXPECT_EQ(queue.waiting(), 0u);
}

}  // namespace
}  // namespace engine::network
