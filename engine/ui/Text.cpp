/*
 * Shows a string through one label and fits that label to the widget's box. Setters for font,
 * size, string, area and outline change the label first and then call refit, which reports the
 * label's new size and marks the fit as stale. adaptRenderers later does the fitting and clears
 * the mark. The fit also records the normal scales that the press handlers start from. type_
 * remembers whether the last font name was a file, and so decides how a later size change reaches
 * the label.
 */
#include "engine/ui/Text.h"

#include <new>

#include "engine/core/FileUtils.h"

namespace engine::ui {

namespace {

Color4B toBytes(const Color4F& c) {
    return Color4B(static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                   static_cast<uint8_t>(c.b * 255), static_cast<uint8_t>(c.a * 255));
}

// A false answer, also given for an empty name or when there is no FileUtils, makes setFontName
// treat the name as a system font.
bool isFontFile(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    return files && !name.empty() && files->isFileExist(name);
}

}  // namespace

Text* Text::create() {
    auto* text = new (std::nothrow) Text();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Text* Text::create(const std::string& string, const std::string& fontName, float fontSize) {
    auto* text = new (std::nothrow) Text();
    if (text && text->initWithText(string, fontName, fontSize)) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

// Widget::init comes first because the setters dereference labelRenderer_, which must exist by
// then.
bool Text::initWithText(const std::string& text, const std::string& fontName, float fontSize) {
    if (!Widget::init())
        return false;
    setFontName(fontName);
    setFontSize(fontSize);
    setString(text);
    return true;
}

void Text::initRenderer() {
    labelRenderer_ = Label::create();
    addProtectedChild(labelRenderer_, -1, -1);
}

// The mark is set here as well as in onSizeChanged, because new text in a box of unchanged size
// still needs a new scale.
void Text::refit() {
    updateContentSizeWithRendererSize(labelRenderer_->getContentSize());
    labelRendererAdaptDirty_ = true;
}

void Text::setFontName(const std::string& name) {
    if (isFontFile(name)) {
        // Starting from the label's current config keeps its other settings; path and size are
        // replaced.
        TrueTypeConfig config = labelRenderer_->getTrueTypeConfig();
        config.fontFilePath = name;
        config.fontSize = fontSize_;
        (void)labelRenderer_->setTrueTypeConfig(config);
        type_ = Type::TTF;
    } else {
        labelRenderer_->setSystemFontName(name);
        // This test must run before type_ is overwritten, since it needs the old type to recognise
        // a switch away from a font file.
        if (type_ == Type::TTF)
            labelRenderer_->markSystemFontDirty();
        type_ = Type::SYSTEM;
    }
    fontName_ = name;
    refit();
}

void Text::setFontSize(float size) {
    if (type_ == Type::TTF) {
        TrueTypeConfig config = labelRenderer_->getTrueTypeConfig();
        config.fontSize = size;
        (void)labelRenderer_->setTrueTypeConfig(config);
    } else {
        labelRenderer_->setSystemFontSize(size);
    }
    // Kept for setFontName too, which writes it into the config when a font file is chosen later.
    fontSize_ = size;
    refit();
}

void Text::setString(const std::string& text) {
    if (text == labelRenderer_->getString())
        return;
    labelRenderer_->setString(text);
    refit();
}

void Text::setTextAreaSize(const Size& size) {
    labelRenderer_->setDimensions(size.width, size.height);
    // With a custom size the area also becomes the widget's own size, stored before refit applies
    // the size rules.
    if (!ignoreSize_)
        customSize_ = size;
    refit();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    labelRenderer_->setAlignment(alignment, labelRenderer_->getVerticalAlignment());
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    labelRenderer_->setAlignment(labelRenderer_->getHorizontalAlignment(), alignment);
}

void Text::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    labelRenderer_->enableShadow(color, offset, blurRadius);
}

void Text::enableOutline(const Color4B& color, int outlineSize) {
    labelRenderer_->enableOutline(color, outlineSize);
    refit();
}

Color4B Text::getShadowColor() const {
    return toBytes(labelRenderer_->getShadowColor());
}

Color4B Text::getEffectColor() const {
    return toBytes(labelRenderer_->getEffectColor());
}

// With a custom size, the label's dimensions are lifted to 0 by 0 for the measurement and then set
// to the widget's box, not to their earlier values.
Size Text::getAutoRenderSize() {
    Size size = labelRenderer_->getContentSize();
    if (ignoreSize_)
        return size;
    labelRenderer_->setDimensions(0, 0);
    size = labelRenderer_->getContentSize();
    labelRenderer_->setDimensions(getContentSize().width, getContentSize().height);
    return size;
}

void Text::onPressStateChangedToNormal() {
    if (!touchScaleChangeEnabled_)
        return;
    labelRenderer_->setScaleX(normalScaleValueX_);
    labelRenderer_->setScaleY(normalScaleValueY_);
}

// The offset is added to the fitted scale, not multiplied: a normal scale of 0.8 becomes 1.3 while
// pressed.
void Text::onPressStateChangedToPressed() {
    if (!touchScaleChangeEnabled_)
        return;
    labelRenderer_->setScaleX(normalScaleValueX_ + onSelectedScaleOffset_);
    labelRenderer_->setScaleY(normalScaleValueY_ + onSelectedScaleOffset_);
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    labelRendererAdaptDirty_ = true;
}

void Text::adaptRenderers() {
    if (!labelRendererAdaptDirty_)
        return;
    labelScaleChangedWithSize();
    labelRendererAdaptDirty_ = false;
}

// In a custom box the label is laid out to the box first and measured afterwards, so the scale
// corrects what the layout left over. A 100 by 40 box whose label then measures 100 by 50 gets
// scales 1 and 0.8.
void Text::labelScaleChangedWithSize() {
    const Size& box = getContentSize();
    if (ignoreSize_) {
        labelRenderer_->setScale(1.0f);
        normalScaleValueX_ = normalScaleValueY_ = 1.0f;
    } else {
        labelRenderer_->setDimensions(box.width, box.height);
        const Size& text = labelRenderer_->getContentSize();
        // A label without extent, such as one with no text, would cause a division by zero below.
        if (text.width <= 0.0f || text.height <= 0.0f) {
            labelRenderer_->setScale(1.0f);
            return;
        }
        const float scaleX = box.width / text.width;
        const float scaleY = box.height / text.height;
        labelRenderer_->setScaleX(scaleX);
        labelRenderer_->setScaleY(scaleY);
        normalScaleValueX_ = scaleX;
        normalScaleValueY_ = scaleY;
    }
    labelRenderer_->setPosition(Vec2(box.width * 0.5f, box.height * 0.5f));
}

Widget* Text::createCloneInstance() {
    return Text::create();
}

// The font goes first, so type_ is already right when the glow test reads it. The model's content
// size is applied after the text area, because setTextAreaSize may replace the custom size.
void Text::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Text*>(widget);
    if (!model)
        return;
    setFontName(model->fontName_);
    setFontSize(model->fontSize_);
    labelRenderer_->setTextColor(model->labelRenderer_->getTextColor());
    setString(model->labelRenderer_->getString());
    touchScaleChangeEnabled_ = model->touchScaleChangeEnabled_;
    setTextHorizontalAlignment(model->labelRenderer_->getHorizontalAlignment());
    setTextVerticalAlignment(model->labelRenderer_->getVerticalAlignment());
    setTextAreaSize(model->labelRenderer_->getDimensions());
    setContentSize(model->getContentSize());
    const TextEffect effect = model->labelRenderer_->getLabelEffectType();
    if (effect == TextEffect::OUTLINE)
        enableOutline(model->getEffectColor(), static_cast<int>(model->labelRenderer_->getOutlineSize()));
    else if (effect == TextEffect::GLOW && type_ == Type::TTF)
        labelRenderer_->enableGlow(model->getEffectColor());  // a glow needs a TrueType font
    // The shadow is tested apart from the effect type, so it can be copied along with an outline
    // or glow.
    if (model->labelRenderer_->isShadowEnabled())
        enableShadow(model->getShadowColor(), model->labelRenderer_->getShadowOffset(),
                     static_cast<int>(model->labelRenderer_->getShadowBlurRadius()));
}

}  // namespace engine::ui
