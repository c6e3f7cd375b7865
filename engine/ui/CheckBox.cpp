/*
 * Draws a two-state widget from five sprites kept in one array and indexed by role. Loading an
 * image or resizing the widget only marks sprites as dirty; adaptRenderers later scales and
 * centres the marked ones. Fitting the background also stores its scale in shared fields, which
 * the press-state hooks read to apply or undo the zoom. Those hooks choose the visible sprites and
 * their shader state, so the sprites must exist before any of them runs. When a touch ends on a
 * check box, the state flips first, then the base finishes the touch, and the callbacks run last.
 */
#include "engine/ui/CheckBox.h"

#include <new>

#include "engine/core/RefPtr.h"
#include "engine/scene/Sprite.h"

namespace engine::ui {

AbstractCheckButton::AbstractCheckButton() = default;

bool AbstractCheckButton::init() {
    // The base must come first: setSelected dereferences the check mark sprite without a null
    // test, so the sprites have to exist by then.
    if (!Widget::init())
        return false;
    // The flag starts set so this first change really hides the check mark.
    setSelected(false);
    setTouchEnabled(true);
    return true;
}

// Fails only when init fails. An image that cannot be found does not change the result, so true
// does not prove that the pictures are there.
bool AbstractCheckButton::initWithTextures(const std::string& backGround,
                                           const std::string& backGroundSelected, const std::string& cross,
                                           const std::string& backGroundDisabled,
                                           const std::string& frontCrossDisabled, TextureResType type) {
    if (!init())
        return false;
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, type);
    return true;
}

void AbstractCheckButton::initRenderer() {
    // The loop variable is a reference to the pointer, so the assignment fills the array slot
    // itself. Sprites are added in enum order with equal arguments, which puts the box and the
    // pressed box ahead of the check mark.
    for (Sprite*& renderer : renderers_) {
        renderer = Sprite::create();
        addProtectedChild(renderer, -1, -1);
    }
}

// Empty names are passed on too, not skipped: for the pressed and the two disabled images an empty
// name clears the loaded flag, which selects the fallback look.
void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType type) {
    loadTextureBackGround(backGround, type);
    loadTextureBackGroundSelected(backGroundSelected, type);
    loadTextureFrontCross(cross, type);
    loadTextureBackGroundDisabled(backGroundDisabled, type);
    loadTextureFrontCrossDisabled(frontCrossDisabled, type);
}

// An unknown frame name leaves the sprite as it was (the sprite ignores it); nothing fails.
void AbstractCheckButton::loadRendererTexture(int index, const std::string& name, TextureResType type) {
    // Recorded before the sprite is touched, so these fields hold the last request even when the
    // sprite kept its earlier picture.
    fileNames_[index] = name;
    texTypes_[index] = type;
    Sprite* renderer = renderers_[index];
    if (type == TextureResType::LOCAL)
        renderer->setTexture(name);
    else if (type == TextureResType::PLIST)
        renderer->setSpriteFrame(name);
    refreshDisplayedColorAndOpacity();
    // Only the background sets the widget's natural size; the other four sprites are fitted to
    // whatever size results.
    if (index == kBackground)
        updateContentSizeWithRendererSize(renderer->getContentSize());
    adaptDirty_[index] = true;
}

void AbstractCheckButton::loadTextureBackGround(const std::string& name, TextureResType type) {
    loadRendererTexture(kBackground, name, type);
}
void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& name, TextureResType type) {
    // The flag follows the name, not the outcome of the load. It decides whether a press swaps in
    // this sprite or zooms the normal box.
    isBackgroundSelectedTextureLoaded_ = !name.empty();
    loadRendererTexture(kBackgroundSelected, name, type);
}
void AbstractCheckButton::loadTextureFrontCross(const std::string& name, TextureResType type) {
    loadRendererTexture(kFrontCross, name, type);
}
void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& name, TextureResType type) {
    isBackgroundDisabledTextureLoaded_ = !name.empty();
    loadRendererTexture(kBackgroundDisabled, name, type);
}
void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& name, TextureResType type) {
    isFrontCrossDisabledTextureLoaded_ = !name.empty();
    loadRendererTexture(kFrontCrossDisabled, name, type);
}

// Changes the state and the check mark but calls no listener, so code may set the state without
// triggering callbacks. Setting the current value again does nothing.
void AbstractCheckButton::setSelected(bool selected) {
    if (selected == isSelected_)
        return;
    isSelected_ = selected;
    renderers_[kFrontCross]->setVisible(selected);
}

