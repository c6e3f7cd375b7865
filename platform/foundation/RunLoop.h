// RunLoop: the main thread's run loop and the one clock that everything that waits reads.
// Standard library only. Main thread only, except dispatchAsync(), which any thread may call.
// Times are seconds as double. A pending perform keeps its target alive until it runs or is cancelled.
// Hosts use the real clock; tests install a virtual clock and step it (nothing moves between steps).
//
//   auto& loop = platform::RunLoop::main();          // don't cache across RunLoop::resetMain()
//   platform::ScopedVirtualClock clock;              // test: fresh loop, virtual time 0, reset at exit
//   auto t = loop.scheduleTimer(0.5, /*repeats*/ true, [](platform::Timer&) { tick(); });
//   loop.perform(self, "fitStack", {}, 0.2, [s = self.get()] { s->fitStack(); });
//   loop.cancelPerforms(self.get(), "fitStack", {});  // by (target, selector name, argument)
//   loop.cancelAllPerforms(self.get());               // every pending perform of the target
//   loop.dispatchAsync([] { ... });                   // any thread; runs on a later turn, FIFO
//   loop.nextTurn([] { ... });                        // main thread; runs on the next turn
//   loop.addEndOfTurnHook([] { commitTransaction(); });
//   loop.advance(1.0);     // virtual: run everything due up to now()+1 in time order, ties FIFO
//   loop.runFor(0.3);      // nested pumping from inside a handler (virtual or real)
//   loop.runUntil([&] { return done; }, 5.0);
//   t->invalidate();
//
// A turn runs every item due at the current time that was scheduled before the turn began (items a
// turn schedules for "now" wait for the next turn), then the end-of-turn hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class RunLoop;

// The argument half of a perform's key. Numbers compare by value (1 == 1.0), strings by content,
// objects by identity. An object argument is kept alive with the pending perform.
class PerformArgument {
  public:
    PerformArgument() = default;
    PerformArgument(std::nullptr_t) {}
    PerformArgument(int v) : value_(static_cast<int64_t>(v)) {}
    PerformArgument(long v) : value_(static_cast<int64_t>(v)) {}
    PerformArgument(long long v) : value_(static_cast<int64_t>(v)) {}
    PerformArgument(double v) : value_(v) {}
    PerformArgument(std::string v) : value_(std::move(v)) {}
    PerformArgument(const char* v) : value_(std::string(v ? v : "")) {}
    template <class T>
    PerformArgument(std::shared_ptr<T> object) : value_(std::shared_ptr<void>(std::move(object))) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    const std::shared_ptr<void>* object() const { return std::get_if<std::shared_ptr<void>>(&value_); }
    const std::string* string() const { return std::get_if<std::string>(&value_); }
    bool operator==(const PerformArgument& other) const;

  private:
    std::variant<std::monostate, int64_t, double, std::string, std::shared_ptr<void>> value_;
};

// A timer scheduled on a run loop. The loop keeps a valid timer alive; invalidate() stops it and
// drops its action (which breaks any cycle the action's captures made).
class Timer {
  public:
    using Action = std::function<void(Timer&)>;

    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireTime() const { return fireTime_; }
    // Runs the action now. A non-repeating timer is invalidated by it; a repeating one keeps its schedule.
    void fire();

  private:
    friend class RunLoop;
    Timer(RunLoop* loop, double interval, bool repeats, Action action);

    RunLoop* loop_;
    double interval_;
    bool repeats_;
    bool valid_ = true;
    double fireTime_ = 0;
    uint64_t entry_ = 0;              // the schedule entry of the next fire, 0 when none
    std::shared_ptr<Action> action_;  // shared so that invalidate() inside the action is safe
};

class RunLoop {
  public:
    using HookId = uint64_t;

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process-wide main run loop. resetMain() empties it in place (pending timers, performs, queued
    // blocks and hooks are dropped) and returns it to the real clock; tests call it between cases.
    static RunLoop& main();
    static void resetMain();
    void reset();

    // ---- Clock -------------------------------------------------------------------------------
    // Seconds on this loop's clock: monotonic; virtual time when a virtual clock is installed.
    double now() const;
    // Seconds since 1970-01-01 UTC. Under a virtual clock it moves with now() from a settable base.
    double wallTime() const;
    void useVirtualClock(double start = 0.0);
    void setVirtualWallTime(double secondsSince1970);
    void useRealClock();
    bool hasVirtualClock() const { return virtual_; }

    // ---- Timers ------------------------------------------------------------------------------
    // First fire at now() + interval; a repeating timer then fires every interval (a late one skips
    // missed fires rather than bunching them). Intervals below 0.1 ms count as 0.1 ms.
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Action action);

