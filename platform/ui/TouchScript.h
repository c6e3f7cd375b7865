#pragma once
// Touch scripts for the headless host: one command a line, run through a TouchFeeder.
//   tap X Y                  drag X1 Y1 X2 Y2 [STEPS]   (10 steps by default)
//   down N X Y               move N X Y        up N        cancel        wait SECONDS
//   snapshot NAME            the host takes a snapshot labelled NAME (letters, digits, '-', '_')
//   orientation NAME         the device turns (portrait, landscape-left, landscape-right, upside-down)
// N names a finger within the script; '#' starts a comment. Points are window points. The whole
// script is checked before anything runs: a bad line refuses the script with its line number.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Touch.h"

namespace platform {

struct TouchScriptError {
    int line = 0;
    std::string message;
};

// Takes the snapshot a "snapshot" line asks for; false (the script stops there) when it failed.
using TouchScriptSnapshot = std::function<bool(const std::string& name)>;

// Turns the device as the host's window would (the screen takes the new shape); false stops the script.
using TouchScriptOrientation = std::function<bool(Orientation)>;

// Without a snapshot (orientation) handler a script with "snapshot" ("orientation") lines is refused.
std::optional<TouchScriptError> runTouchScript(TouchFeeder& feeder, std::string_view script,
                                               const TouchScriptSnapshot& snapshot = {},
                                               const TouchScriptOrientation& orientation = {});

}  // namespace platform
