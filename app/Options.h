#pragma once
// The host's command line read into one plain struct, whatever the order the options come in:
// nothing is applied while reading (the device options are kept for applyDeviceOptions, which
// applies them in one order), so a table of command lines can be checked against the structs
// they give. A bad or unknown option gives one message, without the program's name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "autoplay/BatchOptions.h"
#include "platform/foundation/DeviceProfile.h"

struct Options {
    enum class Mode { Run, Help, Batch, BareStart };
    enum class Window {
        Auto,
        Open,
        Headless
    };  // Auto: a window when a display is set and nothing
        // asks for a headless run

    Mode mode = Mode::Run;
    Window window = Window::Auto;
    std::string dataDir, bundleDir;  // empty: the environment's or the default
    long long game = -1;             // -1: the saved or current game
    std::optional<long long> seed;
    std::optional<long long> seconds;  // headless: 1 when not given; the window: until closed
    std::string snapshot, script, thenScript, pickImage, backendSeed, playWin, cpuReport;
    std::string pickFor;  // "back" or "wallpaper" ("back" when only --pick-image is given)
    bool printState = false;
    bool virtualClock = false;
    bool engineStats = false;
    bool frameStats = false;
    // The device options (name without "--", value) in the order they are applied: the preset,
    // its orientation, its scale.
    std::vector<std::pair<std::string, std::string>> device;
    BatchOptions batch;  // of Mode::Batch

    // Options that only a headless run takes (the window opens by default only without them).
    bool asksHeadless() const { return !snapshot.empty() || !script.empty() || printState || seconds; }
};

struct ParsedOptions {
    Options options;
    std::optional<std::string> error;  // set: options is not to be used
};

// Reads the arguments after the program's name. "--help" anywhere asks for the help; "--batch"
// takes the rest as the batch player's options (parseBatchOptions, autoplay/BatchOptions.h).
ParsedOptions parseOptions(std::span<const char* const> args);

// Applies the device options in their order to the profile; false with the message otherwise.
bool applyDeviceOptions(const Options& options, platform::DeviceProfile& profile, std::string* error);

// The usage text of --help.
std::string optionsHelp();