Node* AbstractCheckButton::getVirtualRenderer() {
    return renderers_[kBackground];
}

Size AbstractCheckButton::getVirtualRendererSize() const {
    // This is the image's own size, since a node's content size does not include its scale. A box
    // stretched to twice its size still reports the unscaled one.
    return renderers_[kBackground]->getContentSize();
}

void AbstractCheckButton::onSizeChanged() {
    Widget::onSizeChanged();
    // Each fit is computed from the content size, so a new size makes all five out of date.
    adaptDirty_.fill(true);
}

// Scales one sprite to the content size, each axis on its own, so proportions may change: a 100 by
// 50 image in a 200 by 50 widget gets 2.0 across and 1.0 down. When the widget ignores custom
// sizes, the image keeps its natural scale of 1.0.
void AbstractCheckButton::fitRenderer(int index) {
    Sprite* renderer = renderers_[index];
    const Size& size = getContentSize();
    const bool background = index == kBackground;
    if (ignoreSize_) {
        renderer->setScale(1.0f);
        if (background)
            backgroundTextureScaleX_ = backgroundTextureScaleY_ = 1.0f;
    } else {
        const Size& image = renderer->getContentSize();
        // A sprite without a picture has zero size and would cause a division by zero below. It
        // gets scale 1.0 and keeps its position, as there is nothing to centre.
        if (image.width <= 0.0f || image.height <= 0.0f) {
            renderer->setScale(1.0f);
            if (background)
                backgroundTextureScaleX_ = backgroundTextureScaleY_ = 1.0f;
            return;
        }
        const float scaleX = size.width / image.width;
        const float scaleY = size.height / image.height;
        renderer->setScaleX(scaleX);
        renderer->setScaleY(scaleY);
        // Only the background writes the shared scale. The hooks need it because the sprite's
        // current scale may already include the press zoom.
        if (background) {
            backgroundTextureScaleX_ = scaleX;
            backgroundTextureScaleY_ = scaleY;
        }
    }
    renderer->setPosition(Vec2(size.width / 2, size.height / 2));
}

void AbstractCheckButton::adaptRenderers() {
    for (int i = 0; i < kRendererCount; ++i) {
        if (adaptDirty_[i]) {
            fitRenderer(i);
            adaptDirty_[i] = false;
        }
    }
}

void AbstractCheckButton::onPressStateChangedToNormal() {
    Sprite* background = renderers_[kBackground];
    Sprite* cross = renderers_[kFrontCross];
    background->setVisible(true);
    renderers_[kBackgroundSelected]->setVisible(false);
    renderers_[kBackgroundDisabled]->setVisible(false);
    renderers_[kFrontCrossDisabled]->setVisible(false);
    background->setGLProgramState(getNormalProgramState());
    cross->setGLProgramState(getNormalProgramState());
    // Assigning the stored scale, rather than subtracting the zoom, undoes a press exactly,
    // however often the hooks run.
    background->setScale(backgroundTextureScaleX_, backgroundTextureScaleY_);
    cross->setScale(backgroundTextureScaleX_, backgroundTextureScaleY_);
    if (isSelected_) {
        cross->setVisible(true);
        // The mark was just given the box's scale, which is wrong if the images differ in size. In
        // a 100 wide widget with a 100 wide box and a 50 wide mark, the hook writes 1.0; the refit
        // brings back 2.0.
        adaptDirty_[kFrontCross] = true;
    }
}

void AbstractCheckButton::onPressStateChangedToPressed() {
    Sprite* background = renderers_[kBackground];
    Sprite* cross = renderers_[kFrontCross];
    // Clears the gray look that the disabled hook may have left on these two sprites.
    background->setGLProgramState(getNormalProgramState());
    cross->setGLProgramState(getNormalProgramState());
    if (isBackgroundSelectedTextureLoaded_) {
        background->setVisible(false);
        renderers_[kBackgroundSelected]->setVisible(true);
        renderers_[kBackgroundDisabled]->setVisible(false);
        renderers_[kFrontCrossDisabled]->setVisible(false);
    } else {
        // The zoom is added to the fitted scale: a box fitted at 2.0 is drawn at 2.1.
        background->setScale(backgroundTextureScaleX_ + zoomScale_, backgroundTextureScaleY_ + zoomScale_);
        cross->setScale(backgroundTextureScaleX_ + zoomScale_, backgroundTextureScaleY_ + zoomScale_);
    }
}

