#include "platform/ui/sdl/EventPump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// Stands for the window's own event type for script actions until SDL registers it.
constexpr Uint32 kScriptAction = 0xFFFFFFFEu;
// The touch device a script's fingers come from (no real device has this id).
constexpr SDL_TouchID kScriptTouch = 0x5C12;

// The window's keys as SDL's: a script's key is pressed as its first code here; either code is
// the key when pressed.
constexpr std::pair<SDL_Keycode, WindowKey> kKeys[] = {{SDLK_RETURN, WindowKey::Return},
                                                       {SDLK_KP_ENTER, WindowKey::Return},
                                                       {SDLK_BACKSPACE, WindowKey::Backspace},
                                                       {SDLK_ESCAPE, WindowKey::Escape},
                                                       {SDLK_F2, WindowKey::F2},
                                                       {SDLK_F3, WindowKey::F3}};
// A script's window events as SDL's.
constexpr std::pair<Uint8, WindowEvent> kWindowEvents[] = {
    {SDL_WINDOWEVENT_FOCUS_LOST, WindowEvent::FocusLost},
    {SDL_WINDOWEVENT_FOCUS_GAINED, WindowEvent::FocusGained},
    {SDL_WINDOWEVENT_MINIMIZED, WindowEvent::Minimize},
    {SDL_WINDOWEVENT_RESTORED, WindowEvent::Restore},
    {SDL_WINDOWEVENT_CLOSE, WindowEvent::Close}};

SDL_Keycode keycodeOf(WindowKey key) {
    for (const auto& [code, named] : kKeys)
        if (named == key)
            return code;
    return SDLK_UNKNOWN;
}

Uint8 windowEventOf(WindowEvent event) {
    for (const auto& [code, named] : kWindowEvents)
        if (named == event)
            return code;
    return SDL_WINDOWEVENT_NONE;
}

SdlEventPump::ScriptEvent scriptEvent(double delay, Uint32 type, double x = 0, double y = 0) {
    SdlEventPump::ScriptEvent event;
    event.delay = delay;
    event.type = type;
    event.x = x;
    event.y = y;
    return event;
}

// SDL carries typed text in pieces of at most 31 bytes; pieces end on whole UTF-8 characters.
std::vector<std::string> textPieces(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + 31);
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

}  // namespace

void SdlEventPump::queue(const std::vector<TouchScriptStep>& steps, double frame, double now) {
    // Each step becomes the window system's events, a frame apart: the mouse for taps and drags,
    // touch fingers for down, move and up; what has no event of its own runs as an action.
    using Kind = TouchScriptStep::Kind;
    std::deque<ScriptEvent> events;
    for (const TouchScriptStep& step : steps) {
        const size_t first = events.size();
        switch (step.kind) {
            case Kind::Tap:
                events.push_back(scriptEvent(frame, SDL_MOUSEBUTTONDOWN, step.a, step.b));
                events.push_back(scriptEvent(frame, SDL_MOUSEBUTTONUP, step.a, step.b));
                break;
            case Kind::Drag:
                events.push_back(scriptEvent(frame, SDL_MOUSEBUTTONDOWN, step.a, step.b));
                for (int i = 1; i <= step.steps; ++i)
                    events.push_back(scriptEvent(frame, SDL_MOUSEMOTION,
                                                 step.a + (step.c - step.a) * i / step.steps,
                                                 step.b + (step.d - step.b) * i / step.steps));
                events.push_back(scriptEvent(frame, SDL_MOUSEBUTTONUP, step.c, step.d));
                break;
            case Kind::Down:
            case Kind::Move:
            case Kind::Up: {
                const Uint32 type = step.kind == Kind::Down   ? SDL_FINGERDOWN
                                    : step.kind == Kind::Move ? SDL_FINGERMOTION
                                                              : SDL_FINGERUP;
                ScriptEvent event = scriptEvent(frame, type, step.a, step.b);
                event.finger = step.finger;
                events.push_back(event);
                break;
            }
            case Kind::Wait:
                events.push_back(scriptEvent(step.seconds, 0));
                break;
            case Kind::Type:
                for (auto& piece : textPieces(step.word)) {
                    ScriptEvent event = scriptEvent(frame, SDL_TEXTINPUT);
                    event.text = piece;
                    events.push_back(event);
                }
                break;
            case Kind::Key: {
                ScriptEvent event = scriptEvent(frame, SDL_KEYDOWN);
                event.key = keycodeOf(step.key);
                events.push_back(event);
                break;
            }
            case Kind::Window: {
                ScriptEvent event = scriptEvent(frame, SDL_WINDOWEVENT);
                event.windowEvent = windowEventOf(step.windowEvent);
                events.push_back(event);
                break;
            }
            case Kind::Resize:
            case Kind::Cancel:
            case Kind::Snapshot:
            case Kind::Accelerate:
            case Kind::Orientation: {
                ScriptEvent event = scriptEvent(frame, kScriptAction);
                event.step = step;
                events.push_back(event);
                break;
            }
        }
        for (size_t i = first; i < events.size(); ++i)
            events[i].line = step.line;
    }
    const bool wasEmpty = script_.empty();
    for (auto& event : events)
        script_.push_back(std::move(event));
    if (wasEmpty && !script_.empty())
        next_ = now + script_.front().delay;
}

