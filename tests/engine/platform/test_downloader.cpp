// The downloader's back end over a fake URL session: the transfer limit, data and file tasks,
// status and session errors, resume data saved on destroy and used by the next file task.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/DownloaderAppleImpl.h"

namespace engine::network {
namespace {

namespace fs = std::filesystem;

// Records what the downloader asks of the session; the test plays the session's answers.
class FakeSession : public URLSessionBackend {
  public:
    // One request to the session and its fate. The test fills in status and expected as the
    // server's answer, and the downloader reads them back through the session interface.
    struct Task {
        std::string kind;  // "data", "download", "resume"
        Request request;
        std::vector<uint8_t> resumeData;
        bool resumed = false;
        bool cancelled = false;
        int status = 0;
        int64_t expected = -1;
        std::function<void(std::vector<uint8_t>)> resumeHandler;
    };
    // Refers to the fixture's map instead of owning one, because the downloader owns and destroys
    // the session while tests still inspect the tasks afterwards. The same goes for the
    // invalidated flag.
    std::map<TaskId, Task>& tasks;
    bool* invalidated;
    FakeSession(std::map<TaskId, Task>& t, bool* inv) : tasks(t), invalidated(inv) {}

    static Task make(std::string kind, Request request) {
        Task t;
        t.kind = std::move(kind);
        t.request = std::move(request);
        return t;
    }
    // Ids count up from 1. Entries are not erased, so ids stay unique even when a second
    // downloader in the same test shares the map.
    TaskId add(Task t) {
        const TaskId id = static_cast<TaskId>(tasks.size()) + 1;
        tasks[id] = std::move(t);
        return id;
    }
    TaskId dataTask(const Request& r) override { return add(make("data", r)); }
    TaskId downloadTask(const Request& r) override { return add(make("download", r)); }
    // The request stays empty because such a task is described by its resume data alone.
    TaskId downloadTaskWithResumeData(const std::vector<uint8_t>& d) override {
        Task t = make("resume", {});
        t.resumeData = d;
        return add(std::move(t));
    }
    void resume(TaskId id) override { tasks[id].resumed = true; }
    // The task is marked as cancelled before onCancel runs, since that call may go straight back
    // into the downloader.
    void cancel(TaskId id) override {
        tasks[id].cancelled = true;
        if (onCancel)
            onCancel(id);
    }
    // The handler is stored rather than called, so a test chooses when the resume data arrives,
    // even after the downloader has been destroyed.
    void cancelByProducingResumeData(TaskId id, std::function<void(std::vector<uint8_t>)> h) override {
        tasks[id].cancelled = true;
        tasks[id].resumeHandler = std::move(h);
        if (onCancel)
            onCancel(id);
    }
    // A session that reports a cancelled task's completion at once, from inside the cancel.
    std::function<void(TaskId)> onCancel;
    // The method is const, so it looks up with at(), which throws for an id that was not handed
    // out instead of adding an empty task.
    int64_t countOfBytesExpectedToReceive(TaskId id) const override { return tasks.at(id).expected; }
    int statusCode(TaskId id) const override { return tasks.at(id).status; }
    void invalidateAndCancel() override { *invalidated = true; }
};

// A copy of one finish report, so that it can be checked after the callable's references have
// expired.
struct Finished {
    std::string id;
    int code;
    int internal;
    std::string text;
    std::vector<uint8_t> data;
};

// Runs a downloader over the fake session and records its reports. The test plays the session by
// calling the did... methods itself, and the boolean switches make the callables take bytes or
// destroy the downloader in the middle of a call.
class DownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmora-downloads-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        make(DownloaderHints{2, 30, ".tmp"});
    }
    // The downloader goes first, because its session still refers to members of this fixture.
    void TearDown() override {
        downloader.reset();
        fs::remove_all(root);
    }
    // Replaces the current downloader, if there is one, while the task map and recorded reports
    // carry on. A test can thus start a second downloader on the folders the first one left
    // behind.
    void make(const DownloaderHints& hints) {
        downloader = std::make_unique<DownloaderAppleImpl>(
            std::make_unique<FakeSession>(tasks, &invalidated), hints, (root / "Documents").string(),
            [this](const DownloadTask& t, int64_t received, int64_t total, int64_t expected,
                   const DownloaderAppleImpl::Transfer& transfer) {
                // Kept so that a test can call it after the task, or the downloader, has gone.
                keptTransfer = transfer;
                // Destroys the downloader from inside its own callable and then goes on using the
                // task and this fixture. The downloader therefore has to keep the running callable
                // and its arguments alive until the call returns.
                if (destroyInProgress)
                    downloader.reset();
                progress.push_back(t.identifier + ":" + std::to_string(received) + "/" +
                                   std::to_string(total) + "/" + std::to_string(expected));
                // The transfer may be an empty function, so it is tested before being called.
                if (takeInProgress && transfer) {
                    uint8_t buffer[3];
                    taken += static_cast<int>(transfer(buffer, sizeof buffer));
                }
            },
            [this](const DownloadTask& t, int code, int internal, const std::string& text,
                   std::vector<uint8_t>& d) {
                // As with progress, the report is recorded after the downloader has gone, so the
                // text and data must outlive it.
                if (destroyInFinish)
                    downloader.reset();
                finished.push_back({t.identifier, code, internal, text, d});
            });
    }
    // An empty storage path describes a data task, and a filled one a file task.
    static std::shared_ptr<DownloadTask> task(std::string id, std::string storage = "") {
        return std::make_shared<DownloadTask>(DownloadTask{id, "https://example.invalid/" + id, storage});
    }
    // Creates the parent folders first and returns the path as a string, the form in which the
    // session reports a finished download.
    std::string writeFile(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // A missing file reads as an empty string, so a comparison with the expected content fails
    // instead of throwing.
    static std::string readAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    std::map<URLSessionBackend::TaskId, FakeSession::Task> tasks;
    bool invalidated = false;
    std::unique_ptr<DownloaderAppleImpl> downloader;
    std::vector<std::string> progress;
    std::vector<Finished> finished;
    bool takeInProgress = false;
    int taken = 0;
    bool destroyInProgress = false;
    bool destroyInFinish = false;
    DownloaderAppleImpl::Transfer keptTransfer;
};

// The hints allow two transfers. The third task is created in the session but not resumed until b
// completes and frees its slot.
TEST_F(DownloaderTest, AThirdTaskWaitsUntilOneOfTwoCompletes) {
    auto a = downloader->createDataTask(task("a"));
    auto b = downloader->createDataTask(task("b"));
    auto c = downloader->createDataTask(task("c"));
    EXPECT_TRUE(tasks[a].resumed && tasks[b].resumed);
    EXPECT_FALSE(tasks[c].resumed);
    EXPECT_EQ(tasks[a].request.timeoutInSeconds, 30u);
    EXPECT_EQ(tasks[a].request.url, "https://example.invalid/a");
    downloader->didCompleteWithError(b, std::nullopt);
    EXPECT_TRUE(tasks[c].resumed);
    // The completed task b has been dropped, which leaves a and c.
    EXPECT_EQ(downloader->taskCount(), 2u);
}

// For a data task a 404 is not an error: the body is handed over and the code stays at none.
TEST_F(DownloaderTest, DataTaskKeepsItsBodyWhateverTheStatus) {
    auto id = downloader->createDataTask(task("page"));
    tasks[id].status = 404;
    tasks[id].expected = 5;
    downloader->didReceiveData(id, {'n', 'o'});
    downloader->didReceiveData(id, {'p', 'e', '!'});
    // The figures are bytes still buffered, bytes received in total and bytes expected. Nothing is
    // taken here, so the first two stay equal.
    EXPECT_EQ(progress, (std::vector<std::string>{"page:2/2/5", "page:5/5/5"}));
    downloader->didCompleteWithError(id, std::nullopt);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].code, kDownloadErrorNone);
    EXPECT_EQ(std::string(finished[0].data.begin(), finished[0].data.end()), "nope!");
}

