#include "platform/ui/TouchScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

using Kind = TouchScriptStep::Kind;

struct Verb {
    Kind kind;
    size_t least, most;  // numbers it takes (steps that take a word: 0, 0)
    bool windowOnly;
};

const std::map<std::string, Verb, std::less<>>& verbs() {
    static const std::map<std::string, Verb, std::less<>> table = {
        {"tap", {Kind::Tap, 2, 2, false}},
        {"drag", {Kind::Drag, 4, 5, false}},
        {"down", {Kind::Down, 3, 3, false}},
        {"move", {Kind::Move, 3, 3, false}},
        {"up", {Kind::Up, 1, 1, false}},
        {"cancel", {Kind::Cancel, 0, 0, false}},
        {"wait", {Kind::Wait, 1, 1, false}},
        {"snapshot", {Kind::Snapshot, 0, 0, false}},
        {"accelerate", {Kind::Accelerate, 3, 3, false}},
        {"orientation", {Kind::Orientation, 0, 0, false}},
        {"type", {Kind::Type, 0, 0, true}},
        {"key", {Kind::Key, 0, 0, true}},
        {"resize", {Kind::Resize, 2, 2, true}},
        {"window", {Kind::Window, 0, 0, true}},
    };
    return table;
}

// The one number rule: a plain decimal ("12", "-0.5", ".5"), finite; no exponent, hex, "inf" or '+'.
bool parseNumber(std::string_view word, double& out) {
    if (word.empty() || word.find_first_not_of("-.0123456789") != std::string_view::npos)
        return false;
    auto [end, status] =
        std::from_chars(word.data(), word.data() + word.size(), out, std::chars_format::fixed);
    return status == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// Snapshot labels become parts of file names: a short word, nothing that reaches a folder.
bool goodLabel(std::string_view word) {
    if (word.empty() || word.size() > 64)
        return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

template <typename T, size_t N>
std::optional<T> named(const std::pair<const char*, T> (&names)[N], std::string_view name) {
    for (const auto& [text, value] : names)
        if (name == text)
            return value;
    return std::nullopt;
}

const std::pair<const char*, Orientation> kOrientations[] = {
    {"portrait", Orientation::Portrait},
    {"landscape-left", Orientation::LandscapeLeft},
    {"landscape-right", Orientation::LandscapeRight},
    {"upside-down", Orientation::PortraitUpsideDown}};
const std::pair<const char*, WindowKey> kKeys[] = {{"return", WindowKey::Return},
                                                   {"backspace", WindowKey::Backspace},
                                                   {"escape", WindowKey::Escape},
                                                   {"f2", WindowKey::F2},
                                                   {"f3", WindowKey::F3}};
const std::pair<const char*, WindowEvent> kWindowEvents[] = {{"focus-lost", WindowEvent::FocusLost},
                                                             {"focus-gained", WindowEvent::FocusGained},
                                                             {"minimize", WindowEvent::Minimize},
                                                             {"restore", WindowEvent::Restore},
                                                             {"close", WindowEvent::Close}};

// The refusal of a word not in the table, naming every word it takes ("a, b or c"). Appended
// piece by piece: GCC 12 at -O2 warns (-Wrestrict, wrongly) about a literal joined to a temporary
// string with operator+.
template <typename T, size_t N>
std::string takesOneOf(const char* verb, const std::pair<const char*, T> (&names)[N]) {
    std::string message = "\"";
    message += verb;
    message += "\" takes ";
    for (size_t i = 0; i < N; ++i) {
        if (i > 0)
            message += i + 1 == N ? " or " : ", ";
        message += names[i].first;
    }
    return message;
}

// A drag longer than this many steps, a wait longer than a day, a finger number beyond the range
// or a point this far out is a typing error, not a plan (and would overflow a window's integers).
constexpr double kMaxSteps = 10000;
constexpr double kMaxWait = 86400;
constexpr double kMaxFinger = 1000;
constexpr double kMaxGravities = 100;
constexpr double kMaxPoint = 100000;
constexpr double kMinWindow = 100, kMaxWindow = 8192;
// What a script may ask of its host, in events' worth of work: the window queues a whole script
// before it runs (so a few lines of long drags must not take the machine's memory), and the
// headless host plays it at full speed (so a few lines must not take hours). A tap, a finger step,
// a drag step and a key each cost one event (about half a millisecond headless in the test
// build), typed text one per 31 bytes (as the window queues it); a snapshot draws the whole table
// and writes a PNG (a thousand), a turn or a resize lays the table out again (ten), and a wait
// runs the clock's timers and animations for its time (one a second, as listed here; as it runs,
// one for each item the run loop ran, if that is more: an open menu's engine frames, sixty a
// second, cost about as much as an event each). A script costs at most kMaxCost, about half a
// minute of processor time in the test build.
constexpr long kMaxCost = TouchScriptBudget::kLimit;
constexpr long kSnapshotCost = 1000;
constexpr long kRelayoutCost = 10;

long costOf(const TouchScriptStep& step) {
    switch (step.kind) {
        case Kind::Drag:
            return step.steps + 2L;
        case Kind::Type:
            return 1 + static_cast<long>(step.word.size() / 31);
        case Kind::Snapshot:
            return kSnapshotCost;
        case Kind::Orientation:
        case Kind::Resize:
            return kRelayoutCost;
        case Kind::Wait:
            return std::max(1L, static_cast<long>(std::ceil(step.seconds)));
        default:
            return 1;
    }
}

bool whole(double v, double low, double high) {
    return v >= low && v <= high && v == std::floor(v);
}

// Checks the numbers of a step and stores them; the message of the first problem otherwise.
std::optional<std::string> fill(TouchScriptStep& step, const std::string& verb, const Verb& v,
                                const std::vector<double>& n) {
    if (n.size() < v.least || n.size() > v.most)
        return "\"" + verb + "\" takes " + std::to_string(v.least) +
               (v.least == v.most ? "" : " to " + std::to_string(v.most)) + " numbers";
    auto points = [&](size_t first, size_t count) -> std::optional<std::string> {
        for (size_t i = first; i < first + count; ++i)
            if (std::fabs(n[i]) > kMaxPoint)
                return "points must be from -100000 to 100000";
        return std::nullopt;
    };
    switch (step.kind) {
        case Kind::Tap:
        case Kind::Drag:
            if (auto problem = points(0, step.kind == Kind::Tap ? 2 : 4))
                return problem;
            if (n.size() == 5 && !whole(n[4], 1, kMaxSteps))
                return "drag steps must be a whole number from 1 to 10000";
            if (n.size() == 5)
                step.steps = static_cast<int>(n[4]);
            break;
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
            if (!whole(n[0], 0, kMaxFinger))
                return "finger numbers are whole numbers from 0 to 1000";
            step.finger = static_cast<int>(n[0]);
            if (step.kind != Kind::Up) {
                if (auto problem = points(1, 2))
                    return problem;
                step.a = n[1];
                step.b = n[2];
            }
            return std::nullopt;
        case Kind::Wait:
            if (n[0] < 0 || n[0] > kMaxWait)
                return "wait must be from 0 to 86400 seconds";
            step.seconds = n[0];
            return std::nullopt;
        case Kind::Accelerate:
            for (double g : n)
                if (std::fabs(g) > kMaxGravities)
                    return "accelerations must be from -100 to 100 g";
            break;
        case Kind::Resize:
            if (n[0] < kMinWindow || n[0] > kMaxWindow || n[1] < kMinWindow || n[1] > kMaxWindow)
                return "window sizes must be from 100 to 8192";
            break;
        default:
            break;
    }
    double* slots[] = {&step.a, &step.b, &step.c, &step.d};
    for (size_t i = 0; i < n.size() && i < 4; ++i)
        *slots[i] = n[i];
    return std::nullopt;
}

// One line, comment removed; nullopt for a blank line, the step or the error otherwise.
std::optional<std::string> parseLine(const std::string& line, int number, const TouchScriptHost& host,
                                     std::optional<TouchScriptStep>& out) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb))
        return std::nullopt;
    auto found = verbs().find(verb);
    if (found == verbs().end())
        return "unknown command \"" + printableName(verb) + "\"";
    const Verb& v = found->second;
    if (v.windowOnly && !host.windowSteps)
        return "\"" + verb + "\" is a step of the desktop window only";
    TouchScriptStep step;
    step.kind = v.kind;
    step.line = number;
    std::string word, extra;
    switch (v.kind) {
        case Kind::Type: {
            // The text after one separating space, kept as it is.
            const size_t at = line.find(verb) + verb.size();
            if (at < line.size())
                step.word = line.substr(at + 1);
            if (step.word.empty())
                return std::string("\"type\" takes some text");
            out = std::move(step);
            return std::nullopt;
        }
        case Kind::Snapshot:
            if (!(words >> step.word) || (words >> extra) || !goodLabel(step.word))
                return std::string("\"snapshot\" takes one name of letters, digits, '-' or '_'");
            if (!host.snapshots)
                return std::string("this host takes no snapshots from a script");
            out = std::move(step);
            return std::nullopt;
        case Kind::Orientation: {
            words >> word;
            auto turned = named(kOrientations, word);
            if (!turned || (words >> extra))
                return takesOneOf("orientation", kOrientations);
            if (!host.orientation)
                return std::string("this host cannot turn the device from a script");
            step.orientation = *turned;
            out = std::move(step);
            return std::nullopt;
        }
        case Kind::Key: {
            words >> word;
            auto key = named(kKeys, word);
            if (!key || (words >> extra))
                return takesOneOf("key", kKeys);
            step.key = *key;
            out = std::move(step);
            return std::nullopt;
        }
        case Kind::Window: {
            words >> word;
            auto event = named(kWindowEvents, word);
            if (!event || (words >> extra))
                return takesOneOf("window", kWindowEvents);
            step.windowEvent = *event;
            out = std::move(step);
            return std::nullopt;
        }
        default:
            break;
    }
    std::vector<double> numbers;
    while (words >> word) {
        double value = 0;
        if (!parseNumber(word, value))
            return "not a number: \"" + printableName(word) + "\"";
        numbers.push_back(value);
    }
    if (auto problem = fill(step, verb, v, numbers))
        return problem;
    if (v.kind == Kind::Accelerate && !host.accelerometer)
        return std::string("this host has no accelerometer to feed");
    out = std::move(step);
    return std::nullopt;
}

