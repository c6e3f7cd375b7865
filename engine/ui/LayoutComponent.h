// LayoutComponent: a component named "__ui_layout" that pins, centres, stretches or sizes its
// owner node relative to the owner's parent. Only refreshLayout and the four moving setters
// change the owner; without a parent every setter just stores.
#pragma once

#include "engine/core/Vec2.h"
#include "engine/scene/Component.h"

namespace engine {
// Declares the state that ties a node to its parent's rectangle, held separately for x and y. Each
// axis combines an edge, two margins, a position fraction and a size rule. The setters fill these
// fields and refreshLayout reads them together, so a caller normally configures the component
// first and refreshes last.
class Node;
}

namespace engine::ui {

class LayoutComponent : public Component {
  public:
    // Shared by the constructor and bindLayoutComponent, so that a node's existing component is
    // found again.
    static constexpr const char* kComponentName = "__ui_layout";

    // The numbers are passed to a common per-axis routine: 1 must stay the near side and 2 the far
    // side in both enums.
    enum class HorizontalEdge : int { NONE = 0, LEFT = 1, RIGHT = 2, CENTER = 3 };
    enum class VerticalEdge : int { NONE = 0, BOTTOM = 1, TOP = 2, CENTER = 3 };

    static LayoutComponent* create();
    // The node's layout component, created and added when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);

    bool init() override { return true; }

    void setHorizontalEdge(HorizontalEdge edge);
    HorizontalEdge getHorizontalEdge() const { return horizontalEdge_; }
    void setVerticalEdge(VerticalEdge edge);
    VerticalEdge getVerticalEdge() const { return verticalEdge_; }
    // Margin setters store without moving the owner. A percentage setter that takes effect on the
    // same axis overwrites the value with the measured distance.
    void setLeftMargin(float margin) { leftMargin_ = margin; }
    float getLeftMargin() const { return leftMargin_; }
    void setRightMargin(float margin) { rightMargin_ = margin; }
    float getRightMargin() const { return rightMargin_; }
    void setTopMargin(float margin) { topMargin_ = margin; }
    float getTopMargin() const { return topMargin_; }
    void setBottomMargin(float margin) { bottomMargin_ = margin; }
    float getBottomMargin() const { return bottomMargin_; }

    void setPositionPercentXEnabled(bool enabled);
    bool isPositionPercentXEnabled() const { return usingPercentX_; }
    void setPositionPercentYEnabled(bool enabled);
    bool isPositionPercentYEnabled() const { return usingPercentY_; }
    // Takes a fraction of the parent's width, not a number out of 100.
    void setPositionPercentX(float percent);
    float getPositionPercentX() const { return percentX_; }
    void setPositionPercentY(float percent);
    float getPositionPercentY() const { return percentY_; }

    void setPercentWidthEnabled(bool enabled);
    bool isPercentWidthEnabled() const { return usingPercentWidth_; }
    void setPercentHeightEnabled(bool enabled);
    bool isPercentHeightEnabled() const { return usingPercentHeight_; }
    void setPercentContentSizeEnabled(bool enabled);
    void setPercentWidth(float percent);
    float getPercentWidth() const { return percentWidth_; }
    void setPercentHeight(float percent);
    float getPercentHeight() const { return percentHeight_; }
    void setPercentContentSize(const Vec2& percent);
    void setStretchWidthEnabled(bool enabled);
    bool isStretchWidthEnabled() const { return stretchWidth_; }
    void setStretchHeightEnabled(bool enabled);
    bool isStretchHeightEnabled() const { return stretchHeight_; }

    // Applies edges, margins, percentages and stretching to the owner, then to its subtree.
    void refreshLayout();

  protected:
    // Protected, so outside code obtains instances through create or bindLayoutComponent.
    LayoutComponent();
    Node* parentOfOwner() const;
    void updateHorizontalMargins();
    void updateVerticalMargins();

    HorizontalEdge horizontalEdge_ = HorizontalEdge::NONE;
    VerticalEdge verticalEdge_ = VerticalEdge::NONE;
    // Distances from the owner's sides to the matching sides of the parent. They turn negative
    // when the owner reaches past the parent.
    float leftMargin_ = 0.0f;
    float rightMargin_ = 0.0f;
    float bottomMargin_ = 0.0f;
    float topMargin_ = 0.0f;
    bool usingPercentX_ = false;
    // Also places the owner when the horizontal edge is CENTER and stretching is off, even if
    // usingPercentX_ is false.
    float percentX_ = 0.0f;
    bool usingPercentY_ = false;
    float percentY_ = 0.0f;
    // With a CENTER edge, stretching takes the size from the margins; with the other edges it
    // takes it from the percentage.
    bool stretchWidth_ = false;
    bool stretchHeight_ = false;
    // Fraction of the parent's width, kept while percentage width is off so that it applies once
    // enabled.
    float percentWidth_ = 0.0f;
    bool usingPercentWidth_ = false;
    float percentHeight_ = 0.0f;
    bool usingPercentHeight_ = false;
};

}  // namespace engine::ui
