// ScrollViewBar: the thin rounded indicator of a scroll view, along its right edge (vertical) or
// bottom edge (horizontal). Its length shows how much of the inner container is visible, it shrinks
// while the container is pulled past an edge and fades out after scrolling. Drawn from two white
// pictures made in code (a 12 x 6 half disc and a 12 x 1 row). The view is not retained.
#pragma once

#include "engine/scene/ProtectedNode.h"
#include "engine/ui/ScrollView.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

class ScrollViewBar : public ProtectedNode {
  public:
    static constexpr const char* kHalfCircleImageKey = "/__halfCircleImage";
    static constexpr const char* kBodyImageKey = "/__bodyImage";
    static constexpr int kImageWidth = 12;
    static constexpr int kHalfCircleHeight = 6;
    static constexpr int kBodyHeight = 1;

    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);

    void onEnter() override;
    void update(float dt) override;
    // The update only fades the bar out once a scroll has ended.
    bool isUpdateBusy() const override {
        return (autoHideEnabled_ && autoHideRemainingTime_ > 0 && !touching_) || componentsUpdateBusy();
    }
    uint8_t getOpacity() const override { return opacity_; }
    void setOpacity(uint8_t opacity) override { opacity_ = opacity; }
    bool init() override;
    virtual void onScrolled(const Vec2& outOfBoundary);

    void setPositionFromCorner(const Vec2& position);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    void setAutoHideEnabled(bool enabled);
    bool isAutoHideEnabled() const { return autoHideEnabled_; }
    void setAutoHideTime(float seconds) { autoHideTime_ = seconds; }
    float getAutoHideTime() const { return autoHideTime_; }
    void onTouchBegan();
    void onTouchEnded();

    // The length of the body (points, along the bar) and the opacity actually drawn.
    float getLength() const { return length_; }
    uint8_t getDrawnOpacity() const { return ProtectedNode::getOpacity(); }
    Sprite* getBody() const { return body_; }

  protected:
    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);
    void setDrawnOpacity(uint8_t opacity) { ProtectedNode::setOpacity(opacity); }
    void setLength(float length);

    ScrollView* parent_;  // not retained: the view owns the bar
    ScrollView::Direction direction_;
    Sprite* upperHalfCircle_ = nullptr;  // protected child
    Sprite* lowerHalfCircle_ = nullptr;  // protected child
    Sprite* body_ = nullptr;             // protected child
    uint8_t opacity_ = 102;
    float marginFromBoundary_ = 20.0f;
    float marginForLength_ = 20.0f;
    bool touching_ = false;
    bool autoHideEnabled_ = true;
    float autoHideTime_ = 0.2f;
    float autoHideRemainingTime_ = 0.0f;
    float length_ = 0.0f;
};

}  // namespace engine::ui
