// Slider: a horizontal bar, a progress bar growing from its left end and a ball dragged along it.
// The value is an integer percent from 0 to a maximum of 100. Bars are nine-slice sprites, the ball
// three sprites under one node; all are protected children.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

class Scale9Sprite;

// The renderer pointers start null and initRenderer fills them. The loaders and setPercent use
// them unchecked, so they need an initialized slider, which is what create returns.
class Slider : public Widget {
  public:
    // The numbers reach the generic callback as plain ints, so changing them changes what its
    // listeners receive. A press sends BALL_DOWN, moves send PERCENT_CHANGED, and a release sends
    // PERCENT_CHANGED and then BALL_UP.
    enum class EventType : int { PERCENT_CHANGED = 0, BALL_DOWN = 1, BALL_UP = 2, BALL_CANCELLED = 3 };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();

    std::string getDescription() const override { return "Slider"; }
    bool init() override { return Widget::init(); }

    void loadBarTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setBarCapInsets(const Rect& capInsets);
    void setProgressBarCapInsets(const Rect& capInsets);
    // Values outside 0 to the maximum are clamped, and no event is sent.
    void setPercent(int percent);
    int getPercent() const { return percent_; }
    int getMaxPercent() const { return maxPercent_; }
    // Holds one listener: a second call replaces the first, and an empty function removes it.
    void addEventListener(const ccSliderCallback& callback) { sliderEventListener_ = callback; }
    // In points, and 0 until the first fit.
    float getBarLength() const { return barLength_; }
    Node* getSlidBallRenderer() const { return slidBallRenderer_; }
    Sprite* getSlidBallNormalRenderer() const { return slidBallNormalRenderer_; }
    Scale9Sprite* getProgressBarRenderer() const { return progressBarRenderer_; }
    // The value a touch at this world point gives (before truncation and clamping).
    float getPercentWithBallPos(const Vec2& point) const;

    bool hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

  protected:
    Slider();
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    void setupBarTexture();
    void setupProgressBarTexture();
    void loadBallTexture(Sprite* sprite, const std::string& name, TextureResType type);
    void percentFromTouch(const Vec2& point);
    void notifyEvent(EventType event);

    Scale9Sprite* barRenderer_ = nullptr;          // protected child
    Scale9Sprite* progressBarRenderer_ = nullptr;  // protected child
    // Sizes of the uncut images, taken when an image is set. They are the divisors for stretching,
    // so the fits check them for zero first.
    Size barTextureSize_;
    Size progressBarTextureSize_;
    Sprite* slidBallNormalRenderer_ = nullptr;    // child of the ball node
    Sprite* slidBallPressedRenderer_ = nullptr;   // child of the ball node
    Sprite* slidBallDisabledRenderer_ = nullptr;  // child of the ball node
    Node* slidBallRenderer_ = nullptr;            // protected child
    // Written by barRendererScaleChangedWithSize alone. Code that changes the slider's size must
    // lead to that fit, or touches and ball positions use the old width.
    float barLength_ = 0;
    // Stays within 0 and maxPercent_, since setPercent clamps before storing.
    int percent_ = 0;
    // Must not be 0: setPercent divides by it.
    int maxPercent_ = 100;
    bool scale9Enabled_ = false;
    // The ignoreSize_ setting that comes back when nine-slice is turned off.
    bool prevIgnoreSize_ = true;
    // Added to the normal ball's scale, not multiplied with it: 1.0 becomes 1.1 while pressed.
    float zoomScale_ = 0.1f;
    float sliderBallNormalTextureScaleX_ = 1.0f;
    float sliderBallNormalTextureScaleY_ = 1.0f;
    // Means that a name was given for the picture, not that its load succeeded.
    bool isSliderBallPressedTextureLoaded_ = false;
    bool isSliderBallDisabledTexturedLoaded_ = false;
    // Already limited to the image size at the time of the call, and kept while nine-slice is off.
    Rect capInsetsBarRenderer_;
    Rect capInsetsProgressBarRenderer_;
    ccSliderCallback sliderEventListener_;
    TextureResType barTexType_ = TextureResType::LOCAL;
    TextureResType progressBarTexType_ = TextureResType::LOCAL;
    TextureResType ballNTexType_ = TextureResType::LOCAL;
    TextureResType ballPTexType_ = TextureResType::LOCAL;
    TextureResType ballDTexType_ = TextureResType::LOCAL;
    // Both start true so that the first adaptRenderers call fits the bars and gives barLength_ its
    // value.
    bool barRendererAdaptDirty_ = true;
    bool progressBarRendererDirty_ = true;
    std::string textureFile_;
    std::string progressBarTextureFile_;
    std::string slidBallNormalTextureFile_;
    std::string slidBallPressedTextureFile_;
    std::string slidBallDisabledTextureFile_;
};

}  // namespace engine::ui
