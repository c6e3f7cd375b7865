#include "engine/core/Scheduler.h"

#include <iterator>
#include <memory>
#include <new>
#include <utility>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Timer

void Timer::setupTimerWithInterval(float seconds, uint32_t repeat, float delay) {
    elapsed_ = -1.0f;
    interval_ = seconds;
    delay_ = delay;
    useDelay_ = delay_ > 0.0f;
    repeat_ = repeat;
    runForever_ = repeat_ == kRepeatForever;
    timesExecuted_ = 0;
    removed_ = false;
}

void Timer::update(float dt) {
    // The frame in which a timer first runs only starts its clock.
    if (elapsed_ == -1.0f) {
        elapsed_ = 0.0f;
        timesExecuted_ = 0;
        return;
    }

    elapsed_ += dt;

    if (useDelay_) {
        if (elapsed_ < delay_) {
            return;
        }
        trigger(delay_);
        elapsed_ -= delay_;
        timesExecuted_ += 1;
        useDelay_ = false;
        if (removed_) {
            return;
        }
        if (!runForever_ && timesExecuted_ > repeat_) {
            cancel();
            return;
        }
    }

    // An interval of 0 (or less) fires once per pass with all the time gathered since the last firing.
    const float interval = interval_ > 0.0f ? interval_ : elapsed_;
    while (elapsed_ >= interval) {
        trigger(interval);
        const float before = elapsed_;
        elapsed_ -= interval;
        timesExecuted_ += 1;

        // The callback unscheduled this timer: its target may already be gone, so fire no more.
        if (removed_) {
            break;
        }
        if (!runForever_ && timesExecuted_ > repeat_) {
            cancel();
            break;
        }
        // An interval too small to change a large float (1e-9 against 1.0) would never let the
        // loop end; the remainder waits for the next pass instead.
        if (elapsed_ <= 0.0f || elapsed_ >= before) {
            break;
        }
    }
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SelectorSchedule selector, Ref* target,
                                           float seconds, uint32_t repeat, float delay) {
    scheduler_ = scheduler;
    target_ = target;
    selector_ = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (target_ && selector_) {
        // The target lives through its own callback, even one that lets go of it.
        RefPtr<Ref> hold(target_);
        (target_->*selector_)(dt);
    }
}

void TimerTargetSelector::cancel() {
    if (scheduler_) {
        scheduler_->unschedule(selector_, target_);
    }
}

// ---------------------------------------------------------------------------------------------
// Scheduler

Scheduler::Scheduler() {
    functionsToPerform_.reserve(30);
}

Scheduler::~Scheduler() {
    unscheduleAll();
}

Scheduler::TimerRecord* Scheduler::findTimerRecord(const void* target) {
    auto found = timerRecordIndex_.find(const_cast<void*>(target));
    return found == timerRecordIndex_.end() ? nullptr : &*found->second;
}

const Scheduler::TimerRecord* Scheduler::findTimerRecord(const void* target) const {
    auto found = timerRecordIndex_.find(const_cast<void*>(target));
    return found == timerRecordIndex_.end() ? nullptr : &*found->second;
}

void Scheduler::removeTimerRecord(TimerRecordList::iterator record) {
    for (Timer* timer : record->timers) {
        timer->removed_ = true;
        timer->release();
    }
    timerRecordIndex_.erase(record->target);
    timerRecords_.erase(record);
}

void Scheduler::schedule(SelectorSchedule selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, Timer::kRepeatForever, 0.0f, paused);
}

void Scheduler::schedule(SelectorSchedule selector, Ref* target, float interval, uint32_t repeat, float delay,
                         bool paused) {
    if (!selector || !target) {
        return;
    }
    TimerRecord* record = findTimerRecord(target);
    if (!record) {
        TimerRecord fresh;
        fresh.target = target;
        fresh.paused = paused;  // an existing record keeps its own paused flag
        fresh.timers.reserve(10);
        timerRecords_.push_back(std::move(fresh));
        timerRecordIndex_[target] = std::prev(timerRecords_.end());
        record = &timerRecords_.back();
    } else {
        for (Timer* timer : record->timers) {
            auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(timer);
            if (selectorTimer && selectorTimer->getSelector() == selector) {
                // Registering a selector twice only changes its interval.
                selectorTimer->setInterval(interval);
                return;
            }
        }
    }

    auto* timer = new (std::nothrow) TimerTargetSelector();
    if (!timer) {
        return;
    }
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    record->timers.push_back(timer);  // the creation reference becomes the record's
}

