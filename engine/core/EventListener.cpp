/*
 * Builds the listener kinds that are filed with the event dispatcher: touch, keyboard,
 * acceleration and custom. Each create() goes through one factory, which runs the kind's init()
 * and hands back an autoreleased object. Keyboard, acceleration and custom listeners give the base
 * class a wrapper that casts the event and calls the typed callback held in a member; touch
 * listeners give it none. checkAvailable() tells whether a listener has the callbacks it needs to
 * be registered, and clone() builds a new listener through create() with the same callbacks.
 */
#include "engine/core/EventListener.h"

#include <new>
#include <utility>

namespace engine {

namespace {
// Allocates without throwing, runs init and autoreleases; null when either fails.
template <class T, class... Args>
T* createListener(Args&&... args) {
    T* listener = new (std::nothrow) T();
    // Each init() here ends in EventListener::init(), which returns true, so in practice null
    // means that the allocation failed.
    if (listener && listener->init(std::forward<Args>(args)...)) {
        // The caller gets no reference of its own: a listener that is neither registered nor
        // retained goes away with the autorelease pool.
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}
}  // namespace

bool EventListener::init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback) {
    onEvent_ = std::move(callback);
    type_ = type;
    listenerID_ = listenerID;
    isRegistered_ = false;
    // Starts paused, so being enabled is not enough to receive events until something resumes it.
    paused_ = true;
    isEnabled_ = true;
    return true;
}

// Touch listeners store no onEvent_ and would fail this test, hence their overrides.
bool EventListener::checkAvailable() {
    return onEvent_ != nullptr;
}

// --- one by one: the dispatcher calls the touch callbacks itself -----------------------------

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createListener<EventListenerTouchOneByOne>();
}

bool EventListenerTouchOneByOne::init() {
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

// Began alone decides: a listener with only onTouchMoved set is refused at registration.
bool EventListenerTouchOneByOne::checkAvailable() {
    return onTouchBegan != nullptr;
}

// The copy has been through init(), so it starts unregistered, paused and enabled whatever the
// state of the source.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* copy = create();
    if (!copy) {
        return nullptr;
    }
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    copy->claimedTouches_ = claimedTouches_;
    copy->needSwallow_ = needSwallow_;
    return copy;
}

// --- all at once ------------------------------------------------------------------------------

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createListener<EventListenerTouchAllAtOnce>();
}

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

// One callback of the four is enough, unlike the one-by-one kind, which insists on began.
bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* copy = create();
    if (!copy) {
        return nullptr;
    }
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

// --- keyboard ---------------------------------------------------------------------------------

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createListener<EventListenerKeyboard>();
}

bool EventListenerKeyboard::init() {
    // The wrapper captures this and reads the members at delivery, so callbacks may be set after
    // create(). It is also why clone() must not copy onEvent_: the copy would call into the source
    // listener.
    auto listener = [this](Event* event) {
        // The cast is unchecked, so only keyboard events may be delivered under this id.
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        // Copies run: a callback may assign another in its place.
        if (keyboardEvent->isPressed()) {
            if (const auto pressed = onKeyPressed) {
                pressed(keyboardEvent->getKeyCode(), event);
            }
        } else if (const auto released = onKeyReleased) {
            // Reached for releases only; a press with no onKeyPressed set does nothing, even if
            // onKeyReleased is set.
            released(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

bool EventListenerKeyboard::checkAvailable() {
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* copy = create();
    if (!copy) {
        return nullptr;
    }
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

// --- acceleration -----------------------------------------------------------------------------

EventListenerAcceleration* EventListenerAcceleration::create(
    std::function<void(Acceleration*, Event*)> callback) {
    return createListener<EventListenerAcceleration>(std::move(callback));
}

bool EventListenerAcceleration::init(std::function<void(Acceleration*, Event*)> callback) {
    auto listener = [this](Event* event) {
        // A listener made without a callback is registered but does nothing, instead of throwing
        // out of the dispatch.
        // A copy runs: the callback may make the listener again (init) from inside.
        if (const auto callback = onAccelerationEvent_) {
            auto* accelerationEvent = static_cast<EventAcceleration*>(event);
            // The callback gets a pointer to this local copy: it must not keep the pointer, and
            // changing the sample does not alter the event.
            Acceleration sample = accelerationEvent->getAcceleration();
            callback(&sample, event);
        }
    };
    onAccelerationEvent_ = std::move(callback);
    return EventListener::init(Type::ACCELERATION, LISTENER_ID, listener);
}

// Passes even without a callback, since the wrapper tolerates an empty one.
bool EventListenerAcceleration::checkAvailable() {
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone() {
    return create(onAccelerationEvent_);
}

// --- custom -----------------------------------------------------------------------------------

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    return createListener<EventListenerCustom>(eventName, std::move(callback));
}

// The caller's event name serves as the listener id, where the other kinds use one fixed id per
// class.
bool EventListenerCustom::init(const ListenerID& listenerId, std::function<void(EventCustom*)> callback) {
    onCustomEvent_ = std::move(callback);
    auto listener = [this](Event* event) {
        // A copy runs: the callback may make the listener again (init) from inside.
        if (const auto callback = onCustomEvent_) {
            callback(static_cast<EventCustom*>(event));
        }
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

// After init() the wrapper is set, so the base test passes and onCustomEvent_ decides: a listener
// created with an empty callback is refused.
bool EventListenerCustom::checkAvailable() {
    return EventListener::checkAvailable() && onCustomEvent_;
}

EventListenerCustom* EventListenerCustom::clone() {
    return create(getListenerID(), onCustomEvent_);
}

}  // namespace engine
