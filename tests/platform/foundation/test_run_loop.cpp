/*
 * Checks the run loop by queueing blocks that append labels to a log, turning the loop, and
 * comparing the log with the expected order. The fixture's tests share the main loop under a
 * virtual clock, so delays pass by advancing time by hand; the RunLoopRealClock tests build loops
 * of their own and, in part, really wait. Work is queued first and runs only inside a later turn,
 * which is why a test can inspect or cancel it in between. Blocks from other threads are checked
 * after a join or by running the loop until it is stopped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

using platform::RunLoop;
using platform::ScopedVirtualClock;

namespace {

// Makes its release visible: the destructor writes to the same log as the blocks, so a test can
// compare when a target died with when its work ran. The log must outlive every Target.
struct Target {
    explicit Target(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    ~Target() { log->push_back("destroyed"); }
};

class RunLoopTest : public ::testing::Test {
  protected:
    ScopedVirtualClock clock_;
    RunLoop& loop_ = RunLoop::main();
    std::vector<std::string> log_;

    // The label is captured by value, so the block can run long after note() returns, but it
    // writes through the fixture and must not outlive it.
    std::function<void()> note(std::string s) {
        return [this, s] { log_.push_back(s); };
    }
};

TEST_F(RunLoopTest, ItemsRunInTimeOrderAndTiesInSchedulingOrder) {
    auto obj = std::make_shared<int>(0);
    loop_.perform(obj, "b", {}, 0.2, note("perform b @0.2"));
    auto t = loop_.scheduleTimer(0.1, false, [this](platform::Timer&) { log_.push_back("timer @0.1"); });
    loop_.perform(obj, "a", {}, 0.1, note("perform a @0.1"));
    loop_.nextTurn(note("next turn"));
    loop_.dispatchAsync(note("dispatched"));
    loop_.perform(obj, "c", {}, 0.2, note("perform c @0.2"));

    // 0.05 is short of the first due time, 0.1, so only the two items without a delay may run.
    loop_.advance(0.05);
    EXPECT_EQ(log_, (std::vector<std::string>{"next turn", "dispatched"}));
    loop_.advance(0.5);
    EXPECT_EQ(log_, (std::vector<std::string>{"next turn", "dispatched", "timer @0.1", "perform a @0.1",
                                              "perform b @0.2", "perform c @0.2"}));
    // 0.05 + 0.5 = 0.55: advance ends at the time asked for, not at the last due item's 0.2.
    EXPECT_DOUBLE_EQ(loop_.now(), 0.55);
    EXPECT_FALSE(t->isValid());
}

// Background jobs run on another thread, one at a time in order, and their results on the main
// thread; under the virtual clock a turn waits for them, so the result comes on the first turn
// after, in every run, however slow the job. A reset waits for a running job and drops results.
TEST_F(RunLoopTest, BackgroundResultsComeOnTheNextVirtualTurnInOrder) {
    const auto mainThread = std::this_thread::get_id();
    // Written on the worker and read here, hence atomic.
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 3; ++i) {
        loop_.runInBackground([this, i, mainThread, &offMain]() -> std::function<void()> {
            if (std::this_thread::get_id() == mainThread)
                offMain = false;
            // The first job is by far the slowest. Were the jobs run side by side, or delivered as
            // they finished, results 1 and 2 would come before result 0.
            std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 30 : 1));
            return [this, i] { log_.push_back("result " + std::to_string(i)); };
        });
    }
    loop_.runInBackground([]() -> std::function<void()> { return nullptr; });  // nothing to deliver
    EXPECT_TRUE(log_.empty()) << "never inside the call";
    // Three jobs with a result and one without: a job counts as pending until a turn has dealt
    // with it, even when the worker has already finished it.
    EXPECT_EQ(loop_.pendingCount(), 4u);
    // Moves no virtual time but still makes a turn, and that turn blocks in real time until the
    // jobs are done.
    clock_.advance(0);
    EXPECT_EQ(log_, (std::vector<std::string>{"result 0", "result 1", "result 2"}));
    EXPECT_TRUE(offMain);
    EXPECT_EQ(loop_.pendingCount(), 0u);

    loop_.runInBackground([this]() -> std::function<void()> {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return [this] { log_.push_back("after the reset"); };
    });
    loop_.reset();
    loop_.useVirtualClock();
    clock_.advance(1);
    EXPECT_EQ(log_.size(), 3u) << "a result of before the reset is dropped";
}

TEST_F(RunLoopTest, ZeroDelayWorkScheduledDuringATurnWaitsForTheNextTurn) {
    int hookCalls = 0;
    loop_.addEndOfTurnHook([&] { log_.push_back("end of turn " + std::to_string(++hookCalls)); });
    loop_.nextTurn([this] {
        log_.push_back("first");
        loop_.nextTurn(note("second"));
    });
    EXPECT_TRUE(loop_.runOnce());
    EXPECT_EQ(log_, (std::vector<std::string>{"first", "end of turn 1"}));
    // The log now holds "first", "end of turn 1", "second", "end of turn 2", so the nested item
    // sits at index 2 and had a turn of its own.
    loop_.advance(0);
    EXPECT_EQ(log_.back(), "end of turn 2");
    EXPECT_EQ(log_[2], "second");
}

// A thirtieth of a second would give about thirty fires in the second advanced; the invalidation
// on the fourth must stop the rest and leave nothing queued.
TEST_F(RunLoopTest, RepeatingTimerFiresOnItsGridUntilInvalidated) {
    std::vector<double> fires;
    auto timer = loop_.scheduleTimer(1.0 / 30, true, [&](platform::Timer& t) {
        fires.push_back(loop_.now());
        if (fires.size() == 4) {
            t.invalidate();  // from inside its own action
        }
    });
    loop_.advance(1.0);
    ASSERT_EQ(fires.size(), 4u);
    // Compared with a tolerance because 1/30 has no exact binary form.
    EXPECT_NEAR(fires[3], 4.0 / 30, 1e-9);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop_.pendingCount(), 0u);
}

TEST_F(RunLoopTest, CancelMatchesTargetSelectorAndArgument) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    auto card = std::make_shared<std::string>("card");
    loop_.perform(a, "fit", {}, 0.1, note("a fit nil"));
    // Queued with an int and cancelled below with the double 3.0, so the match must not depend on
    // the numeric type.
    loop_.perform(a, "fit", 3, 0.1, note("a fit 3"));
    loop_.perform(a, "fit", card, 0.1, note("a fit card"));
    loop_.perform(a, "remove", {}, 0.1, note("a remove"));
    loop_.perform(b, "fit", {}, 0.1, note("b fit"));

    EXPECT_EQ(loop_.cancelPerforms(a.get(), "fit", 3.0), 1);  // numbers compare by value
    EXPECT_EQ(loop_.cancelPerforms(a.get(), "fit", std::make_shared<std::string>("card")), 0);  // identity
    EXPECT_EQ(loop_.cancelPerforms(a.get(), "fit", card), 1);
    // Only the perform without an argument is left for this target and selector, and the empty
    // argument matches it. The other target's "fit" must survive.
    EXPECT_EQ(loop_.cancelPerforms(a.get(), "fit", {}), 1);
    loop_.advance(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"a remove", "b fit"}));
}

TEST_F(RunLoopTest, PendingPerformKeepsTargetAliveUntilRunOrCancelled) {
    std::weak_ptr<Target> ran, cancelled;
    {
        auto t1 = std::make_shared<Target>(&log_);
        auto t2 = std::make_shared<Target>(&log_);
        ran = t1;
        cancelled = t2;
        // The block captures a raw pointer on purpose: a shared one would keep the target alive by
        // itself and hide whether the loop does.
        loop_.perform(t1, "go", {}, 0.5, [raw = t1.get(), this] { log_.push_back(raw ? "ran" : "?"); });
        loop_.perform(t2, "go", {}, 0.5, note("must not run"));
    }
    EXPECT_FALSE(ran.expired());
    // The temporary from lock() holds the target until this statement ends, so it is destroyed
    // just after the cancel, and the next line already finds it gone.
    EXPECT_EQ(loop_.cancelAllPerforms(cancelled.lock().get()), 1);
    EXPECT_TRUE(cancelled.expired());
    loop_.advance(1);
    EXPECT_TRUE(ran.expired());
    // The first "destroyed" is the cancelled target; the other target is released only after its
    // block has run.
    EXPECT_EQ(log_, (std::vector<std::string>{"destroyed", "ran", "destroyed"}));
}

// Both performs are due at 0.3, so the second is already due when the first cancels it. The loop
// must heed a cancel made in the middle of a turn.
TEST_F(RunLoopTest, PerformCancelledFromInsideAnotherDueAtTheSameTimeDoesNotRun) {
    auto obj = std::make_shared<int>(0);
    loop_.perform(obj, "first", {}, 0.3, [this, raw = obj.get()] {
        log_.push_back("first");
        loop_.cancelPerforms(raw, "second", {});
    });
    loop_.perform(obj, "second", {}, 0.3, note("second"));
    loop_.advance(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"first"}));
}

TEST_F(RunLoopTest, CancellingOneTargetLeavesTheOthersInTheirOrder) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    auto c = std::make_shared<int>(3);
    loop_.perform(b, "fit", 1, 0.2, note("b fit 1"));
    loop_.perform(a, "fit", 1, 0.2, note("a fit 1 @0.2"));
    loop_.perform(c, "fit", 1, 0.1, note("c fit"));
    loop_.perform(a, "fit", 1, 0.1, note("a fit 1 @0.1"));
    loop_.perform(b, "fit", 2, 0.1, note("b fit 2"));
    loop_.perform(a, "move", {}, 0.2, note("a move"));
    loop_.perform(c, "move", {}, 0.3, note("c move"));
    // Two "fit" at different times and one "move"; equal keys do not replace one another.
    EXPECT_EQ(loop_.pendingPerforms(a.get()), 3);
    EXPECT_EQ(loop_.pendingPerforms(a.get(), "fit"), 2);

    // A switch of clock moves every due time; the performs stay cancellable by their keys.
    loop_.useVirtualClock(10.0);
    // The argument picks out "b fit 1" and leaves "b fit 2" queued.
    EXPECT_EQ(loop_.cancelPerforms(b.get(), "fit", 1), 1);
    EXPECT_EQ(loop_.cancelAllPerforms(c.get()), 2);
    EXPECT_EQ(loop_.cancelAllPerforms(c.get()), 0);
    EXPECT_EQ(loop_.pendingPerforms(c.get()), 0);
    // The delays left are kept across the clock switch: work that had 0.1 to go is now due at
    // 10.1, and this advance ends at 10.15. Of the three due then, "c fit" is cancelled, and the
    // others run in the order they were scheduled.
    loop_.advance(0.15);
    EXPECT_EQ(log_, (std::vector<std::string>{"a fit 1 @0.1", "b fit 2"}));
    EXPECT_EQ(loop_.pendingPerforms(a.get(), "fit"), 1) << "a perform that ran is no longer pending";
    EXPECT_EQ(loop_.cancelPerforms(b.get(), "fit", 2), 0);
    loop_.advance(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"a fit 1 @0.1", "b fit 2", "a fit 1 @0.2", "a move"}));
    EXPECT_EQ(loop_.pendingCount(), 0u);
}

TEST_F(RunLoopTest, ATargetReleasedByACancelMayCancelMorePerforms) {
    // As a layer does: going away, it cancels the performs aimed at its animations.
    struct Owner {
        // The destructor calls back into the loop, so releasing an Owner while a cancel is under
        // way changes the pending work that cancel is dealing with.
        RunLoop* loop;
        const void* record;
        ~Owner() { loop->cancelAllPerforms(record); }
    };
    auto record = std::make_shared<int>(0);
    auto other = std::make_shared<int>(0);
    // The temporary Owner is copied and then destroyed, so its destructor already cancels the
    // record's performs here. That finds nothing only because none is scheduled yet; keep this
    // line before the performs.
    auto owner = std::make_shared<Owner>(Owner{&loop_, record.get()});
    // Taken while the owner is alive and used afterwards only as a key to match.
    const void* ownerKey = owner.get();
    loop_.perform(owner, "remove", {}, 0.1, note("owner remove"));
    loop_.perform(record, "end", {}, 0.1, note("record end"));
    loop_.perform(other, "end", {}, 0.1, note("other end"));
    std::weak_ptr<int> weakRecord = record;
    owner.reset();
    record.reset();

    // Counts the owner's own perform alone, not the one its destructor cancels in the nested call.
    EXPECT_EQ(loop_.cancelAllPerforms(ownerKey), 1);
    EXPECT_TRUE(weakRecord.expired()) << "the owner's release cancelled the record's perform";
    EXPECT_EQ(loop_.pendingCount(), 1u);
    loop_.advance(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"other end"}));
}

// The outer block starts at 0.1 and pumps for 0.5, to 0.6, which passes the 0.2 the outer advance
// aimed at. "inner", due at 0.3, runs inside that wait; "after", due at 0.7, does not.
TEST_F(RunLoopTest, NestedPumpingRunsLaterWorkAndMovesTheClock) {
    auto obj = std::make_shared<int>(0);
    loop_.perform(obj, "outer", {}, 0.1, [this] {
        log_.push_back("outer start");
        loop_.runFor(0.5);  // a handler that waits for an animation
        log_.push_back("outer end");
    });
    loop_.perform(obj, "inner", {}, 0.3,
                  [this] { log_.push_back("inner at " + std::to_string(loop_.now())); });
    loop_.perform(obj, "after", {}, 0.7, note("after"));
    loop_.advance(0.2);
    EXPECT_EQ(log_, (std::vector<std::string>{"outer start", "inner at 0.300000", "outer end"}));
    EXPECT_DOUBLE_EQ(loop_.now(), 0.6);  // time never goes back after a nested step
    // From 0.6 this reaches 0.8 and runs "after". Had the clock gone back to 0.2, it would reach
    // only 0.4 and miss it.
    loop_.advance(0.2);
    EXPECT_EQ(log_.back(), "after");
}

TEST_F(RunLoopTest, RunUntilStopsWhenThePredicateHoldsOrTimesOut) {
    bool done = false;
    loop_.scheduleTimer(0.25, false, [&](platform::Timer&) { done = true; });
    EXPECT_TRUE(loop_.runUntil([&] { return done; }, 5));
    // The clock stops at the timer's due time, not at the 5 second limit. The next call gives up
    // after its full second, at 1.25.
    EXPECT_DOUBLE_EQ(loop_.now(), 0.25);
    EXPECT_FALSE(loop_.runUntil([] { return false; }, 1));
    EXPECT_DOUBLE_EQ(loop_.now(), 1.25);
}

TEST_F(RunLoopTest, DispatchFromOtherThreadsRunsOnTheMainLoopInOrder) {
    std::atomic<int> sum{0};
    // Needs no lock: the worker only queues the blocks, and they append while this thread turns
    // the loop.
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            loop_.dispatchAsync([&, i] {
                order.push_back(i);
                sum += i;
            });
        }
    });
    // Joining first puts all 100 blocks in the queue before the single advance. Their sum, 0 to
    // 99, is 4950.
    worker.join();
    loop_.advance(0);
    EXPECT_EQ(sum.load(), 4950);
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// A host sleeping in another wait (the window system's) is woken for blocks from any thread and
// for a stop; reset takes the handler away.
TEST_F(RunLoopTest, WakeHandlerHearsDispatchesAndStops) {
    std::atomic<int> wakes{0};
    loop_.setWakeHandler([&] { ++wakes; });
    std::thread worker([&] { loop_.dispatchAsync([] {}); });
    worker.join();
    // No turn has been made, so the handler is called by the dispatch itself and not when the
    // block runs.
    EXPECT_EQ(wakes.load(), 1);
    loop_.stop();
    EXPECT_EQ(wakes.load(), 2);
    loop_.reset();
    loop_.dispatchAsync([] {});
    EXPECT_EQ(wakes.load(), 2);
}

TEST_F(RunLoopTest, ResetDropsEverythingAndReleasesTargets) {
    std::weak_ptr<Target> weak;
    {
        auto t = std::make_shared<Target>(&log_);
        weak = t;
        loop_.perform(t, "x", {}, 1, note("never"));
    }
    auto timer = loop_.scheduleTimer(1, true, [](platform::Timer&) {});
    // Resets the same loop that loop_ refers to; the reference stays usable, as the checks below
    // need.
    RunLoop::resetMain();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop_.pendingCount(), 0u);
    EXPECT_FALSE(loop_.hasVirtualClock());
}

TEST(RunLoopRealClock, RunForWaitsForRealTimers) {
    RunLoop loop;
    bool fired = false;
    // Read the clock before scheduling: the timer's 20 ms count from the moment it is scheduled.
    double start = loop.now();
    loop.scheduleTimer(0.02, false, [&](platform::Timer&) { fired = true; });
    // The 2 seconds are only a limit; the wait ends when the timer sets the flag.
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 2.0));
    // One millisecond less than the timer's 20, as slack for real time.
    EXPECT_GE(loop.now() - start, 0.019);
}

}  // namespace

namespace {

// A yield ends a turn after the item that brought it about (the end-of-turn hooks run); the rest of
// what was due runs on the next turns in its order, before what the items queued meanwhile. A
// virtual clock's turns stay whole.
TEST(RunLoopRealClock, AYieldEndsTheTurnAfterAnItemAndTheRestKeepsItsOrder) {
    for (bool virtualClock : {false, true}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real clock");
        RunLoop loop;
        if (virtualClock)
            loop.useVirtualClock();
        std::vector<std::string> log;
        bool owed = false;
        loop.addEndOfTurnHook([&] { log.push_back("end"); });
        loop.setTurnYield([&] { return owed; });
        // On the real clock "a" and "b" each end a turn because the yield holds after them. "c"
        // clears it, so "d" and then the item queued by "a" follow in the same turn.
        loop.nextTurn([&] {
            log.push_back("a");
            owed = true;
            loop.nextTurn([&] { log.push_back("queued by a"); });
        });
        loop.nextTurn([&] { log.push_back("b"); });
        loop.nextTurn([&] {
            log.push_back("c");
            owed = false;
        });
        loop.nextTurn([&] { log.push_back("d"); });
        while (loop.pendingCount() > 0)
            loop.runOnce();
        const std::vector<std::string> expected =
            virtualClock ? std::vector<std::string>{"a", "b", "c", "d", "end", "queued by a", "end"}
                         : std::vector<std::string>{"a", "end", "b", "end", "c", "d", "queued by a", "end"};
        EXPECT_EQ(log, expected);
        // The predicate refers to a local declared after the loop, which is destroyed before it,
        // so it is taken away first.
        loop.setTurnYield(nullptr);
    }
}

TEST(RunLoopRealClock, RunWakesForDispatchesAndReturnsWhenStoppedFromAnotherThread) {
    RunLoop loop;
    // The 10 s timer only bounds a broken loop, so these fail rather than hang.
    std::atomic<bool> timedOut{false};
    auto bound = loop.scheduleTimer(10.0, true, [&](platform::Timer&) {
        timedOut = true;
        loop.stop();
    });
    // A block dispatched from another thread wakes the sleeping loop; it stops the loop itself.
    std::atomic<int> ran{0};
    std::thread dispatcher([&] {
        loop.dispatchAsync([&] {
            ++ran;
            loop.stop();
        });
    });
    // The block may be dispatched before or after the loop goes to sleep; run() must return in
    // both cases.
    loop.run();
    dispatcher.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(timedOut.load()) << "run() slept through a dispatch";

    // A stop from another thread ends run(), whether it comes before run() starts or during it.
    std::thread stopper([&] { loop.stop(); });
    loop.run();
    stopper.join();
    EXPECT_FALSE(timedOut.load()) << "run() missed the stop";
    bound->invalidate();
}

TEST(RunLoopRealClock, StopBeforeRunEndsItAndIsUsedUp) {
    for (bool virtualClock : {false, true}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real clock");
        RunLoop loop;
        if (virtualClock)
            loop.useVirtualClock();
        int fired = 0;
        auto timer = loop.scheduleTimer(0.05, true, [&](platform::Timer&) {
            // The second fire, 0.1 seconds in, stops the loop. A count of exactly 2 shows that the
            // earlier stop did not cut this run short.
            if (++fired == 2)
                loop.stop();
        });
        loop.stop();
        loop.run();
        EXPECT_EQ(fired, 0) << "a stop requested before run() must end it at once";
        // The request is used up: the next run() goes on until the timer itself stops it.
        loop.run();
        EXPECT_EQ(fired, 2);
        timer->invalidate();
    }
}

}  // namespace
