// Scheduler: timers and per-frame updates driven by manual update(dt) calls on fake targets.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scheduler.h"

namespace engine {
namespace {

// Records what the scheduler delivers: tick and other keep the dt of each firing, and update
// writes the target's name to a log that several targets share, so their relative order can be
// compared.
class FakeTarget : public Ref {
  public:
    std::vector<float> fired;
    std::vector<float> otherFired;
    // Lets a test change the scheduler from inside a timer callback. It runs after the firing has
    // been recorded, so a callback that removes its own timer still counts.
    std::function<void(float)> onFire;
    std::vector<std::string>* log = nullptr;
    std::string name;

    void tick(float dt) {
        fired.push_back(dt);
        if (onFire) {
            onFire(dt);
        }
    }
    void other(float dt) { otherFired.push_back(dt); }
    void update(float /*dt*/) {
        if (log) {
            log->push_back(name);
        }
    }
};

// Owns one scheduler, the targets made through target() and the log they write to. Googletest
// builds a new fixture for each test, so no timers or log lines carry over.
class SchedulerTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The scheduler goes first, while its targets are still kept alive by the fixture's
        // references.
        scheduler_->release();
        for (FakeTarget* target : targets_) {
            target->release();
        }
    }

    // The fixture keeps the reference that came with creation and gives it up in TearDown, so a
    // test must not release the returned pointer itself.
    FakeTarget* target(const std::string& name = {}) {
        auto* t = new FakeTarget();
        t->name = name;
        t->log = &log_;
        targets_.push_back(t);
        return t;
    }

    // Runs one scheduler pass for each value, in order.
    void frames(std::initializer_list<float> dts) {
        for (float dt : dts) {
            scheduler_->update(dt);
        }
    }

    Scheduler* scheduler_ = new Scheduler();
    std::vector<FakeTarget*> targets_;
    std::vector<std::string> log_;
};

const SelectorSchedule kTick = scheduleSelector(&FakeTarget::tick);
const SelectorSchedule kOther = scheduleSelector(&FakeTarget::other);

// One timer setup with the dt of each pass and the dt values the callback must receive, in order.
// The repeat value counts firings after the first, so 2 allows three.
struct TimerCase {
    const char* what;
    float interval;
    uint32_t repeat;
    float delay;
    std::vector<float> frames;
    std::vector<float> expectedFirings;
    bool stillScheduled;
};

// The first pass only starts a timer's clock and its dt is not counted: with interval 2 and passes
// of 0.5, 1, 1, 1, 1 the timer fires on the third pass. A callback receives the interval, or the
// delay for a delayed first firing, and not the frame's dt: one 1.05 frame gives 0.5 twice. With
// interval 0 it receives the dt of the pass.
TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay) {
    const std::vector<TimerCase> cases = {
        {"interval 2, repeat 0: once, then gone",
         2.0f,
         0,
         0.0f,
         {0.5f, 1.0f, 1.0f, 1.0f, 1.0f},
         {2.0f},
         false},
        {"delay 1 then every 0.5",
         0.5f,
         Timer::kRepeatForever,
         1.0f,
         {0.0f, 1.0f, 0.5f, 0.5f},
         {1.0f, 0.5f, 0.5f},
         true},
        {"interval 0 fires from the second pass with the elapsed time",
         0.0f,
         Timer::kRepeatForever,
         0.0f,
         {0.1f, 0.2f, 0.3f},
         {0.2f, 0.3f},
         true},
        {"a 1.05 s frame fires a 0.5 s timer twice",
         0.5f,
         Timer::kRepeatForever,
         0.0f,
         {0.0f, 1.05f},
         {0.5f, 0.5f},
         true},
        {"repeat 2 stops after three firings in one long frame",
         1.0f,
         2,
         0.0f,
         {0.0f, 10.0f},
         {1.0f, 1.0f, 1.0f},
         false},
        {"delay firing counts against repeat 0", 0.5f, 0, 1.0f, {0.0f, 1.0f, 0.5f}, {1.0f}, false},
        {"an interval too small for the float clock fires once per pass, not forever",
         1e-9f,
         Timer::kRepeatForever,
         0.0f,
         {0.0f, 1.0f, 1.0f},
         {1e-9f, 1e-9f},
         true},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scheduler scheduler;
        FakeTarget t;
        scheduler.schedule(kTick, &t, c.interval, c.repeat, c.delay, false);
        for (float dt : c.frames) {
            scheduler.update(dt);
        }
        // Stops the test on a wrong count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(t.fired.size(), c.expectedFirings.size());
        for (size_t i = 0; i < c.expectedFirings.size(); ++i) {
            EXPECT_FLOAT_EQ(t.fired[i], c.expectedFirings[i]) << "firing " << i;
        }
        EXPECT_EQ(scheduler.isScheduled(kTick, &t), c.stillScheduled);
        // The target is declared after the scheduler and so is destroyed before it. Clearing the
        // schedule here keeps the scheduler from holding entries for a target that is gone.
        scheduler.unscheduleAll();
    }
}

