/*
 * Runs timers, delayed performs and queued blocks from one schedule, ordered by due time and then
 * by scheduling order. Blocks posted from other threads, and the results of jobs on a single
 * background worker, enter through a mutex-guarded queue that a turn drains into the schedule
 * before it runs what is due and then the end-of-turn hooks. The stepping loops repeat such turns;
 * between them they either move a virtual clock to the next due time or sleep until work arrives.
 * The schedule, the hooks and the clock are not locked, so they belong to the loop's own thread.
 * Due times are part of the schedule's keys, so a change of clock has to rebuild the schedule.
 */
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Assert.h"

namespace platform {

namespace {

// The interval must stay above zero because the grid arithmetic in runOnce() and itemsDueBy()
// divides by it.
constexpr double kMinimumTimerInterval = 0.0001;
// A handler that keeps scheduling work for "now" would otherwise spin a virtual step forever.
constexpr int kMaxTurnsAtOneInstant = 100000;
// 2026-01-01 00:00:00 UTC: the wall time a virtual clock starts from unless a test sets another.
constexpr double kDefaultVirtualWallTime = 1767225600.0;

// Due times under the real clock use this source, since it does not jump when the system time is
// set. Its zero point is arbitrary, so its values mean something only relative to each other.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// This can jump when the system time is changed, so it answers wallTime() and takes no part in
// scheduling.
double systemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Numbers compare by value across the two numeric types, so integer 1 equals double 1.0; strings
// compare by content and objects by identity. cancelPerforms() and pendingPerforms() match
// arguments with this.
bool PerformArgument::operator==(const PerformArgument& other) const {
    auto number = [](const auto& v, double& out) {
        if (auto i = std::get_if<int64_t>(&v)) {
            out = static_cast<double>(*i);
            return true;
        }
        if (auto d = std::get_if<double>(&v)) {
            out = *d;
            return true;
        }
        return false;
    };
    double a = 0, b = 0;
    bool an = number(value_, a), bn = number(other.value_, b);
    // A number against a non-number is unequal, so 3 does not match the string "3".
    if (an || bn) {
        if (!(an && bn)) {
            return false;
        }
        // Two integers are compared as integers because a double holds only 53 bits of precision:
        // 2^53 and 2^53 + 1 would convert to the same double and look equal.
        if (std::holds_alternative<int64_t>(value_) && std::holds_alternative<int64_t>(other.value_)) {
            return std::get<int64_t>(value_) == std::get<int64_t>(other.value_);
        }
        return a == b;
    }
    if (value_.index() != other.value_.index()) {
        return false;
    }
    if (auto s = std::get_if<std::string>(&value_)) {
        return *s == std::get<std::string>(other.value_);
    }
    // Two distinct objects with the same contents are different arguments; only the address
    // counts.
    if (auto o = std::get_if<std::shared_ptr<void>>(&value_)) {
        return o->get() == std::get<std::shared_ptr<void>>(other.value_).get();
    }
    return true;  // both null
}

// ---- Timer -----------------------------------------------------------------------------------

Timer::Timer(RunLoop* loop, double interval, bool repeats, Action action)
    : loop_(loop),
      interval_(interval),
      repeats_(repeats),
      action_(std::make_shared<Action>(std::move(action))) {}

// A repeated call does nothing. valid_ drops first, so a nested call made while the schedule entry
// or the captures are being released returns at once. The action goes last; one that is running
// survives through the copy held by fire() or runOnce().
void Timer::invalidate() {
    if (!valid_) {
        return;
    }
    valid_ = false;
    if (loop_) {
        loop_->timerInvalidated(*this);
    }
    action_.reset();
}

// Runs the action at once, outside the schedule. A repeating timer keeps its next scheduled fire
// unchanged, while a one-shot timer is invalidated first, which removes its scheduled fire so the
// action does not run a second time.
void Timer::fire() {
    if (!valid_) {
        return;
    }
    // This copy keeps the action alive, since invalidate() resets action_, either just below or
    // from inside the action itself.
    auto action = action_;
    if (!repeats_) {
        invalidate();
    }
    if (action && *action) {
        (*action)(*this);
    }
}

// ---- RunLoop ---------------------------------------------------------------------------------

struct RunLoop::Impl {
    enum class Kind { Perform, Block, TimerFire };