TEST_F(DownloaderTest, BytesTakenDuringProgressAreNotRepeatedOrPadded) {
    takeInProgress = true;
    auto id = downloader->createDataTask(task("p"));
    downloader->didReceiveData(id, {'a', 'b'});            // fits the 3-byte buffer: taken
    downloader->didReceiveData(id, {'c', 'd', 'e'});       // fits: taken
    downloader->didReceiveData(id, {'f', 'g', 'h', 'i'});  // too long: stays buffered
    // The 3-byte buffer takes 2 and then 3 bytes. The 4-byte piece does not fit whole, so it is
    // left for the finish report.
    EXPECT_EQ(taken, 5);
    downloader->didCompleteWithError(id, std::nullopt);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(std::string(finished[0].data.begin(), finished[0].data.end()), "fghi");
}

TEST_F(DownloaderTest, FileTaskOutcomes) {
    // This one file plays the session's download for several cases in turn, so storing a body must
    // leave the source in place for the next case.
    const std::string body = writeFile(root / "session" / "download-1", "BODY");
    struct Case {
        std::string storage;
        int status;
        std::optional<DownloaderAppleImpl::SessionError> error;
        std::string location;
        int code;
        std::string textStart;
        fs::path written;  // where the body must be, or empty
    };
    // Relative paths land under Documents, while absolute paths and file URLs are used as they
    // are. A failing status and a session error both give -3, and a body that cannot be read from
    // its location gives -2.
    const Case cases[] = {
        {"cards/deck.png", 200, std::nullopt, body, 0, "", root / "Documents/cards/deck.png"},
        {(root / "abs.bin").string(), 200, std::nullopt, body, 0, "", root / "abs.bin"},
        {"file://" + (root / "url.bin").string(), 200, std::nullopt, body, 0, "", root / "url.bin"},
        {"missing.bin",
         404,
         std::nullopt,
         body,
         -3,
         "Downloader: Failed to download https://example.invalid/f with status code (404)",
         {}},
        {"gone.bin", 200, std::nullopt, (root / "no-such-file").string(), -2, "", {}},
        {"late.bin", 0, DownloaderAppleImpl::SessionError{-1001, "timed out"}, "", -3, "timed out", {}},
    };
    for (const Case& c : cases) {
        finished.clear();
        auto id = downloader->createFileTask(task("f", c.storage));
        EXPECT_EQ(tasks[id].kind, "download");
        tasks[id].status = c.status;
        downloader->didWriteData(id, 4, 4, 4);
        // An empty location stands for a transfer that broke off, where the session reports the
        // error without ever delivering a file.
        if (!c.location.empty())
            downloader->didFinishDownloadingToURL(id, c.location);
        downloader->didCompleteWithError(id, c.error);
        // Both the file's arrival and the completion were delivered, yet the owner must hear one
        // report.
        ASSERT_EQ(finished.size(), 1u) << c.storage;
        EXPECT_EQ(finished[0].code, c.code) << c.storage;
        // Compares the beginning of the text, so a case with an empty textStart accepts any
        // message.
        EXPECT_EQ(finished[0].text.substr(0, c.textStart.size()), c.textStart) << c.storage;
        EXPECT_TRUE(finished[0].data.empty());
        if (!c.written.empty()) {
            EXPECT_EQ(readAll(c.written), "BODY") << c.storage;
        }
    }
    EXPECT_EQ(progress.back(), "f:4/4/4");
}

