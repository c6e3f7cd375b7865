/*
 * Draws a scroll bar from three sprites, a stretched body with a half disc at each end, using two
 * white pictures computed in code and shared through the texture cache. Each scroll goes through
 * onScrolled, which derives the bar's length and place from the sizes of the view and its inner
 * container and, with auto-hide on, restores full opacity and restarts the countdown. The
 * per-frame update then runs that countdown down and fades the bar, pausing while a touch is held.
 * Margins are only stored when set and show at the next onScrolled.
 */
#include "engine/ui/ScrollViewBar.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

namespace engine::ui {

namespace {

// The pictures are white so that this tint, multiplied in, gives the final colour.
constexpr Color3B kBarColor(52, 65, 87);

// White RGBA pixels, rows from the top. The half disc is centred on the bottom row's middle, so the
// flat side lies on the anchor line (0.5, 0) where it meets the body.
std::vector<unsigned char> barPixels(bool halfCircle) {
    const int width = ScrollViewBar::kImageWidth;
    const int height = halfCircle ? ScrollViewBar::kHalfCircleHeight : ScrollViewBar::kBodyHeight;
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 0);
    const float radius = width / 2.0f;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            float alpha = 1.0f;
            if (halfCircle) {
                // Adding 0.5 measures from the pixel's centre. The bottom row's centre lies 0.5
                // above the flat side. A centre exactly one radius away gets alpha 0.5; half a
                // pixel nearer gives 1 and half a pixel further gives 0.
                const float dx = x + 0.5f - radius;
                const float dy = (height - row) - 0.5f;
                // A one-pixel soft edge keeps the disc round when scaled.
                alpha = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            }
            unsigned char* p = &pixels[static_cast<size_t>((row * width + x) * 4)];
            // Adding 0.5 rounds to nearest instead of cutting off: alpha 0.5 gives 128, not 127.
            const auto a = static_cast<unsigned char>(alpha * 255.0f + 0.5f);
            p[0] = p[1] = p[2] = a;  // premultiplied white
            p[3] = a;
        }
    }
    return pixels;
}

Texture2D* barTexture(bool halfCircle) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    const char* key = halfCircle ? ScrollViewBar::kHalfCircleImageKey : ScrollViewBar::kBodyImageKey;
    // The pixels are computed only on a cache miss, so both half discs, and later bars, share one
    // texture for as long as the cache keeps it.
    if (Texture2D* cached = cache->getTextureForKey(key))
        return cached;
    const std::vector<unsigned char> pixels = barPixels(halfCircle);
    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(
            pixels.data(), static_cast<std::int64_t>(pixels.size()), ScrollViewBar::kImageWidth,
            halfCircle ? ScrollViewBar::kHalfCircleHeight : ScrollViewBar::kBodyHeight, 8, true))
        texture = cache->addImage(image, key);
    // Gives up the reference from new whether or not the upload worked. The pixel buffer outlives
    // this call, so the image never points at freed memory.
    image->release();
    return texture;
}