void Scheduler::unschedule(SelectorSchedule selector, Ref* target) {
    if (!selector || !target) {
        return;
    }
    auto found = timerRecordIndex_.find(target);
    if (found == timerRecordIndex_.end()) {
        return;
    }
    TimerRecord& record = *found->second;
    for (int i = 0; i < static_cast<int>(record.timers.size()); ++i) {
        auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(record.timers[i]);
        if (!selectorTimer || selectorTimer->getSelector() != selector) {
            continue;
        }
        // The timer being run keeps one reference until its update returns.
        if (selectorTimer == record.currentTimer && !record.currentTimerSalvaged) {
            selectorTimer->retain();
            record.currentTimerSalvaged = true;
        }
        selectorTimer->removed_ = true;
        record.timers.erase(record.timers.begin() + i);
        selectorTimer->release();
        if (record.timerIndex >= i) {
            record.timerIndex -= 1;
        }
        if (record.timers.empty()) {
            if (currentTarget_ == &record) {
                currentTargetSalvaged_ = true;
            } else {
                removeTimerRecord(found->second);
            }
        }
        return;
    }
}

bool Scheduler::isScheduled(SelectorSchedule selector, const Ref* target) const {
    const TimerRecord* record = findTimerRecord(target);
    if (!record || !selector) {
        return false;
    }
    for (Timer* timer : record->timers) {
        auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(timer);
        if (selectorTimer && selectorTimer->getSelector() == selector) {
            return true;
        }
    }
    return false;
}

void Scheduler::appendIn(UpdateList& list, UpdateEntry entry) {
    void* target = entry.target;
    list.push_back(std::move(entry));
    updateRecords_[target] = UpdateRecord{&list, std::prev(list.end())};
}

void Scheduler::priorityIn(UpdateList& list, UpdateEntry entry) {
    void* target = entry.target;
    const int priority = entry.priority;
    // Before the first entry of a greater priority, so equal priorities keep registration order.
    auto position = list.begin();
    while (position != list.end() && position->priority <= priority) {
        ++position;
    }
    auto inserted = list.insert(position, std::move(entry));
    updateRecords_[target] = UpdateRecord{&list, inserted};
}