// File tasks are cancelled in a way that yields resume data, which is stored beside the target
// under the .tmp suffix. A later task for the same path finds it and resumes instead of starting
// over.
TEST_F(DownloaderTest, DestroySavesResumeDataThatTheNextFileTaskResumesFrom) {
    auto file = downloader->createFileTask(task("big", "saves/big.bin"));
    auto data = downloader->createDataTask(task("small"));
    auto blocked = downloader->createFileTask(task("blocked", "blocker/x.bin"));
    // A plain file now occupies the place of the folder that blocked needs, so its resume data
    // cannot be written.
    writeFile(root / "Documents" / "blocker", "a file where a folder would go");
    downloader->doDestroy();
    EXPECT_TRUE(invalidated);
    // blocked is the third task under a limit of two, so it was still waiting, and it is cancelled
    // all the same.
    EXPECT_TRUE(tasks[file].cancelled && tasks[data].cancelled && tasks[blocked].cancelled);
    downloader.reset();
    // The session hands the resume data over after the downloader is gone.
    tasks[file].resumeHandler({'R', '1'});
    // This write fails and is dropped quietly: no exception leaves the handler and no .tmp file
    // appears.
    tasks[blocked].resumeHandler({'R', '2'});
    EXPECT_EQ(readAll(root / "Documents/saves/big.bin.tmp"), "R1");
    EXPECT_FALSE(fs::exists(root / "Documents/blocker/x.bin.tmp"));

    // The suffix has to match the first downloader's for the saved data to be found. The time-out
    // of 0 serves the last check.
    make(DownloaderHints{2, 0, ".tmp"});
    auto again = downloader->createFileTask(task("big", "saves/big.bin"));
    EXPECT_EQ(tasks[again].kind, "resume");
    EXPECT_EQ(tasks[again].resumeData, (std::vector<uint8_t>{'R', '1'}));
    const std::string body = writeFile(root / "session" / "download-2", "ALL");
    // A resumed transfer is answered with 206 Partial Content, which has to count as success just
    // as 200 does.
    tasks[again].status = 206;
    downloader->didFinishDownloadingToURL(again, body);
    downloader->didCompleteWithError(again, std::nullopt);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].code, 0);
    EXPECT_EQ(readAll(root / "Documents/saves/big.bin"), "ALL");
    // The resume data is removed once the file is complete, so a later download of this path does
    // not resume from stale data.
    EXPECT_FALSE(fs::exists(root / "Documents/saves/big.bin.tmp"));
    // Without a time-out hint the request keeps the session's default.
    auto plain = downloader->createDataTask(task("plain"));
    EXPECT_EQ(tasks[plain].request.timeoutInSeconds, 0u);
}