// Without a GL context the pictures cannot be uploaded; the bar then keeps its geometry rules
// with texture-less sprites.
Sprite* barSprite(bool halfCircle) {
    Texture2D* texture = barTexture(halfCircle);
    Sprite* sprite = texture ? Sprite::createFromTexture(texture) : Sprite::create();
    // An empty sprite has no size, so the picture's size is set by hand; getWidth() and the
    // scaling in setLength() rely on it.
    if (sprite && !texture)
        sprite->setContentSize(Size(ScrollViewBar::kImageWidth, halfCircle ? ScrollViewBar::kHalfCircleHeight
                                                                           : ScrollViewBar::kBodyHeight));
    return sprite;
}

}  // namespace

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : parent_(parent), direction_(direction) {
    // Colour and opacity are set on the bar alone, and cascading carries them to the three
    // sprites.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction) {
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (bar && bar->init()) {
        // The caller gets an autoreleased bar and must add it to a node or retain it to keep it.
        // On failure the bar is deleted here and null is returned.
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

bool ScrollViewBar::init() {
    if (!ProtectedNode::init())
        return false;
    upperHalfCircle_ = barSprite(true);
    lowerHalfCircle_ = barSprite(true);
    body_ = barSprite(false);
    if (!upperHalfCircle_ || !lowerHalfCircle_ || !body_)
        return false;
    upperHalfCircle_->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(upperHalfCircle_);
    // Flipping about the anchor on the flat side makes this half disc hang below the body's lower
    // end.
    lowerHalfCircle_->setScaleY(-1.0f);
    lowerHalfCircle_->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(lowerHalfCircle_);
    body_->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(body_);
    setColor(kBarColor);
    // Gives the bar its first length and place. With auto-hide on it also shows the bar and starts
    // the countdown, so the two lines after it must follow, to leave the bar hidden until a real
    // scroll.
    onScrolled(Vec2::ZERO);
    setDrawnOpacity(0);
    autoHideRemainingTime_ = 0;
    // The bar is built upright; a quarter turn clockwise makes its upward growth run to the right,
    // so setLength() works for both directions.
    if (direction_ == ScrollView::Direction::HORIZONTAL)
        setRotation(90);
    return true;
}

void ScrollViewBar::onEnter() {
    const RefPtr<ScrollViewBar> hold = holdWhileAlive(this);  // the callbacks below may remove it
    ProtectedNode::onEnter();
    scheduleUpdate();
}

// The meaning of x and y swaps with the direction. (20, 5) puts a vertical bar 20 in from the
// right edge with 5 free at each end, and a horizontal bar 5 above the bottom edge with 20 free at
// each end.
void ScrollViewBar::setPositionFromCorner(const Vec2& position) {
    if (direction_ == ScrollView::Direction::VERTICAL) {
        marginFromBoundary_ = position.x;
        marginForLength_ = position.y;
    } else {
        marginForLength_ = position.x;
        marginFromBoundary_ = position.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const {
    return direction_ == ScrollView::Direction::VERTICAL ? Vec2(marginFromBoundary_, marginForLength_)
                                                         : Vec2(marginForLength_, marginFromBoundary_);
}

void ScrollViewBar::setWidth(float width) {
    const float scale = width / kImageWidth;
    body_->setScaleX(scale);
    // The half discs scale equally on both axes to stay round, while the body changes only in x so
    // its length is kept. The negative scale keeps the lower one flipped; its left and right
    // halves mirror each other, so the flip in x does not show.
    upperHalfCircle_->setScale(scale);
    lowerHalfCircle_->setScale(-scale);
}

float ScrollViewBar::getWidth() const {
    return body_->getBoundingBox().size.width;
}

void ScrollViewBar::setAutoHideEnabled(bool enabled) {
    autoHideEnabled_ = enabled;
    setDrawnOpacity(!autoHideEnabled_ && !touching_ && autoHideRemainingTime_ <= 0 ? opacity_ : 0);
}

void ScrollViewBar::update(float dt) {
    if (!autoHideEnabled_ || autoHideRemainingTime_ <= 0 || touching_)
        return;
    autoHideRemainingTime_ -= dt;
    // The countdown starts at autoHideTime_, so fading begins with the first frame: with 0.2
    // seconds set and 0.05 elapsed, the ratio is 0.15 / 0.2, or 75% of opacity_. Clamping at zero
    // matters because converting a negative float to uint8_t is undefined.
    if (autoHideRemainingTime_ <= autoHideTime_) {
        autoHideRemainingTime_ = std::max(0.0f, autoHideRemainingTime_);
        const float ratio = autoHideTime_ > 0 ? autoHideRemainingTime_ / autoHideTime_ : 0.0f;
        setDrawnOpacity(static_cast<uint8_t>(opacity_ * ratio));
    }
}

void ScrollViewBar::onTouchBegan() {
    if (autoHideEnabled_)
        touching_ = true;
}

void ScrollViewBar::onTouchEnded() {
    if (!autoHideEnabled_)
        return;
    touching_ = false;
    // Restarts the countdown only if the bar is still showing; one that has faded out stays hidden
    // until the next scroll.
    if (autoHideRemainingTime_ > 0)
        autoHideRemainingTime_ = autoHideTime_;
}

void ScrollViewBar::setLength(float length) {
    length_ = length;
    body_->setScaleY(length / kBodyHeight);
    // The body grows upward from its anchor, so only the upper half disc has to move. Both half
    // discs extend beyond length.
    upperHalfCircle_->setPositionY(body_->getPositionY() + length);
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary) {
    if (autoHideEnabled_) {
        autoHideRemainingTime_ = autoHideTime_;
        setDrawnOpacity(opacity_);
    }
    Layout* inner = parent_ ? parent_->getInnerContainer() : nullptr;
    if (!inner)
        return;
    const bool vertical = direction_ == ScrollView::Direction::VERTICAL;
    const float innerLength = vertical ? inner->getContentSize().height : inner->getContentSize().width;
    const float viewLength = vertical ? parent_->getContentSize().height : parent_->getContentSize().width;
    const float out = vertical ? outOfBoundary.y : outOfBoundary.x;
    // The container moves down and left to show its far edges, so the sign is flipped to get a
    // scroll offset that grows from 0.
    const float position = -(vertical ? inner->getPositionY() : inner->getPositionX());

    // With view 200, inner 500 and margin 10, the length is 200 / 500 * 180 = 72. Going 25 past an
    // edge adds 500 to the divisor and halves it to 36, which makes the bar shrink visibly during
    // overscroll.
    float denominator = innerLength;
    if (out != 0)
        denominator += std::fabs(out) * 20.0f;
    const float length =
        denominator > 0 ? viewLength / denominator * std::fabs(viewLength - 2 * marginForLength_) : 0.0f;
    denominator = innerLength - viewLength;
    if (out != 0)
        denominator += std::fabs(out);
    // In the same example the range is 300, so an offset of 150 gives 0.5 and the bar starts at 10
    // + 0.5 * (200 - 72 - 20) = 64. At 1 it starts at 118 and ends at 190, leaving the margin
    // free. Content exactly as long as the view has no range, and the zero check avoids the
    // division.
    const float ratio = denominator == 0 ? 0.0f : std::clamp(position / denominator, 0.0f, 1.0f);
    const float along = marginForLength_ + ratio * (viewLength - length - 2 * marginForLength_);
    setLength(length);
    if (vertical)
        setPosition(Vec2(parent_->getContentSize().width - marginFromBoundary_, along));
    else
        setPosition(Vec2(along, marginFromBoundary_));
}

}  // namespace engine::ui
