// The save model's pieces: the atomic writer on a disk that fails (full, read-only: made so by the
// writer's seam, since a test run as root writes through any permission), the save thread's
// reports, and the one wait (Preferences::synchronize).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/SaveQueue.h"
#include "tests/platform/foundation/TempDir.h"

namespace platform {
namespace {

// The writer's calls failing with `number` (on the write, or on the flush) until the scope ends.
struct FailingDisk {
    FailingDisk(int number, bool onFlush) {
        FileWriteCalls calls;
        if (onFlush) {
            calls.fsync = [number](int) {
                errno = number;
                return -1;
            };
        } else {
            calls.write = [number](int, const void*, size_t) -> ssize_t {
                errno = number;
                return -1;
            };
        }
        setFileWriteCalls(std::move(calls));
    }
    ~FailingDisk() { setFileWriteCalls({}); }
};

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// A write that fails (the disk full, the folder read-only, an I/O error; at the write or at the
// flush) leaves the file as it was and no temporary file, and says why in words a player reads.
TEST(SaveQueueTest, AWriteThatFailsKeepsTheFileAndSaysWhy) {
    const struct {
        const char* what;
        int number;
        bool onFlush;
        const char* said;
    } cases[] = {
        {"a full disk", ENOSPC, false, "the disk is full"},
        {"a full disk at the flush", ENOSPC, true, "the disk is full"},
        {"a read-only folder", EROFS, false, "the folder cannot be written to"},
        {"no permission", EACCES, false, "the folder cannot be written to"},
        {"an I/O error at the flush", EIO, true, "the disk could not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir / "saved";
        ASSERT_TRUE(writeFileAtomically(file, "the last good save"));
        std::string error;
        int number = 0;
        {
            FailingDisk disk(c.number, c.onFlush);
            EXPECT_FALSE(writeFileAtomically(file, "a save that does not fit", &error, &number));
        }
        EXPECT_EQ(number, c.number) << error;
        EXPECT_EQ(writeFaultText(writeFaultOf(number)), std::string(c.said));
        EXPECT_EQ(readFile(file), "the last good save");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"saved"}) << "a temporary file was left";
    }
}

// A write that a later one of the same file replaced before its turn is reported as replaced (not
// as written), on the save thread and outside the queue's lock: a report that asks for another
// write goes on. The later write reports what became of the bytes.
TEST(SaveQueueTest, AReplacedWriteIsReportedAsReplacedOnTheSaveThread) {
    TempDir dir;
    auto& queue = SaveQueue::shared();
    std::mutex m;
    std::vector<std::string> reports;
    std::vector<std::thread::id> threads;
    auto note = [&](std::string name) {
        return [&, name](const SaveReport& report) {
            std::lock_guard<std::mutex> lock(m);
            const char* outcome = report.outcome == SaveOutcome::Written    ? "written"
                                  : report.outcome == SaveOutcome::Replaced ? "replaced"
                                                                            : "failed";
            reports.push_back(name + " " + outcome);
            threads.push_back(std::this_thread::get_id());
        };
    };
    const auto caller = std::this_thread::get_id();
    queue.holdForTests(true);
    queue.write(dir / "a", std::string("first"), [&, report = note("first")](const SaveReport& r) {
        report(r);
        // Asks again from the report (only off the caller's thread: a report made there runs
        // under the queue's lock, where this would never return).
        if (std::this_thread::get_id() != caller)
            queue.write(dir / "b", std::string("from a report"), note("from a report"));
    });
    queue.write(dir / "a", std::string("second"), note("second"));
    EXPECT_TRUE(reports.empty()) << "reported on the caller's thread, as it asked: " << reports.front();
    queue.holdForTests(false);
    queue.waitUntilDone();
    EXPECT_EQ(reports,
              (std::vector<std::string>{"first replaced", "second written", "from a report written"}));
    for (const auto& id : threads)
        EXPECT_NE(id, caller) << "a report ran on the caller's thread";
    EXPECT_EQ(readFile(dir / "a"), "second");
    EXPECT_EQ(readFile(dir / "b"), "from a report");
}

// The order asked is the order written, a replacement included: settings S1, game G2, settings S2
// asked while the thread is busy write G2 before S2 (S2 standing for S1, reported replaced), so
// the settings naming game 2 never land before game 2's file.
TEST(SaveQueueTest, AReplacingWriteLandsAfterEverythingAskedBeforeIt) {
    TempDir dir;
    auto& queue = SaveQueue::shared();
    std::mutex m;
    std::vector<std::string> landed;
    queue.setObserver([&](const std::filesystem::path& path, const SaveReport&) {
        std::lock_guard<std::mutex> lock(m);
        landed.push_back(path.filename().string() + " " + readFile(path).value_or("(unread)"));
    });
    std::string firstSettings;
    queue.holdForTests(true);
    queue.write(dir / "settings", std::string("S1"), [&](const SaveReport& report) {
        std::lock_guard<std::mutex> lock(m);
        firstSettings = report.outcome == SaveOutcome::Replaced ? "replaced" : "not replaced";
    });
    queue.write(dir / "game", std::string("G2"));
    queue.write(dir / "settings", std::string("S2"));
    EXPECT_EQ(queue.queuedForTests(), 2u);
    queue.holdForTests(false);
    queue.waitUntilDone();
    queue.setObserver({});
    EXPECT_EQ(landed, (std::vector<std::string>{"game G2", "settings S2"}));
    EXPECT_EQ(firstSettings, "replaced");
}

// The one wait of the save model: synchronize waits for what was asked of the save thread before
// it, whether or not the settings changed; synchronizeSoon never waits.
TEST(SaveQueueTest, SynchronizeWaitsWhenNothingChangedButAWriteIsQueued) {
    TempDir dir;
    auto& queue = SaveQueue::shared();
    Preferences prefs(dir / "Preferences.plist");
    prefs.setInt("a", 1);
    ASSERT_TRUE(prefs.synchronize());
    queue.holdForTests(true);
    queue.write(dir / "currentGame.archive", std::string("the game"));
    prefs.synchronizeSoon();
    EXPECT_EQ(queue.waitsWhileHeld(), 0) << "synchronizeSoon waited";
    EXPECT_TRUE(prefs.synchronize());
    EXPECT_EQ(queue.waitsWhileHeld(), 1)
        << "synchronize with the settings unchanged did not wait for the game";
    queue.holdForTests(false);
    queue.waitUntilDone();
    EXPECT_EQ(readFile(dir / "currentGame.archive"), "the game");
}

// Settings that cannot be written (a full disk, a read-only folder) are reported by synchronize
// with the reason, the file on disk is the last good one, and the next synchronize writes again.
TEST(SaveQueueTest, SettingsThatCannotBeWrittenKeepTheLastGoodFile) {
    for (int number : {ENOSPC, EROFS}) {
        SCOPED_TRACE(number);
        TempDir dir;
        Preferences prefs(dir / "Preferences.plist");
        prefs.setInt("a", 1);
        ASSERT_TRUE(prefs.synchronize());
        prefs.setInt("a", 2);
        {
            FailingDisk disk(number, false);
            EXPECT_FALSE(prefs.synchronize());
        }
        EXPECT_NE(prefs.lastError().find(std::strerror(number)), std::string::npos) << prefs.lastError();
        Preferences read(dir / "Preferences.plist");
        EXPECT_EQ(read.load(), Preferences::LoadResult::Loaded);
        EXPECT_EQ(read.intForKey("a"), 1);
        EXPECT_TRUE(prefs.synchronize()) << "written again once the disk takes it";
        read.load();
        EXPECT_EQ(read.intForKey("a"), 2);
    }
}

}  // namespace
}  // namespace platform