void SdlEventPump::pushDue(double now, SDL_Window* window, Size points) {
    const Uint32 windowId = SDL_GetWindowID(window);
    // Due within a nanosecond: a virtual clock moved on by frames may stop a rounding short of a
    // step's time.
    constexpr double kDueSlack = 1e-9;
    while (!script_.empty() && now + kDueSlack >= next_) {
        ScriptEvent step = std::move(script_.front());
        script_.pop_front();
        SDL_Event e{};
        e.type = step.type;
        const int x = static_cast<int>(std::lround(step.x)), y = static_cast<int>(std::lround(step.y));
        switch (step.type) {
            case 0:
                break;
            case kScriptAction:
                e.type = actionEvent_;
                actions_.push_back(std::move(step.step));
                SDL_PushEvent(&e);
                break;
            case SDL_TEXTINPUT:
                e.text.windowID = windowId;
                std::snprintf(e.text.text, sizeof e.text.text, "%s", step.text.c_str());
                SDL_PushEvent(&e);
                break;
            case SDL_KEYDOWN:
                e.key.windowID = windowId;
                e.key.state = SDL_PRESSED;
                e.key.keysym.sym = step.key;
                SDL_PushEvent(&e);
                break;
            case SDL_WINDOWEVENT:
                e.window.windowID = windowId;
                e.window.event = step.windowEvent;
                SDL_PushEvent(&e);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                // Touch positions travel as fractions of the window, as a touch screen gives them.
                e.tfinger.touchId = kScriptTouch;
                e.tfinger.fingerId = step.finger;
                e.tfinger.x = static_cast<float>(step.x / points.width);
                e.tfinger.y = static_cast<float>(step.y / points.height);
                e.tfinger.pressure = 1;
                e.tfinger.windowID = windowId;
                SDL_PushEvent(&e);
                break;
            case SDL_MOUSEMOTION:
                e.motion.windowID = windowId;
                e.motion.x = x;
                e.motion.y = y;
                e.motion.state = SDL_BUTTON_LMASK;
                SDL_PushEvent(&e);
                break;
            default:  // a button
                e.button.windowID = windowId;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = step.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = x;
                e.button.y = y;
                SDL_PushEvent(&e);
                break;
        }
        if (!script_.empty())
            next_ = now + script_.front().delay;
    }
}

int SdlEventPump::stepsLeft() const {
    // A step's events lie together in the queue, on its line.
    int steps = 0;
    int line = -1;
    for (const ScriptEvent& event : script_) {
        steps += event.line != line;
        line = event.line;
    }
    return steps;
}

std::optional<TouchScriptStep> SdlEventPump::takeAction() {
    if (actions_.empty())
        return std::nullopt;
    TouchScriptStep action = std::move(actions_.front());
    actions_.pop_front();
    return action;
}

void SdlEventPump::clear() {
    script_.clear();
    actions_.clear();
}

void SdlEventPump::setRoot(std::shared_ptr<View> root) {
    feeder_ = std::make_unique<TouchFeeder>(std::move(root));
    // The window's run loop turns once a frame; the feeder adds no turns of its own.
    feeder_->setStepInterval(0);
    mouseTouch_ = -1;
    fingers_.clear();
}

bool SdlEventPump::handlePending() {
    // Once asked to close, SDL takes no more of the window system's events: the window is off the
    // screen and going, and SDL would ask the X server about the window manager's frame it was in
    // (a size's event names it), which the window manager destroys as the window leaves; asked
    // about a window that is gone, Xlib ends the program.
    SDL_Event e;
    while (!quit_ && SDL_PollEvent(&e))
        handle(e);
    return !quit_;
}