    // A Perform fills target, selector, argument and action; a Block fills only action; a
    // TimerFire fills only timer. The shared pointers keep the target or timer alive for as long
    // as the item is pending.
    struct Entry {
        Kind kind = Kind::Block;
        std::shared_ptr<void> target;
        std::string selector;
        PerformArgument argument;
        std::function<void()> action;
        std::shared_ptr<Timer> timer;
    };

    using Key = std::pair<double, uint64_t>;  // (due time, scheduling order)

    // The sequence number makes each key unique and runs items with equal due times in the order
    // they were scheduled.
    std::map<Key, Entry> schedule;
    // The keys of each target's pending performs, so that a cancel looks at that target's performs
    // only, not at the whole schedule (which may hold many thousands of items). A perform that ran
    // leaves its key behind (a later lookup no longer finds it); live counts the pending ones, and
    // the stale keys are dropped when they outnumber them.
    struct TargetPerforms {
        std::vector<Key> keys;
        size_t live = 0;
    };
    // Keyed by the target's address. A pending perform owns its target, so the address cannot be
    // reused while the record exists, provided the record is erased as soon as live reaches zero.
    std::unordered_map<const void*, TargetPerforms> performsByTarget;
    // Numbering starts at 1 because 0 in a timer's entry_ means that it is not in the schedule.
    uint64_t nextSeq = 1;
    uint64_t itemsRun = 0;
    double virtualNow = 0;
    // Virtual wall time is virtualWallBase + (virtualNow - virtualStart): with base 1000, start 5
    // and now 8 it is 1003.
    double virtualWallBase = kDefaultVirtualWallTime;
    double virtualStart = 0;

    // Hooks are held by shared pointer so that the copy of the list made in runOnce() keeps a hook
    // alive even if it is removed while running.
    std::vector<std::pair<HookId, std::shared_ptr<std::function<void()>>>> hooks;
    HookId nextHook = 1;
    // Asked after an item has run under the real clock; true ends the item loop early. Due items
    // left over stay in the schedule for the next turn, and the hooks still run.
    std::function<bool()> turnYield;

    mutable std::mutex mutex;  // guards incoming, stopRequested and wakeHandler
    std::condition_variable wake;
    // Shared so that a caller can copy it under the lock and call it after unlocking.
    std::shared_ptr<const std::function<void()>> wakeHandler;
    std::deque<std::function<void()>> incoming;
    bool stopRequested = false;

    // The thread that constructs the loop counts as its main thread.
    std::thread::id mainThread = std::this_thread::get_id();

    // The worker of runInBackground, started at its first job; jobs and the counts are guarded by
    // `mutex`. jobsChanged wakes the worker for a job and waiters when a job is done.
    std::thread worker;
    // A job runs on the worker and returns the block to run on the loop's thread; an empty result
    // delivers nothing.
    std::deque<std::function<std::function<void()>()>> jobs;
    int backgroundPending = 0;  // queued or running
    bool workerStopping = false;
    std::condition_variable jobsChanged;

    // Must not be called with the mutex held, nor from inside a job: a running job is still
    // counted as pending, so it would wait for itself.
    void waitForBackground() {
        std::unique_lock<std::mutex> lock(mutex);
        jobsChanged.wait(lock, [this] { return backgroundPending == 0; });
    }

    uint64_t add(double time, Entry entry) {
        uint64_t seq = nextSeq++;
        const Key key{time, seq};
        const bool perform = entry.kind == Kind::Perform;
        // The target's address has to be read before the entry is moved into the schedule.
        const void* target = entry.target.get();
        schedule.emplace(key, std::move(entry));
        if (perform) {
            index(target, key);
        }
        return seq;
    }

