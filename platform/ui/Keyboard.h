#pragma once
// Keyboard: the emulated device's on-screen keyboard. A text field that takes the focus calls
// Keyboard::willShow(); when the host emulates a keyboard (the desktop window does, the headless
// host does not), that posts kKeyboardWillShowNotification on the default notification centre
// with "height" (double, points in the current orientation) and "duration" (double, seconds), as
// the phone's system does before its keyboard slides up. Main thread only.

namespace platform {

inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";

class Keyboard {
  public:
    static constexpr double kAnimationSeconds = 0.25;

    static void setEmulated(bool emulated);
    static bool isEmulated();
    // The keyboard's height for the current device profile: a phone's is 216 points upright and
    // 162 turned, a tablet's 264 and 352.
    static double height();
    // Posts the notification when the keyboard is emulated.
    static void willShow();
    // Not emulated (tests).
    static void reset() { setEmulated(false); }
};

}  // namespace platform
