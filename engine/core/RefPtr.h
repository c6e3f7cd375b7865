// RefPtr: an owning pointer to an engine object (Ref): retains on construction and copy,
// releases on destruction and reassignment. Used for members that keep an object, and as the
// one-line stack guard around a call out (`RefPtr<Node> hold(this);`), in place of hand-paired
// retain/release. Same thread rules as Ref.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Retains the object (a null pointer holds nothing).
    RefPtr(T* object) : object_(object) {
        if (object_)
            object_->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
    ~RefPtr() {
        if (object_)
            object_->release();
    }
    // Takes over a reference the caller owns (the count of 1 an object starts with) without
    // retaining again.
    static RefPtr adopt(T* object) {
        RefPtr pointer;
        pointer.object_ = object;
        return pointer;
    }

    // Retains the new object before the old one is released, so assigning an object that only
    // the old one keeps alive is safe.
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    RefPtr& operator=(T* object) { return *this = RefPtr(object); }
    RefPtr& operator=(std::nullptr_t) { return *this = RefPtr(); }

    void reset(T* object = nullptr) { *this = RefPtr(object); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    operator T*() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

// The stack guard of a call that may also run from the object's own destructor (a node emptying
// its children as it goes): it holds nothing then, since nothing can bring the object back.
template <typename T>
RefPtr<T> holdWhileAlive(T* object) {
    return RefPtr<T>(object != nullptr && object->getReferenceCount() > 0 ? object : nullptr);
}

// A retained copy of a list of engine objects, to walk while callbacks may change the original.
template <typename T, typename List>
std::vector<RefPtr<T>> retainedSnapshot(const List& list) {
    std::vector<RefPtr<T>> snapshot;
    snapshot.reserve(list.size());
    for (auto* object : list)
        snapshot.emplace_back(object);
    return snapshot;
}

}  // namespace engine