TEST_F(SchedulerTest, LongFrameKeepsTheRemainderForTheNextPass) {
    FakeTarget* t = target();
    scheduler_->schedule(kTick, t, 0.5f, false);
    // The zero pass starts the clock, so the whole 1.05 counts towards the interval.
    frames({0.0f, 1.05f});
    ASSERT_EQ(t->fired.size(), 2u);
    // 0.05 kept: 0.44 more is not enough, 0.02 after that is.
    frames({0.44f});
    EXPECT_EQ(t->fired.size(), 2u);
    frames({0.02f});
    EXPECT_EQ(t->fired.size(), 3u);
}

TEST_F(SchedulerTest, TimerUnschedulingItselfSurvivesItsCallbackAndFiresNoMore) {
    FakeTarget* t = target();
    scheduler_->schedule(kTick, t, 0.5f, false);
    scheduler_->schedule(kOther, t, 0.5f, false);
    // Runs inside the timer's own update: the timer must outlive this call (ASan would catch it),
    // and the 1.05 s frame must not fire it a second time after it left.
    t->onFire = [&](float) { scheduler_->unschedule(kTick, t); };
    frames({0.0f, 1.05f});
    EXPECT_EQ(t->fired.size(), 1u);
    EXPECT_EQ(t->otherFired.size(), 2u) << "the loop goes on with the next timer";
    EXPECT_FALSE(scheduler_->isScheduled(kTick, t));
    frames({1.0f});
    EXPECT_EQ(t->fired.size(), 1u);
    // The remaining timer carried 0.05 over from the long frame. With 1.0 more it again holds two
    // intervals of 0.5, which takes the total from 2 to 4.
    EXPECT_EQ(t->otherFired.size(), 4u);
}

TEST_F(SchedulerTest, TargetLosingAllTimersInsideItsLoopIsFreedAndCanScheduleAgain) {
    FakeTarget* t = target();
    scheduler_->schedule(kTick, t, 0.0f, false);
    scheduler_->schedule(kOther, t, 0.0f, false);
    t->onFire = [&](float) {
        scheduler_->unscheduleAllForTarget(t);
        t->onFire = nullptr;
    };
    frames({0.0f, 0.1f});
    EXPECT_EQ(t->fired.size(), 1u);
    // This timer was added after the tick timer and comes later in the same loop, so an empty list
    // shows that removing it takes effect before its turn.
    EXPECT_TRUE(t->otherFired.empty());
    EXPECT_FALSE(scheduler_->isScheduled(kOther, t));

    // A timer added after the removal starts with a new clock: the first 0.1 pass only starts it
    // and the second fires it, hence one firing.
    scheduler_->schedule(kOther, t, 0.0f, false);
    frames({0.1f, 0.1f});
    EXPECT_EQ(t->otherFired.size(), 1u);
}

