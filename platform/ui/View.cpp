/*
 * Keeps a tree of views and the matching tree of layers in step, finds the view under a point, and
 * passes touches up the tree. A parent owns its children through shared pointers while each child
 * points back with a plain pointer, so insertion, removal and destruction all have to maintain
 * that link. hitTest walks down to pick a target; the default touch handlers climb superview_
 * until an override stops them.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/Assert.h"

namespace platform {

namespace {

// A view's own layer follows the view at once: frame changes of views are not animated.
class ViewLayer : public Layer {
  public:
    bool shouldAnimateImplicitly(std::string_view) const override { return false; }

  protected:
    const char* className() const override { return "ViewLayer"; }
};

}  // namespace

View::View() : layer_(std::make_shared<ViewLayer>()) {}

View::View(const Rect& frame) : View() {
    layer_->setFrame(frame);
}

View::~View() {
    for (auto& sub : subviews_) {
        sub->superview_ = nullptr;
    }
}

bool View::addSubview(std::shared_ptr<View> view) {
    // The largest int is past any child count, so the clamp in insertSubview turns it into "on
    // top".
    return insertSubview(std::move(view), std::numeric_limits<int>::max());
}

bool View::insertSubview(std::shared_ptr<View> view, int index) {
    // Taking in an ancestor would close a loop of owning pointers, and walks up superview_ would
    // not end.
    if (!view || view.get() == this || isDescendantOf(view.get())) {
        logLine("ui", "refused to add a view inside itself or a null view");
        return false;
    }
    // Detach before clamping, as the view may already be a child here: with A, B, C, moving A to 3
    // leaves B, C, the index becomes 2, and A lands on top.
    view->removeFromSuperview();
    index = std::clamp(index, 0, static_cast<int>(subviews_.size()));
    // The layer goes just above the layer of the subview it now sits on (or under the first
    // subview's layer), so plain sublayers of this view keep their places.
    if (index < static_cast<int>(subviews_.size())) {
        layer_->insertSublayerBelow(view->layer_, subviews_[index]->layer_.get());
    } else {
        layer_->addSublayer(view->layer_);
    }
    view->superview_ = this;
    subviews_.insert(subviews_.begin() + index, std::move(view));
    return true;
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (parent == nullptr) {
        return;
    }
    // The erase below may drop the last owner; this reference keeps the view alive until its layer
    // is detached.
    auto keep = weak_from_this().lock();
    superview_ = nullptr;
    auto& siblings = parent->subviews_;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
        siblings.end());
    layer_->removeFromSuperlayer();
}

bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = superview_; v != nullptr; v = v->superview_) {
        if (v == ancestor) {
            return true;
        }
    }
    return false;
}

Point View::convertPointFromView(Point p, const View* from) const {
    return layer_->convertPointFromLayer(p, from != nullptr ? from->layer_.get() : nullptr);
}

Point View::convertPointToView(Point p, const View* to) const {
    return layer_->convertPointToLayer(p, to != nullptr ? to->layer_.get() : nullptr);
}

bool View::pointInside(Point p) const {
    return bounds().contains(p);
}

std::shared_ptr<View> View::hitTest(Point p) {
    // Failing here rules out the whole subtree, so a child is not hit outside its parent's bounds.
    // The negated comparison also rejects a NaN opacity.
    if (isHidden() || !userInteractionEnabled_ || !(layer_->opacity() > 0.01) || !pointInside(p)) {
        return nullptr;
    }
    // Later subviews lie on top, so the search runs from the back.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& sub = **it;
        if (auto hit = sub.hitTest(sub.layer_->convertFromSuperlayer(p))) {
            return hit;
        }
    }
    return sharedSelf();
}

// At the root the touches are simply dropped.
void View::touchesBegan(const TouchSet& touches, const TouchEvent& event) {
    if (superview_ != nullptr) {
        superview_->touchesBegan(touches, event);
    }
}

void View::touchesMoved(const TouchSet& touches, const TouchEvent& event) {
    if (superview_ != nullptr) {
        superview_->touchesMoved(touches, event);
    }
}

void View::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
    if (superview_ != nullptr) {
        superview_->touchesEnded(touches, event);
    }
}

void View::touchesCancelled(const TouchSet& touches, const TouchEvent& event) {
    if (superview_ != nullptr) {
        superview_->touchesCancelled(touches, event);
    }
}

}  // namespace platform
