#include "platform/foundation/WorkSplit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

struct SplitParts {
    const std::function<void(int, int)>* work = nullptr;
    int count = 0;
    int parts = 0;
    std::atomic<int> next{0};  // the next part nobody has taken
    int done = 0;              // parts finished, under the pool's lock
    bool background = false;   // a worker takes one part at a time, then looks at the queue again
};

namespace {

// Beyond four threads a picture's rows gain little: the copies that follow them run on one.
constexpr int kMostThreads = 4;

class Pool {
  public:
    Pool() {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        threads_ = std::clamp(cores, 1, kMostThreads);
        // Detached and never stopped: a split asked while the program exits (a loader thread's)
        // still finishes, and exit waits for no worker.
        for (int i = 1; i < threads_; ++i)
            std::thread([this] { serve(); }).detach();
        workers_ = threads_ - 1;
    }
    int threads() const { return threads_; }

    void run(const std::shared_ptr<SplitParts>& split) {
        if (split->parts > 1)
            offer(split, true);
        finish(*split);
    }
    // The split queued for the workers: one its caller waits for ahead of those begun in the
    // background, which the workers take up again between their parts.
    void offer(const std::shared_ptr<SplitParts>& split, bool waitedFor) {
        if (workers_ == 0)
            return;
        {
            std::lock_guard lock(mutex_);
            if (waitedFor)
                waiting_.push_front(split);
            else
                waiting_.push_back(split);
        }
        wake_.notify_all();
    }
    // The parts nobody has taken worked here, then the others waited for.
    void finish(SplitParts& split) {
        workOn(split);
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return split.done == split.parts; });
    }

  private:
    // Takes parts until none is left (or `most`), then counts them finished.
    void workOn(SplitParts& split, int most = std::numeric_limits<int>::max()) {
        int worked = 0;
        for (int part; worked < most && (part = split.next.fetch_add(1)) < split.parts; ++worked) {
            const long long count = split.count;
            const int begin = static_cast<int>(count * part / split.parts);
            const int end = static_cast<int>(count * (part + 1) / split.parts);
            (*split.work)(begin, end);
        }
        if (worked == 0)
            return;
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            split.done += worked;
            last = split.done == split.parts;
        }
        if (last)
            finished_.notify_all();
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !waiting_.empty(); });
            std::shared_ptr<SplitParts> split = waiting_.front();
            // A split whose parts are all taken leaves the queue; its takers finish it.
            if (split->next.load() >= split->parts - 1)
                waiting_.pop_front();
            lock.unlock();
            workOn(*split, split->background ? 1 : std::numeric_limits<int>::max());
            lock.lock();
        }
    }

    int threads_ = 1;
    int workers_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::shared_ptr<SplitParts>> waiting_;
};

// Made at the first split and kept for the program's life (see Pool()).
Pool& pool() {
    static Pool* const shared = new Pool;
    return *shared;
}

}  // namespace

int workSplitThreads() {
    return pool().threads();
}

int workSplitParts(long long amount, long long perPart) {
    return static_cast<int>(std::clamp<long long>(amount / std::max(perPart, 1LL), 1, workSplitThreads()));
}

void splitWork(int count, int parts, const std::function<void(int begin, int end)>& work) {
    if (count < 1)
        return;
    parts = std::clamp(parts, 1, count);
    if (parts == 1) {
        work(0, count);
        return;
    }
    auto split = std::make_shared<SplitParts>();
    split->work = &work;
    split->count = count;
    split->parts = parts;
    pool().run(split);
}

SplitInBackground::SplitInBackground(int count, int parts, std::function<void(int begin, int end)> work)
    : work_(std::move(work)) {
    if (count < 1)
        return;
    split_ = std::make_shared<SplitParts>();
    split_->work = &work_;
    split_->count = count;
    split_->parts = std::clamp(parts, 1, count);
    split_->background = true;
    pool().offer(split_, false);
}

SplitInBackground::~SplitInBackground() {
    finish();
}

void SplitInBackground::finish() {
    if (split_)
        pool().finish(*split_);
}

}  // namespace platform