    // Called after the key is in the schedule, or the sweep below would drop the new key as stale.
    void index(const void* target, const Key& key) {
        TargetPerforms& t = performsByTarget[target];
        t.keys.push_back(key);
        ++t.live;
        // The sweep waits until stale keys clearly outnumber live ones, which spreads its cost
        // over many additions. With live at 1 the limit is 18, so the 19th key triggers it.
        if (t.keys.size() > 2 * t.live + 16) {
            std::erase_if(t.keys, [this](const Key& k) { return !schedule.contains(k); });
        }
    }

    // Takes an item out of the schedule to run it.
    std::map<Key, Entry>::node_type take(std::map<Key, Entry>::iterator it) {
        // Only performs are indexed. Dropping the record at zero also discards the stale keys that
        // it still holds.
        if (it->second.kind == Kind::Perform) {
            auto found = performsByTarget.find(it->second.target.get());
            if (found != performsByTarget.end() && --found->second.live == 0) {
                performsByTarget.erase(found);
            }
        }
        // Extracting rather than erasing hands the entry to the caller, so the target and captures
        // outlive the action that is about to run.
        return schedule.extract(it);
    }

    // After the schedule's keys changed (a switch of clock).
    void reindex() {
        // Keys contain the due time, so once the clock has shifted no stored key can be relied on
        // and the index is rebuilt from the schedule.
        performsByTarget.clear();
        for (const auto& [key, entry] : schedule) {
            if (entry.kind == Kind::Perform) {
                TargetPerforms& t = performsByTarget[entry.target.get()];
                t.keys.push_back(key);
                ++t.live;
            }
        }
    }

    // Takes out the target's pending performs that match, in schedule order. The caller releases
    // them after this returns, since releasing a target may call back into the loop.
    template <class Match>
    std::vector<std::map<Key, Entry>::node_type> takePerforms(const void* target, Match match) {
        std::vector<std::map<Key, Entry>::node_type> removed;
        auto found = performsByTarget.find(target);
        if (found == performsByTarget.end()) {
            return removed;
        }
        TargetPerforms& t = found->second;
        std::vector<Key> kept;
        for (const Key& key : t.keys) {
            auto it = schedule.find(key);
            if (it == schedule.end()) {
                continue;  // ran already
            }
            if (match(it->second)) {
                // The node stays alive in the result, so no destructor runs while this loop is
                // still using the index.
                removed.push_back(schedule.extract(it));
                --t.live;
            } else {
                kept.push_back(key);
            }
        }
        if (t.live == 0) {
            performsByTarget.erase(found);
        } else {
            // Stale keys were not copied to kept, so this also cleans the list.
            t.keys = std::move(kept);
        }
        // Keys are kept in scheduling order; release in schedule order, as a walk of it would.
        std::sort(removed.begin(), removed.end(),
                  [](const auto& a, const auto& b) { return a.key() < b.key(); });
        return removed;
    }

    // The queue is swapped out under the lock and filed after unlocking, so posting threads are
    // held up only briefly. All blocks get the same due time, and their sequence numbers keep them
    // in posting order.
    void drainIncoming(double now) {
        std::deque<std::function<void()>> blocks;
        {
            std::lock_guard<std::mutex> lock(mutex);
            blocks.swap(incoming);
        }
        for (auto& block : blocks) {
            Entry e;
            e.kind = Kind::Block;
            e.action = std::move(block);
            add(now, std::move(e));
        }
    }