TEST_F(SchedulerTest, SchedulingASelectorAgainOnlyChangesItsInterval) {
    FakeTarget* t = target();
    scheduler_->schedule(kTick, t, 5.0f, false);
    scheduler_->schedule(kTick, t, 1.0f, 0, 0.0f, false);  // repeat is not changed: still forever
    // Three passes of 1.0 fire three times only if the new interval of 1 is in force, since 5
    // would give none. Had the repeat of 0 been taken over, the first firing would have been the
    // last.
    frames({0.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(t->fired.size(), 3u);
}

TEST_F(SchedulerTest, TimerTargetsRunInTheOrderTheyFirstGotATimer) {
    FakeTarget* a = target("a");
    FakeTarget* b = target("b");
    std::vector<std::string> order;
    a->onFire = [&](float) { order.push_back("a"); };
    b->onFire = [&](float) { order.push_back("b"); };
    // b is registered before a, the reverse of their creation, so the result can only come from
    // the scheduling order.
    scheduler_->schedule(kTick, b, 0.0f, false);
    scheduler_->schedule(kTick, a, 0.0f, false);
    scheduler_->schedule(kOther, b, 0.0f, false);  // b keeps its place
    frames({0.0f, 0.1f});
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
}

// Lower priority values run first, entries of equal priority keep their registration order, and
// kPrioritySystem comes ahead of the other negative values. One pass is enough because updates,
// unlike timers, need no pass to start a clock. The paused entry stays out of the log.
TEST_F(SchedulerTest, UpdatesRunByPriorityThenRegistrationOrder) {
    scheduler_->scheduleUpdate(target("pos5"), 5, false);
    scheduler_->scheduleUpdate(target("zeroA"), 0, false);
    scheduler_->scheduleUpdate(target("neg3A"), -3, false);
    scheduler_->scheduleUpdate(target("zeroB"), 0, false);
    scheduler_->scheduleUpdate(target("neg3B"), -3, false);
    scheduler_->scheduleUpdate(target("system"), Scheduler::kPrioritySystem, false);
    scheduler_->scheduleUpdate(target("pos1"), 1, false);
    scheduler_->scheduleUpdate(target("paused"), 0, true);
    frames({0.016f});
    EXPECT_EQ(log_, (std::vector<std::string>{"system", "neg3A", "neg3B", "zeroA", "zeroB", "pos1", "pos5"}));
}

TEST_F(SchedulerTest, UnschedulingAnUpdateDuringThePassStopsItAtOnce) {
    FakeTarget* first = target("first");
    FakeTarget* second = target("second");
    // At priority -1 this callback runs before the update at 0, so the second target is removed in
    // the same pass in which it was still due. The log then holds one line for each of the two
    // passes.
    scheduler_->schedulePerFrame(
        [&](float) {
            log_.push_back("first");
            scheduler_->unscheduleUpdate(second);
        },
        first, -1, false);
    scheduler_->scheduleUpdate(second, 0, false);
    frames({0.016f, 0.016f});
    EXPECT_EQ(log_, (std::vector<std::string>{"first", "first"}));
}

TEST_F(SchedulerTest, ReschedulingAnUpdate) {
    // Outside a pass a new priority moves the entry; the old rule compared against the first entry of
    // the list and so left "b" at -1 when it asked for -5.
    FakeTarget* a = target("a");
    FakeTarget* b = target("b");
    FakeTarget* c = target("c");
    scheduler_->scheduleUpdate(a, -5, false);
    scheduler_->scheduleUpdate(b, -1, false);
    scheduler_->scheduleUpdate(c, -3, false);
    // Moving b from -1 to -5 puts it behind a, which already has that priority, and ahead of c at
    // -3.
    scheduler_->scheduleUpdate(b, -5, false);
    frames({0.016f});
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "c"}));

    // During a pass the entry is only revived, keeping its priority.
    log_.clear();
    // The hook runs ahead of a, b and c and logs nothing itself. It removes c and adds it again
    // before c's turn, so the log shows that c still runs in both passes.
    scheduler_->schedulePerFrame(
        [&](float) {
            scheduler_->unscheduleUpdate(c);
            scheduler_->scheduleUpdate(c, 7, false);
        },
        target("hook"), Scheduler::kPrioritySystem, false);
    frames({0.016f, 0.016f});
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(SchedulerTest, PauseAndResumeATarget) {
    FakeTarget* t = target("t");
    scheduler_->scheduleUpdate(t, 0, false);
    scheduler_->schedule(kTick, t, 1.0f, false);
    frames({0.0f, 0.5f});
    scheduler_->pauseTarget(t);
    EXPECT_TRUE(scheduler_->isTargetPaused(t));
    frames({5.0f});
    EXPECT_EQ(log_.size(), 2u);
    EXPECT_TRUE(t->fired.empty()) << "a paused timer's clock stands still";
    scheduler_->resumeTarget(t);
    // Half of the interval had passed before the pause, so 0.5 more completes it and gives one
    // firing. If the paused 5.0 had counted, the timer would have fired more often.
    frames({0.5f});
    EXPECT_EQ(log_.size(), 3u);
    EXPECT_EQ(t->fired.size(), 1u);
}

