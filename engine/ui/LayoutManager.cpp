/*
 * Positions the children of a layout according to the parameters attached to them, without
 * changing their sizes. The two linear managers walk the children once, moving a cursor down from
 * the top or right from the left edge. The relative manager first gathers the widgets and clears
 * their placed flags, then makes repeated passes, since a widget may depend on a sibling that
 * comes later. For each widget it computes an aligned position, adds the margin, and marks it
 * placed. Children without a suitable parameter stay where they are.
 */
#include "engine/ui/LayoutManager.h"

#include <new>

#include "engine/ui/LayoutParameter.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

namespace {

// Yields null when allocation fails. The caller does not own the result and must retain it to keep
// it.
template <class T>
T* createAutoreleased() {
    T* manager = new (std::nothrow) T();
    if (manager)
        manager->autorelease();
    return manager;
}

// Null stands for both a child that is no widget and a widget with another kind of parameter, so
// one test lets the linear managers skip either.
LinearLayoutParameter* linearParameter(Node* child) {
    auto* widget = dynamic_cast<Widget*>(child);
    return widget ? dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()) : nullptr;
}

RelativeLayoutParameter* relativeParameter(const Widget* widget) {
    return widget ? dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()) : nullptr;
}

}  // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return createAutoreleased<LinearVerticalLayoutManager>();
}

// The y axis points up, so the cursor starts at the layout's height and falls. In a layout 200
// high, a child 20 high with anchor 0.5, top margin 5 and bottom margin 3 lands at y 200 - 10 - 5
// = 185, and the next child starts from 185 - 10 - 3 = 172.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size size = layout->getLayoutContentSize();
    float top = size.height;
    for (Node* child : layout->getLayoutElements()) {
        LinearLayoutParameter* parameter = linearParameter(child);
        if (!parameter)
            continue;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        // Left alignment is the default for gravities that the switch does not name. In a layout
        // 100 wide, a child 40 wide with anchor 0.5 gets x 20 here, 80 for RIGHT and 50 for
        // CENTER_HORIZONTAL.
        float x = ap.x * cs.width;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::RIGHT:
                x = size.width - (1.0f - ap.x) * cs.width;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
                x = size.width / 2.0f - (0.5f - ap.x) * cs.width;
                break;
            default:
                break;
        }
        float y = top - (1.0f - ap.y) * cs.height;
        const Margin& m = parameter->getMargin();
        // The left margin shifts the child under every gravity, including RIGHT, and the right
        // margin plays no part in this manager.
        x += m.left;
        y -= m.top;
        child->setPosition(Vec2(x, y));
        // The position is read back from the child, so the cursor follows where the child really
        // ended up.
        top = child->getPosition().y - ap.y * cs.height - m.bottom;
    }
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return createAutoreleased<LinearHorizontalLayoutManager>();
}

// The cursor is the x where the next child begins. A first child 40 wide with anchor 0.5, left
// margin 5 and right margin 3 gets x 20 + 5 = 25; its right side is at 45, so the next child
// starts from 48.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size size = layout->getLayoutContentSize();
    float left = 0.0f;
    for (Node* child : layout->getLayoutElements()) {
        LinearLayoutParameter* parameter = linearParameter(child);
        if (!parameter)
            continue;
        const Vec2& ap = child->getAnchorPoint();
        const Size& cs = child->getContentSize();
        float x = left + ap.x * cs.width;
        // Top alignment is the default for gravities not named below.
        float y = size.height - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::BOTTOM:
                y = ap.y * cs.height;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
                y = size.height / 2.0f - (0.5f - ap.y) * cs.height;
                break;
            default:
                break;
        }
        const Margin& m = parameter->getMargin();
        x += m.left;
        // The top margin lowers the child under every gravity, even BOTTOM; the bottom margin is
        // not used.
        y -= m.top;
        child->setPosition(Vec2(x, y));
        // The static cast is valid because linearParameter returned a parameter, which it does
        // only for widgets.
        left = static_cast<Widget*>(child)->getRightBoundary() + m.right;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create() {
    return createAutoreleased<RelativeLayoutManager>();
}

// Must run before the passes: a flag still set from an earlier layout would make doLayout skip the
// widget and let others align to its old position.
Vector<Widget*> RelativeLayoutManager::collectWidgets(LayoutProtocol* layout) {
    Vector<Widget*> widgets;
    for (Node* child : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (!widget)
            continue;
        // A widget without a relative parameter has no placed flag to clear; the passes skip it.
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(
                widget->getLayoutParameter(LayoutParameter::Type::RELATIVE)))
            parameter->setPlaced(false);
        widgets.pushBack(widget);
    }
    // Counts every widget, with or without a relative parameter, and so gives an upper bound on
    // the passes needed.
    unlayoutChildCount_ = static_cast<int>(widgets.size());
    return widgets;
}

