#pragma once
// SdlEventPump: the window's input. A touch script's steps are turned into the window system's
// events and pushed when due, a frame apart (the mouse for taps and drags, touch fingers for down,
// move and up, typed text, keys and window events as theirs); steps without an event of their own
// (cancel, snapshot, accelerate, orientation, and resizes, which the window makes itself) are
// pushed as the window's action event and run in queue order between the events around them. Every event, the
// script's and the real ones, is then handled here: the mouse and fingers become touches of the view tree,
// text and keys, size changes, exposures and the window's activity go to the window (Receiver). Main thread
// only.

#include <SDL.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"
#include "platform/ui/sdl/SdlWindow.h"

namespace platform {

class SdlEventPump {
  public:
    // What the handled events reach: the window, which sets it once. Any member may be null.
    struct Receiver {
        std::function<Size()> windowSize;                 // the window's size in points
        std::function<Point(double x, double y)> toRoot;  // window points to the root view's points
        std::function<void(Size)> sizeChanged;  // the window system's new size in points (another one)
        std::function<void(Size)> resize;       // a script's resize: the window takes the size
        std::function<void()> exposed;          // the whole frame is to be drawn again
        std::function<void(const std::string&)> text;
        std::function<void(WindowKey)> key;
        std::function<void(bool)> activity;                // active or not, once per change
        std::function<bool(const std::string&)> snapshot;  // a script's snapshot; false stops it
        std::function<void(double, double, double)> accelerate;
        std::function<bool(Orientation)> turn;  // false: the device cannot turn (stops the script)
        // Asked to close, once: before `activity` says the application is inactive.
        std::function<void()> closing;
    };
    Receiver& receiver() { return receiver_; }

    // The view tree the mouse and fingers touch from now on (touches down on the last one are
    // forgotten).
    void setRoot(std::shared_ptr<View> root);

    // Handles every event in SDL's queue; false once the window was asked to close (and from then
    // on SDL is not asked for events at all).
    bool handlePending();
    // Handles one event (real, or pushed by pushDue).
    void handle(const SDL_Event& e);
    bool quitRequested() const { return quit_; }
    // Focused, not minimised and not closed.
    bool isActive() const { return active_; }
    // The step that stopped the script, if one did.
    const std::optional<TouchScriptError>& scriptFailure() const { return scriptFailure_; }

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
    // The script's steps not played yet (a step some of whose events are still queued counts), and
    // the line of the first; 0 when done.
    int stepsLeft() const;
    int firstLineLeft() const { return script_.empty() ? 0 : script_.front().line; }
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
        Uint8 windowEvent = 0;  // a WINDOWEVENT (focus, minimise, close)
        SDL_FingerID finger = 0;
        TouchScriptStep step;  // of an action: cancel, snapshot, accelerate, orientation, resize
        int line = 0;          // the script's line of the step it plays
    };

  private:
    void runAction(const TouchScriptStep& step);
    void handleWindowEvent(const SDL_WindowEvent& e);

    Receiver receiver_;
    std::unique_ptr<TouchFeeder> feeder_;
    int mouseTouch_ = -1;                  // the left button's touch while it is down
    std::map<SDL_FingerID, int> fingers_;  // touch fingers down -> feeder touches
    // The application is active while the window has the focus and is not minimised.
    bool focused_ = true;
    bool minimized_ = false;
    bool quit_ = false;
    bool closingTold_ = false;
    bool active_ = true;
    std::optional<TouchScriptError> scriptFailure_;
    std::deque<ScriptEvent> script_;
    std::deque<TouchScriptStep> actions_;
    double next_ = 0;
    Uint32 actionEvent_ = 0;
};

}  // namespace platform