void AbstractCheckButton::onPressStateChangedToDisabled() {
    Sprite* background = renderers_[kBackground];
    Sprite* cross = renderers_[kFrontCross];
    // Both disabled images must be named before the disabled box replaces the normal one. With
    // just one of them, the normal box stays and is drawn gray.
    if (isBackgroundDisabledTextureLoaded_ && isFrontCrossDisabledTextureLoaded_) {
        background->setVisible(false);
        renderers_[kBackgroundDisabled]->setVisible(true);
    } else {
        background->setGLProgramState(getGrayProgramState());
        cross->setGLProgramState(getGrayProgramState());
    }
    renderers_[kBackgroundSelected]->setVisible(false);
    cross->setVisible(false);
    // Drops a zoom left by the pressed hook, as a widget can be disabled while it is held down.
    background->setScale(backgroundTextureScaleX_, backgroundTextureScaleY_);
    cross->setScale(backgroundTextureScaleX_, backgroundTextureScaleY_);
    if (isSelected_) {
        renderers_[kFrontCrossDisabled]->setVisible(true);
        adaptDirty_[kFrontCrossDisabled] = true;
    }
}

void AbstractCheckButton::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<AbstractCheckButton*>(widget);
    if (!model)
        return;
    for (int i = 0; i < kRendererCount; ++i) {
        // Takes the frame straight from the model's sprite, so nothing is looked up by name again.
        renderers_[i]->setSpriteFrame(model->renderers_[i]->getSpriteFrame());
        refreshDisplayedColorAndOpacity();
        if (i == kBackground)
            updateContentSizeWithRendererSize(renderers_[i]->getContentSize());
        adaptDirty_[i] = true;
    }
    setSelected(model->isSelected_);
    zoomScale_ = model->zoomScale_;
    // The scales are copied as well, so a press-state hook that runs before the clone's first fit
    // has usable values.
    backgroundTextureScaleX_ = model->backgroundTextureScaleX_;
    backgroundTextureScaleY_ = model->backgroundTextureScaleY_;
    isBackgroundSelectedTextureLoaded_ = model->isBackgroundSelectedTextureLoaded_;
    isBackgroundDisabledTextureLoaded_ = model->isBackgroundDisabledTextureLoaded_;
    isFrontCrossDisabledTextureLoaded_ = model->isFrontCrossDisabledTextureLoaded_;
}

// ---- CheckBox ----

CheckBox* CheckBox::create() {
    // The non-throwing new yields null when memory runs out, and deleting null is harmless. On
    // success the autorelease pool holds the reference, so the caller must retain the box or add
    // it to a parent to keep it.
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType type) {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->initWithTextures(backGround, backGroundSelected, cross, backGroundDisabled,
                                     frontCrossDisabled, type)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

// Only a touch released on the box flips it: one lifted outside is cancelled (the widget reports
// CANCELED) and leaves the state as it was.
void CheckBox::onTouchEnded(Touch* touch, Event* event) {
    // Saved up front so that the flip and the notification agree, whatever the base handler does
    // to highlighted_ in between.
    const bool releasedOnBox = highlighted_;
    if (releasedOnBox)
        setSelected(!isSelected_);
    Widget::onTouchEnded(touch, event);
    if (releasedOnBox)
        notifySelectionChanged(isSelected_);
}

void CheckBox::notifySelectionChanged(bool selected) {
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // A callback may remove the box from its parent and drop the last reference. This hold keeps
    // the object alive until the second callback has been read and run.
    RefPtr<CheckBox> hold(this);
    // Copies run: a callback may set another in its place.
    if (const auto callback = checkBoxEventCallback_)
        callback(this, type);
    // The general widget callback runs second and gets the same event as a plain int: 0 for
    // selected, 1 for unselected.
    if (const auto callback = eventCallback_)
        callback(this, static_cast<int>(type));
}

Widget* CheckBox::createCloneInstance() {
    return CheckBox::create();
}

void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    // Checked before the base copies anything, so a model of another check button type leaves this
    // box entirely unchanged.
    if (!model)
        return;
    AbstractCheckButton::copySpecialProperties(widget);
    // The clone shares the model's callbacks, but they are called with the clone as sender.
    checkBoxEventCallback_ = model->checkBoxEventCallback_;
    eventCallback_ = model->eventCallback_;
}

}  // namespace engine::ui