void Scheduler::schedulePerFrame(std::function<void(float)> callback, void* target, int priority, bool paused,
                                 std::function<bool()> busy) {
    if (!target) {
        return;
    }
    auto found = updateRecords_.find(target);
    if (found != updateRecords_.end()) {
        UpdateEntry& entry = *found->second.entry;
        // Compared with the entry's own priority: a target asking again for the priority it has only
        // comes back to life. During a pass the entry is never moved, so it is revived as it is.
        if (entry.priority == priority || updateHashLocked_) {
            entry.markedForDeletion = false;
            entry.paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    UpdateEntry entry;
    entry.callback = std::move(callback);
    entry.busy = std::move(busy);
    entry.target = target;
    entry.priority = priority;
    entry.paused = paused;
    if (priority == 0) {
        appendIn(updates0List_, std::move(entry));
    } else {
        priorityIn(priority < 0 ? updatesNegList_ : updatesPosList_, std::move(entry));
    }
}

void Scheduler::removeUpdateEntry(void* target) {
    auto found = updateRecords_.find(target);
    if (found == updateRecords_.end()) {
        return;
    }
    found->second.list->erase(found->second.entry);
    updateRecords_.erase(found);
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) {
        return;
    }
    auto found = updateRecords_.find(target);
    if (found == updateRecords_.end()) {
        return;
    }
    if (updateHashLocked_) {
        found->second.entry->markedForDeletion = true;
    } else {
        removeUpdateEntry(target);
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) {
        return;
    }
    unscheduleAllTimersForTarget(target);
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllTimersForTarget(void* target) {
    auto found = timerRecordIndex_.find(target);
    if (found != timerRecordIndex_.end()) {
        TimerRecord& record = *found->second;
        bool holdsCurrent = false;
        for (Timer* timer : record.timers) {
            holdsCurrent = holdsCurrent || timer == record.currentTimer;
        }
        if (holdsCurrent && !record.currentTimerSalvaged) {
            record.currentTimer->retain();
            record.currentTimerSalvaged = true;
        }
        std::vector<Timer*> timers;
        timers.swap(record.timers);
        for (Timer* timer : timers) {
            timer->removed_ = true;
            timer->release();
        }
        if (currentTarget_ == &record) {
            currentTargetSalvaged_ = true;
        } else {
            removeTimerRecord(found->second);
        }
    }
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Every timer goes, but a timer target's per-frame update only by its priority like any other.
    for (auto it = timerRecords_.begin(); it != timerRecords_.end();) {
        auto next = std::next(it);
        unscheduleAllTimersForTarget(it->target);
        it = next;
    }

    auto removeFrom = [this](UpdateList& list, int minimum) {
        for (auto it = list.begin(); it != list.end();) {
            auto next = std::next(it);
            if (it->priority >= minimum) {
                unscheduleUpdate(it->target);
            }
            it = next;
        }
    };
    if (minPriority < 0) {
        removeFrom(updatesNegList_, minPriority);
    }
    if (minPriority <= 0) {
        removeFrom(updates0List_, minPriority);
    }
    removeFrom(updatesPosList_, minPriority);
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(kPrioritySystem);
}

void Scheduler::pauseTarget(void* target) {
    if (TimerRecord* record = findTimerRecord(target)) {
        record->paused = true;
    }
    auto found = updateRecords_.find(target);
    if (found != updateRecords_.end()) {
        found->second.entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target) {
    if (TimerRecord* record = findTimerRecord(target)) {
        record->paused = false;
    }
    auto found = updateRecords_.find(target);
    if (found != updateRecords_.end()) {
        found->second.entry->paused = false;
    }
}

bool Scheduler::isTargetPaused(void* target) const {
    if (const TimerRecord* record = findTimerRecord(target)) {
        return record->paused;
    }
    auto found = updateRecords_.find(target);
    return found != updateRecords_.end() && found->second.entry->paused;
}

bool Scheduler::hasActiveEntries(const void* except) const {
    for (const UpdateList* list : {&updatesNegList_, &updates0List_, &updatesPosList_})
        for (const UpdateEntry& entry : *list)
            if (!entry.paused && !entry.markedForDeletion && entry.target != except &&
                (!entry.busy || entry.busy()))
                return true;
    for (const TimerRecord& record : timerRecords_)
        if (!record.paused && record.target != except && !record.timers.empty())
            return true;
    std::lock_guard<std::mutex> lock(performMutex_);
    return !functionsToPerform_.empty();
}

namespace {

std::mutex performWakeMutex;
// Shared, so that a call in progress on one thread survives a replacement on another.
std::shared_ptr<const std::function<void()>> performWake;  // guarded by performWakeMutex

}  // namespace

void Scheduler::setPerformWakeHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(performWakeMutex);
    performWake = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

void Scheduler::performFunctionInEngineThread(std::function<void()> function) {
    {
        std::lock_guard<std::mutex> lock(performMutex_);
        functionsToPerform_.push_back(std::move(function));
    }
    std::shared_ptr<const std::function<void()>> wake;
    {
        std::lock_guard<std::mutex> lock(performWakeMutex);
        wake = performWake;
    }
    if (wake)
        (*wake)();
}

void Scheduler::update(float dt) {
    // A pass started from inside a pass would free entries the outer pass still walks.
    if (updateHashLocked_) {
        return;
    }
    updateHashLocked_ = true;
    // A callback may let go of the scheduler's last owner (the director).
    RefPtr<Scheduler> hold(this);
    if (timeScale_ != 1.0f) {
        dt *= timeScale_;
    }

    // Entries are only marked, never unlinked, during the pass, so the walk may read each successor
    // after the callback returns; an entry inserted after the current position runs in this pass.
    for (UpdateList* list : {&updatesNegList_, &updates0List_, &updatesPosList_}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (!it->paused && !it->markedForDeletion) {
                it->callback(dt);
            }
        }
    }

    for (auto it = timerRecords_.begin(); it != timerRecords_.end();) {
        TimerRecord& record = *it;
        currentTarget_ = &record;
        currentTargetSalvaged_ = false;
        if (!record.paused) {
            // The size is read again each time: callbacks add and remove timers of this target.
            for (record.timerIndex = 0; record.timerIndex < static_cast<int>(record.timers.size());
                 ++record.timerIndex) {
                record.currentTimer = record.timers[record.timerIndex];
                record.currentTimerSalvaged = false;
                record.currentTimer->update(dt);
                if (record.currentTimerSalvaged) {
                    record.currentTimer->release();
                }
                record.currentTimer = nullptr;
            }
        }
        auto next = std::next(it);
        // A timer added during the loop keeps the record.
        if (currentTargetSalvaged_ && record.timers.empty()) {
            removeTimerRecord(it);
        }
        it = next;
    }

    for (UpdateList* list : {&updatesNegList_, &updates0List_, &updatesPosList_}) {
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it);
            if (it->markedForDeletion) {
                removeUpdateEntry(it->target);
            }
            it = next;
        }
    }

    updateHashLocked_ = false;
    currentTarget_ = nullptr;

    // The queue is only ever read under its lock; it is swapped out so the functions run unlocked
    // and may queue more, which wait for the next pass.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(performMutex_);
        functions.swap(functionsToPerform_);
    }
    for (auto& function : functions) {
        function();
    }
}

}  // namespace engine
