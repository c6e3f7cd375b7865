#pragma once
// Touch scripts for the headless host: one command a line, run through a TouchFeeder.
//   tap X Y                  drag X1 Y1 X2 Y2 [STEPS]   (10 steps by default)
//   down N X Y               move N X Y        up N        cancel        wait SECONDS
//   snapshot NAME            the host takes a snapshot labelled NAME (letters, digits, '-', '_')
//   accelerate X Y Z         one accelerometer sample in g, device axes (-100 to 100 each)
// N names a finger within the script; '#' starts a comment. Points are window points. The whole
// script is checked before anything runs: a bad line refuses the script with its line number.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Touch.h"

namespace platform {

struct TouchScriptError {
    int line = 0;
    std::string message;
};

// Takes the snapshot a "snapshot" line asks for; false (the script stops there) when it failed.
using TouchScriptSnapshot = std::function<bool(const std::string& name)>;

// Takes the sample of an "accelerate" line.
using TouchScriptAccelerate = std::function<void(double x, double y, double z)>;

// Without a snapshot handler a script with "snapshot" lines is refused, and without an
// accelerate handler one with "accelerate" lines.
std::optional<TouchScriptError> runTouchScript(TouchFeeder& feeder, std::string_view script,
                                               const TouchScriptSnapshot& snapshot = {},
                                               const TouchScriptAccelerate& accelerate = {});

}  // namespace platform
