/*
 * Shows one image through a nine-slice sprite, either stretched whole or cut into slices. A load
 * hands the name to the sprite; setupTexture then records the image size, offers it to the widget
 * and marks the sprite dirty, and the next adaptRenderers resizes and centres it. Slicing needs a
 * size set by the widget, so switching it on stops the widget from following the image, and
 * prevIgnoreSize_ keeps the setting to return to.
 */
#include "engine/ui/ImageView.h"

#include <new>

#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine::ui {

ImageView* ImageView::create() {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView* ImageView::create(const std::string& file, TextureResType type) {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->initFromTexture(file, type)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ImageView::init() {
    if (!Widget::init())
        return false;
    imageTexType_ = TextureResType::LOCAL;
    return true;
}

// The result reports only the base setup; an empty or unknown name still gives true.
bool ImageView::initFromTexture(const std::string& file, TextureResType type) {
    if (!Widget::init())
        return false;
    loadTexture(file, type);
    return true;
}

void ImageView::initRenderer() {
    imageRenderer_ = Scale9Sprite::create();
    imageRenderer_->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(imageRenderer_, -1, -1);
}

// An empty name changes nothing; a name that loads nothing keeps the old image.
void ImageView::loadTexture(const std::string& name, TextureResType type) {
    if (name.empty())
        return;
    textureFile_ = name;
    imageTexType_ = type;
    if (type == TextureResType::PLIST)
        (void)imageRenderer_->initFromFrameName(name);
    else
        (void)imageRenderer_->initFromFile(name);
    // A widget with a custom size of zero would show nothing, so it adopts the image's: after
    // loading a 64 by 32 picture it is 64 by 32. A size already set is kept.
    if (!ignoreSize_ && customSize_.equals(Size::ZERO))
        customSize_ = imageRenderer_->getContentSize();
    setupTexture();
}

void ImageView::setupTexture() {
    imageTextureSize_ = imageRenderer_->getContentSize();
    refreshDisplayedColorAndOpacity();
    updateContentSizeWithRendererSize(imageTextureSize_);
    imageRendererAdaptDirty_ = true;
}

void ImageView::setScale9Enabled(bool enabled) {
    if (enabled == scale9Enabled_)
        return;
    // Must be set before the calls below: ignoreContentAdaptWithSize refuses true while this flag
    // is on, so switching slicing off could not restore it.
    scale9Enabled_ = enabled;
    imageRenderer_->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                             : Scale9Sprite::RenderingType::SIMPLE);
    if (enabled) {
        const bool ignoreBefore = ignoreSize_;
        ignoreContentAdaptWithSize(false);
        // The call above has just overwritten this field with false. Putting the earlier value
        // back means that a view which followed its image does so again once slicing is off.
        prevIgnoreSize_ = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize_);
    }
    // Insets given while slicing was off were stored but not passed to the sprite; this sends them
    // on.
    setCapInsets(capInsets_);
    imageRendererAdaptDirty_ = true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    if (scale9Enabled_ && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    prevIgnoreSize_ = ignore;
}

void ImageView::setCapInsets(const Rect& capInsets) {
    // Limited to the recorded image size, so the result depends on which image is loaded at the
    // time of the call.
    capInsets_ = Helper::restrictCapInsetRect(capInsets, imageTextureSize_);
    if (scale9Enabled_)
        imageRenderer_->setCapInsets(capInsets_);
}

void ImageView::setGLProgram(GLProgram* program) {
    Widget::setGLProgram(program);
    imageRenderer_->setGLProgram(program);
}

void ImageView::setGLProgramState(GLProgramState* state) {
    Widget::setGLProgramState(state);
    imageRenderer_->setGLProgramState(state);
}

Node* ImageView::getVirtualRenderer() {
    return imageRenderer_;
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    imageRendererAdaptDirty_ = true;
}

void ImageView::adaptRenderers() {
    if (!imageRendererAdaptDirty_)
        return;
    // The size is set in place of a scale, so that in slice mode the sprite can lay out its parts
    // for it.
    imageRenderer_->setPreferredSize(getContentSize());
    imageRenderer_->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
    imageRendererAdaptDirty_ = false;
}

Widget* ImageView::createCloneInstance() {
    return ImageView::create();
}

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model)
        return;
    prevIgnoreSize_ = model->prevIgnoreSize_;
    setScale9Enabled(model->scale9Enabled_);
    if (Sprite* image = model->imageRenderer_->getSprite()) {
        (void)imageRenderer_->initFromFrame(image->getSpriteFrame());
        setupTexture();
    }
    // Comes last because the insets are limited by the image size, which setupTexture has only now
    // updated.
    setCapInsets(model->capInsets_);
}

}  // namespace engine::ui
