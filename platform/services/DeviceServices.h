// Small device services: network reachability (its status comes from a setting, since the
// embedded backend is always at hand; changes are posted as a notification on the main run loop)
// and the store-review request (logged and counted). Main thread only.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Reachability {
  public:
    enum Status { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };
    // Posted with the monitor as its object when the status changes after startNotifier().
    static constexpr const char* kChangedNotification = "kNetworkReachabilityChangedNotification";

    explicit Reachability(int status = ReachableViaWiFi) : status_(status) {}
    // A copy has no pending report of its own: that one belongs to the monitor that started it.
    Reachability(const Reachability& other) : status_(other.status_), notifying_(other.notifying_) {}
    Reachability& operator=(const Reachability& other) {
        status_ = other.status_;
        notifying_ = other.notifying_;
        return *this;
    }
    static Reachability forInternetConnection();

    int currentStatus() const { return status_; }
    // Posts the current status once, on a later turn, as a real monitor's first report does.
    void startNotifier();
    void stopNotifier() { notifying_ = false; }
    // A new status (host option, tests); posted when it differs and the notifier runs.
    void setStatus(int status);

  private:
    int status_;
    bool notifying_ = false;
    // Alive while the monitor is: the first report, queued on the main loop, is dropped when the
    // monitor is destroyed before it runs.
    std::shared_ptr<int> pending_;
};

class StoreReview {
  public:
    static void requestReview();
    static int requestCount();
    static void reset();
};

}  // namespace platform
