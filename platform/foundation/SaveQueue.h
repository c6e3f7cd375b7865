// SaveQueue: one thread that writes the user's files atomically (Files.h), in the order they were
// asked for, so a save made during play costs the main thread no disk time. A write of a file still
// waiting for its turn is replaced by a later one of the same file (the later bytes are what a
// launch should find). Depends on Files. Any thread may ask; waitUntilDone() blocks until all that
// was asked before it is on disk or has failed (a quit waits for it).
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class SaveQueue {
  public:
    // What a write reports, on the save thread: whether it is on disk, and why not.
    using Done = std::function<void(bool ok, const std::string& error)>;

    static SaveQueue& shared();

    // Writes `bytes` to `path` after everything asked before (see the header's comment).
    void write(std::filesystem::path path, std::string bytes, Done done = {});
    // The same with bytes made on the save thread when the write's turn comes (nothing, with the
    // reason in *error, writes nothing and reports the reason).
    using Make = std::function<std::optional<std::string>(std::string* error)>;
    void write(std::filesystem::path path, Make make, Done done = {});
    // Removes the file after everything asked before; a missing file is no error.
    void remove(std::filesystem::path path);
    void waitUntilDone();

  private:
    struct Job {
        std::filesystem::path path;
        std::string bytes;
        bool remove = false;
        Done done;
        Make make;
    };
    void post(Job job);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool started_ = false;
};

}  // namespace platform