TEST_F(SchedulerTest, UnscheduleAllRemovesTheSystemPriorityUpdateToo) {
    FakeTarget* system = target("system");
    FakeTarget* negative = target("negative");
    FakeTarget* positive = target("positive");
    scheduler_->scheduleUpdate(system, Scheduler::kPrioritySystem, false);
    scheduler_->scheduleUpdate(negative, -2, false);
    scheduler_->scheduleUpdate(positive, 2, false);
    scheduler_->schedule(kTick, negative, 0.0f, false);

    // Timers all go; a timer target's update below the minimum stays.
    scheduler_->unscheduleAllWithMinPriority(0);
    // Two passes are needed: a surviving timer with interval 0 would start its clock on the first
    // and fire on the second.
    frames({0.0f, 0.016f});
    EXPECT_EQ(log_, (std::vector<std::string>{"system", "negative", "system", "negative"}));
    EXPECT_FALSE(scheduler_->isScheduled(kTick, negative));
    log_.clear();

    scheduler_->unscheduleAll();
    frames({0.016f});
    EXPECT_TRUE(log_.empty());
}

TEST_F(SchedulerTest, NullTargetsAndSelectorsAreIgnored) {
    scheduler_->schedule(kTick, nullptr, 1.0f, false);
    scheduler_->schedule(nullptr, target(), 1.0f, false);
    scheduler_->unschedule(kTick, nullptr);
    // This is the target created two lines above for the call with the null selector.
    scheduler_->unschedule(nullptr, targets_[0]);
    scheduler_->unscheduleUpdate(nullptr);
    scheduler_->unscheduleAllForTarget(nullptr);
    // The passes are long enough for a timer with interval 1 to fire, had one of the ignored calls
    // registered it.
    frames({0.0f, 1.0f});
    EXPECT_FALSE(scheduler_->isScheduled(kTick, targets_[0]));
}

TEST_F(SchedulerTest, FunctionsQueuedFromAnotherThreadRunOnTheNextUpdate) {
    std::vector<int> ran;
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value because the function runs after the producer's loop
            // has ended.
            scheduler_->performFunctionInEngineThread([&ran, i] { ran.push_back(i); });
        }
    });
    // Joining first makes the check of the list free of a race, and shows that queueing alone does
    // not run anything on the producer's thread.
    producer.join();
    EXPECT_TRUE(ran.empty());
    scheduler_->performFunctionInEngineThread([&] {
        // Queued while the queue runs: waits for the next pass.
        scheduler_->performFunctionInEngineThread([&] { ran.push_back(100); });
    });
    // This pass runs 0, 1, 2 and the function that queues 100. The new function is left for the
    // next pass, so a function that queues itself again cannot keep one update going forever.
    frames({0.016f});
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    frames({0.016f});
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 100}));
}

TEST_F(SchedulerTest, QueueFedWhileUpdatingRunsEveryFunctionOnce) {
    constexpr int kCount = 2000;
    std::atomic<int> queued{0};
    // A plain int is enough because the queued functions run on the thread that calls update,
    // which is this one. The queued counter is shared by both threads and has to be atomic.
    int ran = 0;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            scheduler_->performFunctionInEngineThread([&ran] { ++ran; });
            // Counted after the function is in the queue, so once the main loop reads 2000 all the
            // functions have been handed over.
            queued.fetch_add(1, std::memory_order_release);
        }
    });
    while (queued.load(std::memory_order_acquire) < kCount) {
        scheduler_->update(0.0f);
    }
    producer.join();
    // The last functions may be queued after the loop's final update and before its test of the
    // counter, so one more pass is needed to run them.
    scheduler_->update(0.0f);
    EXPECT_EQ(ran, kCount);
}

}  // namespace
}  // namespace engine
