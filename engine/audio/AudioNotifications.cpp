/*
 * Keeps one process-wide list of named callbacks behind a mutex. Adding, removing and clearing
 * edit the list under the lock, while posting copies the matching callbacks and runs them in
 * registration order on the calling thread.
 */
#include "engine/audio/AudioNotifications.h"

#include <mutex>
#include <utility>
#include <vector>

namespace engine::audio {
namespace {

struct Entry {
    int token;
    std::string name;
    AudioNotifications::Observer observer;
};

std::mutex& centreMutex() {
    static std::mutex m;
    return m;
}

std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}

int& nextToken() {
    static int t = 1;
    return t;
}

}  // namespace

int AudioNotifications::addObserver(const std::string& name, Observer observer) {
    std::lock_guard lock(centreMutex());
    const int token = nextToken()++;
    entries().push_back({token, name, std::move(observer)});
    return token;
}

void AudioNotifications::removeObserver(int token) {
    std::lock_guard lock(centreMutex());
    std::erase_if(entries(), [token](const Entry& e) { return e.token == token; });
}

void AudioNotifications::post(const std::string& name) {
    // Observers run outside the lock so that they may add or remove observers themselves.
    std::vector<Observer> toCall;
    {
        // An observer removed after this copy is taken still gets called by this post, and one
        // added after it waits for the next.
        std::lock_guard lock(centreMutex());
        for (const Entry& e : entries())
            if (e.name == name)
                toCall.push_back(e.observer);
    }
    for (auto& observer : toCall)
        observer();
}

// The token counter keeps running, so a token from before cannot match an observer added later.
void AudioNotifications::reset() {
    std::lock_guard lock(centreMutex());
    entries().clear();
}

}  // namespace engine::audio
