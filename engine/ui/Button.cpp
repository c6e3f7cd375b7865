/*
 * Draws a button from three stacked nine-slice sprites, for the normal, pressed and disabled
 * looks, and a title label made on first use. Loading an image records its size and loaded flag
 * and marks its sprite for layout; adaptRenderers later fits the marked sprites to the content
 * size. The press-state methods choose which sprites show, and fall back to zooming or greying the
 * normal image when a state has no image of its own. The content size comes from the normal image,
 * the title or a custom size, depending on unifySize_, ignoreSize_ and scale9Enabled_.
 */
#include "engine/ui/Button.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "engine/core/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine::ui {

Button::Button() = default;

Button::~Button() = default;

Button* Button::create() {
    auto* button = new (std::nothrow) Button();
    if (button && button->init()) {
        button->setTouchEnabled(true);
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    auto* button = new (std::nothrow) Button();
    if (button && button->initFromTextures(normal, pressed, disabled, type)) {
        button->setTouchEnabled(true);
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

bool Button::initFromTextures(const std::string& normal, const std::string& pressed,
                              const std::string& disabled, TextureResType type) {
    // Must come first: loadTextures dereferences the three renderers, even for empty names.
    if (!Widget::init())
        return false;
    loadTextures(normal, pressed, disabled, type);
    return true;
}

void Button::initRenderer() {
    buttonNormalRenderer_ = Scale9Sprite::create();
    buttonClickedRenderer_ = Scale9Sprite::create();
    buttonDisabledRenderer_ = Scale9Sprite::create();
    // The images share order -2 and the title is added at -1, which keeps the title in front of
    // them.
    for (Scale9Sprite* renderer : {buttonNormalRenderer_, buttonClickedRenderer_, buttonDisabledRenderer_}) {
        renderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        addProtectedChild(renderer, -2, -1);
    }
}

// ---- images ----

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

// A name that names no file or frame is not reported: the renderer keeps its image and the state
// counts as loaded. Only an empty name clears an image.
void Button::loadTexture(Scale9Sprite* renderer, const std::string& name, TextureResType type) {
    if (name.empty()) {
        renderer->resetRender();
        return;
    }
    if (type == TextureResType::PLIST)
        (void)renderer->initFromFrameName(name);
    else
        (void)renderer->initFromFile(name);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    normalFileName_ = name;
    normalTexType_ = type;
    loadTexture(buttonNormalRenderer_, name, type);
    setupNormalTexture(!name.empty());
}

void Button::setupNormalTexture(bool loaded) {
    // A button with a size of its own but none set yet adopts the size of its normal image. A
    // custom size that is already set is left alone.
    if (!ignoreSize_ && customSize_.equals(Size::ZERO))
        customSize_ = buttonNormalRenderer_->getContentSize();
    normalTextureSize_ = buttonNormalRenderer_->getContentSize();
    refreshDisplayedColorAndOpacity();
    // Without unifySize_ the image alone is offered as the size. With it, the larger of image and
    // title counts, except in nine-slice mode, where a new image does not change the content size
    // because customSize_ governs it.
    if (!unifySize_)
        updateContentSizeWithRendererSize(normalTextureSize_);
    else if (!scale9Enabled_)
        updateContentSizeWithRendererSize(getNormalSize());
    normalTextureLoaded_ = loaded;
    normalTextureAdaptDirty_ = true;
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    clickedFileName_ = name;
    pressedTexType_ = type;
    loadTexture(buttonClickedRenderer_, name, type);
    setupPressedTexture(!name.empty());
}

// Unlike the normal image, this one never changes the content size; it is fitted to the button at
// the next layout.
void Button::setupPressedTexture(bool loaded) {
    pressedTextureSize_ = buttonClickedRenderer_->getContentSize();
    refreshDisplayedColorAndOpacity();
    pressedTextureLoaded_ = loaded;
    pressedTextureAdaptDirty_ = true;
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    disabledFileName_ = name;
    disabledTexType_ = type;
    loadTexture(buttonDisabledRenderer_, name, type);
    setupDisabledTexture(!name.empty());
}

void Button::setupDisabledTexture(bool loaded) {
    disabledTextureSize_ = buttonDisabledRenderer_->getContentSize();
    refreshDisplayedColorAndOpacity();
    disabledTextureLoaded_ = loaded;
    disabledTextureAdaptDirty_ = true;
}

// ---- nine-slice and cap insets ----

void Button::setScale9Enabled(bool enabled) {
    if (enabled == scale9Enabled_)
        return;
    // Set before the calls below, which read it: ignoreContentAdaptWithSize refuses true while
    // nine-slice is on, so restoring a true value when switching off needs the flag already
    // cleared.
    scale9Enabled_ = enabled;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    buttonNormalRenderer_->setRenderingType(type);
    buttonClickedRenderer_->setRenderingType(type);
    buttonDisabledRenderer_->setRenderingType(type);
    if (enabled) {
        // ignoreContentAdaptWithSize(false) overwrites prevIgnoreSize_ with false, so the earlier
        // setting is saved and put back. A button that ignored its custom size before nine-slice
        // thus does so again once it is switched off.
        const bool ignoreBefore = ignoreSize_;
        ignoreContentAdaptWithSize(false);
        prevIgnoreSize_ = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize_);
    }
    // The insets reach the sprites only while nine-slice is on, so those stored earlier are
    // applied again here.
    setCapInsetsNormalRenderer(capInsetsNormal_);
    setCapInsetsPressedRenderer(capInsetsPressed_);
    setCapInsetsDisabledRenderer(capInsetsDisabled_);
    brightStyle_ = BrightStyle::NONE;
    setBright(bright_);
    normalTextureAdaptDirty_ = pressedTextureAdaptDirty_ = disabledTextureAdaptDirty_ = true;
}

// With unifySize_ the argument is not used and only the size is refreshed. In nine-slice mode a
// request for true is dropped, since the sprites are stretched to a size given from outside.
void Button::ignoreContentAdaptWithSize(bool ignore) {
    if (unifySize_) {
        refreshContentSize();
        return;
    }
    if (scale9Enabled_ && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    prevIgnoreSize_ = ignore;
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// The insets are restricted by the image size recorded at the last load, so the image should be
// loaded before they are set. They are stored even with nine-slice off, ready for
// setScale9Enabled. The pressed and disabled versions work the same way with their own sizes.
void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    capInsetsNormal_ = Helper::restrictCapInsetRect(capInsets, normalTextureSize_);
    if (scale9Enabled_)
        buttonNormalRenderer_->setCapInsets(capInsetsNormal_);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    capInsetsPressed_ = Helper::restrictCapInsetRect(capInsets, pressedTextureSize_);
    if (scale9Enabled_)
        buttonClickedRenderer_->setCapInsets(capInsetsPressed_);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    capInsetsDisabled_ = Helper::restrictCapInsetRect(capInsets, disabledTextureSize_);
    if (scale9Enabled_)
        buttonDisabledRenderer_->setCapInsets(capInsetsDisabled_);
}

// ---- sizes ----

Size Button::getNormalSize() const {
    // Takes the maximum of each dimension on its own: a 120 x 20 title over an 80 x 40 image gives
    // 120 x 40. Without a title the image size decides.
    Size title;
    if (titleRenderer_)
        title = titleRenderer_->getContentSize();
    const Size& image = buttonNormalRenderer_->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

void Button::refreshContentSize() {
    if (unifySize_) {
        // The qualified call goes straight to ProtectedNode, past any override further down, so
        // onSizeChanged is called by hand to centre the title and mark the images.
        ProtectedNode::setContentSize(scale9Enabled_ ? customSize_ : getNormalSize());
        onSizeChanged();
        return;
    }
    // A button that keeps its custom size is left unchanged here, however long its title gets.
    if (ignoreSize_)
        setContentSize(getVirtualRendererSize());
}

Size Button::getVirtualRendererSize() const {
    if (unifySize_)
        return getNormalSize();
    // A button with a title but no normal image is as large as its text. An empty title does not
    // count, so the recorded image size is used instead.
    if (!normalTextureLoaded_ && titleRenderer_ && !titleRenderer_->getString().empty())
        return titleRenderer_->getContentSize();
    return normalTextureSize_;
}

// Returns null when the button is bright but its style is neither NORMAL nor HIGHLIGHT, as after
// setScale9Enabled clears the style, so callers must allow for null.
Node* Button::getVirtualRenderer() {
    if (!bright_)
        return buttonDisabledRenderer_;
    switch (brightStyle_) {
        case BrightStyle::NORMAL:
            return buttonNormalRenderer_;
        case BrightStyle::HIGHLIGHT:
            return buttonClickedRenderer_;
        default:
            return nullptr;
    }
}

// The title is centred at once, while the images are only marked. Several size changes before the
// next adaptRenderers therefore cost one fitting per image.
void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (titleRenderer_)
        titleRenderer_->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
    normalTextureAdaptDirty_ = pressedTextureAdaptDirty_ = disabledTextureAdaptDirty_ = true;
}

void Button::adaptRenderer(Scale9Sprite* renderer) {
    renderer->setPreferredSize(getContentSize());
    renderer->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
}

// Each flag is cleared once its sprite is fitted, so loading a pressed image alone does not lay
// out the other two again.
void Button::adaptRenderers() {
    if (normalTextureAdaptDirty_) {
        adaptRenderer(buttonNormalRenderer_);
        normalTextureAdaptDirty_ = false;
    }
    if (pressedTextureAdaptDirty_) {
        adaptRenderer(buttonClickedRenderer_);
        pressedTextureAdaptDirty_ = false;
    }
    if (disabledTextureAdaptDirty_) {
        adaptRenderer(buttonDisabledRenderer_);
        disabledTextureAdaptDirty_ = false;
    }
}

// ---- press looks ----

void Button::onPressStateChangedToNormal() {
    buttonNormalRenderer_->setVisible(true);
    buttonClickedRenderer_->setVisible(false);
    buttonDisabledRenderer_->setVisible(false);
    // Takes back the grey look that the disabled state may have put on the normal image.
    buttonNormalRenderer_->setState(Scale9Sprite::State::NORMAL);
    // Only a press without an image of its own zooms the button, so only then are the scales of
    // image and title reset.
    if (!pressedTextureLoaded_) {
        buttonNormalRenderer_->stopAllActions();
        buttonNormalRenderer_->setScale(1.0f);
        if (titleRenderer_) {
            titleRenderer_->stopAllActions();
            titleRenderer_->setScaleX(1.0f);
            titleRenderer_->setScaleY(1.0f);
        }
    }
}

// With a pressed image the sprites are swapped. Without one the normal image and the title grow
// together: a zoomScale_ of 0.1 scales both to 1.1. Running actions are stopped first so that they
// do not keep changing the scale.
void Button::onPressStateChangedToPressed() {
    buttonNormalRenderer_->setState(Scale9Sprite::State::NORMAL);
    if (pressedTextureLoaded_) {
        buttonNormalRenderer_->setVisible(false);
        buttonClickedRenderer_->setVisible(true);
        buttonDisabledRenderer_->setVisible(false);
    } else {
        buttonNormalRenderer_->setVisible(true);
        buttonClickedRenderer_->setVisible(true);
        buttonDisabledRenderer_->setVisible(false);
        buttonNormalRenderer_->stopAllActions();
        buttonNormalRenderer_->setScale(1.0f + zoomScale_, 1.0f + zoomScale_);
        if (titleRenderer_) {
            titleRenderer_->stopAllActions();
            titleRenderer_->setScaleX(1.0f + zoomScale_);
            titleRenderer_->setScaleY(1.0f + zoomScale_);
        }
    }
}

// Prefers the disabled image, and otherwise greys the normal one. With neither loaded there is
// nothing to swap or grey.
void Button::onPressStateChangedToDisabled() {
    if (disabledTextureLoaded_) {
        buttonNormalRenderer_->setVisible(false);
        buttonDisabledRenderer_->setVisible(true);
    } else if (normalTextureLoaded_) {
        buttonNormalRenderer_->setState(Scale9Sprite::State::GRAY);
    }
    buttonClickedRenderer_->setVisible(false);
    // The images return to full size in case the button is disabled in the middle of a press.
    buttonNormalRenderer_->setScale(1.0f);
    buttonClickedRenderer_->setScale(1.0f);
}

// ---- cloning ----

Widget* Button::createCloneInstance() {
    return Button::create();
}

// Copies the button's own state from another Button; a widget of another type is ignored. The
// steps are ordered: images first, then the insets that depend on their sizes, then the title.
void Button::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    if (!model)
        return;
    prevIgnoreSize_ = model->prevIgnoreSize_;
    setScale9Enabled(model->scale9Enabled_);
    // Passes the image on as a sprite frame instead of loading it again by name. The result
    // becomes the loaded flag, so a sprite without a frame counts as not loaded.
    auto copyFrame = [](Scale9Sprite* from, Scale9Sprite* to) -> bool {
        Sprite* image = from->getSprite();
        if (!image)
            return false;
        SpriteFrame* frame = image->getSpriteFrame();
        (void)to->initFromFrame(frame);
        return frame != nullptr;
    };
    // A state whose model has no sprite is skipped, which leaves this button's own image and
    // loaded flag for that state untouched.
    if (model->buttonNormalRenderer_->getSprite())
        setupNormalTexture(copyFrame(model->buttonNormalRenderer_, buttonNormalRenderer_));
    if (model->buttonClickedRenderer_->getSprite())
        setupPressedTexture(copyFrame(model->buttonClickedRenderer_, buttonClickedRenderer_));
    if (model->buttonDisabledRenderer_->getSprite())
        setupDisabledTexture(copyFrame(model->buttonDisabledRenderer_, buttonDisabledRenderer_));
    // Set after the images, because the insets are restricted by the texture sizes that the setup
    // methods have just recorded.
    setCapInsetsNormalRenderer(model->capInsetsNormal_);
    setCapInsetsPressedRenderer(model->capInsetsPressed_);
    setCapInsetsDisabledRenderer(model->capInsetsDisabled_);
    // Checked first because the setters below create a title label, which a button without a title
    // does not need.
    if (model->titleRenderer_) {
        setTitleText(model->getTitleText());
        setTitleFontName(model->getTitleFontName());
        // The size follows the font name because setTitleFontSize picks its branch by the font
        // kind that setTitleFontName has just chosen.
        setTitleFontSize(static_cast<float>(model->fontSize_));
        setTitleColor(model->getTitleColor());
    }
    zoomScale_ = model->zoomScale_;
}

// ---- title ----

void Button::createTitleRendererIfNeeded() {
    if (titleRenderer_)
        return;
    titleRenderer_ = Label::create();
    titleRenderer_->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(titleRenderer_, -1, -1);
}

void Button::setTitleText(const std::string& text) {
    // An empty text with no title yet counts as unchanged and creates nothing.
    if (text == getTitleText())
        return;
    createTitleRendererIfNeeded();
    titleRenderer_->setString(text);
    // A newly made label does not know fontSize_ yet, so the size is applied again with the text.
    setTitleFontSize(static_cast<float>(fontSize_));
    // Needed for bitmap fonts, for which setTitleFontSize does not refresh the size.
    refreshContentSize();
    // refreshContentSize may change nothing for a button with a custom size, and then
    // onSizeChanged does not run, so the title is centred here, after the size is final.
    titleRenderer_->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
}

std::string Button::getTitleText() const {
    return titleRenderer_ ? titleRenderer_->getString() : std::string();
}

// Creates the title if there is none. The size is cut to a whole number, so 18.9 becomes 18. For a
// bitmap font the number is only remembered, and takes effect when another kind of font is set.
void Button::setTitleFontSize(float size) {
    createTitleRendererIfNeeded();
    fontSize_ = static_cast<int>(size);
    if (titleFontKind_ == TitleFontKind::TTF) {
        TrueTypeConfig config = titleRenderer_->getTrueTypeConfig();
        config.fontSize = static_cast<float>(fontSize_);
        (void)titleRenderer_->setTrueTypeConfig(config);
    } else if (titleFontKind_ == TitleFontKind::SYSTEM) {
        titleRenderer_->setSystemFontSize(static_cast<float>(fontSize_));
    }
    if (titleFontKind_ != TitleFontKind::BMFONT)
        refreshContentSize();
}

// The colour has no alpha of its own, so the title is made fully opaque.
void Button::setTitleColor(const Color3B& color) {
    createTitleRendererIfNeeded();
    titleRenderer_->setTextColor(Color4B(color.r, color.g, color.b, 255));
}

// Before a title exists the answer is white, and no label is created. The alpha of the text colour
// is dropped.
Color3B Button::getTitleColor() const {
    if (!titleRenderer_)
        return Color3B::WHITE;
    const Color4B& c = titleRenderer_->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

// Chooses the font kind from the name: an existing file containing ".fnt" is a bitmap font,
// another existing file is TrueType, and the rest, an empty name included, is a system font. The
// kind is remembered because the size setter and the name getter branch on it.
void Button::setTitleFontName(const std::string& name) {
    createTitleRendererIfNeeded();
    FileUtils* files = FileUtils::getInstance();
    if (files && !name.empty() && files->isFileExist(name)) {
        std::string lower = name;
        // The lambda takes an unsigned char because tolower is undefined for negative values,
        // which bytes above 127 can be as plain char.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The search is over the whole lower-case name, not just its end, so "Title.FNT" matches
        // and so does a name with ".fnt" in the middle.
        if (lower.find(".fnt") != std::string::npos) {
            (void)titleRenderer_->setBitmapFontFile(name, Vec2::ZERO, 0);
            titleFontKind_ = TitleFontKind::BMFONT;
        } else {
            // Starts from the label's current configuration, so settings other than the path and
            // size carry over.
            TrueTypeConfig config = titleRenderer_->getTrueTypeConfig();
            config.fontFilePath = name;
            config.fontSize = static_cast<float>(fontSize_);
            (void)titleRenderer_->setTrueTypeConfig(config);
            titleFontKind_ = TitleFontKind::TTF;
        }
    } else {
        titleRenderer_->setSystemFontName(name);
        // Reads the previous kind, so it has to stay ahead of the assignment to SYSTEM below.
        if (titleFontKind_ == TitleFontKind::TTF)
            titleRenderer_->markSystemFontDirty();
        titleRenderer_->setSystemFontSize(static_cast<float>(fontSize_));
        titleFontKind_ = TitleFontKind::SYSTEM;
    }
    fontName_ = name;
    refreshContentSize();
}

// Asks the label in the way that fits the current font kind. Without a label it returns the stored
// name.
std::string Button::getTitleFontName() const {
    if (!titleRenderer_)
        return fontName_;
    switch (titleFontKind_) {
        case TitleFontKind::TTF:
            return titleRenderer_->getTrueTypeConfig().fontFilePath;
        case TitleFontKind::BMFONT:
            return titleRenderer_->getBMFontFilePath();
        default:
            return titleRenderer_->getSystemFontName();
    }
}

}  // namespace engine::ui
