// Splitting one piece of work across the processor's cores: a few worker threads shared by the
// whole program, started at the first use, and the calling thread itself. A call returns when every
// range is done; ranges run in no set order, so each must write only its own output. Calls from
// several threads at once, and from inside a range, are fine: the caller always works its own
// ranges, so a call finishes even when every worker is busy.
#pragma once

#include <functional>
#include <memory>

namespace platform {

// How many threads a split may use at most: the workers and the caller.
int workSplitThreads();

// The parts worth splitting `amount` of work into (pixels, bytes): one for each `perPart` of it, no
// more than the threads, at least 1 (small work stays on the calling thread).
int workSplitParts(long long amount, long long perPart);

// Runs work(begin, end) over [0, count) in `parts` consecutive ranges of about equal size (at most
// count, at least 1), on the workers and the calling thread.
void splitWork(int count, int parts, const std::function<void(int begin, int end)>& work);

struct SplitParts;  // WorkSplit.cpp

// The same split begun on the workers alone while the caller goes on with other work; finish()
// (or the destructor) works the ranges no worker has taken yet and waits for the others. The work
// is kept until then.
class SplitInBackground {
  public:
    SplitInBackground(int count, int parts, std::function<void(int begin, int end)> work);
    ~SplitInBackground();
    SplitInBackground(const SplitInBackground&) = delete;
    SplitInBackground& operator=(const SplitInBackground&) = delete;
    void finish();

  private:
    std::function<void(int, int)> work_;
    std::shared_ptr<SplitParts> split_;
};

}  // namespace platform
