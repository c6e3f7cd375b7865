// Splitting one piece of work across the processor's cores: a few worker threads shared by the
// whole program, started at the first use, and the calling thread itself. A call returns when every
// range is done; ranges run in no set order, so each must write only its own output. Calls from
// several threads at once, and from inside a range, are fine: the caller always works its own
// ranges, so a call finishes even when every worker is busy.
#pragma once

#include <functional>

namespace platform {

// How many threads a split may use at most: the workers and the caller.
int workSplitThreads();

// Runs work(begin, end) over [0, count) in `parts` consecutive ranges of about equal size (at most
// count, at least 1), on the workers and the calling thread.
void splitWork(int count, int parts, const std::function<void(int begin, int end)>& work);

}  // namespace platform