// The session may still deliver events for a task after doDestroy. They are ignored although the
// downloader object itself still exists.
TEST_F(DownloaderTest, NothingIsReportedAfterDestroy) {
    auto id = downloader->createDataTask(task("a"));
    downloader->doDestroy();
    downloader->didReceiveData(id, {'x'});
    downloader->didCompleteWithError(id, std::nullopt);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(finished.empty());
}

TEST_F(DownloaderTest, OwnerMayDestroyTheDownloaderFromEitherCallable) {
    // Each delegate call, and the callable that destroys the downloader from inside it.
    struct Case {
        const char* name;
        bool inProgress;
        const char* storage;  // empty: a data task
        std::function<void(DownloaderAppleImpl&, URLSessionBackend::TaskId)> deliver;
    };
    // The finish case captures this string by reference, so it is declared before the table and
    // outlives it.
    const std::string body = writeFile(root / "session" / "download-1", "BODY");
    const Case cases[] = {
        {"data progress", true, "", [](DownloaderAppleImpl& d, int id) { d.didReceiveData(id, {'x'}); }},
        {"file progress", true, "file.bin",
         [](DownloaderAppleImpl& d, int id) { d.didWriteData(id, 1, 1, 4); }},
        {"file finish", false, "file.bin",
         [&body](DownloaderAppleImpl& d, int id) { d.didFinishDownloadingToURL(id, body); }},
        {"completion", false, "",
         [](DownloaderAppleImpl& d, int id) { d.didCompleteWithError(id, std::nullopt); }},
    };
    for (const Case& c : cases) {
        // With a limit of one, the second task has to wait. That lets the test see whether a slot
        // freed during destruction still starts something.
        make(DownloaderHints{1, 30, ".tmp"});
        finished.clear();
        progress.clear();
        // Looks at the first character: an empty storage path makes a data task and anything else
        // a file task.
        auto id = *c.storage ? downloader->createFileTask(task("f", c.storage))
                             : downloader->createDataTask(task("f"));
        auto waiting = downloader->createDataTask(task("w"));
        tasks[id].status = 200;
        destroyInProgress = c.inProgress;
        destroyInFinish = !c.inProgress;
        // The reference passed in dies during this call, because the callable resets the
        // downloader. The delegate method must not touch its own members after the callable
        // returns.
        c.deliver(*downloader, id);
        EXPECT_EQ(downloader, nullptr) << c.name;
        // The one report is the one that destroyed the downloader. A second entry would mean that
        // it went on reporting after its end.
        EXPECT_EQ(progress.size() + finished.size(), 1u) << c.name << ": the owner heard of it once";
        EXPECT_FALSE(tasks[waiting].resumed) << c.name << ": nothing starts after the downloader went";
    }
    destroyInProgress = destroyInFinish = false;
}

