#pragma once
// Views: rectangles of the window that own a layer (frame, bounds, hidden, user interaction,
// subviews) and receive touches. Builds on platform/layers. Views live in std::shared_ptr; a
// view owns its subviews, the superview link does not own. A view's own layer never animates
// implicitly (its sublayers do). Main thread only. Points, y down.
//
//   auto root = platform::View::make({0, 0, 1024, 768});
//   auto board = std::make_shared<MyBoardView>();   // overrides touchesBegan/Moved/Ended/Cancelled
//   board->setFrame(root->bounds());
//   root->addSubview(board);
//   board->layer()->addSublayer(table);              // layers go under the view's layer
//   platform::TouchFeeder touches(root);             // tests and the headless host
//   touches.tap(100, 200);
//   touches.drag({100, 200}, {300, 400}, 10);
//   // in a handler: Point p = touch->locationInView(this);  touches.size() is the count

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/layers/Layer.h"

namespace platform {

class Touch;
class TouchEvent;
using TouchSet = std::vector<std::shared_ptr<Touch>>;

class View : public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    static std::shared_ptr<View> make(const Rect& frame = {}) { return std::make_shared<View>(frame); }

    // The backing layer: its frame is the view's frame, its sublayers include the subviews'.
    const std::shared_ptr<Layer>& layer() const { return layer_; }

    Rect frame() const { return layer_->frame(); }
    void setFrame(const Rect& frame) { layer_->setFrame(frame); }
    const Rect& bounds() const { return layer_->bounds(); }
    void setBounds(const Rect& bounds) { layer_->setBounds(bounds); }
    const Point& center() const { return layer_->position(); }
    void setCenter(const Point& center) { layer_->setPosition(center); }
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden) { layer_->setHidden(hidden); }
    // A view that takes no touches lets them through to what lies below (its subviews too).
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }

    // ---- Tree ------------------------------------------------------------------------------
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // On top; refused (false, log line) for null, the view itself or one of its ancestors.
    bool addSubview(std::shared_ptr<View> view);
    bool insertSubview(std::shared_ptr<View> view, int index);
    void removeFromSuperview();
    bool isDescendantOf(const View* ancestor) const;
    std::shared_ptr<View> sharedSelf() { return weak_from_this().lock(); }

    // ---- Points and hit testing ---------------------------------------------------------------
    // Between two views' bounds spaces; null stands for the window (the root view's superview
    // space).
    Point convertPointFromView(Point p, const View* from) const;
    Point convertPointToView(Point p, const View* to) const;
    // p in this view's bounds space.
    virtual bool pointInside(Point p) const;
    // The deepest visible, interactive view under p (in this view's bounds space), subviews
    // topmost first; null when none.
    virtual std::shared_ptr<View> hitTest(Point p);

    // ---- Touches ---------------------------------------------------------------------------
    // touches: the touches of this view that changed; event.allTouches(): every touch down.
    // The defaults pass the event on to the superview.
    virtual void touchesBegan(const TouchSet& touches, const TouchEvent& event);
    virtual void touchesMoved(const TouchSet& touches, const TouchEvent& event);
    virtual void touchesEnded(const TouchSet& touches, const TouchEvent& event);
    virtual void touchesCancelled(const TouchSet& touches, const TouchEvent& event);

  private:
    std::shared_ptr<Layer> layer_;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    bool userInteractionEnabled_ = true;
};

}  // namespace platform
