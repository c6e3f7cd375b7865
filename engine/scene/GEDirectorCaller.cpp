#include "engine/scene/GEDirectorCaller.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Director.h"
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

void GEDirectorCaller::destroy() {
    if (!sharedCaller)
        return;
    sharedCaller->stopMainLoop();
    delete sharedCaller;
    sharedCaller = nullptr;
}

GEDirectorCaller::~GEDirectorCaller() {
    stopMainLoop();
}

void GEDirectorCaller::startMainLoop() {
    stopMainLoop();
    running_ = true;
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
    if (!isAppActive_)
        return;
    if (makeCurrent_)
        makeCurrent_();
    if (Director* director = Director::getInstance())
        director->mainLoop();
}

}  // namespace engine
