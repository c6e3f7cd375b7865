// The save thread under ThreadSanitizer, as the board and the settings use it: several threads ask
// for writes of the same files (bytes made by the caller, or made on the save thread from a
// snapshot), one replaces another still waiting, and others wait for everything asked before them.
// Built with -fsanitize=thread alone, so this program compiles the code it tests itself (see
// CMakeLists.txt); a race ends the run with a report.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/SaveQueue.h"
#include "tests/platform/foundation/TempDir.h"

namespace platform {
namespace {

TEST(SaveQueueRaceTest, EachFileEndsWithTheLastBytesItsWriterAskedFor) {
    TempDir dir;
    auto& queue = SaveQueue::shared();
    constexpr int kWriters = 3;
    constexpr int kWrites = 200;
    std::atomic<int> reported{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            const auto file = dir / ("file-" + std::to_string(w));
            for (int i = 0; i < kWrites; ++i) {
                auto done = [&](const SaveReport& report) {
                    ++reported;
                    failed += report.outcome == SaveOutcome::Failed ? 1 : 0;
                };
                // Every other write makes its bytes on the save thread from a snapshot, as the
                // settings do after play.
                if (i % 2 == 0) {
                    queue.write(file, std::to_string(i), done);
                } else {
                    auto snapshot = std::make_shared<const std::string>(std::to_string(i));
                    queue.write(
                        file, [snapshot](std::string*) -> std::optional<std::string> { return *snapshot; },
                        done);
                }
                if (i % 50 == 49) {
                    queue.waitUntilDone();  // a synchronize from this thread
                }
            }
        });
    }
    // A thread that only waits, as a quit does while play goes on.
    std::thread waiter([&] {
        for (int i = 0; i < 20; ++i) {
            queue.waitUntilDone();
        }
    });
    for (auto& writer : writers) {
        writer.join();
    }
    waiter.join();
    queue.waitUntilDone();
    EXPECT_EQ(reported.load(), kWriters * kWrites) << "every write reports once, replaced or written";
    EXPECT_EQ(failed.load(), 0);
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(readFile(dir / ("file-" + std::to_string(w))), std::to_string(kWrites - 1))
            << "file " << w << " holds what its writer asked for last";
    }
}

}  // namespace
}  // namespace platform
