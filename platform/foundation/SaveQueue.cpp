#include "platform/foundation/SaveQueue.h"

#include <system_error>
#include <thread>

#include "platform/foundation/Files.h"

namespace platform {

SaveQueue& SaveQueue::shared() {
    // Never destroyed: a save asked for at exit must not meet a queue torn down under it.
    static SaveQueue* queue = new SaveQueue;
    return *queue;
}

void SaveQueue::write(std::filesystem::path path, std::string bytes, Done done) {
    post(Job{std::move(path), std::move(bytes), false, std::move(done), {}});
}

void SaveQueue::write(std::filesystem::path path, Make make, Done done) {
    post(Job{std::move(path), {}, false, std::move(done), std::move(make)});
}

void SaveQueue::remove(std::filesystem::path path) {
    post(Job{std::move(path), {}, true, {}, {}});
}

void SaveQueue::post(Job job) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread starts with the first save: a program that saves nothing runs none.
    if (!started_) {
        std::thread([this] { run(); }).detach();
        started_ = true;
    }
    for (auto& waiting : jobs_) {
        if (waiting.path == job.path) {
            // Its place in the order is kept: files written together stay written in that order.
            // What it would have written is written by the later one.
            if (waiting.done) {
                waiting.done(true, "");
            }
            waiting = std::move(job);
            return;
        }
    }
    jobs_.push_back(std::move(job));
    wake_.notify_one();
}

void SaveQueue::waitUntilDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SaveQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::string error;
        bool ok = true;
        if (job.remove) {
            std::error_code ec;
            std::filesystem::remove(job.path, ec);
            ok = !ec;
        } else if (job.make) {
            auto bytes = job.make(&error);
            ok = bytes && writeFileAtomically(job.path, *bytes, &error);
        } else {
            ok = writeFileAtomically(job.path, job.bytes, &error);
        }
        if (job.done) {
            job.done(ok, error);
        }
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) {
            idle_.notify_all();
        }
    }
}

}  // namespace platform
