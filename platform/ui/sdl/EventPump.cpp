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
                static const std::pair<const char*, SDL_Keycode> kKeys[] = {{"return", SDLK_RETURN},
                                                                            {"backspace", SDLK_BACKSPACE},
                                                                            {"escape", SDLK_ESCAPE},
                                                                            {"f2", SDLK_F2},
                                                                            {"f3", SDLK_F3}};
                ScriptEvent event = scriptEvent(frame, SDL_KEYDOWN);
                for (auto& [name, code] : kKeys)
                    if (step.word == name)
                        event.key = code;
                events.push_back(event);
                break;
            }
            case Kind::Window: {
                static const std::pair<const char*, Uint8> kEvents[] = {
                    {"focus-lost", SDL_WINDOWEVENT_FOCUS_LOST},
                    {"focus-gained", SDL_WINDOWEVENT_FOCUS_GAINED},
                    {"minimize", SDL_WINDOWEVENT_MINIMIZED},
                    {"restore", SDL_WINDOWEVENT_RESTORED},
                    {"close", SDL_WINDOWEVENT_CLOSE}};
                ScriptEvent event = scriptEvent(frame, SDL_WINDOWEVENT);
                for (auto& [name, code] : kEvents)
                    if (step.word == name)
                        event.windowEvent = code;
                events.push_back(event);
                break;
            }
            case Kind::Resize:
                events.push_back(scriptEvent(frame, SDL_WINDOWEVENT, step.a, step.b));
                break;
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
    }
    const bool wasEmpty = script_.empty();
    for (auto& event : events)
        script_.push_back(std::move(event));
    if (wasEmpty && !script_.empty())
        next_ = now + script_.front().delay;
}

void SdlEventPump::pushDue(double now, SDL_Window* window, Size points) {
    const Uint32 windowId = SDL_GetWindowID(window);
    while (!script_.empty() && now >= next_) {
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
                if (step.windowEvent) {
                    e.window.event = step.windowEvent;
                } else {
                    // A resize: the window system resizes the window; the size change it reports
                    // may come late or not at all without a window manager, so the same change is
                    // queued here too (a repeated size is not reported twice).
                    SDL_SetWindowSize(window, x, y);
                    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
                    e.window.data1 = x;
                    e.window.data2 = y;
                }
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

}  // namespace platform