    bool hasIncoming() const {
        std::lock_guard<std::mutex> lock(mutex);
        return !incoming.empty();
    }
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}

// reset() lets background jobs finish first, so the worker is idle when it is told to stop. The
// flag is set under the mutex so that the worker cannot miss it between testing its condition and
// going to sleep.
RunLoop::~RunLoop() {
    reset();
    if (impl_->worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            impl_->workerStopping = true;
        }
        impl_->jobsChanged.notify_all();
        impl_->worker.join();
    }
}

// The loop is created on first use, so the first thread to call this becomes the one
// isMainThread() recognises.
RunLoop& RunLoop::main() {
    // Never destroyed: objects torn down at exit may still cancel their performs.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

void RunLoop::resetMain() {
    main().reset();
}

// Returns to an empty loop on the real clock. The worker thread, the count of items run and the
// numbering of items and hooks carry on, so an old hook id does not match a later hook.
void RunLoop::reset() {
    // Background jobs finish first, so no result arrives after the reset.
    impl_->waitForBackground();
    // Move everything out first: destroying targets and actions may call back into this loop.
    std::map<Impl::Key, Impl::Entry> schedule;
    schedule.swap(impl_->schedule);
    impl_->performsByTarget.clear();
    std::deque<std::function<void()>> incoming;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        incoming.swap(impl_->incoming);
        impl_->stopRequested = false;
        impl_->wakeHandler.reset();
    }
    auto hooks = std::move(impl_->hooks);
    impl_->hooks.clear();
    impl_->turnYield = nullptr;
    virtual_ = false;
    impl_->virtualNow = 0;
    impl_->virtualStart = 0;
    impl_->virtualWallBase = kDefaultVirtualWallTime;
    for (auto& [key, entry] : schedule) {
        if (entry.timer) {
            // The timer's entry now sits in the local map. Detaching the timer first makes
            // invalidate() skip the schedule lookup and only mark it invalid and release its
            // action.
            entry.timer->entry_ = 0;
            entry.timer->loop_ = nullptr;
            entry.timer->invalidate();
        }
    }
    // Released only once the loop's own state is empty, so a destructor that cancels finds nothing
    // to remove, and one that schedules adds to the fresh schedule.
    schedule.clear();
    incoming.clear();
    hooks.clear();
}

double RunLoop::now() const {
    return virtual_ ? impl_->virtualNow : steadySeconds();
}

double RunLoop::wallTime() const {
    if (!virtual_) {
        return systemSeconds();
    }
    return impl_->virtualWallBase + (impl_->virtualNow - impl_->virtualStart);
}

void RunLoop::useVirtualClock(double start) {
    double oldNow = now();
    // Pending items keep their remaining delays across the switch.
    std::map<Impl::Key, Impl::Entry> moved;
    for (auto& [key, entry] : impl_->schedule) {
        // An item due at 102.5 when the old clock reads 100 becomes due at start + 2.5; an overdue
        // item becomes due at start.
        double due = start + std::max(0.0, key.first - oldNow);
        if (entry.timer) {
            // fireTime_ must equal the time in the key, because timerInvalidated() rebuilds the
            // key from it to find the entry.
            entry.timer->fireTime_ = due;
        }
        // Keeping the sequence number preserves the order of ties and keeps each timer's entry_
        // valid.
        moved.emplace(Impl::Key{due, key.second}, std::move(entry));
    }
    impl_->schedule.swap(moved);
    impl_->reindex();
    virtual_ = true;
    impl_->virtualNow = start;
    impl_->virtualStart = start;
}

// The given time applies at the current virtual instant and runs on from there. If it is set
// before useVirtualClock(), it applies at that clock's start, since the switch leaves the base
// alone.
void RunLoop::setVirtualWallTime(double secondsSince1970) {
    impl_->virtualWallBase = secondsSince1970;
    impl_->virtualStart = impl_->virtualNow;
}

// Shifts pending items the opposite way, keeping their remaining delays, fire times and sequence
// numbers in step as useVirtualClock() does.
void RunLoop::useRealClock() {
    if (!virtual_) {
        return;
    }
    double oldNow = impl_->virtualNow;
    double start = steadySeconds();
    std::map<Impl::Key, Impl::Entry> moved;
    for (auto& [key, entry] : impl_->schedule) {
        double due = start + std::max(0.0, key.first - oldNow);
        if (entry.timer) {
            entry.timer->fireTime_ = due;
        }
        moved.emplace(Impl::Key{due, key.second}, std::move(entry));
    }
    impl_->schedule.swap(moved);
    impl_->reindex();
    virtual_ = false;
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Action action) {
    if (!(interval >= kMinimumTimerInterval)) {  // also catches NaN
        interval = kMinimumTimerInterval;
    }
    auto timer = std::shared_ptr<Timer>(new Timer(this, interval, repeats, std::move(action)));
    timer->fireTime_ = now() + interval;
    Impl::Entry e;
    e.kind = Impl::Kind::TimerFire;
    e.timer = timer;
    // The schedule shares ownership, so a timer keeps running even if the caller drops the
    // returned pointer. entry_ and fireTime_ together form the key used to remove it.
    timer->entry_ = impl_->add(timer->fireTime_, std::move(e));
    return timer;
}

void RunLoop::timerInvalidated(Timer& timer) {
    // Zero means there is nothing to remove, as when a one-shot timer is invalidated by runOnce()
    // after its entry was taken out.
    if (timer.entry_ != 0) {
        auto node = impl_->schedule.extract(Impl::Key{timer.fireTime_, timer.entry_});
        timer.entry_ = 0;
        // node (holding a reference to the timer) is released here, after the lookup is done.
    }
}

void RunLoop::perform(std::shared_ptr<void> target, std::string selector, PerformArgument argument,
                      double delay, std::function<void()> action) {
    // Written as a negation so that NaN, like a negative delay, becomes 0. A zero delay requested
    // during a turn still waits for a later turn, because of the limit in runOnce().
    if (!(delay >= 0)) {
        delay = 0;
    }
    Impl::Entry e;
    e.kind = Impl::Kind::Perform;
    e.target = std::move(target);
    e.selector = std::move(selector);
    e.argument = std::move(argument);
    e.action = std::move(action);
    impl_->add(now() + delay, std::move(e));
}

// Returns how many performs were removed. Selector and argument must both match; an integer
// argument also matches an equal double.
int RunLoop::cancelPerforms(const void* target, std::string_view selector, const PerformArgument& argument) {
    auto removed = impl_->takePerforms(
        target, [&](const Impl::Entry& e) { return e.selector == selector && e.argument == argument; });
    return static_cast<int>(removed.size());  // targets are released here, after the walk
}

int RunLoop::cancelAllPerforms(const void* target) {
    auto removed = impl_->takePerforms(target, [](const Impl::Entry&) { return true; });
    return static_cast<int>(removed.size());
}

int RunLoop::pendingPerforms(const void* target, std::string_view selector,
                             const PerformArgument& argument) const {
    auto found = impl_->performsByTarget.find(target);
    if (found == impl_->performsByTarget.end())
        return 0;
    int n = 0;
    for (const Impl::Key& key : found->second.keys) {
        auto it = impl_->schedule.find(key);
        // Keys of performs that already ran are no longer in the schedule and do not count.
        n +=
            it != impl_->schedule.end() && it->second.selector == selector && it->second.argument == argument;
    }
    return n;
}

int RunLoop::pendingPerforms(const void* target, std::string_view selector) const {
    auto found = impl_->performsByTarget.find(target);
    if (found == impl_->performsByTarget.end()) {
        return 0;
    }
    // An empty selector means any selector, which live answers without walking the keys.
    if (selector.empty()) {
        return static_cast<int>(found->second.live);
    }
    int n = 0;
    for (const Impl::Key& key : found->second.keys) {
        auto it = impl_->schedule.find(key);
        if (it != impl_->schedule.end() && it->second.selector == selector) {
            ++n;
        }
    }
    return n;
}

void RunLoop::dispatchAsync(std::function<void()> block) {
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->incoming.push_back(std::move(block));
        // The handler is copied here and called after unlocking, so it may itself call back into
        // the loop; the mutex is not recursive.
        handler = impl_->wakeHandler;
    }
    impl_->wake.notify_all();
    if (handler)
        (*handler)();
}

