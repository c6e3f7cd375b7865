/*
 * Keeps registrations in order of arrival and hands each post to those that match. A post collects
 * its matches under the mutex and calls them after releasing it, so a callback may post, add or
 * remove observers without deadlock. Shared ownership keeps an entry alive while a delivery holds
 * it, and the flag cleared on removal tells deliveries under way or queued to skip it.
 */
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

struct NotificationCenter::Impl {
    struct Registration {
        ObserverId id;
        const void* observer;
        std::string name;
        const void* object;
        Callback callback;
        Delivery delivery;
        // Atomic because deliveries read it without the mutex. Clearing it does not wait for a
        // callback already running on another thread.
        std::atomic<bool> active{true};
    };

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Registration>> registrations;
    ObserverId nextId = 1;

    // The predicate runs with the mutex held, so it must not call back into the center.
    template <class Pred>
    void removeIf(Pred pred) {
        // Declared outside the locked block so that it is destroyed after unlocking: a captured
        // object's destructor may itself remove an observer, which would deadlock under the lock.
        std::vector<std::shared_ptr<Registration>> removed;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = registrations.begin(); it != registrations.end();) {
                if (pred(**it)) {
                    (*it)->active = false;
                    removed.push_back(std::move(*it));
                    it = registrations.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Callbacks (and whatever they captured) are released outside the lock.
    }
};

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so destructors of static objects can still reach it at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::resetDefault() {
    defaultCenter().impl_->removeIf([](const Impl::Registration&) { return true; });
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* observer, std::string name,
                                                               const void* object, Callback callback,
                                                               Delivery delivery) {
    auto reg = std::make_shared<Impl::Registration>();
    reg->observer = observer;
    reg->name = std::move(name);
    reg->object = object;
    reg->callback = std::move(callback);
    reg->delivery = delivery;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    reg->id = impl_->nextId++;
    impl_->registrations.push_back(std::move(reg));
    // The id is read back through the list because reg was moved from; the lock is still held, so
    // the last entry is this one.
    return impl_->registrations.back()->id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    impl_->removeIf([id](const Impl::Registration& r) { return r.id == id; });
}

void NotificationCenter::removeObserver(const void* observer) {
    impl_->removeIf([observer](const Impl::Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* object) {
    impl_->removeIf([&](const Impl::Registration& r) {
        // Wildcards work one way: removing by "a" leaves a registration made with an empty name,
        // even though that one receives "a" too.
        return r.observer == observer && (name.empty() || r.name == name) && (!object || r.object == object);
    });
}

void NotificationCenter::post(const Notification& notification) {
    // Observers added during this delivery are not in the snapshot and miss this post.
    std::vector<std::shared_ptr<Impl::Registration>> matching;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (const auto& r : impl_->registrations) {
            if ((r->name.empty() || r->name == notification.name) &&
                (!r->object || r->object == notification.object)) {
                matching.push_back(r);
            }
        }
    }
    for (const auto& r : matching) {
        if (!r->active) {
            continue;
        }
        if (r->delivery == Delivery::MainQueue) {
            // The notification is copied because the caller's may be gone by the time this runs.
            // Its object is still a bare address, which may have died meanwhile.
            RunLoop::main().dispatchAsync([r, notification] {
                if (r->active && r->callback) {
                    r->callback(notification);
                }
            });
        } else if (r->callback) {
            r->callback(notification);
        }
    }
}

void NotificationCenter::post(std::string name, const void* object, UserInfo userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->registrations.size();
}

}  // namespace platform
