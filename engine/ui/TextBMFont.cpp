/*
 * Draws text from ready-made glyphs and stretches it to the widget's box. The shared base holds
 * the label and the fitting; the two concrete widgets create the label and load their glyphs in
 * different ways. Their setters load or change the label, then call refit, and adaptRenderers does
 * the scaling later. Each widget also stores the values it was given, because cloning replays them
 * through the same setters.
 */
#include "engine/ui/TextBMFont.h"

#include <new>

#include "engine/scene/Label.h"

namespace engine::ui {

// ---- shared fitting ----

Node* GlyphText::getVirtualRenderer() {
    return labelRenderer_;
}

Size GlyphText::getVirtualRendererSize() const {
    return labelRenderer_->getContentSize();
}

void GlyphText::refit() {
    updateContentSizeWithRendererSize(labelRenderer_->getContentSize());
    labelRendererAdaptDirty_ = true;
}

void GlyphText::onSizeChanged() {
    Widget::onSizeChanged();
    labelRendererAdaptDirty_ = true;
}

// The mark is cleared before the early return, so an empty label is not fitted again until refit
// or a size change sets it. Scaling is separate for each axis: a 120 by 30 box around a 60 by 20
// label gives 2 and 1.5.
void GlyphText::adaptRenderers() {
    if (!labelRendererAdaptDirty_)
        return;
    labelRendererAdaptDirty_ = false;
    const Size& box = getContentSize();
    if (ignoreSize_) {
        labelRenderer_->setScale(1.0f);
    } else {
        const Size& text = labelRenderer_->getContentSize();
        if (text.width <= 0.0f || text.height <= 0.0f) {
            labelRenderer_->setScale(1.0f);
            return;
        }
        labelRenderer_->setScaleX(box.width / text.width);
        labelRenderer_->setScaleY(box.height / text.height);
    }
    labelRenderer_->setPosition(Vec2(box.width * 0.5f, box.height * 0.5f));
}

// ---- TextBMFont ----

TextBMFont* TextBMFont::create() {
    auto* text = new (std::nothrow) TextBMFont();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

TextBMFont* TextBMFont::create(const std::string& string, const std::string& fntFile) {
    TextBMFont* text = create();
    if (text) {
        // The font is set before the string, so the string's refit measures it with the requested
        // glyphs.
        text->setFntFile(fntFile);
        text->setString(string);
    }
    return text;
}

void TextBMFont::initRenderer() {
    labelRenderer_ = Label::create();
    addProtectedChild(labelRenderer_, -1, -1);
}

// An empty name changes nothing, so a model without a font file leaves the clone's label
// untouched.
void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty())
        return;
    fntFileName_ = fileName;
    // A file that does not load leaves the label as its loader left it; the size still follows.
    (void)labelRenderer_->setBitmapFontFile(fileName, Vec2::ZERO, 0);
    refit();
}

void TextBMFont::setString(const std::string& text) {
    // An unchanged string returns early and saves a new layout and refit.
    if (text == labelRenderer_->getString())
        return;
    stringValue_ = text;
    labelRenderer_->setString(text);
    refit();
}

Widget* TextBMFont::createCloneInstance() {
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (!model)
        return;
    setFntFile(model->fntFileName_);
    setString(model->stringValue_);
}

// ---- TextAtlas ----

TextAtlas* TextAtlas::create() {
    auto* text = new (std::nothrow) TextAtlas();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

void TextAtlas::initRenderer() {
    labelRenderer_ = Label::create();
    // adaptRenderers places the label at the middle of the box, and this anchor makes the label's
    // own middle land there.
    labelRenderer_->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(labelRenderer_, -1, -1);
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    stringValue_ = stringValue;
    charMapFileName_ = charMapFile;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startCharMap_ = startCharMap;
    // A map starting at "0" gives 48. Bytes from 0x80 up turn negative, so 0x80 gives -128.
    const int startChar =
        startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    (void)labelRenderer_->setCharMap(charMapFile, itemWidth, itemHeight, startChar);
    // Set after the character map, so that refit measures the string in the new cells.
    labelRenderer_->setString(stringValue);
    refit();
}

Widget* TextAtlas::createCloneInstance() {
    return TextAtlas::create();
}

// All values go over in one call, since the map and the string are only set together.
void TextAtlas::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextAtlas*>(widget);
    if (!model)
        return;
    setProperty(model->stringValue_, model->charMapFileName_, model->itemWidth_, model->itemHeight_,
                model->startCharMap_);
}

}  // namespace engine::ui