// One worker takes the jobs in order, one at a time. The worker member is tested and set without
// the lock, so calls must come from a single thread.
void RunLoop::runInBackground(std::function<std::function<void()>()> work) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->jobs.push_back(std::move(work));
        ++impl_->backgroundPending;
    }
    if (!impl_->worker.joinable()) {
        impl_->worker = std::thread([this] {
            for (;;) {
                std::function<std::function<void()>()> job;
                {
                    std::unique_lock<std::mutex> lock(impl_->mutex);
                    impl_->jobsChanged.wait(lock,
                                            [this] { return impl_->workerStopping || !impl_->jobs.empty(); });
                    // Reached with an empty queue only when stopping, so jobs already queued are
                    // run before the thread ends.
                    if (impl_->jobs.empty())
                        return;
                    job = std::move(impl_->jobs.front());
                    impl_->jobs.pop_front();
                }
                // Runs without the lock, so a long job does not block posting and may itself use
                // dispatchAsync().
                std::function<void()> deliver = job();
                // Releases the job's captures on the worker before the count drops, so they are
                // gone by the time a waiter continues.
                job = nullptr;
                // Queued before the count drops, so a turn that waited for the job finds its result.
                if (deliver)
                    dispatchAsync(std::move(deliver));
                {
                    std::lock_guard<std::mutex> lock(impl_->mutex);
                    --impl_->backgroundPending;
                }
                // The worker and the waiters share this condition variable, so all are woken and
                // each tests its own condition.
                impl_->jobsChanged.notify_all();
            }
        });
    }
    impl_->jobsChanged.notify_all();
}

