#pragma once
// Touch scripts: one language, one parser, whatever host runs them. One command a line:
//   tap X Y                  drag X1 Y1 X2 Y2 [STEPS]   (10 steps by default)
//   down N X Y               move N X Y        up N        cancel        wait SECONDS
//   snapshot NAME            the host takes a snapshot labelled NAME (letters, digits, '-', '_')
//   accelerate X Y Z         one accelerometer sample in g, device axes (-100 to 100 each)
//   orientation NAME         the device turns (portrait, landscape-left, landscape-right, upside-down)
// The desktop window's dialect adds its own steps:
//   type TEXT (the rest of the line after one space)    key return|backspace|escape|f2|f3
//   resize W H (window points, 100 to 8192)   window focus-lost|focus-gained|minimize|restore|close
// N names a finger within the script; '#' starts a comment. Numbers are plain decimals ("-12.5";
// no exponent, hex or sign '+'), points within +-100000. A script costs at most as much work as
// 100000 events: a drag one a step, a second's wait one, a turn or resize 10, a snapshot 1000.
// The whole script is checked before anything runs: a bad line refuses the script with its line
// number (a word it does not know shown escaped and cut, as every name from a file is logged).
// runTouchScript plays the headless dialect through a TouchFeeder; the window turns parsed steps
// into its own events.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Touch.h"

namespace platform {

// The keys and window events of the window's dialect ("key return", "window minimize"). Their
// names are in one table each (TouchScript.cpp); the window maps the values to its own system's.
enum class WindowKey { Return, Backspace, Escape, F2, F3 };
enum class WindowEvent { FocusLost, FocusGained, Minimize, Restore, Close };

struct TouchScriptError {
    int line = 0;
    std::string message;
};

// One parsed line. Points are window points; `a`..`d` hold the numbers in the order written
// (tap: x y; drag: x1 y1 x2 y2; down/move: x y; accelerate: x y z; resize: w h).
struct TouchScriptStep {
    enum class Kind {
        Tap,
        Drag,
        Down,
        Move,
        Up,
        Cancel,
        Wait,
        Snapshot,
        Accelerate,
        Orientation,
        // The window's dialect.
        Type,
        Key,
        Resize,
        Window
    };
    Kind kind = Kind::Wait;
    int line = 0;
    double a = 0, b = 0, c = 0, d = 0;
    int steps = 10;      // of a drag
    int finger = 0;      // of down, move, up
    double seconds = 0;  // of a wait
    std::string word;    // snapshot label, typed text
    Orientation orientation = Orientation::Portrait;
    WindowKey key = WindowKey::Return;                 // of "key"
    WindowEvent windowEvent = WindowEvent::FocusLost;  // of "window"
};

// What the running host can take: a script with a step it cannot take is refused at that line.
struct TouchScriptHost {
    bool windowSteps = false;  // type, key, resize, window
    bool snapshots = false;
    bool accelerometer = false;
    bool orientation = false;
};

struct ParsedTouchScript {
    std::vector<TouchScriptStep> steps;
    std::optional<TouchScriptError> error;  // set: no steps
};

ParsedTouchScript parseTouchScript(std::string_view script, const TouchScriptHost& host);

// Takes the snapshot a "snapshot" line asks for; false (the script stops there) when it failed.
using TouchScriptSnapshot = std::function<bool(const std::string& name)>;

// Takes the sample of an "accelerate" line.
using TouchScriptAccelerate = std::function<void(double x, double y, double z)>;

// Turns the device as the host's window would (the screen takes the new shape); false stops the script.
using TouchScriptOrientation = std::function<bool(Orientation)>;

// Plays a script of the headless dialect through the feeder. Without a snapshot (accelerate,
// orientation) handler a script with "snapshot" ("accelerate", "orientation") lines is refused.
std::optional<TouchScriptError> runTouchScript(TouchFeeder& feeder, std::string_view script,
                                               const TouchScriptSnapshot& snapshot = {},
                                               const TouchScriptAccelerate& accelerate = {},
                                               const TouchScriptOrientation& orientation = {});

}  // namespace platform
