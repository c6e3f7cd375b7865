/*
 * Shows a percentage as the visible length of one renderer. Loading a picture ends in
 * setupTexture, which records the full picture size, fits the renderer to the widget and applies
 * percent_. totalLength_ is the length of a full bar in the widget's own coordinates, and a sliced
 * bar needs it before its width can be worked out. Size changes only raise barRendererAdaptDirty_;
 * adaptRenderers does the fitting later.
 */
#include "engine/ui/LoadingBar.h"

#include <new>

#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine::ui {

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& texture, float percent) {
    LoadingBar* bar = create();
    if (bar) {
        bar->loadTexture(texture);
        bar->setPercent(percent);
    }
    return bar;
}

void LoadingBar::initRenderer() {
    barRenderer_ = Scale9Sprite::create();
    barRenderer_->setScale9Enabled(false);
    addProtectedChild(barRenderer_, -1, -1);
    barRenderer_->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::loadTexture(const std::string& name, TextureResType type) {
    // An empty name keeps the present picture.
    if (name.empty())
        return;
    textureFile_ = name;
    renderBarTexType_ = type;
    if (type == TextureResType::PLIST)
        (void)barRenderer_->initFromFrameName(name);
    else if (type == TextureResType::LOCAL)
        (void)barRenderer_->initFromFile(name);
    // A widget that does not follow its picture's size but has no size yet takes the picture's, so
    // it is not laid out at zero.
    if (!ignoreSize_ && customSize_.equals(Size::ZERO))
        customSize_ = barRenderer_->getContentSize();
    setupTexture();
}

void LoadingBar::setupTexture() {
    // Read before updateProgressBar below, which works out the cut from this full size.
    barRendererTextureSize_ = barRenderer_->getContentSize();
    barRenderer_->setAnchorPoint(direction_ == Direction::RIGHT ? Vec2(1.0f, 0.5f) : Vec2(0.0f, 0.5f));
    handleSpriteFlipX();
    barRenderer_->setCapInsets(capInsets_);
    refreshDisplayedColorAndOpacity();
    barRendererScaleChangedWithSize();
    updateContentSizeWithRendererSize(barRendererTextureSize_);
    updateProgressBar();
    barRendererAdaptDirty_ = true;
}

void LoadingBar::handleSpriteFlipX() {
    if (scale9Enabled_)
        return;
    // A bar filling from the right mirrors the picture, so cutting the far end of the texture
    // rectangle removes what shows on the left.
    if (Sprite* image = barRenderer_->getSprite())
        image->setFlippedX(direction_ != Direction::LEFT);
}

void LoadingBar::setDirection(Direction direction) {
    if (direction == direction_)
        return;
    direction_ = direction;
    if (direction == Direction::RIGHT) {
        barRenderer_->setAnchorPoint(Vec2(1.0f, 0.5f));
        barRenderer_->setPosition(Vec2(totalLength_, getContentSize().height * 0.5f));
    } else {
        barRenderer_->setAnchorPoint(Vec2(0.0f, 0.5f));
        barRenderer_->setPosition(Vec2(0.0f, getContentSize().height * 0.5f));
    }
    handleSpriteFlipX();
}

void LoadingBar::setPercent(float percent) {
    if (percent > 100)
        percent = 100;
    if (percent <= 0 || percent != percent)  // NaN counts as empty
        percent = 0;
    if (percent == percent_)
        return;
    percent_ = percent;
    // With no length known yet the value is only stored; setupTexture applies it.
    if (totalLength_ > 0)
        updateProgressBar();
}

void LoadingBar::updateProgressBar() {
    if (scale9Enabled_) {
        // In slice mode the renderer itself is resized: 25 percent of a length of 200 gives a
        // width of 50.
        barRenderer_->setPreferredSize(Size(percent_ / 100.0f * totalLength_, getContentSize().height));
        return;
    }
    Sprite* image = barRenderer_->getSprite();
    if (!image)
        return;
    // The image is cut, not squeezed; mirrored for RIGHT, so it grows from the right edge.
    Rect rect = image->getTextureRect();
    // Taken from the full picture width, not from the present rectangle, so repeated cuts do not
    // add up. A picture 80 wide at 25 percent shows 20.
    rect.size.width = barRendererTextureSize_.width * (percent_ / 100.0f);
    image->setTextureRect(rect, image->isTextureRectRotated(), rect.size);
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (enabled == scale9Enabled_)
        return;
    // Set before the calls below, because the ignoreContentAdaptWithSize override reads it: while
    // it is true a request to ignore the size is refused, and once it is false the saved choice
    // can be restored.
    scale9Enabled_ = enabled;
    barRenderer_->setScale9Enabled(enabled);
    if (enabled) {
        const bool ignoreBefore = ignoreSize_;
        ignoreContentAdaptWithSize(false);
        // The call above has just overwritten prevIgnoreSize_ with false, so the earlier choice is
        // put back for when slicing is turned off.
        prevIgnoreSize_ = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize_);
    }
    setCapInsets(capInsets_);
    updateProgressBar();
    barRendererAdaptDirty_ = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    capInsets_ = Helper::restrictCapInsetRect(capInsets, barRendererTextureSize_);
    // Outside slice mode the insets are only kept; setScale9Enabled comes back here to hand them
    // over.
    if (scale9Enabled_)
        barRenderer_->setCapInsets(capInsets_);
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    if (scale9Enabled_ && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    prevIgnoreSize_ = ignore;
}

Node* LoadingBar::getVirtualRenderer() {
    return barRenderer_;
}

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    barRendererAdaptDirty_ = true;
}

void LoadingBar::adaptRenderers() {
    if (barRendererAdaptDirty_) {
        barRendererScaleChangedWithSize();
        barRendererAdaptDirty_ = false;
    }
}

void LoadingBar::barRendererScaleChangedWithSize() {
    const Size& size = getContentSize();
    if (unifySize_) {
        totalLength_ = size.width;
        setPercent(percent_);
    } else if (ignoreSize_) {
        if (scale9Enabled_)
            return;
        totalLength_ = barRendererTextureSize_.width;
        barRenderer_->setScale(1.0f);
    } else {
        totalLength_ = size.width;
        if (scale9Enabled_) {
            updateProgressBar();
            barRenderer_->setScale(1.0f);
        } else {
            // An empty picture would make the divisions below divide by zero.
            if (barRendererTextureSize_.width <= 0.0f || barRendererTextureSize_.height <= 0.0f) {
                barRenderer_->setScale(1.0f);
                return;
            }
            // The scale applies on top of the cut. A picture 80 wide in a widget 200 wide is
            // scaled by 2.5, so the 20 left at 25 percent cover 50, a quarter of the widget.
            barRenderer_->setScaleX(size.width / barRendererTextureSize_.width);
            barRenderer_->setScaleY(size.height / barRendererTextureSize_.height);
        }
    }
    // Position and anchor belong together: the renderer hangs from the edge the bar fills from.
    barRenderer_->setPosition(direction_ == Direction::RIGHT ? Vec2(totalLength_, size.height * 0.5f)
                                                             : Vec2(0.0f, size.height * 0.5f));
}

Widget* LoadingBar::createCloneInstance() {
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model)
        return;
    prevIgnoreSize_ = model->prevIgnoreSize_;
    setScale9Enabled(model->scale9Enabled_);
    if (Sprite* image = model->barRenderer_->getSprite()) {
        (void)barRenderer_->initFromFrame(image->getSpriteFrame());
        setupTexture();
    }
    setCapInsets(model->capInsets_);
    setPercent(model->percent_);
    setDirection(model->direction_);
}

}  // namespace engine::ui