// An empty handler removes the current one. A thread that has already copied the old handler may
// still call it after this returns.
void RunLoop::setWakeHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->wakeHandler =
        handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

void RunLoop::setTurnYield(std::function<bool()> yield) {
    impl_->turnYield = std::move(yield);
}

// A block added during a turn gets a sequence number past that turn's limit, so it waits for the
// next turn even though it is already due.
void RunLoop::nextTurn(std::function<void()> block) {
    impl_->drainIncoming(now());  // keep FIFO order with blocks queued earlier
    Impl::Entry e;
    e.kind = Impl::Kind::Block;
    e.action = std::move(block);
    impl_->add(now(), std::move(e));
}

RunLoop::HookId RunLoop::addEndOfTurnHook(std::function<void()> hook) {
    HookId id = impl_->nextHook++;
    impl_->hooks.emplace_back(id, std::make_shared<std::function<void()>>(std::move(hook)));
    return id;
}

void RunLoop::removeEndOfTurnHook(HookId id) {
    auto& hooks = impl_->hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; });
    if (it != hooks.end()) {
        auto keep = std::move(it->second);  // a hook may remove itself while running
        hooks.erase(it);
    }
}

bool RunLoop::runOnce() {
    // Virtual time does not pass while a job runs, so the turn waits for jobs; their results then
    // arrive at the same virtual instant however long the work took.
    if (virtual_)
        impl_->waitForBackground();
    // The time is read once, so an item that becomes due while others run is left for the next
    // turn.
    double t = now();
    impl_->drainIncoming(t);
    // Items added from here on wait for the next turn, so work that reschedules itself cannot keep
    // this one going. If nextSeq is 8, items up to 7 may run and a new item 8 may not.
    const uint64_t limit = impl_->nextSeq;
    bool ran = false;
    for (;;) {
        auto& schedule = impl_->schedule;
        // The search restarts at the front for each item, because an action may have added or
        // cancelled entries and left an old iterator invalid.
        auto it = schedule.begin();
        while (it != schedule.end() && it->first.first <= t && it->first.second >= limit) {
            ++it;
        }
        if (it == schedule.end() || it->first.first > t) {
            break;
        }
        auto node = impl_->take(it);
        ran = true;
        Impl::Entry& e = node.mapped();
        if (e.kind == Impl::Kind::TimerFire) {
            std::shared_ptr<Timer> timer = e.timer;
            timer->entry_ = 0;
            if (!timer->valid_) {
                continue;
            }
            ++impl_->itemsRun;
            // Keeps the action alive if it invalidates its own timer while running.
            auto action = timer->action_;
            if (timer->repeats_) {
                // Next fire on the timer's own grid; a late timer skips the fires it missed.
                double next = timer->fireTime_ + timer->interval_;
                double current = now();
                if (next <= current) {
                    // With fireTime_ 10, interval 2 and current time 15, the plain next fire is
                    // 12; missed is floor(5 / 2) = 2, so next becomes 10 + 3 * 2 = 16.
                    double missed = std::floor((current - timer->fireTime_) / timer->interval_);
                    next = timer->fireTime_ + (missed + 1) * timer->interval_;
                    // Rounding can leave the result at or before the current time; the grid then
                    // restarts from now.
                    if (next <= current) {
                        next = current + timer->interval_;
                    }
                }
                timer->fireTime_ = next;
                Impl::Entry again;
                again.kind = Impl::Kind::TimerFire;
                again.timer = timer;
                // Rescheduled before the action runs, so an action that invalidates the timer also
                // removes this new entry.
                timer->entry_ = impl_->add(next, std::move(again));
            } else {
                // Already invalid when its action runs, so a later fire() on it does nothing.
                timer->invalidate();
            }
            if (action && *action) {
                (*action)(*timer);
            }
        } else if (e.action) {
            ++impl_->itemsRun;
            e.action();
        }
        // node (target, argument, captures) is released here, after the action ran.
        if (!virtual_ && impl_->turnYield && impl_->turnYield())
            break;
    }
    // Hooks may add or remove hooks, so a copy is walked: one added now first runs next turn, and
    // one removed now is skipped by the check below. They run even if no item did.
    auto hooks = impl_->hooks;
    for (auto& [id, hook] : hooks) {
        bool stillThere = std::any_of(impl_->hooks.begin(), impl_->hooks.end(),
                                      [id = id](const auto& h) { return h.first == id; });
        if (stillThere && *hook) {
            (*hook)();
        }
    }
    return ran;
}

