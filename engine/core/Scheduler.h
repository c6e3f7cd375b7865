// Scheduler: per-frame updates (one per target, ordered by priority) and selector timers (any
// number per target, run in the order targets first got one), driven by update(dt) once a frame.
// Main thread only, except performFunctionInEngineThread, which any thread may call. Targets are
// not retained and are known by address: pass the same pointer (Ref first among the bases).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

class Scheduler;

// A member function of a Ref-derived target taking the frame's delta time (seconds).
using SelectorSchedule = void (Ref::*)(float);

template <class T>
SelectorSchedule scheduleSelector(void (T::*method)(float)) {
    return static_cast<SelectorSchedule>(method);
}

class Timer : public Ref {
  public:
    // One less than the largest unsigned 32-bit value: repeat without end.
    static constexpr uint32_t kRepeatForever = 4294967294u;

    // Advances the timer's clock by dt and fires it as often as the clock allows.
    void update(float dt);

    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

    float getInterval() const { return interval_; }
    void setInterval(float interval) { interval_ = interval; }
    uint32_t getTimesExecuted() const { return timesExecuted_; }
    float getElapsed() const { return elapsed_; }

  protected:
    friend class Scheduler;
    Timer() = default;
    void setupTimerWithInterval(float seconds, uint32_t repeat, float delay);

    Scheduler* scheduler_ = nullptr;  // not owned
    float elapsed_ = -1.0f;
    bool runForever_ = false;
    bool useDelay_ = false;
    uint32_t timesExecuted_ = 0;
    uint32_t repeat_ = 0;
    float delay_ = 0.0f;
    float interval_ = 0.0f;
    // Set by the scheduler when it drops the timer, so a firing loop stops at once.
    bool removed_ = false;
};

class TimerTargetSelector : public Timer {
  public:
    bool initWithSelector(Scheduler* scheduler, SelectorSchedule selector, Ref* target, float seconds,
                          uint32_t repeat, float delay);

    SelectorSchedule getSelector() const { return selector_; }
    Ref* getTarget() const { return target_; }

    void trigger(float dt) override;
    void cancel() override;

  private:
    Ref* target_ = nullptr;  // not retained
    SelectorSchedule selector_ = nullptr;
};

class Scheduler : public Ref {
  public:
    // The lowest int: the action manager's update runs before every other.
    static constexpr int kPrioritySystem = INT32_MIN;
    static constexpr int kPriorityNonSystemMin = kPrioritySystem + 1;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return timeScale_; }
    void setTimeScale(float timeScale) { timeScale_ = timeScale; }

    // Adds a timer; when the target already has one with this selector, only its interval changes.
    // A repeat of r fires r + 1 times in all (a delayed first firing included).
    void schedule(SelectorSchedule selector, Ref* target, float interval, uint32_t repeat, float delay,
                  bool paused);
    void schedule(SelectorSchedule selector, Ref* target, float interval, bool paused);
    // Safe from inside the timer's own callback: the timer lives until that call returns.
    void unschedule(SelectorSchedule selector, Ref* target);
    bool isScheduled(SelectorSchedule selector, const Ref* target) const;

    // Adds the target's per-frame update, or revives the one it has (see the .cpp for the rule).
    // `busy`, when given, tells whether the next call may change anything (false: the update only
    // waits, and a pass that skips unchanged frames need not draw for it); none: always busy.
    void schedulePerFrame(std::function<void(float)> callback, void* target, int priority, bool paused,
                          std::function<bool()> busy = {});
    // Calls target->update(dt) every pass (always busy).
    // An engine object is kept alive through its own update.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame(
            [target](float dt) {
                if constexpr (std::is_base_of_v<Ref, T>) {
                    RefPtr<T> hold(target);
                    target->update(dt);
                } else {
                    target->update(dt);
                }
            },
            target, priority, paused);
    }
    // While a pass runs the entry is only marked and removed at the end of the pass.
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    // Every timer, and the per-frame updates whose priority is at least the minimum.
    void unscheduleAllWithMinPriority(int minPriority);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    // Whether a pass may change anything: a busy per-frame update or a timer of a target that is
    // not paused (the target `except` left out), or a queued function.
    bool hasActiveEntries(const void* except = nullptr) const;

    // Any thread: queues a function that runs on the engine thread at the end of the next update,
    // then calls the perform wake handler (if any) on the calling thread.
    void performFunctionInEngineThread(std::function<void()> function);
    // Process-wide: called after any scheduler queues a function, so that a main loop that sleeps
    // while idle (a display link stopped for want of frames) wakes to run it. Null: none.
    static void setPerformWakeHandler(std::function<void()> handler);

    // One pass: per-frame updates (negative, zero, positive priorities), then timers, then the
    // queued functions.
    void update(float dt);

  private:
    struct UpdateEntry {
        std::function<void(float)> callback;
        std::function<bool()> busy;  // none: always busy
        void* target = nullptr;
        int priority = 0;
        bool paused = false;
        bool markedForDeletion = false;
    };
    using UpdateList = std::list<UpdateEntry>;
    struct UpdateRecord {
        UpdateList* list = nullptr;
        UpdateList::iterator entry;
    };
    struct TimerRecord {
        void* target = nullptr;
        std::vector<Timer*> timers;  // retained
        int timerIndex = 0;
        Timer* currentTimer = nullptr;
        bool currentTimerSalvaged = false;
        bool paused = false;
    };
    using TimerRecordList = std::list<TimerRecord>;

    void appendIn(UpdateList& list, UpdateEntry entry);
    void priorityIn(UpdateList& list, UpdateEntry entry);
    void removeUpdateEntry(void* target);
    void unscheduleAllTimersForTarget(void* target);
    void removeTimerRecord(TimerRecordList::iterator record);
    TimerRecord* findTimerRecord(const void* target);
    const TimerRecord* findTimerRecord(const void* target) const;

    float timeScale_ = 1.0f;
    UpdateList updatesNegList_;
    UpdateList updates0List_;
    UpdateList updatesPosList_;
    std::unordered_map<void*, UpdateRecord> updateRecords_;
    // Records in the order their targets first got a timer; the map points into the list.
    TimerRecordList timerRecords_;
    std::unordered_map<void*, TimerRecordList::iterator> timerRecordIndex_;
    TimerRecord* currentTarget_ = nullptr;
    bool currentTargetSalvaged_ = false;
    bool updateHashLocked_ = false;

    mutable std::mutex performMutex_;
    std::vector<std::function<void()>> functionsToPerform_;  // guarded by performMutex_
};

}  // namespace engine