    // ---- Delayed performs --------------------------------------------------------------------
    // Runs action after delay seconds (0: on a later turn). The loop holds target until then.
    void perform(std::shared_ptr<void> target, std::string selector, PerformArgument argument, double delay,
                 std::function<void()> action);
    // Cancels the pending performs that match all three parts of the key; answers how many.
    int cancelPerforms(const void* target, std::string_view selector, const PerformArgument& argument);
    // Cancels every pending perform of the target; answers how many.
    int cancelAllPerforms(const void* target);
    int pendingPerforms(const void* target, std::string_view selector = {}) const;
    // Those that match all three parts of the key.
    int pendingPerforms(const void* target, std::string_view selector, const PerformArgument& argument) const;

    // ---- Queue -------------------------------------------------------------------------------
    // Thread-safe; blocks run on the main thread's later turns in the order they were queued.
    void dispatchAsync(std::function<void()> block);
    // Called (on the queuing thread) after each dispatchAsync and stop, so a host that sleeps in
    // another wait than this loop's (a window system's event wait) wakes for the block. Null: none.
    void setWakeHandler(std::function<void()> handler);
    // Main thread only: runs the block on the next turn (after what this turn still has to run).
    void nextTurn(std::function<void()> block);

    // ---- Background work ---------------------------------------------------------------------
    // Runs `work` on the loop's worker thread (one job at a time, in the order given), then the
    // block it answers (if any) on a later turn of this loop, as dispatchAsync would. Under a
    // virtual clock background work takes no virtual time: every turn first waits until no job is
    // left, so a test or the headless host sees the result on the same turn in every run. On the
    // real clock nothing waits for it.
    void runInBackground(std::function<std::function<void()>()> work);

    // ---- Hooks -------------------------------------------------------------------------------
    // Called at the end of every turn, in the order added.
    HookId addEndOfTurnHook(std::function<void()> hook);
    void removeEndOfTurnHook(HookId id);

    // Main thread, real clock: asked after each item of a turn; true ends the turn there, what is
    // left due running on the next turn in the same order (a window given a new size draws its
    // frame before the rest of a long turn, such as the work a launch put off). Null: none. Not
    // asked under a virtual clock, whose turns stay whole.
    void setTurnYield(std::function<bool()> yield);

    // ---- Running -----------------------------------------------------------------------------
    // One turn at the current time; answers whether anything ran.
    bool runOnce();
    // Virtual clock: moves time forward by dt, stopping at each due item in time order. Real clock:
    // same as runFor(dt). Nested calls from inside a handler are allowed.
    void advance(double dt);
    // Pumps the loop for the given seconds (virtual or real), running what comes due.
    void runFor(double seconds);
    // Pumps until the predicate holds or timeout seconds pass; answers the predicate's last value.
    bool runUntil(const std::function<bool()>& predicate, double timeout);
    // Hosts: runs until stop() (real clock; under a virtual clock, until nothing is pending). A stop
    // requested before run() ends the next run() at once; run() uses the request up as it returns.
    void run();
    void stop();

    // Items waiting: timers, performs, queued blocks, background jobs.
    size_t pendingCount() const;
    // The items this loop has run (a timer's fire, a perform, a block), ever: what a caller that
    // lets the clock run (a script's wait) charges for the work it caused.
    uint64_t itemsRun() const;
    // The items that will run by `time` as the loop stands: each pending perform or block once,
    // each timer once a fire (not what those items will add when they run).
    uint64_t itemsDueBy(double time) const;
    // The time of the earliest pending item, or a negative value when nothing is pending.
    double nextDueTime() const;
    bool isMainThread() const;

  private:
    friend class Timer;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool virtual_ = false;

    void timerInvalidated(Timer& timer);
};

// Test helper: resets the main loop and installs a virtual clock at start; resets it again at exit.
class ScopedVirtualClock {
  public:
    explicit ScopedVirtualClock(double start = 0.0);
    ~ScopedVirtualClock();
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

    RunLoop& loop() const { return RunLoop::main(); }
    void advance(double dt) const { RunLoop::main().advance(dt); }
    double now() const { return RunLoop::main().now(); }
};

}  // namespace platform
