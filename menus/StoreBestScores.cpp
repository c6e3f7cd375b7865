/*
 * Looks up the stored best for a class, raises it when the score beats it, and replies with the
 * higher of the two without waiting on the save's outcome.
 */
#include "menus/StoreBestScores.h"

#include <algorithm>

#include "platform/services/ObjectStore.h"

namespace menus {

void StoreBestScores::raise(const std::string& className, long long score,
                            std::function<void(std::optional<long long>)> reply) {
    // The callback captures the store and not this object, so only the store has to outlive the
    // request.
    platform::ObjectStore* store = &store_;
    store_.getFirstObjectInBackground(
        platform::StoreQuery(className),
        [store, score, reply = std::move(reply)](std::optional<platform::StoreObject> object,
                                                 std::optional<platform::StoreError> error) {
            if (error || !object) {
                reply(std::nullopt);
                return;
            }
            // A missing field counts as 0.
            long long best = object->intForKey("scoreData").value_or(0);
            if (best < score) {
                object->set("scoreData", platform::PlistValue(static_cast<int64_t>(score)));
                store->saveInBackground(std::move(*object));
                best = score;
            }
            reply(best);
        });
}

}  // namespace menus
