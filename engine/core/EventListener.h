// Event listeners: reference-counted holders of the callbacks for one kind of event, filed by
// the event dispatcher under their listener id. A listener starts unregistered, paused and
// enabled; the dispatcher sets its node, priority and flags. create() returns it autoreleased.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {

class EventDispatcher;
class EventNode;

// Listener ids: the dispatch channels. A custom listener's id is its event name.
inline constexpr const char* kListenerIdTouchOneByOne = "__cc_touch_one_by_one";
inline constexpr const char* kListenerIdTouchAllAtOnce = "__cc_touch_all_at_once";
inline constexpr const char* kListenerIdKeyboard = "__cc_keyboard";
inline constexpr const char* kListenerIdAcceleration = "__cc_acceleration";
inline constexpr const char* kListenerIdMouse = "__cc_mouse";
inline constexpr const char* kListenerIdFocus = "__cc_focus_event";
inline constexpr const char* kListenerIdController = "__cc_controller";

class EventListener : public Ref {
  public:
    enum class Type : int {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };
    using ListenerID = std::string;

    // Whether the listener has what it needs to be registered; the dispatcher refuses it otherwise.
    virtual bool checkAvailable();
    // A new unregistered, paused listener with the same callbacks (autoreleased), or null.
    virtual EventListener* clone() = 0;

    void setEnabled(bool enabled) { isEnabled_ = enabled; }
    bool isEnabled() const { return isEnabled_; }
    bool isPaused() const { return paused_; }
    bool isRegistered() const { return isRegistered_; }
    Type getType() const { return type_; }
    const ListenerID& getListenerID() const { return listenerID_; }
    // 0 for listeners ordered by their node.
    int getFixedPriority() const { return fixedPriority_; }
    EventNode* getAssociatedNode() const { return node_; }

  protected:
    EventListener() = default;
    bool init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback);

    std::function<void(Event*)> onEvent_;

  private:
    friend class EventDispatcher;

    Type type_ = Type::UNKNOWN;
    ListenerID listenerID_;
    bool isRegistered_ = false;
    int fixedPriority_ = 0;
    EventNode* node_ = nullptr;
    bool paused_ = true;
    bool isEnabled_ = true;
};

class EventListenerTouchOneByOne : public EventListener {
  public:
    static constexpr const char* LISTENER_ID = kListenerIdTouchOneByOne;

    static EventListenerTouchOneByOne* create();

    // A touch this listener claims (began answered true) is withheld from the listeners after it.
    void setSwallowTouches(bool needSwallow) { needSwallow_ = needSwallow; }
    bool isSwallowTouches() const { return needSwallow_; }
    // Touches claimed at began and not yet ended or cancelled.
    const std::vector<Touch*>& getClaimedTouches() const { return claimedTouches_; }

    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    bool init();

  private:
    friend class EventDispatcher;

    std::vector<Touch*> claimedTouches_;
    bool needSwallow_ = false;
};

class EventListenerTouchAllAtOnce : public EventListener {
  public:
    static constexpr const char* LISTENER_ID = kListenerIdTouchAllAtOnce;

    static EventListenerTouchAllAtOnce* create();

    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

    bool init();
};

class EventListenerKeyboard : public EventListener {
  public:
    static constexpr const char* LISTENER_ID = kListenerIdKeyboard;

    static EventListenerKeyboard* create();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

    bool init();
};

class EventListenerAcceleration : public EventListener {
  public:
    static constexpr const char* LISTENER_ID = kListenerIdAcceleration;

    static EventListenerAcceleration* create(std::function<void(Acceleration*, Event*)> callback);

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    bool init(std::function<void(Acceleration*, Event*)> callback);

  private:
    std::function<void(Acceleration*, Event*)> onAccelerationEvent_;
};

class EventListenerCustom : public EventListener {
  public:
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

    bool init(const ListenerID& listenerId, std::function<void(EventCustom*)> callback);

  private:
    std::function<void(EventCustom*)> onCustomEvent_;
};

}  // namespace engine
