// Observable values in place of key-value observation: change callbacks with old and new values, an
// optional initial call, and derived values that declare the sources they depend on.
// Standard library only. Main thread only. Observers are called synchronously inside set(), every
// time (also when the value is unchanged). An Observation ends when destroyed; either side may die first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
class ObserverList;
}

// Handle of one registration. Move-only; ends the registration on destruction or reset().
class Observation {
  public:
    Observation() = default;
    Observation(std::weak_ptr<detail::ObserverList> list, uint64_t id) : list_(std::move(list)), id_(id) {}
    ~Observation() { reset(); }
    Observation(Observation&& other) noexcept
        : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    void reset();
    bool active() const;

  private:
    std::weak_ptr<detail::ObserverList> list_;
    uint64_t id_ = 0;
};

// Something that announces changes. Properties derive from it; a model object may also hold one for a
// collection it mutates in place (call notifyChanged() after each change).
class ObservableSignal {
  public:
    ObservableSignal();
    ~ObservableSignal();
    ObservableSignal(const ObservableSignal&) = delete;
    ObservableSignal& operator=(const ObservableSignal&) = delete;

    Observation onChange(std::function<void()> callback);
    void notifyChanged();
    bool hasObservers() const;

  protected:
    std::shared_ptr<detail::ObserverList> list_;
};

template <class T>
class ObservableProperty : public ObservableSignal {
  public:
    using Callback = std::function<void(const T& oldValue, const T& newValue)>;

    ObservableProperty() : value_() {}
    explicit ObservableProperty(T initial) : value_(std::move(initial)) {}

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    void set(T value) {
        value_ = std::move(value);
        notifyChanged();
    }
    ObservableProperty& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // With initial, the callback is also called at once with (current, current).
    Observation observe(Callback callback, bool initial = false) {
        if (initial && callback) {
            callback(value_, value_);
        }
        return onChange([this, cb = std::move(callback), last = std::make_shared<T>(value_)]() mutable {
            if (cb) {
                cb(*last, value_);
            }
            *last = value_;
        });
    }

  private:
    T value_;
};

// A value computed from others (a dependent key). Observers are told whenever a declared source changes,
// with the derived value before and after.
template <class T>
class DerivedProperty : public ObservableSignal {
  public:
    using Callback = std::function<void(const T& oldValue, const T& newValue)>;

    explicit DerivedProperty(std::function<T()> compute) : compute_(std::move(compute)) {}

    T get() const { return compute_ ? compute_() : T(); }

    // Declares a source; the source may be destroyed first.
    void dependsOn(ObservableSignal& source) {
        sources_.push_back(source.onChange([this] { notifyChanged(); }));
    }

    Observation observe(Callback callback, bool initial = false) {
        T current = get();
        if (initial && callback) {
            callback(current, current);
        }
        return onChange([this, cb = std::move(callback), last = std::make_shared<T>(std::move(current))] {
            T now = get();
            if (cb) {
                cb(*last, now);
            }
            *last = std::move(now);
        });
    }

  private:
    std::function<T()> compute_;
    std::vector<Observation> sources_;
};

}  // namespace platform
