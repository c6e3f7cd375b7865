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
// runTouchScript plays the headless dialect through a TouchFeeder, charging each step by the work
// it causes as it runs (TouchScriptBudget); the window turns parsed steps into its own events.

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

// What scripts may cost as they run, in the parser's events (100000 at most). A step is charged
// the larger of its listed cost and the work it caused: one event for each item the run loop ran
// for it (a timer's fire, so an open menu's engine frame, sixty a second; a perform; a block),
// plus what the host's meter counts. A wait is run a second at a time and refused before any
// second after which what the loop's timers show is still to come would run over, so a wait the
// budget cannot pay for costs a second at most; another step that ran over stops the script
// after it. One budget may span several scripts and the host's own waits (--seconds).
class TouchScriptBudget {
  public:
    static constexpr long kLimit = 100000;
    // Work the run loop does not see, in events, as a running total (the host's frames drawn).
    using Meter = std::function<long()>;

    // `limit`: less than the parser allows a script, for a host that gives less.
    explicit TouchScriptBudget(Meter meter = {}, long limit = kLimit);
    long spent() const { return spent_; }
    // Runs a step listed at `listed` events and charges it; the refusal when it would run over
    // (it is not run) or ran over.
    std::optional<std::string> run(long listed, const std::function<void()>& step);
    // Lets the clock run for `seconds` as a script's wait does (listed at one event a second);
    // the refusal, naming the step as `what` ("wait 86400", "--seconds 600"), when it would run
    // over (it stops there; the clock has moved on by the seconds it ran).
    std::optional<std::string> wait(double seconds, const std::string& what);

  private:
    long work() const;
    Meter meter_;
    long limit_;
    long spent_ = 0;
};

// Takes the snapshot a "snapshot" line asks for; false (the script stops there) when it failed.
using TouchScriptSnapshot = std::function<bool(const std::string& name)>;

// Takes the sample of an "accelerate" line.
using TouchScriptAccelerate = std::function<void(double x, double y, double z)>;

// Turns the device as the host's window would (the screen takes the new shape); false stops the script.
using TouchScriptOrientation = std::function<bool(Orientation)>;

// Plays a script of the headless dialect through the feeder. Without a snapshot (accelerate,
// orientation) handler a script with "snapshot" ("accelerate", "orientation") lines is refused.
// Its steps are charged to `budget` (null: a budget of its own); a step over it stops the script.
std::optional<TouchScriptError> runTouchScript(TouchFeeder& feeder, std::string_view script,
                                               const TouchScriptSnapshot& snapshot = {},
                                               const TouchScriptAccelerate& accelerate = {},
                                               const TouchScriptOrientation& orientation = {},
                                               TouchScriptBudget* budget = nullptr);

}  // namespace platform
