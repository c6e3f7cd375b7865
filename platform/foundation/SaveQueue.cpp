#include "platform/foundation/SaveQueue.h"

#include <memory>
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
    post(Job{std::move(path), std::move(bytes), false, std::move(done), {}, {}});
}

void SaveQueue::write(std::filesystem::path path, Make make, Done done) {
    post(Job{std::move(path), {}, false, std::move(done), std::move(make), {}});
}

void SaveQueue::remove(std::filesystem::path path) {
    post(Job{std::move(path), {}, true, {}, {}, {}});
}

void SaveQueue::post(Job job) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread starts with the first save: a program that saves nothing runs none.
    if (!started_) {
        std::thread([this] { run(); }).detach();
        started_ = true;
    }
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if (it->path == job.path) {
            // The later write goes where it was asked, after everything asked before it: left in
            // the earlier one's place, it would land ahead of writes asked between the two (the
            // settings naming a game before that game's file). What the earlier one would have
            // written is written by the later one, whose turn reports it as replaced (on the save
            // thread: a report made here would run under the lock, on the caller's thread).
            job.replaced = std::move(it->replaced);
            if (it->done) {
                job.replaced.push_back(std::move(it->done));
            }
            jobs_.erase(it);
            break;
        }
    }
    jobs_.push_back(std::move(job));
    wake_.notify_one();
}

void SaveQueue::waitUntilDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (held_) {
        ++waitsWhileHeld_;
        return;
    }
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SaveQueue::setObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
}

void SaveQueue::holdForTests(bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
    waitsWhileHeld_ = 0;
    wake_.notify_all();
}

bool SaveQueue::heldForTests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

int SaveQueue::waitsWhileHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waitsWhileHeld_;
}

size_t SaveQueue::queuedForTests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

void SaveQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !jobs_.empty() && !held_; });
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        const auto observer = observer_;
        lock.unlock();
        for (auto& replaced : job.replaced) {
            replaced(SaveReport{SaveOutcome::Replaced, {}, 0});
        }
        SaveReport report;
        bool ok = true;
        if (job.remove) {
            std::error_code ec;
            std::filesystem::remove(job.path, ec);
            ok = !ec;
            if (ec) {
                report.error = "cannot remove " + job.path.string() + ": " + ec.message();
                report.errorNumber = ec.value();
            }
        } else if (job.make) {
            auto bytes = job.make(&report.error);
            ok = bytes && writeFileAtomically(job.path, *bytes, &report.error, &report.errorNumber);
        } else {
            ok = writeFileAtomically(job.path, job.bytes, &report.error, &report.errorNumber);
        }
        report.outcome = ok ? SaveOutcome::Written : SaveOutcome::Failed;
        if (job.done) {
            job.done(report);
        }
        if (observer && !job.remove) {
            (*observer)(job.path, report);
        }
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) {
            idle_.notify_all();
        }
    }
}

}  // namespace platform
