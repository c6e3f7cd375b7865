#pragma once
// SdlEventPump: a touch script's steps turned into the window system's events and pushed when due,
// a frame apart (the mouse for taps and drags, touch fingers for down, move and up, typed text,
// keys, resizes and window events as theirs). Steps without an event of their own (cancel,
// snapshot, accelerate, orientation) are pushed as the window's action event and taken back in
// queue order with takeAction, so they run between the events around them. Main thread; the
// window that owns it handles the events.

#include <SDL.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/TouchScript.h"

namespace platform {

class SdlEventPump {
  public:
    // The event type that stands for an action (registered by the window).
    void setActionEvent(Uint32 type) { actionEvent_ = type; }
    Uint32 actionEvent() const { return actionEvent_; }

    // Queues the steps behind what is queued, each `frame` seconds after the one before (a wait,
    // its own seconds); `now` starts the count when nothing was queued.
    void queue(const std::vector<TouchScriptStep>& steps, double frame, double now);
    // Pushes the events due at `now` to SDL's queue for the window (`points`: its size).
    void pushDue(double now, SDL_Window* window, Size points);
    // The action an action event stands for, in the order they were pushed.
    std::optional<TouchScriptStep> takeAction();
    // Drops what is queued and not yet run (a script that failed).
    void clear();
    bool done() const { return script_.empty(); }
    // When the next event is due (meaningful while not done).
    double nextStepTime() const { return next_; }

    // One event of a queued script, due `delay` seconds after the one before it.
    struct ScriptEvent {
        double delay = 0;  // seconds after the previous event
        // SDL_MOUSEBUTTONDOWN / MOTION / UP, FINGERDOWN / MOTION / UP, TEXTINPUT, KEYDOWN, WINDOWEVENT,
        // kScriptAction (a step the window runs itself, in queue order); 0 a pause.
        Uint32 type = 0;
        double x = 0, y = 0;  // points
        std::string text;     // typed text
        SDL_Keycode key = 0;
        Uint8 windowEvent = 0;  // a WINDOWEVENT other than a resize (focus, minimise, close)
        SDL_FingerID finger = 0;
        TouchScriptStep step;  // of an action: cancel, snapshot, accelerate, orientation
    };

  private:
    std::deque<ScriptEvent> script_;
    std::deque<TouchScriptStep> actions_;
    double next_ = 0;
    Uint32 actionEvent_ = 0;
};

}  // namespace platform
