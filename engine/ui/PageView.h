// PageView: a list view whose items are pages as large as the view, side by side. A slow drag
// snaps to the page nearest the centre; a quick flick turns to the neighbouring page. Tracks the
// page at the view's centre. Reports no page event of its own (listeners use the list's).
#pragma once

#include "engine/ui/ListView.h"

namespace engine::ui {

class PageView : public ListView {
  public:
    // A release faster than this (points per second) turns the page instead of snapping.
    static constexpr float kFlickVelocity = 500.0f;

    static PageView* create();

    std::string getDescription() const override { return "PageView"; }
    bool init() override;
    void addPage(Widget* page) { pushBackCustomItem(page); }
    ptrdiff_t getCurrentPageIndex() const { return currentPageIndex_; }

    void remedyLayoutParameter(Widget* item) override;
    void moveInnerContainer(const Vec2& delta, bool canStartBounceBack) override;
    void handleReleaseLogic(Touch* touch) override;
    float getAutoScrollStopEpsilon() const override { return autoScrollStopEpsilon_; }

  protected:
    PageView() = default;
    Widget* createCloneInstance() override;

    ptrdiff_t currentPageIndex_ = -1;
    float autoScrollStopEpsilon_ = 0.001f;
};

}  // namespace engine::ui
