/*
 * Delivers change callbacks synchronously, in the order they were registered, from a list that the
 * signal holds and each Observation reaches through a weak pointer and an id. onChange() adds an
 * entry and returns its handle, notifyChanged() runs the callbacks, and resetting or destroying
 * the handle removes the entry.
 */
#include "platform/foundation/ObservableProperty.h"

#include <algorithm>

namespace platform {

namespace detail {

class ObserverList {
  public:
    struct Entry {
        uint64_t id;
        std::function<void()> callback;
        bool active = true;
    };

    uint64_t add(std::function<void()> callback) {
        auto e = std::make_shared<Entry>();
        e->id = nextId_++;
        e->callback = std::move(callback);
        entries_.push_back(e);
        return e->id;
    }

    void remove(uint64_t id) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
        if (it != entries_.end()) {
            auto keep = std::move(*it);  // the callback may be the one running now
            // A notify() under way walks its own copy of the list, so erasing alone would not stop
            // it from calling this entry.
            keep->active = false;
            entries_.erase(it);
        }
    }

    bool contains(uint64_t id) const {
        return std::any_of(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
    }

    void notify() {
        // Observers added during delivery wait for the next change; removed ones are skipped.
        auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->active && e->callback) {
                e->callback();
            }
        }
    }

    bool empty() const { return entries_.empty(); }

  private:
    std::vector<std::shared_ptr<Entry>> entries_;
    // Starts at 1 because an Observation takes id 0 to mean it holds no registration.
    uint64_t nextId_ = 1;
};

}  // namespace detail

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // Without this, the callback registered through the old handle would stay in its list with
        // no id left to remove it.
        reset();
        list_ = std::move(other.list_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Observation::reset() {
    if (id_ != 0) {
        // Fails once the list is gone with its signal, and then there is no entry to remove.
        if (auto list = list_.lock()) {
            list->remove(id_);
        }
        id_ = 0;
    }
    list_.reset();
}

bool Observation::active() const {
    auto list = list_.lock();
    return list && id_ != 0 && list->contains(id_);
}

ObservableSignal::ObservableSignal() : list_(std::make_shared<detail::ObserverList>()) {}
ObservableSignal::~ObservableSignal() = default;

Observation ObservableSignal::onChange(std::function<void()> callback) {
    uint64_t id = list_->add(std::move(callback));
    return Observation(list_, id);
}

void ObservableSignal::notifyChanged() {
    auto keepAlive = list_;  // an observer may destroy the owner of this signal
    keepAlive->notify();
}

bool ObservableSignal::hasObservers() const {
    return !list_->empty();
}

}  // namespace platform