// Returns -1 when nothing is scheduled or queued. The answer may lie in the past if an item is
// overdue.
double RunLoop::nextDueTime() const {
    if (impl_->hasIncoming()) {
        return now();
    }
    if (impl_->schedule.empty()) {
        return -1;
    }
    return impl_->schedule.begin()->first.first;
}

// Includes background jobs that are queued or running. A job's result is queued before its count
// drops, so work being handed over may briefly count twice but is not missed.
size_t RunLoop::pendingCount() const {
    size_t n = impl_->schedule.size();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return n + impl_->incoming.size() + static_cast<size_t>(impl_->backgroundPending);
}

uint64_t RunLoop::itemsRun() const {
    return impl_->itemsRun;
}

// Queued blocks count whatever the time, since they become due as soon as they are drained.
uint64_t RunLoop::itemsDueBy(double time) const {
    uint64_t count = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        count = impl_->incoming.size();
    }
    for (const auto& [key, entry] : impl_->schedule) {
        if (key.first > time)
            break;
        const Timer* timer = entry.timer.get();
        if (!timer || !timer->repeats_) {
            ++count;
            continue;
        }
        // Every fire on the timer's grid up to `time` (capped: a far time is no overflow).
        const double later = std::floor((time - key.first) / timer->interval_);
        count += 1 + static_cast<uint64_t>(std::min(later, 1e15));
    }
    return count;
}

bool RunLoop::isMainThread() const {
    return std::this_thread::get_id() == impl_->mainThread;
}

void RunLoop::advance(double dt) {
    if (!virtual_) {
        runFor(dt);
        return;
    }
    // Zero, negative and NaN steps still run what is due at the current instant.
    if (!(dt > 0)) {
        dt = 0;
    }
    const double target = impl_->virtualNow + dt;
    int turnsHere = 0;
    double lastInstant = impl_->virtualNow;
    for (;;) {
        runOnce();
        // Turns are counted only while the clock stands still, so a long step with many separate
        // instants does not reach the limit.
        if (impl_->virtualNow == lastInstant) {
            if (++turnsHere > kMaxTurnsAtOneInstant) {
                logLine("RunLoop", "work keeps rescheduling itself at t=%.6f; giving up this step",
                        impl_->virtualNow);
                break;
            }
        } else {
            lastInstant = impl_->virtualNow;
            turnsHere = 0;
        }
        double next = nextDueTime();
        // An action may itself have advanced the clock past target; work due by that later time is
        // then still run.
        if (next >= 0 && next <= std::max(target, impl_->virtualNow)) {
            impl_->virtualNow = std::max(impl_->virtualNow, next);
            continue;
        }
        // Nothing more is due by target, so the clock jumps there and one more turn gives the
        // hooks a run at the final instant.
        if (impl_->virtualNow < target) {
            impl_->virtualNow = target;
            continue;
        }
        break;
    }
}

