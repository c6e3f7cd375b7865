#include "platform/ui/TouchScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

struct Command {
    std::string verb;
    std::vector<double> args;
    std::string label;  // of a snapshot
    Orientation orientation = Orientation::Portrait;
    int line = 0;
};

// Snapshot labels become parts of file names: a short word, nothing that reaches a folder.
bool goodLabel(const std::string& word) {
    if (word.empty() || word.size() > 64)
        return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

// Arity (min, max) of each command.
const std::map<std::string, std::pair<size_t, size_t>, std::less<>>& verbs() {
    static const std::map<std::string, std::pair<size_t, size_t>, std::less<>> table = {
        {"tap", {2, 2}},         {"drag", {4, 5}},       {"down", {3, 3}}, {"move", {3, 3}},
        {"up", {1, 1}},          {"cancel", {0, 0}},     {"wait", {1, 1}}, {"snapshot", {0, 0}},
        {"orientation", {0, 0}}, {"accelerate", {3, 3}},
    };
    return table;
}

bool parseNumber(const std::string& word, double& out) {
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size() && std::isfinite(out);
}

// A drag longer than this many steps, a wait longer than a day or a finger number beyond the
// range is a typing error, not a plan.
constexpr double kMaxSteps = 10000;
constexpr double kMaxWait = 86400;
constexpr double kMaxFinger = 1000;
constexpr double kMaxGravities = 100;

std::optional<std::string> check(const Command& c) {
    auto [low, high] = verbs().find(c.verb)->second;
    if (c.args.size() < low || c.args.size() > high) {
        return "\"" + c.verb + "\" takes " + std::to_string(low) +
               (low == high ? "" : " to " + std::to_string(high)) + " numbers";
    }
    if (c.verb == "drag" && c.args.size() == 5 &&
        (c.args[4] < 1 || c.args[4] > kMaxSteps || c.args[4] != std::floor(c.args[4]))) {
        return "drag steps must be a whole number from 1 to 10000";
    }
    if (c.verb == "wait" && (c.args[0] < 0 || c.args[0] > kMaxWait)) {
        return "wait must be from 0 to 86400 seconds";
    }
    if ((c.verb == "down" || c.verb == "move" || c.verb == "up") &&
        (c.args[0] < 0 || c.args[0] > kMaxFinger || c.args[0] != std::floor(c.args[0]))) {
        return "finger numbers are whole numbers from 0 to 1000";
    }
    if (c.verb == "accelerate") {
        for (double g : c.args)
            if (std::fabs(g) > kMaxGravities)
                return "accelerations must be from -100 to 100 g";
    }
    return std::nullopt;
}

// The device's four shapes by their script names.
std::optional<Orientation> orientationNamed(const std::string& name) {
    static const std::pair<const char*, Orientation> kNames[] = {
        {"portrait", Orientation::Portrait},
        {"landscape-left", Orientation::LandscapeLeft},
        {"landscape-right", Orientation::LandscapeRight},
        {"upside-down", Orientation::PortraitUpsideDown}};
    for (const auto& [text, value] : kNames)
        if (name == text)
            return value;
    return std::nullopt;
}

}  // namespace

std::optional<TouchScriptError> runTouchScript(TouchFeeder& feeder, std::string_view script,
                                               const TouchScriptSnapshot& snapshot,
                                               const TouchScriptAccelerate& accelerate,
                                               const TouchScriptOrientation& orientation) {
    std::vector<Command> commands;
    std::istringstream lines{std::string(script)};
    std::string text;
    int lineNumber = 0;
    while (std::getline(lines, text)) {
        ++lineNumber;
        if (auto hash = text.find('#'); hash != std::string::npos) {
            text.erase(hash);
        }
        std::istringstream words(text);
        Command c;
        if (!(words >> c.verb)) {
            continue;
        }
        if (verbs().find(c.verb) == verbs().end()) {
            return TouchScriptError{lineNumber, "unknown command \"" + c.verb + "\""};
        }
        c.line = lineNumber;
        if (c.verb == "snapshot") {
            std::string extra;
            if (!(words >> c.label) || (words >> extra) || !goodLabel(c.label))
                return TouchScriptError{lineNumber,
                                        "\"snapshot\" takes one name of letters, digits, '-' or '_'"};
            if (!snapshot)
                return TouchScriptError{lineNumber, "this host takes no snapshots from a script"};
            commands.push_back(std::move(c));
            continue;
        }
        if (c.verb == "orientation") {
            std::string name, extra;
            words >> name;
            auto turned = orientationNamed(name);
            if (!turned || (words >> extra))
                return TouchScriptError{lineNumber,
                                        "\"orientation\" takes portrait, landscape-left, "
                                        "landscape-right or upside-down"};
            if (!orientation)
                return TouchScriptError{lineNumber, "this host cannot turn the device from a script"};
            c.orientation = *turned;
            commands.push_back(std::move(c));
            continue;
        }
        for (std::string word; words >> word;) {
            double v;
            if (!parseNumber(word, v)) {
                return TouchScriptError{lineNumber, "not a number: \"" + word + "\""};
            }
            c.args.push_back(v);
        }
        if (auto problem = check(c)) {
            return TouchScriptError{lineNumber, *problem};
        }
        if (c.verb == "accelerate" && !accelerate)
            return TouchScriptError{lineNumber, "this host has no accelerometer to feed"};
        commands.push_back(std::move(c));
    }

    std::map<int, int> fingers;  // script finger -> feeder touch id
    for (const Command& c : commands) {
        const auto& a = c.args;
        if (c.verb == "tap") {
            feeder.tap(a[0], a[1]);
        } else if (c.verb == "drag") {
            feeder.drag({a[0], a[1]}, {a[2], a[3]}, a.size() == 5 ? static_cast<int>(a[4]) : 10);
        } else if (c.verb == "down") {
            int finger = static_cast<int>(a[0]);
            if (fingers.count(finger)) {
                feeder.end(fingers[finger]);  // a finger that is down again lifts first
            }
            fingers[finger] = feeder.begin({a[1], a[2]});
        } else if (c.verb == "move") {
            if (auto it = fingers.find(static_cast<int>(a[0])); it != fingers.end()) {
                feeder.move(it->second, {a[1], a[2]});
            }
        } else if (c.verb == "up") {
            if (auto it = fingers.find(static_cast<int>(a[0])); it != fingers.end()) {
                feeder.end(it->second);
                fingers.erase(it);
            }
        } else if (c.verb == "cancel") {
            feeder.cancelAll();
            fingers.clear();
        } else if (c.verb == "snapshot") {
            if (!snapshot(c.label))
                return TouchScriptError{c.line, "the snapshot \"" + c.label + "\" was not written"};
        } else if (c.verb == "accelerate") {
            accelerate(a[0], a[1], a[2]);
        } else if (c.verb == "orientation") {
            if (!orientation(c.orientation))
                return TouchScriptError{c.line, "the device could not be turned"};
        } else if (c.verb == "wait") {
            RunLoop& loop = RunLoop::main();
            if (loop.hasVirtualClock()) {
                loop.advance(a[0]);
            } else {
                loop.runFor(a[0]);
            }
        }
    }
    return std::nullopt;
}

}  // namespace platform
