#pragma once
// Touches and their events, and TouchFeeder: synthetic touches for tests and the headless
// host. A touch stays with the view it began on; locations are kept in window space (the root
// view's superview space). Main thread only; times are the main run loop's clock.

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
  public:
    // In the view's bounds space; null gives window space.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    TouchPhase phase() const { return phase_; }
    // Taps in quick succession at about the same place count up (2 for a double tap).
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    // The view the touch began on (null when it began over no interactive view or that view
    // has gone).
    std::shared_ptr<View> view() const { return view_.lock(); }

  private:
    friend class TouchFeeder;
    Point location_;
    Point previous_;
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    double timestamp_ = 0;
    std::weak_ptr<View> view_;
};

class TouchEvent {
  public:
    // Every touch that is down (or ends or is cancelled in this event).
    const TouchSet& allTouches() const { return all_; }
    TouchSet touchesForView(const View* view) const;
    double timestamp() const { return timestamp_; }

  private:
    friend class TouchFeeder;
    TouchSet all_;
    double timestamp_ = 0;
};

// Feeds touches to the view tree under root (root's frame is in window space). After each
// event the main run loop gets a turn: under a virtual clock it advances by stepInterval, under
// the real clock one turn runs. Touch ids are small integers.
class TouchFeeder {
  public:
    explicit TouchFeeder(std::shared_ptr<View> root);

    void setStepInterval(double seconds) { step_ = seconds; }
    double stepInterval() const { return step_; }

    // One touch down, moving, lifting, cancelled; -1 / false for an unknown id.
    int begin(Point p);
    // Several touches down in one event.
    std::vector<int> beginMany(const std::vector<Point>& points);
    bool move(int id, Point p);
    bool end(int id);
    bool cancel(int id);
    // Cancels every touch that is down (as when the system takes them away).
    void cancelAll();

    void tap(double x, double y);
    // Down at from, `steps` moves evenly to `to` (the last one exactly at to), up at to.
    void drag(Point from, Point to, int steps);

    int touchesDown() const { return static_cast<int>(active_.size()); }

  private:
    struct Active {
        int id;
        std::shared_ptr<Touch> touch;
    };
    void deliver(const std::vector<std::shared_ptr<Touch>>& changed, TouchPhase phase);
    void settle();
    std::shared_ptr<Touch> find(int id) const;

    std::shared_ptr<View> root_;
    std::vector<Active> active_;
    int nextId_ = 1;
    double step_ = 1.0 / 60;
    Point lastTapPoint_;
    double lastTapTime_ = -1;
    int lastTapCount_ = 0;
};

}  // namespace platform
