#include "engine/scene/GEDirectorCaller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Director.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace engine {

namespace {
GEDirectorCaller* sharedCaller = nullptr;
}

GEDirectorCaller* GEDirectorCaller::sharedDirectorCaller() {
    if (!sharedCaller)
        sharedCaller = new GEDirectorCaller();
    return sharedCaller;
}

GEDirectorCaller* GEDirectorCaller::existingDirectorCaller() {
    return sharedCaller;
}

void GEDirectorCaller::destroy() {
    GEDirectorCaller* caller = std::exchange(sharedCaller, nullptr);
    if (!caller)
        return;
    caller->stopMainLoop();
    // Destroyed from inside its own pass (the host's shutdown run by a posted block): the pass
    // frees it when it returns.
    if (caller->inPass_) {
        caller->destroyAfterPass_ = true;
        return;
    }
    delete caller;
}

GEDirectorCaller::GEDirectorCaller() : isAppActive_(platform::ApplicationState::isActive()) {
    auto& center = platform::NotificationCenter::defaultCenter();
    activeObserver_ = center.addObserver(this, platform::kApplicationDidBecomeActiveNotification, nullptr,
                                         [this](const platform::Notification&) { appDidBecomeActive(); });
    inactiveObserver_ = center.addObserver(this, platform::kApplicationWillResignActiveNotification, nullptr,
                                           [this](const platform::Notification&) { appDidBecomeInactive(); });
}

GEDirectorCaller::~GEDirectorCaller() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(activeObserver_);
    center.removeObserver(inactiveObserver_);
    setSleepsWhenIdle(false);
    stopMainLoop();
}

void GEDirectorCaller::startMainLoop() {
    stopMainLoop();
    running_ = true;
    startTimer();
}

void GEDirectorCaller::startTimer() {
    sleeping_ = false;
    if (stepMode_)
        return;
    timer_ = platform::RunLoop::main().scheduleTimer(interval_ / kRefreshRate, true,
                                                     [this](platform::Timer&) { doCaller(); });
}

void GEDirectorCaller::stopMainLoop() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    running_ = false;
    sleeping_ = false;
}

void GEDirectorCaller::setSleepsWhenIdle(bool on) {
    if (on == sleepsWhenIdle_)
        return;
    sleepsWhenIdle_ = on;
    auto& loop = platform::RunLoop::main();
    if (on) {
        wakeHook_ = loop.addEndOfTurnHook([this] { wakeIfWanted(); });
        // A function queued from another thread is work the director wants a pass for: an empty
        // block wakes the loop (and the host's event wait), whose turn ends in wakeIfWanted.
        Scheduler::setPerformWakeHandler([] { platform::RunLoop::main().dispatchAsync([] {}); });
        return;
    }
    Scheduler::setPerformWakeHandler(nullptr);
    loop.removeEndOfTurnHook(wakeHook_);
    wakeHook_ = 0;
    if (sleeping_ && running_) {
        if (Director* director = Director::getInstance())
            director->resumeAfterSleep();
        startTimer();
    }
}

void GEDirectorCaller::wakeIfWanted() {
    if (!sleeping_ || !running_ || inPass_ || !isAppActive_)
        return;
    Director* director = Director::getInstance();
    if (!director || !director->wantsFrames())
        return;
    // The time asleep is no frame's step; the change that woke the loop is drawn at once.
    director->resumeAfterSleep();
    startTimer();
    doCaller();
}

void GEDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    // Truncated like the display link's frame interval; intervals shorter than one refresh run at
    // every refresh rather than never.
    double refreshes = std::trunc(seconds * kRefreshRate);
    setInterval(refreshes >= 1.0 ? static_cast<int>(std::min(refreshes, 1e6)) : 1);
    startMainLoop();
}

void GEDirectorCaller::setStepMode(bool stepMode) {
    if (stepMode == stepMode_)
        return;
    bool wasRunning = running_;
    stopMainLoop();
    stepMode_ = stepMode;
    if (wasRunning)
        startMainLoop();
}

void GEDirectorCaller::step() {
    if (running_)
        doCaller();
}

void GEDirectorCaller::doCaller() {
    if (!isAppActive_) {
        // In the background a tick does nothing: a sleeping display link wakes once it is back.
        if (sleepsWhenIdle_ && timer_)
            sleep();
        return;
    }
    if (makeCurrent_)
        makeCurrent_();
    // The pass may end the engine and this caller with it (the host's own shutdown from a
    // posted block): both are held, or left for the pass's end, and looked at again after it.
    const RefPtr<Director> director = Director::getInstance();
    if (!director)
        return;
    const bool outerPass = std::exchange(inPass_, true);
    director->mainLoop();
    inPass_ = outerPass;
    if (destroyAfterPass_) {
        if (!outerPass)
            delete this;
        return;
    }
    if (sleepsWhenIdle_ && timer_ && !director->isEnded() && !director->wantsFrames())
        sleep();
}

void GEDirectorCaller::sleep() {
    timer_->invalidate();
    timer_.reset();
    sleeping_ = true;
}

}  // namespace engine