// Runs one step other than a wait; the failure that stops the script, if any.
std::optional<TouchScriptError> runStep(const TouchScriptStep& s, TouchFeeder& feeder,
                                        std::map<int, int>& fingers, const TouchScriptSnapshot& snapshot,
                                        const TouchScriptAccelerate& accelerate,
                                        const TouchScriptOrientation& orientation) {
    switch (s.kind) {
        case Kind::Tap:
            feeder.tap(s.a, s.b);
            break;
        case Kind::Drag:
            feeder.drag({s.a, s.b}, {s.c, s.d}, s.steps);
            break;
        case Kind::Down:
            if (auto it = fingers.find(s.finger); it != fingers.end())
                feeder.end(it->second);  // a finger that is down again lifts first
            fingers[s.finger] = feeder.begin({s.a, s.b});
            break;
        case Kind::Move:
            if (auto it = fingers.find(s.finger); it != fingers.end())
                feeder.move(it->second, {s.a, s.b});
            break;
        case Kind::Up:
            if (auto it = fingers.find(s.finger); it != fingers.end()) {
                feeder.end(it->second);
                fingers.erase(it);
            }
            break;
        case Kind::Cancel:
            feeder.cancelAll();
            fingers.clear();
            break;
        case Kind::Snapshot:
            if (!snapshot(s.word))
                return TouchScriptError{s.line, "the snapshot \"" + s.word + "\" was not written"};
            break;
        case Kind::Accelerate:
            accelerate(s.a, s.b, s.c);
            break;
        case Kind::Orientation:
            if (!orientation(s.orientation))
                return TouchScriptError{s.line, "the device could not be turned"};
            break;
        default:
            break;  // waits are the budget's; the window's steps are refused by the parser here
    }
    return std::nullopt;
}

}  // namespace

