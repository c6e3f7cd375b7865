// ApplicationState: the application's run state (active, inactive, background) and the four
// notifications posted on the default notification centre when it changes, plus the one the
// hosts post when the application ends (terminate()). The hosts set the
// state (a window losing the focus resigns, a minimised one goes to the background); observers
// such as the engine's display link follow it. Posts happen in the order the phone's system
// uses: resign before background, foreground before become-active. Main thread only.
#pragma once

namespace platform {

inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "ApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification =
    "ApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "ApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "ApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";

class ApplicationState {
  public:
    enum class State { Active, Inactive, Background };

    // Active at start (the hosts launch into the foreground); reset() puts that back for tests.
    static State current();
    static bool isActive() { return current() == State::Active; }
    // Moves to the state, posting each notification of the way once; the same state posts nothing.
    static void set(State state);
    // Posts kApplicationWillTerminateNotification (the application is about to end); the state
    // stays as it is.
    static void terminate();
    static void reset();
};

}  // namespace platform
