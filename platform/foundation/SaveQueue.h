// SaveQueue: the one thread that writes the user's files atomically (Files.h). Depends on Files.
//
// The save model, in one place:
// - Which writes: every write of the user's files goes through this thread: the game in progress
//   (currentGame.archive), the settings (Preferences::synchronize and synchronizeSoon), the poker
//   record's cloud copy, the scaled picture copies and a picked card back or wallpaper. Nothing on
//   the main thread writes or fsyncs a file of the user's in play or after the first frame (the
//   store's commits do not sync either: ObjectStore.h).
// - In what order: as asked. A write of a file still waiting for its turn is replaced by a later
//   one of the same file, which goes where it was asked, after everything asked before it (the
//   later bytes are what a launch should find): asked S1, G2, S2 (settings, game, settings), the
//   thread writes G2 then S2, so settings never land before the game file asked ahead of them.
// - Who waits, and when: nobody but the program's end. A save after play, a hold'em hand's end,
//   the daily bonus, picture copies and picks, the backend's replies, the challenge lists, the
//   goals and the toggles ask and return (Preferences::synchronizeSoon). The one wait is
//   Preferences::synchronize(), which queues the settings when they changed and waits until
//   everything asked before it is on disk or has failed: the program calls it where it may end
//   next (a quit, the background, the display going). Preferences::load() waits the same way
//   before it reads.
// - What is reported: each write's Done once, on the save thread and outside the queue's lock
//   (it may ask for another write): written, failed (with the reason), or replaced by a later
//   write before its turn (that write's report says whether its bytes landed). The observer sees
//   every write written or failed, so the application can tell the user once that a save failed;
//   it keeps what it saw for the main thread to take in its own time, and wakes nothing (a wake
//   from this thread can reach the window system, which only the main thread may call).
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class SaveOutcome { Written, Failed, Replaced };

struct SaveReport {
    SaveOutcome outcome = SaveOutcome::Written;
    std::string error;    // why it failed
    int errorNumber = 0;  // the system's error number of a failed write, 0 when none applies
    bool written() const { return outcome == SaveOutcome::Written; }
};

class SaveQueue {
  public:
    // What a write reports, on the save thread (see the header's comment).
    using Done = std::function<void(const SaveReport&)>;
    // Told of every write written or failed, on the save thread, after its Done.
    using Observer = std::function<void(const std::filesystem::path&, const SaveReport&)>;

    static SaveQueue& shared();

    // Writes `bytes` to `path` after everything asked before (see the header's comment).
    void write(std::filesystem::path path, std::string bytes, Done done = {});
    // The same with bytes made on the save thread when the write's turn comes (nothing, with the
    // reason in *error, writes nothing and reports the reason).
    using Make = std::function<std::optional<std::string>(std::string* error)>;
    void write(std::filesystem::path path, Make make, Done done = {});
    // Removes the file after everything asked before; a missing file is no error.
    void remove(std::filesystem::path path);
    // Blocks until all that was asked before it is on disk or has failed, and reported. Called by
    // Preferences (synchronize and load) only: see the header's comment.
    void waitUntilDone();

    // One observer at a time; an empty one removes it.
    void setObserver(Observer observer);

    // Tests: while held, the thread takes no job, and a wait returns at once and is counted, so a
    // row can show what waits for the disk (and what asked without waiting stays queued).
    void holdForTests(bool held);
    bool heldForTests() const;
    int waitsWhileHeld() const;
    size_t queuedForTests() const;

  private:
    struct Job {
        std::filesystem::path path;
        std::string bytes;
        bool remove = false;
        Done done;
        Make make;
        // The reports of writes this one replaced, given on the save thread at its turn.
        std::vector<Done> replaced;
    };
    void post(Job job);
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool started_ = false;
    bool held_ = false;
    int waitsWhileHeld_ = 0;
    std::shared_ptr<const Observer> observer_;
};

}  // namespace platform
