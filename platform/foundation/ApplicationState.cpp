/*
 * Holds one process-wide run state and moves it step by step, posting a notification for each
 * step. Active to Background passes through Inactive, and so does the way back.
 */
#include "platform/foundation/ApplicationState.h"

#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {
ApplicationState::State& state() {
    static ApplicationState::State current = ApplicationState::State::Active;
    return current;
}
void post(const char* name) {
    NotificationCenter::defaultCenter().post(name);
}
}  // namespace

ApplicationState::State ApplicationState::current() {
    return state();
}

void ApplicationState::set(State next) {
    // Copied once, because state() changes between the branches below while they still have to
    // judge the starting state. From Background to Active, the last two run: foreground, then
    // become-active. From Inactive to Background, only the middle one does.
    const State was = state();
    if (next == was)
        return;
    // The state is updated before each post, so an observer asking for it sees the new one.
    if (was == State::Active) {
        state() = State::Inactive;
        post(kApplicationWillResignActiveNotification);
    }
    if (next == State::Background) {
        state() = State::Background;
        post(kApplicationDidEnterBackgroundNotification);
        return;
    }
    if (was == State::Background) {
        state() = State::Inactive;
        post(kApplicationWillEnterForegroundNotification);
    }
    if (next == State::Active) {
        state() = State::Active;
        post(kApplicationDidBecomeActiveNotification);
    }
}

void ApplicationState::terminate() {
    post(kApplicationWillTerminateNotification);
}

void ApplicationState::reset() {
    state() = State::Active;
}

}  // namespace platform