// Finds the sibling whose relative name matches and records its parameter in relativeWidgetLP_ for
// the placed check. If several share a name, the first in child order wins.
Widget* RelativeLayoutManager::findRelativeWidget(const RelativeLayoutParameter* parameter,
                                                  const Vector<Widget*>& widgets) {
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty())
        return nullptr;
    for (Widget* candidate : widgets) {
        RelativeLayoutParameter* candidateParameter = relativeParameter(candidate);
        if (candidateParameter && candidateParameter->getRelativeName() == name) {
            relativeWidgetLP_ = candidateParameter;
            return candidate;
        }
    }
    return nullptr;
}

// Leaves the position, before margins, in finalPositionX_ and finalPositionY_. False means the
// reference has not been placed yet and the widget must be tried again in a later pass. The widget
// must have a relative parameter, which doLayout checks beforehand.
bool RelativeLayoutManager::calculatePositionFromAlign(Widget* widget, const Vector<Widget*>& widgets,
                                                       const Size& s) {
    using Align = RelativeLayoutParameter::RelativeAlign;
    RelativeLayoutParameter* parameter = relativeParameter(widget);
    // Reset first, because the early returns below would otherwise hand on the previous widget's
    // position.
    finalPositionX_ = 0.0f;
    finalPositionY_ = 0.0f;
    Widget* reference = findRelativeWidget(parameter, widgets);
    const Vec2& ap = widget->getAnchorPoint();
    const Size& cs = widget->getContentSize();
    const Align align = parameter->getAlign();
    const int value = static_cast<int>(align);

    const float left = ap.x * cs.width;
    const float centreX = s.width * 0.5f - (0.5f - ap.x) * cs.width;
    const float right = s.width - (1.0f - ap.x) * cs.width;
    const float top = s.height - (1.0f - ap.y) * cs.height;
    const float centreY = s.height * 0.5f - (0.5f - ap.y) * cs.height;
    const float bottom = ap.y * cs.height;

    // An alignment from a file may be any int: one outside the enumeration places nothing.
    if (value < 0)
        return true;
    // Alignments to the parent need no sibling. The value indexes both tables, so they need an
    // entry for each value up to PARENT_BOTTOM_RIGHT. Value 6, for example, picks column 2 and row
    // 1: right side, vertically centred.
    if (value <= static_cast<int>(Align::PARENT_BOTTOM_RIGHT)) {
        static constexpr int kColumn[] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2};  // left, centre, right
        static constexpr int kRow[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};     // top, centre, bottom
        const float xs[] = {left, centreX, right};
        const float ys[] = {top, centreY, bottom};
        finalPositionX_ = xs[kColumn[value]];
        finalPositionY_ = ys[kRow[value]];
        return true;
    }
    // A reference that is missing or unnamed counts as done, not as pending, so the widget goes to
    // 0, 0 plus its margin.
    if (value > static_cast<int>(Align::BELOW_RIGHT_ALIGNED) || !reference)
        return true;
    // The boundaries read below are meaningful only after the reference has been moved in this
    // layout.
    if (!relativeWidgetLP_ || !relativeWidgetLP_->isPlaced())
        return false;

    const float l = reference->getLeftBoundary();
    const float b = reference->getBottomBoundary();
    const float r = reference->getRightBoundary();
    const float t = reference->getTopBoundary();
    const Size& rs = reference->getContentSize();
    // With a reference from x 100 to 160 and a widget 20 wide anchored at 0.5, alignedLeft is 110,
    // centredX is 130 and alignedRight is 150.
    const float alignedLeft = l + ap.x * cs.width;
    const float centredX = l + rs.width * 0.5f + ap.x * cs.width - cs.width * 0.5f;
    const float alignedRight = r - (1.0f - ap.x) * cs.width;
    const float centredY = b + rs.height * 0.5f + ap.y * cs.height - cs.height * 0.5f;
    switch (align) {
        case Align::ABOVE_LEFT_ALIGNED:
            finalPositionX_ = alignedLeft;
            finalPositionY_ = t + ap.y * cs.height;
            break;
        case Align::ABOVE_CENTERED:
            finalPositionX_ = centredX;
            finalPositionY_ = t + ap.y * cs.height;
            break;
        case Align::ABOVE_RIGHT_ALIGNED:
            finalPositionX_ = alignedRight;
            finalPositionY_ = t + ap.y * cs.height;
            break;
        case Align::LEFT_OF_TOP_ALIGNED:
            // The widget's right side touches the reference's left side: with l at 100, width 20
            // and anchor 0.5, x is 90.
            finalPositionX_ = l - (1.0f - ap.x) * cs.width;
            finalPositionY_ = t - (1.0f - ap.y) * cs.height;
            break;
        case Align::LEFT_OF_CENTERED:
            finalPositionX_ = l - (1.0f - ap.x) * cs.width;
            finalPositionY_ = centredY;
            break;
        case Align::LEFT_OF_BOTTOM_ALIGNED:
            finalPositionX_ = l - (1.0f - ap.x) * cs.width;
            finalPositionY_ = b + ap.y * cs.height;
            break;
        case Align::RIGHT_OF_TOP_ALIGNED:
            finalPositionX_ = r + ap.x * cs.width;
            finalPositionY_ = t - (1.0f - ap.y) * cs.height;
            break;
        case Align::RIGHT_OF_CENTERED:
            finalPositionX_ = r + ap.x * cs.width;
            finalPositionY_ = centredY;
            break;
        case Align::RIGHT_OF_BOTTOM_ALIGNED:
            finalPositionX_ = r + ap.x * cs.width;
            finalPositionY_ = b + ap.y * cs.height;
            break;
        case Align::BELOW_LEFT_ALIGNED:
            finalPositionX_ = alignedLeft;
            finalPositionY_ = b - (1.0f - ap.y) * cs.height;
            break;
        case Align::BELOW_CENTERED:
            finalPositionX_ = centredX;
            finalPositionY_ = b - (1.0f - ap.y) * cs.height;
            break;
        case Align::BELOW_RIGHT_ALIGNED:
            finalPositionX_ = alignedRight;
            finalPositionY_ = b - (1.0f - ap.y) * cs.height;
            break;
        default:
            break;
    }
    return true;
}

