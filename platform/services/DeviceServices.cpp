/*
 * Keeps a reachability status whose changes are posted on the default centre, and a process-wide
 * count of review requests.
 */
#include "platform/services/DeviceServices.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

Reachability Reachability::forInternetConnection() {
    return Reachability(ServiceSettings::fromPreferences(Preferences::standard()).reachability);
}

void Reachability::startNotifier() {
    notifying_ = true;
    pending_ = std::make_shared<int>(0);
    // The weak reference is tested before the monitor is touched, since it may be gone by that
    // turn. Starting again replaces pending_, so a report still queued from the earlier start is
    // dropped and only the newer one posts.
    RunLoop::main().nextTurn([this, alive = std::weak_ptr<int>(pending_)] {
        if (!alive.expired() && notifying_)
            NotificationCenter::defaultCenter().post(kChangedNotification, this);
    });
}

void Reachability::setStatus(int status) {
    if (status == status_)
        return;
    // Stored even while the notifier is off, so a later start reports the latest status.
    status_ = status;
    if (notifying_)
        NotificationCenter::defaultCenter().post(kChangedNotification, this);
}

namespace {
int& reviewRequests() {
    static int n = 0;
    return n;
}
}  // namespace

void StoreReview::requestReview() {
    ++reviewRequests();
    logLine("review", "the user was asked for a store review");
}
int StoreReview::requestCount() {
    return reviewRequests();
}
void StoreReview::reset() {
    reviewRequests() = 0;
}

}  // namespace platform