void SdlEventPump::handle(const SDL_Event& e) {
    auto toRoot = [this](double x, double y) {
        return receiver_.toRoot ? receiver_.toRoot(x, y) : Point{x, y};
    };
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            focused_ = false;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A touch screen's fingers come as finger events; the mouse events SDL makes of
            // them too would touch twice.
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break;
            if (feeder_ && e.button.button == SDL_BUTTON_LEFT && mouseTouch_ < 0)
                mouseTouch_ = feeder_->begin(toRoot(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouseTouch_ >= 0 &&
                (e.motion.state & SDL_BUTTON_LMASK))
                feeder_->move(mouseTouch_, toRoot(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                mouseTouch_ >= 0) {
                feeder_->move(mouseTouch_, toRoot(e.button.x, e.button.y));
                feeder_->end(mouseTouch_);
                mouseTouch_ = -1;
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!feeder_)
                break;
            // Finger positions are fractions of the window.
            const Size window = receiver_.windowSize ? receiver_.windowSize() : Size{1, 1};
            const Point at = toRoot(e.tfinger.x * window.width, e.tfinger.y * window.height);
            auto finger = fingers_.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (finger != fingers_.end())
                    feeder_->end(finger->second);  // a finger that is down again lifts first
                fingers_[e.tfinger.fingerId] = feeder_->begin(at);
            } else if (finger != fingers_.end() && e.type == SDL_FINGERMOTION) {
                feeder_->move(finger->second, at);
            } else if (finger != fingers_.end()) {
                feeder_->end(finger->second);  // where it last moved to
                fingers_.erase(finger);
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (receiver_.text)
                receiver_.text(e.text.text);
            break;
        case SDL_KEYDOWN: {
            for (const auto& [code, key] : kKeys)
                if (e.key.keysym.sym == code && receiver_.key)
                    receiver_.key(key);
            break;
        }
        case SDL_WINDOWEVENT:
            handleWindowEvent(e.window);
            break;
        default:
            if (actionEvent_ && e.type == actionEvent_) {
                if (auto action = takeAction())
                    runAction(*action);
            }
            break;
    }
    // A close is told before the application hears it is inactive: the window leaves the screen
    // first, and the saving and shutting down that follow happen with nothing of it shown.
    if (quit_ && !closingTold_) {
        closingTold_ = true;
        if (receiver_.closing)
            receiver_.closing();
    }
    // Told once per change, in the order the window system reported it; the last word
    // before a close is "inactive", so the application saves before it ends.
    const bool active = focused_ && !minimized_ && !quit_;
    if (active != active_) {
        active_ = active;
        if (receiver_.activity)
            receiver_.activity(active);
    }
}

void SdlEventPump::handleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        // Not "hidden" and "shown": X reports a new window hidden and shown again
        // while it is mapped, which is no trip to the background.
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimized_ = false;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            focused_ = false;
            break;
        // Another window uncovered part of this one, or the window system gave it a
        // new buffer: the whole frame is drawn again.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
            if (receiver_.exposed)
                receiver_.exposed();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const Size size{double(e.data1), double(e.data2)};
            const bool known = receiver_.windowSize && receiver_.windowSize() == size;
            if (size.width >= 1 && size.height >= 1 && !known && receiver_.sizeChanged)
                receiver_.sizeChanged(size);
            break;
        }
        default:
            break;
    }
}

void SdlEventPump::runAction(const TouchScriptStep& step) {
    auto fail = [&](std::string why) {
        // The first failure stops the script: what comes after it was written for a run that went on.
        if (!scriptFailure_)
            scriptFailure_ = TouchScriptError{step.line, std::move(why)};
        clear();
    };
    switch (step.kind) {
        case TouchScriptStep::Kind::Cancel:
            if (feeder_)
                feeder_->cancelAll();
            fingers_.clear();
            mouseTouch_ = -1;
            break;
        case TouchScriptStep::Kind::Resize:
            // The window takes the size (not below its least) and reports it; the window system's
            // window follows with the frame drawn for it.
            if (receiver_.resize)
                receiver_.resize({step.a, step.b});
            break;
        case TouchScriptStep::Kind::Accelerate:
            if (receiver_.accelerate)
                receiver_.accelerate(step.a, step.b, step.c);
            break;
        case TouchScriptStep::Kind::Snapshot:
            if (!receiver_.snapshot || !receiver_.snapshot(step.word))
                fail("the snapshot \"" + step.word + "\" was not written");
            break;
        case TouchScriptStep::Kind::Orientation:
            // The host decides whether the device turns, and resizes the window if it does.
            if (!receiver_.turn || !receiver_.turn(step.orientation))
                fail("the device could not be turned");
            break;
        default:
            break;
    }
}

}  // namespace platform
