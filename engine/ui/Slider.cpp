/*
 * Turns touches and setPercent calls into one integer value and shows it with a bar, a progress
 * bar and a ball. A touch point passes through getPercentWithBallPos and percentFromTouch into
 * setPercent, which moves the ball and shortens the progress bar; the touch handlers then tell the
 * listeners. New images, new sizes and nine-slice changes mark the affected bars dirty, and
 * adaptRenderers refits them later. The bar's fit stores barLength_, the scale between points and
 * percent in both directions, so until that first fit the ball stays at x 0 and touches give 0.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/RefPtr.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine::ui {

Slider::Slider() = default;

// Returns null if allocation or init fails. Otherwise the slider is autoreleased, so the caller
// must retain it or give it a parent to keep it.
Slider* Slider::create() {
    auto* slider = new (std::nothrow) Slider();
    if (slider && slider->init()) {
        slider->setTouchEnabled(true);
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

void Slider::initRenderer() {
    barRenderer_ = Scale9Sprite::create();
    progressBarRenderer_ = Scale9Sprite::create();
    barRenderer_->setScale9Enabled(false);
    progressBarRenderer_->setScale9Enabled(false);
    // The left-middle anchor fixes the left end at x 0, so a change of width moves the right end
    // alone.
    progressBarRenderer_->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(barRenderer_, -2, -1);
    addProtectedChild(progressBarRenderer_, -2, -1);

    slidBallNormalRenderer_ = Sprite::create();
    slidBallPressedRenderer_ = Sprite::create();
    slidBallPressedRenderer_->setVisible(false);
    slidBallDisabledRenderer_ = Sprite::create();
    slidBallDisabledRenderer_->setVisible(false);
    // One node carries the three ball pictures: setPercent moves the node, and the press looks
    // switch which picture shows without touching positions.
    slidBallRenderer_ = Node::create();
    slidBallRenderer_->addChild(slidBallNormalRenderer_);
    slidBallRenderer_->addChild(slidBallPressedRenderer_);
    slidBallRenderer_->addChild(slidBallDisabledRenderer_);
    // Without the cascade, a color or opacity set on the ball node would not reach the sprites
    // that draw it.
    slidBallRenderer_->setCascadeColorEnabled(true);
    slidBallRenderer_->setCascadeOpacityEnabled(true);
    addProtectedChild(slidBallRenderer_, -1, -1);
}

// ---- images ----

void Slider::loadBarTexture(const std::string& name, TextureResType type) {
    textureFile_ = name;
    barTexType_ = type;
    if (name.empty())
        barRenderer_->resetRender();
    else if (type == TextureResType::LOCAL)
        (void)barRenderer_->initFromFile(name);
    else if (type == TextureResType::PLIST)
        (void)barRenderer_->initFromFrameName(name);
    // A slider that keeps its own size but has none yet takes the image's: with customSize_ 0 x 0,
    // a 200 x 20 image makes it 200 x 20.
    if (!ignoreSize_ && customSize_.equals(Size::ZERO))
        customSize_ = barRenderer_->getContentSize();
    setupBarTexture();
}

// Both bars are marked because the progress bar is fitted to the slider's size, which a new bar
// image can change.
void Slider::setupBarTexture() {
    refreshDisplayedColorAndOpacity();
    barRendererAdaptDirty_ = true;
    progressBarRendererDirty_ = true;
    updateContentSizeWithRendererSize(barRenderer_->getContentSize());
    // The divisor for the scales in barRendererScaleChangedWithSize, so it has to be read again
    // after each image change.
    barTextureSize_ = barRenderer_->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& name, TextureResType type) {
    progressBarTextureFile_ = name;
    progressBarTexType_ = type;
    if (name.empty())
        progressBarRenderer_->resetRender();
    else if (type == TextureResType::LOCAL)
        (void)progressBarRenderer_->initFromFile(name);
    else if (type == TextureResType::PLIST)
        (void)progressBarRenderer_->initFromFrameName(name);
    setupProgressBarTexture();
}

void Slider::setupProgressBarTexture() {
    refreshDisplayedColorAndOpacity();
    progressBarRenderer_->setAnchorPoint(Vec2(0.0f, 0.5f));
    // Recorded while the new image is still uncut. setPercent takes its share from this width, not
    // from the current rect, so repeated cuts do not add up.
    progressBarTextureSize_ = progressBarRenderer_->getContentSize();
    progressBarRendererDirty_ = true;
}

// Shared by the three ball pictures. No bar is marked dirty, since the ball is not fitted to the
// slider's size.
void Slider::loadBallTexture(Sprite* sprite, const std::string& name, TextureResType type) {
    if (name.empty())
        sprite->init();
    else if (type == TextureResType::LOCAL)
        sprite->setTexture(name);
    else if (type == TextureResType::PLIST)
        sprite->setSpriteFrame(name);
    refreshDisplayedColorAndOpacity();
}

void Slider::loadSlidBallTextureNormal(const std::string& name, TextureResType type) {
    slidBallNormalTextureFile_ = name;
    ballNTexType_ = type;
    loadBallTexture(slidBallNormalRenderer_, name, type);
}

void Slider::loadSlidBallTexturePressed(const std::string& name, TextureResType type) {
    slidBallPressedTextureFile_ = name;
    // Chooses the pressed look: with a picture the sprites are swapped, without one the normal
    // ball is enlarged. Loading an empty name returns to the enlarged look.
    isSliderBallPressedTextureLoaded_ = !name.empty();
    ballPTexType_ = type;
    loadBallTexture(slidBallPressedRenderer_, name, type);
}

void Slider::loadSlidBallTextureDisabled(const std::string& name, TextureResType type) {
    slidBallDisabledTextureFile_ = name;
    // Without a picture of its own, the disabled look is the normal ball drawn with the gray
    // program.
    isSliderBallDisabledTexturedLoaded_ = !name.empty();
    ballDTexType_ = type;
    loadBallTexture(slidBallDisabledRenderer_, name, type);
}

// ---- nine-slice ----

void Slider::setScale9Enabled(bool enabled) {
    // A repeated enable must stop here: it would read ignoreSize_ as already false and overwrite
    // the setting saved for the later disable.
    if (enabled == scale9Enabled_)
        return;
    // Set before the calls below, which read it: ignoreContentAdaptWithSize refuses true while it
    // is on, so a disable could not restore a saved true.
    scale9Enabled_ = enabled;
    barRenderer_->setScale9Enabled(enabled);
    progressBarRenderer_->setScale9Enabled(enabled);
    if (enabled) {
        // The call below stores false in prevIgnoreSize_, so the earlier setting is read first and
        // put back afterwards. If it was true, a later disable passes true again.
        const bool ignoreBefore = ignoreSize_;
        ignoreContentAdaptWithSize(false);
        prevIgnoreSize_ = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize_);
    }
    // Sent again through the setters, which limit the insets to the current image size and pass
    // them on only in nine-slice mode.
    setBarCapInsets(capInsetsBarRenderer_);
    setProgressBarCapInsets(capInsetsProgressBarRenderer_);
    barRendererAdaptDirty_ = true;
    progressBarRendererDirty_ = true;
}

// In nine-slice mode the slider's size is given from outside, so a request to follow the image is
// dropped, and not remembered for later either.
void Slider::ignoreContentAdaptWithSize(bool ignore) {
    if (scale9Enabled_ && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    prevIgnoreSize_ = ignore;
}

// The limited insets are stored even when nine-slice is off; setScale9Enabled hands them over once
// it is turned on.
void Slider::setBarCapInsets(const Rect& capInsets) {
    capInsetsBarRenderer_ = Helper::restrictCapInsetRect(capInsets, barRenderer_->getContentSize());
    if (scale9Enabled_)
        barRenderer_->setCapInsets(capInsetsBarRenderer_);
}

void Slider::setProgressBarCapInsets(const Rect& capInsets) {
    capInsetsProgressBarRenderer_ =
        Helper::restrictCapInsetRect(capInsets, progressBarRenderer_->getContentSize());
    if (scale9Enabled_)
        progressBarRenderer_->setCapInsets(capInsetsProgressBarRenderer_);
}

// ---- value ----

void Slider::setPercent(int percent) {
    // Sends no event; the touch handlers do that. With 25 percent, a barLength_ of 200 and an
    // image 100 wide, the ball goes to x 50 and the image is cut to 25, which the fitted scale of
    // 2 draws 50 wide, ending at the ball's position.
    percent_ = std::clamp(percent, 0, maxPercent_);
    // Divided as double: an integer division would give 0 for every value below the maximum.
    const auto ratio = static_cast<float>(static_cast<double>(percent_) / maxPercent_);
    const float distance = barLength_ * ratio;
    slidBallRenderer_->setPosition(Vec2(distance, getContentSize().height * 0.5f));
    // A nine-slice bar is resized instead of cut, which keeps its end caps whole.
    if (scale9Enabled_) {
        progressBarRenderer_->setPreferredSize(Size(distance, getContentSize().height));
        return;
    }
    Sprite* image = progressBarRenderer_->getSprite();
    if (!image)
        return;
    // The image is cut from the right, not squeezed.
    Rect rect = image->getTextureRect();
    rect.size.width = progressBarTextureSize_.width * ratio;
    // The rotation flag is passed back unchanged, since a frame packed rotated in its atlas would
    // otherwise be read from the wrong area.
    image->setTextureRect(rect, image->isTextureRectRotated(), rect.size);
}

// Calls Widget's hitTest by name because the slider's own leaves the local point unfilled. The hit
// result is dropped: a finger dragged off the slider still sets a value.
float Slider::getPercentWithBallPos(const Vec2& point) const {
    Vec3 local;
    (void)Widget::hitTest(point, hittedByCamera_, &local);
    // Before the first fit the bar has no length: a touch then means 0, never a division by 0.
    if (barLength_ <= 0.0f)
        return 0.0f;
    // With a barLength_ of 200, a local x of 50 gives 25, and an x of -20 gives -10, which
    // percentFromTouch brings back to 0.
    return local.x / barLength_ * static_cast<float>(maxPercent_);
}

void Slider::percentFromTouch(const Vec2& point) {
    const float value = getPercentWithBallPos(point);
    // Infinity and NaN cannot be cast to int. Positive infinity gives the maximum; negative
    // infinity and NaN fail the comparison and give 0.
    if (!std::isfinite(value)) {
        setPercent(value > 0 ? maxPercent_ : 0);
        return;
    }
    // Casting a float outside the int range is undefined, so the value is narrowed first and
    // setPercent does the exact clamp: 250 becomes 101, then 100. The cast drops the fraction, so
    // 33.9 gives 33.
    const float clamped = std::clamp(value, -1.0f, static_cast<float>(maxPercent_) + 1.0f);
    setPercent(static_cast<int>(clamped));
}

// ---- touches ----

bool Slider::hitTest(const Vec2& point, const Camera* camera, Vec3*) const {
    // The ball is tested as well as the bar because it can stick out past the bar's ends and
    // height. The normal picture's rectangle counts in all press states, even while another
    // picture is shown. The hit point parameter is left unfilled.
    const Size& ball = slidBallNormalRenderer_->getContentSize();
    if (isScreenPointInRect(point, camera, slidBallNormalRenderer_->getWorldToNodeTransform(),
                            Rect(0, 0, ball.width, ball.height), nullptr))
        return true;
    const Size& bar = barRenderer_->getContentSize();
    return isScreenPointInRect(point, camera, barRenderer_->getWorldToNodeTransform(),
                               Rect(0, 0, bar.width, bar.height), nullptr);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    // The base handler runs first, as hit_ and touchBeganPosition_ are read after it. The press
    // already moves the ball to the finger but sends BALL_DOWN alone, so a listener that follows
    // the value has to read it on that event too.
    const bool pass = Widget::onTouchBegan(touch, event);
    if (hit_) {
        percentFromTouch(touchBeganPosition_);
        notifyEvent(EventType::BALL_DOWN);
    }
    return pass;
}

void Slider::onTouchMoved(Touch* touch, Event*) {
    // Holds the slider until the method ends, in case a listener drops the last other reference.
    // PERCENT_CHANGED goes out for each move, even if the whole number stayed the same.
    RefPtr<Ref> keep(this);
    touchMovePosition_ = touch->getLocation();
    percentFromTouch(touchMovePosition_);
    notifyEvent(EventType::PERCENT_CHANGED);
}

// The slider lives to the end of each handler: a PERCENT_CHANGED listener may remove it before
// BALL_UP is sent.
void Slider::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Ref> keep(this);
    Widget::onTouchEnded(touch, event);
    // Sent without comparing values, so a listener gets the final percent even after a press with
    // no move.
    notifyEvent(EventType::PERCENT_CHANGED);
    notifyEvent(EventType::BALL_UP);
}

// A value changed during the drag is not put back here, and BALL_CANCELLED goes out without a
// PERCENT_CHANGED.
void Slider::onTouchCancelled(Touch* touch, Event* event) {
    Widget::onTouchCancelled(touch, event);
    notifyEvent(EventType::BALL_CANCELLED);
}

// The generic callback gets the real event type (not always 0), so a listener can tell a ball
// release from a value change.
void Slider::notifyEvent(EventType event) {
    // Copies of the callbacks run, so a listener may replace or clear them during its call.
    RefPtr<Ref> keep(this);
    if (auto listener = sliderEventListener_)
        listener(this, event);
    // Read after the first listener has returned, so a listener that clears eventCallback_ also
    // stops this call.
    if (auto callback = eventCallback_)
        callback(this, static_cast<int>(event));
}

// ---- sizes and fitting ----

Node* Slider::getVirtualRenderer() {
    // The bar image alone stands for the slider's natural size; the progress bar and the ball do
    // not count.
    return barRenderer_;
}

Size Slider::getVirtualRendererSize() const {
    return barRenderer_->getContentSize();
}

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    barRendererAdaptDirty_ = true;
    progressBarRendererDirty_ = true;
}

// The bar goes first: its fit sets barLength_, which the progress bar's fit uses through
// setPercent.
void Slider::adaptRenderers() {
    if (barRendererAdaptDirty_) {
        barRendererScaleChangedWithSize();
        barRendererAdaptDirty_ = false;
    }
    if (progressBarRendererDirty_) {
        progressBarRendererScaleChangedWithSize();
        progressBarRendererDirty_ = false;
    }
}

void Slider::barRendererScaleChangedWithSize() {
    const Size& size = getContentSize();
    // The length is the slider's width, not the image's, and must be set before the setPercent
    // call at the end.
    barLength_ = size.width;
    if (unifySize_) {
        barRenderer_->setPreferredSize(size);
    } else if (ignoreSize_) {
        // Here the slider takes its size from the image, so no stretching is needed.
        barRenderer_->setScale(1.0f);
    } else if (scale9Enabled_) {
        barRenderer_->setPreferredSize(size);
        // Clears a stretch left by an earlier fit without nine-slice, which would otherwise
        // multiply the preferred size.
        barRenderer_->setScale(1.0f);
    } else if (barTextureSize_.width <= 0.0f || barTextureSize_.height <= 0.0f) {
        barRenderer_->setScale(1.0f);
    } else {
        // A 100 x 10 image in a 200 x 30 slider gets the scales 2 and 3.
        barRenderer_->setScaleX(size.width / barTextureSize_.width);
        barRenderer_->setScaleY(size.height / barTextureSize_.height);
    }
    barRenderer_->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    // The ball's position is in points, so a new length needs it set again: at 50 percent, growing
    // from 200 to 300 moves it from x 100 to x 150.
    setPercent(percent_);
}

void Slider::progressBarRendererScaleChangedWithSize() {
    const Size& size = getContentSize();
    const bool hasImage = progressBarTextureSize_.width > 0.0f && progressBarTextureSize_.height > 0.0f;
    if (unifySize_) {
        progressBarRenderer_->setPreferredSize(size);
    } else if (ignoreSize_) {
        // A zero-sized image keeps scale 1 rather than dividing by zero.
        if (!scale9Enabled_ && hasImage) {
            // Stretched even when the slider follows its bar image, because the progress image may
            // have another size than the bar's.
            progressBarRenderer_->setScaleX(size.width / progressBarTextureSize_.width);
            progressBarRenderer_->setScaleY(size.height / progressBarTextureSize_.height);
        }
    } else if (scale9Enabled_) {
        progressBarRenderer_->setPreferredSize(size);
        progressBarRenderer_->setScale(1.0f);
    } else if (!hasImage) {
        progressBarRenderer_->setScale(1.0f);
        return;
    } else {
        progressBarRenderer_->setScaleX(size.width / progressBarTextureSize_.width);
        progressBarRenderer_->setScaleY(size.height / progressBarTextureSize_.height);
    }
    progressBarRenderer_->setPosition(Vec2(0.0f, size.height * 0.5f));
    // The nine-slice branch above set the full width; this brings it back to the share the value
    // calls for.
    setPercent(percent_);
}

// ---- press looks ----

void Slider::onPressStateChangedToNormal() {
    slidBallNormalRenderer_->setVisible(true);
    slidBallPressedRenderer_->setVisible(false);
    slidBallDisabledRenderer_->setVisible(false);
    // Program and scale are reset too, as the disabled look may have left the ball gray and the
    // pressed look enlarged.
    slidBallNormalRenderer_->setGLProgramState(getNormalProgramState());
    slidBallNormalRenderer_->setScale(sliderBallNormalTextureScaleX_, sliderBallNormalTextureScaleY_);
}

void Slider::onPressStateChangedToPressed() {
    slidBallNormalRenderer_->setGLProgramState(getNormalProgramState());
    if (isSliderBallPressedTextureLoaded_) {
        slidBallNormalRenderer_->setVisible(false);
        slidBallPressedRenderer_->setVisible(true);
        slidBallDisabledRenderer_->setVisible(false);
    } else {
        slidBallNormalRenderer_->setScale(sliderBallNormalTextureScaleX_ + zoomScale_,
                                          zoomScale_ + sliderBallNormalTextureScaleY_);
    }
}

void Slider::onPressStateChangedToDisabled() {
    if (isSliderBallDisabledTexturedLoaded_) {
        slidBallNormalRenderer_->setVisible(false);
        slidBallDisabledRenderer_->setVisible(true);
    } else {
        slidBallNormalRenderer_->setGLProgramState(getGrayProgramState());
        slidBallNormalRenderer_->setVisible(true);
    }
    // A slider disabled in mid-press would otherwise keep the enlarged ball.
    slidBallNormalRenderer_->setScale(sliderBallNormalTextureScaleX_, sliderBallNormalTextureScaleY_);
    slidBallPressedRenderer_->setVisible(false);
}

// ---- cloning ----

Widget* Slider::createCloneInstance() {
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model)
        return;
    prevIgnoreSize_ = model->prevIgnoreSize_;
    setScale9Enabled(model->scale9Enabled_);
    // The pictures come from the model's current frames, not from a second load by name.
    if (Sprite* bar = model->barRenderer_->getSprite()) {
        (void)barRenderer_->initFromFrame(bar->getSpriteFrame());
        setupBarTexture();
    }
    if (Sprite* progress = model->progressBarRenderer_->getSprite()) {
        (void)progressBarRenderer_->initFromFrame(progress->getSpriteFrame());
        setupProgressBarTexture();
    }
    slidBallNormalRenderer_->setSpriteFrame(model->slidBallNormalRenderer_->getSpriteFrame());
    refreshDisplayedColorAndOpacity();
    slidBallPressedRenderer_->setSpriteFrame(model->slidBallPressedRenderer_->getSpriteFrame());
    refreshDisplayedColorAndOpacity();
    slidBallDisabledRenderer_->setSpriteFrame(model->slidBallDisabledRenderer_->getSpriteFrame());
    refreshDisplayedColorAndOpacity();
    setPercent(model->percent_);
    maxPercent_ = model->maxPercent_;
    // Setting frames directly bypasses the loaders that keep these flags, so they are copied by
    // hand; otherwise the clone would zoom or gray its normal ball instead of showing its
    // pictures.
    isSliderBallPressedTextureLoaded_ = model->isSliderBallPressedTextureLoaded_;
    isSliderBallDisabledTexturedLoaded_ = model->isSliderBallDisabledTexturedLoaded_;
    // The clone calls copies of the model's listeners and passes itself as the sender.
    sliderEventListener_ = model->sliderEventListener_;
    eventCallback_ = model->eventCallback_;
}

}  // namespace engine::ui
