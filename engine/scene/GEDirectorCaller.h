// GEDirectorCaller: the display link that drives the director's frame loop. It is a tick source on
// the main run loop: a repeating timer of (frame interval / 60) s, the nominal 60 Hz refresh times the
// number of refreshes per engine frame. Each tick, while the application is active, makes the GL
// context current (through the hook the GL view installs) and runs Director::mainLoop once. The
// active flag starts from the application's state and follows its did-become-active and
// will-resign-active notifications (platform/foundation/ApplicationState.h). In step mode no timer
// is scheduled and tests call step() for each frame. With sleepsWhenIdle (the desktop window) the
// timer stops while the director wants no frames and starts again, with a pass at once, at the end
// of the first run-loop turn after which it does. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class Timer;
}

namespace engine {

class GEDirectorCaller {
  public:
    static constexpr double kRefreshRate = 60.0;

    static GEDirectorCaller* sharedDirectorCaller();
    // Stops the loop and forgets the caller; the next sharedDirectorCaller makes a fresh one. Called
    // from inside the caller's own pass (the host's shutdown run by the frame), the caller is freed
    // when that pass returns.
    static void destroy();

    // (Re)schedules the tick at the current interval; exactly one tick source runs afterwards.
    void startMainLoop();
    void stopMainLoop();
    bool isRunning() const { return running_; }
    // Refreshes per frame = trunc(seconds x 60), at least 1; restarts the loop (starting it if it was
    // stopped).
    void setAnimationInterval(double seconds);
    int getInterval() const { return interval_; }
    void setInterval(int interval) { interval_ = interval < 1 ? 1 : interval; }

    void appDidBecomeActive() { isAppActive_ = true; }
    void appDidBecomeInactive() { isAppActive_ = false; }
    bool isAppActive() const { return isAppActive_; }

    // Step mode: no timer; step() is one frame tick while the loop runs.
    void setStepMode(bool stepMode);
    bool isStepMode() const { return stepMode_; }
    void step();

    // On: after a pass that leaves the director wanting no frames (Director::wantsFrames), or a
    // tick while the application is inactive, the timer stops, so an idle program does not wake at
    // the refresh rate; an end-of-turn hook of the main run loop starts it again once the
    // application is active and the director wants frames; a function queued for the engine from
    // another thread wakes the loop for that turn. Off: the timer runs while the loop does.
    void setSleepsWhenIdle(bool on);
    bool isSleeping() const { return sleeping_; }

    // Makes the drawing surface's context current before each frame (the GL view sets it). The
    // owner is the object the hook reaches; it clears the hook when it goes, and a clear by an
    // owner whose hook was since replaced does nothing.
    void setMakeCurrent(std::function<void()> makeCurrent, const void* owner = nullptr) {
        makeCurrent_ = std::move(makeCurrent);
        makeCurrentOwner_ = owner;
    }
    void clearMakeCurrent(const void* owner) {
        if (makeCurrentOwner_ == owner) {
            makeCurrent_ = nullptr;
            makeCurrentOwner_ = nullptr;
        }
    }
    // Tests: the caller that exists now, or null (never creates one).
    static GEDirectorCaller* existingDirectorCaller();

    // One tick: nothing while inactive; otherwise one director main-loop pass.
    void doCaller();

  private:
    GEDirectorCaller();
    ~GEDirectorCaller();

    void startTimer();
    void sleep();
    void wakeIfWanted();

    std::shared_ptr<platform::Timer> timer_;
    uint64_t wakeHook_ = 0;
    bool sleepsWhenIdle_ = false;
    bool sleeping_ = false;
    bool inPass_ = false;
    bool destroyAfterPass_ = false;  // destroy() ran inside a pass
    uint64_t activeObserver_ = 0;
    uint64_t inactiveObserver_ = 0;
    int interval_ = 1;
    bool isAppActive_ = true;
    bool running_ = false;
    bool stepMode_ = false;
    std::function<void()> makeCurrent_;
    const void* makeCurrentOwner_ = nullptr;
};

}  // namespace engine
