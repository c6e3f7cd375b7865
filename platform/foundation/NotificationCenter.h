// NotificationCenter: named broadcasts with an optional sender and a user-info map.
// Depends on RunLoop (for main-queue delivery). Thread-safe: post from any thread; observers run on
// the posting thread unless registered with Delivery::MainQueue. Senders and observers are compared by
// address only and never owned, so remove an observer before it dies (or keep an ObserverId).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

using UserInfo = std::map<std::string, std::any, std::less<>>;

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, or null
    UserInfo userInfo;

    // The user-info value under key when it holds a T, else null.
    template <class T>
    const T* info(std::string_view key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NotificationCenter {
  public:
    using ObserverId = uint64_t;
    using Callback = std::function<void(const Notification&)>;
    enum class Delivery { PostingThread, MainQueue };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre; resetDefault() removes every observer (tests).
    static NotificationCenter& defaultCenter();
    static void resetDefault();

    // An empty name matches every name; a null object matches every sender. The observer address is
    // only a handle for removeObserver(observer...) and may be null.
    ObserverId addObserver(const void* observer, std::string name, const void* object, Callback callback,
                           Delivery delivery = Delivery::PostingThread);
    void removeObserver(ObserverId id);
    // Removes every registration of the observer, or those for the name (and sender, when not null).
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, std::string_view name, const void* object = nullptr);

    // Delivers synchronously to matching observers in the order they registered. An observer removed
    // during delivery is not called afterwards.
    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr, UserInfo userInfo = {});

    size_t observerCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