ParsedTouchScript parseTouchScript(std::string_view script, const TouchScriptHost& host) {
    ParsedTouchScript parsed;
    std::istringstream lines{std::string(script)};
    std::string text;
    int number = 0;
    long cost = 0;
    while (std::getline(lines, text)) {
        ++number;
        if (auto hash = text.find('#'); hash != std::string::npos)
            text.erase(hash);
        while (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::optional<TouchScriptStep> step;
        if (auto problem = parseLine(text, number, host, step)) {
            parsed.steps.clear();
            parsed.error = TouchScriptError{number, *problem};
            return parsed;
        }
        if (step && (cost += costOf(*step)) > kMaxCost) {
            parsed.steps.clear();
            parsed.error = TouchScriptError{number,
                                            "a script costs at most 100000 events (a drag one a step, a "
                                            "second's wait one, a turn 10, a snapshot 1000)"};
            return parsed;
        }
        if (step)
            parsed.steps.push_back(std::move(*step));
    }
    return parsed;
}

TouchScriptBudget::TouchScriptBudget(Meter meter, long limit)
    : meter_(std::move(meter)), limit_(std::min(limit, kLimit)) {}

long TouchScriptBudget::work() const {
    return static_cast<long>(RunLoop::main().itemsRun()) + (meter_ ? std::max(0L, meter_()) : 0);
}

std::optional<std::string> TouchScriptBudget::run(long listed, const std::function<void()>& step) {
    if (listed > limit_ - spent_)
        return "the script budget (" + std::to_string(limit_) + " events) has " +
               std::to_string(limit_ - spent_) + " left, this step costs " + std::to_string(listed);
    const long before = work();
    step();
    const long done = std::max(listed, work() - before);
    spent_ += done;
    if (spent_ <= limit_)
        return std::nullopt;
    spent_ = limit_;
    return "this step ran over the script budget (" + std::to_string(limit_) + " events): its work came to " +
           std::to_string(done);
}

std::optional<std::string> TouchScriptBudget::wait(double seconds, const std::string& what) {
    RunLoop& loop = RunLoop::main();
    const long listed = std::max(1L, static_cast<long>(std::ceil(seconds)));
    const long left = limit_ - spent_;
    const double start = loop.now(), end = start + seconds;
    const long before = work();
    auto stopped = [&](const char* because, long charge) {
        char text[64] = " ";
        if (loop.now() > start)
            std::snprintf(text, sizeof text, " stopped after %g s: it ", loop.now() - start);
        return what + text + because + std::to_string(charge) +
               " events (one a second, or one a timer's fire or engine frame), more than the " +
               std::to_string(left) + " left of the script budget (" + std::to_string(limit_) + ")";
    };
    // A second at a time (a wait of 0 is one turn), or straight on to the next item due when
    // nothing is due before it; each slice ends at a time taken from the start, so the clock ends
    // where one step of the whole wait would have left it.
    double target = start;
    for (bool last = false; !last;) {
        const long done = std::max(0L, work() - before);
        // What is done and what the loop's timers show is still to come; a wait that sees nothing
        // coming is still listed at its seconds.
        const uint64_t coming = std::min<uint64_t>(loop.itemsDueBy(end), kMaxCost * 1000L);
        const long charge = std::max(listed, done + static_cast<long>(coming));
        if (charge > left) {
            spent_ += std::min(done, left);
            return stopped("would cost about ", charge);
        }
        const double due = loop.nextDueTime();
        target = std::min(end, due < 0 ? end : std::max(target + 1, due));
        last = target >= end;
        loop.advance(std::max(0.0, target - loop.now()));
    }
    // The last second's work, past what its timers showed, may still run over.
    const long charge = std::max(listed, std::max(0L, work() - before));
    if (charge > left) {
        spent_ = limit_;
        return stopped("cost ", charge);
    }
    spent_ += charge;
    return std::nullopt;
}

std::optional<TouchScriptError> runTouchScript(TouchFeeder& feeder, std::string_view script,
                                               const TouchScriptSnapshot& snapshot,
                                               const TouchScriptAccelerate& accelerate,
                                               const TouchScriptOrientation& orientation,
                                               TouchScriptBudget* budget) {
    TouchScriptHost host;
    host.snapshots = static_cast<bool>(snapshot);
    host.accelerometer = static_cast<bool>(accelerate);
    host.orientation = static_cast<bool>(orientation);
    ParsedTouchScript parsed = parseTouchScript(script, host);
    if (parsed.error)
        return parsed.error;
    TouchScriptBudget own;
    if (!budget)
        budget = &own;

    std::map<int, int> fingers;  // script finger -> feeder touch id
    for (const TouchScriptStep& s : parsed.steps) {
        if (s.kind == Kind::Wait) {
            char what[48];
            std::snprintf(what, sizeof what, "wait %g", s.seconds);
            if (auto over = budget->wait(s.seconds, what))
                return TouchScriptError{s.line, *over};
            continue;
        }
        std::optional<TouchScriptError> failed;
        if (auto over = budget->run(
                costOf(s), [&] { failed = runStep(s, feeder, fingers, snapshot, accelerate, orientation); }))
            return TouchScriptError{s.line, *over};
        if (failed)
            return failed;
    }
    return std::nullopt;
}

}  // namespace platform
