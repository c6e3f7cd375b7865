// A callback that runs only while its owner is alive: backend replies and queued blocks may
// arrive after the controller that asked for them is gone (a relaunch in tests, the host's exit).
#pragma once

#include <memory>
#include <utility>

template <class Owner, class F>
auto whileAlive(const Owner* owner, F f) {
    return [weak = owner->weak_from_this(), f = std::move(f)](auto&&... args) {
        if (auto alive = weak.lock())
            f(std::forward<decltype(args)>(args)...);
    };
}