// Applies just the margins on the sides the alignment refers to, pushing the widget away from
// them. PARENT_TOP_RIGHT with right margin 10 and top margin 5 moves it by -10 in x and -5 in y.
// Centred axes get no margin.
void RelativeLayoutManager::applyAlignMargin(Widget* widget) {
    using Align = RelativeLayoutParameter::RelativeAlign;
    RelativeLayoutParameter* parameter = relativeParameter(widget);
    const Margin& m = parameter->getMargin();
    switch (parameter->getAlign()) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
        case Align::RIGHT_OF_TOP_ALIGNED:
        case Align::BELOW_LEFT_ALIGNED:
            finalPositionX_ += m.left;
            finalPositionY_ -= m.top;
            break;
        case Align::PARENT_TOP_CENTER:
        case Align::BELOW_CENTERED:
            finalPositionY_ -= m.top;
            break;
        case Align::PARENT_TOP_RIGHT:
        case Align::LEFT_OF_TOP_ALIGNED:
        case Align::BELOW_RIGHT_ALIGNED:
            finalPositionX_ -= m.right;
            finalPositionY_ -= m.top;
            break;
        case Align::PARENT_LEFT_CENTER:
        case Align::RIGHT_OF_CENTERED:
            finalPositionX_ += m.left;
            break;
        case Align::PARENT_RIGHT_CENTER:
        case Align::LEFT_OF_CENTERED:
            finalPositionX_ -= m.right;
            break;
        case Align::PARENT_BOTTOM_LEFT:
        case Align::ABOVE_LEFT_ALIGNED:
        case Align::RIGHT_OF_BOTTOM_ALIGNED:
            finalPositionX_ += m.left;
            finalPositionY_ += m.bottom;
            break;
        case Align::PARENT_BOTTOM_CENTER:
        case Align::ABOVE_CENTERED:
            finalPositionY_ += m.bottom;
            break;
        case Align::PARENT_BOTTOM_RIGHT:
        case Align::LEFT_OF_BOTTOM_ALIGNED:
        case Align::ABOVE_RIGHT_ALIGNED:
            finalPositionX_ -= m.right;
            finalPositionY_ += m.bottom;
            break;
        // Reached by alignments centred on both axes and by values outside the enumeration, which
        // take no margin.
        default:
            break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    Vector<Widget*> widgets = collectWidgets(layout);
    const Size size = layout->getLayoutContentSize();
    // A chain of dependencies needs at most one pass per widget. If A follows B and B follows C,
    // in child order A, B, C, the first pass places C, the second B and the third A. The fixed
    // limit also ends the loop when widgets refer to each other in a circle; those keep their old
    // positions.
    const int passes = unlayoutChildCount_;
    for (int pass = 0; pass < passes; ++pass) {
        for (Widget* widget : widgets) {
            RelativeLayoutParameter* parameter = relativeParameter(widget);
            if (!parameter || parameter->isPlaced())
                continue;
            widget_ = widget;
            // Cleared so that a reference found for the previous widget is not taken for this
            // one's.
            relativeWidgetLP_ = nullptr;
            if (!calculatePositionFromAlign(widget, widgets, size))
                continue;
            applyAlignMargin(widget);
            widget->setPosition(Vec2(finalPositionX_, finalPositionY_));
            // Set after the move, since it lets siblings read this widget's boundaries, even later
            // in the same pass.
            parameter->setPlaced(true);
        }
    }
    widgets.clear();
    widget_ = nullptr;
}

}  // namespace engine::ui
