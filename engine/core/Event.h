// Events: short-lived reference-counted carriers of one occurrence (touches, a key, an
// accelerometer sample, a focus change, a named notification) handed to the event dispatcher.
// The creator fills the fields and owns the event; the dispatcher never retains one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class EventNode;
class Touch;
namespace ui {
class Widget;
}

class Event : public Ref {
  public:
    enum class Type : int {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type) : type_(type) {}

    Type getType() const { return type_; }
    // A callback stops the event to keep it from the listeners after it.
    void stopPropagation() { isStopped_ = true; }
    bool isStopped() const { return isStopped_; }
    // The node of the listener being called; null for listeners with a fixed priority.
    EventNode* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(EventNode* target) { currentTarget_ = target; }

  protected:
    Type type_;
    bool isStopped_ = false;
    EventNode* currentTarget_ = nullptr;
};

class EventCustom : public Event {
  public:
    explicit EventCustom(std::string eventName) : Event(Type::CUSTOM), eventName_(std::move(eventName)) {}

    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    const std::string& getEventName() const { return eventName_; }

  private:
    void* userData_ = nullptr;
    std::string eventName_;
};

class EventTouch : public Event {
  public:
    // The touch slots of the GL view; only the reserved room, not a limit.
    static constexpr int kMaxTouches = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch() : Event(Type::TOUCH) { touches_.reserve(kMaxTouches); }

    EventCode getEventCode() const { return eventCode_; }
    void setEventCode(EventCode code) { eventCode_ = code; }
    // The touches are not retained: the GL view keeps them for the dispatch.
    const std::vector<Touch*>& getTouches() const { return touches_; }
    void setTouches(const std::vector<Touch*>& touches) { touches_ = touches; }
    void addTouch(Touch* touch) { touches_.push_back(touch); }

  private:
    EventCode eventCode_ = EventCode::BEGAN;
    std::vector<Touch*> touches_;
};

class EventFocus : public Event {
  public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
        : Event(Type::FOCUS), widgetGetFocus_(widgetGetFocus), widgetLoseFocus_(widgetLoseFocus) {}

    ui::Widget* getWidgetGetFocus() const { return widgetGetFocus_; }
    ui::Widget* getWidgetLoseFocus() const { return widgetLoseFocus_; }

  private:
    ui::Widget* widgetGetFocus_;
    ui::Widget* widgetLoseFocus_;
};

class EventKeyboard : public Event {
  public:
    // Nothing on this platform makes keyboard events; the numbering is ours.
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_BACK,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_ENTER,
        KEY_ESCAPE,
        KEY_SPACE,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
        KEY_MENU,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed)
        : Event(Type::KEYBOARD), keyCode_(keyCode), isPressed_(isPressed) {}

    KeyCode getKeyCode() const { return keyCode_; }
    bool isPressed() const { return isPressed_; }

  private:
    KeyCode keyCode_;
    bool isPressed_;
};

// One accelerometer sample: x, y, z in g and the timestamp in seconds.
struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class EventAcceleration : public Event {
  public:
    explicit EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), acc_(acc) {}

    const Acceleration& getAcceleration() const { return acc_; }

  private:
    Acceleration acc_;
};

}  // namespace engine