// Completions arrive while doDestroy is still cancelling, and each may remove a task. The loop
// over the tasks must therefore not depend on entries that such a nested call erases.
TEST_F(DownloaderTest, SessionCompletingTasksWhileTheyAreCancelledOnDestroy) {
    // The downloader owns the session. This pointer is borrowed to reach onCancel, which the
    // backend interface does not have.
    auto* session = static_cast<FakeSession*>(downloader->downloadSession());
    session->onCancel = [this](URLSessionBackend::TaskId id) {
        downloader->didCompleteWithError(id, DownloaderAppleImpl::SessionError{-999, "cancelled"});
    };
    for (const char* name : {"a", "b", "c"})
        downloader->createDataTask(task(name));
    downloader->createFileTask(task("d", "d.bin"));
    downloader->doDestroy();
    EXPECT_EQ(downloader->taskCount(), 0u);
    EXPECT_TRUE(invalidated);
    EXPECT_TRUE(finished.empty()) << "nothing is reported once destroying began";
    // Ids count from 1, so 4 is the file task. It was still waiting behind the limit of two and
    // has to be cancelled like the running ones.
    EXPECT_TRUE(tasks[4].cancelled);
}

TEST_F(DownloaderTest, TransferKeptPastCompletionTakesNothing) {
    auto id = downloader->createDataTask(task("p"));
    downloader->didReceiveData(id, {'a', 'b'});
    // The callable was stored by the progress report for the two bytes above, which are still
    // untaken at this point.
    ASSERT_TRUE(keptTransfer);
    downloader->didCompleteWithError(id, std::nullopt);
    uint8_t buffer[8];
    // It must find out that its task has ended and return 0, rather than read a buffer that no
    // longer exists.
    EXPECT_EQ(keptTransfer(buffer, sizeof buffer), 0) << "the task's buffer went with the task";
    downloader.reset();
    // The same holds once the downloader itself is gone, so the callable cannot rely on a plain
    // pointer to it.
    EXPECT_EQ(keptTransfer(buffer, sizeof buffer), 0);
}

// A refused path gives the id -1 and registers no task, so nothing has to be cleaned up for it.
TEST_F(DownloaderTest, StoragePathsStayInDocumentsAndNeverDeleteAFolder) {
    writeFile(root / "Documents" / "keep.txt", "KEEP");
    writeFile(root / "Documents" / "saves" / "slot1.bin", "SLOT");
    writeFile(root / "outside.bin", "OUT");
    // The refused forms name no file (empty, the folder itself), climb out with .. using either
    // kind of slash, or are a file URL without an absolute path.
    for (const char* refused : {".", "./", "", "../outside.bin", "saves/../../outside.bin", "..\\outside.bin",
                                "file://outside.bin"}) {
        EXPECT_EQ(downloader->createFileTask(task("r", refused)), -1) << refused;
    }
    EXPECT_EQ(downloader->taskCount(), 0u);

    // A folder named as the storage path: the task fails and the folder keeps what it holds.
    const std::string body = writeFile(root / "session" / "download-1", "BODY");
    // Tried with and without a trailing slash, as both name the existing folder.
    for (const char* folder : {"saves", "saves/"}) {
        finished.clear();
        auto id = downloader->createFileTask(task("f", folder));
        // The path lies inside Documents, so the task is accepted. The failure comes later, when
        // the body has to be put in place.
        ASSERT_NE(id, -1) << folder;
        tasks[id].status = 200;
        downloader->didFinishDownloadingToURL(id, body);
        downloader->didCompleteWithError(id, std::nullopt);
        ASSERT_EQ(finished.size(), 1u) << folder;
        // The transfer itself succeeded with status 200, so the error must name the file operation
        // and not the download.
        EXPECT_EQ(finished[0].code, kDownloadErrorFileOperationFailed) << folder;
    }
    // Replacing an existing target must not remove a folder, so the file inside saves still has
    // its content.
    EXPECT_EQ(readAll(root / "Documents/saves/slot1.bin"), "SLOT");
    EXPECT_EQ(readAll(root / "Documents/keep.txt"), "KEEP");
    EXPECT_EQ(readAll(root / "outside.bin"), "OUT");
}

}  // namespace
}  // namespace engine::network