void RunLoop::runFor(double seconds) {
    if (virtual_) {
        advance(seconds);
        return;
    }
    runUntil([] { return false; }, seconds);
}

// Runs a turn before it first tests the predicate, so even a zero timeout runs due work once.
// Returns true only when the predicate held; timeout, a stop under the real clock and the turn
// limit all give false.
bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeout) {
    if (!(timeout > 0)) {
        timeout = 0;
    }
    if (virtual_) {
        const double target = impl_->virtualNow + timeout;
        int turnsHere = 0;
        double lastInstant = impl_->virtualNow;
        for (;;) {
            runOnce();
            if (predicate()) {
                return true;
            }
            if (impl_->virtualNow == lastInstant) {
                if (++turnsHere > kMaxTurnsAtOneInstant) {
                    return false;
                }
            } else {
                lastInstant = impl_->virtualNow;
                turnsHere = 0;
            }
            double next = nextDueTime();
            if (next >= 0 && next <= target) {
                // An overdue item must not move the clock backwards.
                impl_->virtualNow = std::max(impl_->virtualNow, next);
                continue;
            }
            if (impl_->virtualNow < target) {
                impl_->virtualNow = target;
                continue;
            }
            return false;
        }
    }
    const double deadline = steadySeconds() + timeout;
    for (;;) {
        runOnce();
        if (predicate()) {
            return true;
        }
        double t = steadySeconds();
        if (t >= deadline) {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            if (impl_->stopRequested) {
                return false;
            }
        }
        double next = impl_->schedule.empty() ? deadline : impl_->schedule.begin()->first.first;
        // Wake at least every 10 ms so a predicate set from another thread is noticed.
        double until = std::min({deadline, std::max(next, t), t + 0.01});
        std::unique_lock<std::mutex> lock(impl_->mutex);
        // Checked under the lock that dispatchAsync() takes, so a block posted since the last turn
        // prevents the sleep. An early wake-up merely costs an extra turn.
        if (impl_->incoming.empty() && until > t) {
            impl_->wake.wait_for(lock, std::chrono::duration<double>(until - t));
        }
    }
}

void RunLoop::run() {
    // A stop requested before run() starts ends it as well (another thread may stop the loop just
    // before it runs); the request is used up when run() returns, so the next run() starts afresh.
    auto stopped = [this] {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        return impl_->stopRequested;
    };
    // Virtual time ends the run once nothing is pending; a repeating timer keeps it going until
    // stop(). The real clock instead keeps waiting for new work.
    if (virtual_) {
        while (!stopped()) {
            double next = nextDueTime();
            if (next < 0) {
                break;
            }
            advance(std::max(0.0, next - impl_->virtualNow));
        }
    } else {
        while (!stopped()) {
            // The hour only bounds one wait; the outer loop starts another until a stop is
            // requested.
            runUntil(stopped, 3600.0);
        }
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopRequested = false;
}

// The request lasts until run() returns or the loop is reset. It does not cut a turn short:
// runOnce() does not look at it, so items already due still run.
void RunLoop::stop() {
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopRequested = true;
        handler = impl_->wakeHandler;
    }
    impl_->wake.notify_all();
    if (handler)
        (*handler)();
}

// ---- ScopedVirtualClock ------------------------------------------------------------------------

ScopedVirtualClock::ScopedVirtualClock(double start) {
    // Clears earlier work first, so no pending items are carried over onto the virtual clock.
    RunLoop::resetMain();
    RunLoop::main().useVirtualClock(start);
}

// The reset brings back the real clock and discards whatever the scope left pending.
ScopedVirtualClock::~ScopedVirtualClock() {
    RunLoop::resetMain();
}

}  // namespace platform
