/*
 * Feeds synthetic touches to a view tree and answers where a touch lies in a given view. Each
 * down, move, lift or cancel first updates the shared Touch objects and the active list, then
 * calls the views through deliver, then gives the run loop a turn through settle. A down picks its
 * view by hit test, and the touch keeps that view for its later events. The id a down returns is
 * needed to move, lift or cancel that touch.
 */
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// Taps closer than this in time and place count as one multiple tap.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 10;

}  // namespace

Point Touch::locationInView(const View* view) const {
    return view != nullptr ? view->convertPointFromView(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
    return view != nullptr ? view->convertPointFromView(previous_, nullptr) : previous_;
}

// A null view selects the touches without a view, since a missing or vanished view also reads as
// null.
TouchSet TouchEvent::touchesForView(const View* view) const {
    TouchSet result;
    for (const auto& t : all_) {
        if (t->view().get() == view) {
            result.push_back(t);
        }
    }
    return result;
}

TouchFeeder::TouchFeeder(std::shared_ptr<View> root) : root_(std::move(root)) {}

std::shared_ptr<Touch> TouchFeeder::find(int id) const {
    for (const auto& a : active_) {
        if (a.id == id) {
            return a.touch;
        }
    }
    return nullptr;
}

// Runs after delivery, so work the handlers left on the run loop gets its chance before the next
// touch event.
void TouchFeeder::settle() {
    RunLoop& loop = RunLoop::main();
    if (loop.hasVirtualClock()) {
        loop.advance(step_);
    } else {
        loop.runOnce();
    }
}

void TouchFeeder::deliver(const std::vector<std::shared_ptr<Touch>>& changed, TouchPhase phase) {
    TouchEvent event;
    event.timestamp_ = RunLoop::main().now();
    for (const auto& a : active_) {
        event.all_.push_back(a.touch);
    }
    // A lifted or cancelled touch has already left active_, so it is added here for the event to
    // list it still.
    for (const auto& t : changed) {
        if (std::find(event.all_.begin(), event.all_.end(), t) == event.all_.end()) {
            event.all_.push_back(t);
        }
    }
    // One call per view, with that view's changed touches, in the order the views first appear.
    std::vector<std::shared_ptr<View>> views;
    // These strong references keep each view alive until its call, even if an earlier handler lets
    // go of it. A touch without a view gets no call but stays in the event.
    for (const auto& t : changed) {
        auto v = t->view();
        if (v && std::find(views.begin(), views.end(), v) == views.end()) {
            views.push_back(v);
        }
    }
    for (const auto& v : views) {
        TouchSet mine;
        for (const auto& t : changed) {
            if (t->view() == v) {
                mine.push_back(t);
            }
        }
        switch (phase) {
            case TouchPhase::Began:
                v->touchesBegan(mine, event);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                v->touchesMoved(mine, event);
                break;
            case TouchPhase::Ended:
                v->touchesEnded(mine, event);
                break;
            case TouchPhase::Cancelled:
                v->touchesCancelled(mine, event);
                break;
        }
    }
}

std::vector<int> TouchFeeder::beginMany(const std::vector<Point>& points) {
    std::vector<int> ids;
    std::vector<std::shared_ptr<Touch>> changed;
    double now = RunLoop::main().now();
    for (const Point& p : points) {
        auto touch = std::make_shared<Touch>();
        touch->location_ = touch->previous_ = p;
        touch->phase_ = TouchPhase::Began;
        touch->timestamp_ = now;
        if (root_) {
            touch->view_ = root_->hitTest(root_->convertPointFromView(p, nullptr));
        }
        // The gap runs from the last lift to this down. With a virtual clock stepping 1/60 s, a
        // tap lifts at 1/60 and the next begins at 2/60, so at the same spot its count is 2.
        // Touches begun together all count 1.
        bool again = points.size() == 1 && lastTapTime_ >= 0 && now - lastTapTime_ <= kMultiTapInterval &&
                     std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kMultiTapDistance;
        touch->tapCount_ = again ? lastTapCount_ + 1 : 1;
        int id = nextId_++;
        active_.push_back({id, touch});
        ids.push_back(id);
        changed.push_back(touch);
    }
    deliver(changed, TouchPhase::Began);
    settle();
    return ids;
}

int TouchFeeder::begin(Point p) {
    return beginMany({p}).front();
}

bool TouchFeeder::move(int id, Point p) {
    auto touch = find(id);
    if (!touch) {
        return false;
    }
    // Saved before the overwrite, so handlers can read the movement as the difference of the two.
    touch->previous_ = touch->location_;
    touch->location_ = p;
    touch->phase_ = TouchPhase::Moved;
    touch->timestamp_ = RunLoop::main().now();
    deliver({touch}, TouchPhase::Moved);
    settle();
    return true;
}

bool TouchFeeder::end(int id) {
    auto touch = find(id);
    if (!touch) {
        return false;
    }
    // Removed before delivery, so touchesDown() no longer counts it inside the handlers; the local
    // pointer keeps the touch alive.
    active_.erase(
        std::remove_if(active_.begin(), active_.end(), [id](const Active& a) { return a.id == id; }),
        active_.end());
    touch->previous_ = touch->location_;
    touch->phase_ = TouchPhase::Ended;
    touch->timestamp_ = RunLoop::main().now();
    lastTapTime_ = touch->timestamp_;
    lastTapPoint_ = touch->location_;
    lastTapCount_ = touch->tapCount_;
    deliver({touch}, TouchPhase::Ended);
    settle();
    return true;
}

bool TouchFeeder::cancel(int id) {
    auto touch = find(id);
    if (!touch) {
        return false;
    }
    active_.erase(
        std::remove_if(active_.begin(), active_.end(), [id](const Active& a) { return a.id == id; }),
        active_.end());
    touch->phase_ = TouchPhase::Cancelled;
    touch->timestamp_ = RunLoop::main().now();
    // A negative time fails the multi-tap test, so the next down counts as 1.
    lastTapTime_ = -1;
    deliver({touch}, TouchPhase::Cancelled);
    settle();
    return true;
}

void TouchFeeder::cancelAll() {
    std::vector<std::shared_ptr<Touch>> touches;
    for (auto& a : active_) {
        a.touch->phase_ = TouchPhase::Cancelled;
        touches.push_back(a.touch);
    }
    // The local copy still holds the touches, so one event can report them all.
    active_.clear();
    if (!touches.empty()) {
        deliver(touches, TouchPhase::Cancelled);
        settle();
    }
}

void TouchFeeder::tap(double x, double y) {
    int id = begin({x, y});
    end(id);
}

void TouchFeeder::drag(Point from, Point to, int steps) {
    // At least one step avoids dividing by zero. From x 0 to 10 in 4 steps, the moves go to 2.5,
    // 5, 7.5 and 10.
    steps = std::max(steps, 1);
    int id = begin(from);
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        move(id, i == steps ? to : Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    end(id);
}

}  // namespace platform
