/*
 * Shows text in one of two ways: fonts with a glyph atlas become quads in batch nodes indexed by
 * atlas page, while system fonts are rendered to a texture shown by a sprite. Setters that affect
 * layout record the value and raise a dirty flag; rebuildContent() does the work later, on a
 * visit, a size query, a line count or a letter request. Drawing then visits the sprites, or
 * issues a quad command or a GL callback. Letter sprites handed out to callers write into the same
 * batch quads, so they must be detached before the batches are released.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Macros.h"
#include "engine/core/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/SpriteBatchNode.h"

namespace engine {
namespace {

// A font size closer to zero than this counts as not given in setBitmapFontFile().
constexpr float kLabelEpsilon = 1.1920929e-7f;
// Not negative, so visit() draws the line after the text, and high enough to sort behind children
// with ordinary orders.
constexpr int kUnderlineZOrder = 100000;

float labelContentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// Scales 0..255 channels to 0..1, so 51 becomes 0.2.
Color4F toColor4F(const Color4B& c) {
    return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// The label joins the autorelease pool only once init has succeeded. Until then this function is
// its sole owner and can delete it outright when init returns false; callers get null in that
// case.
template <typename Create>
Label* makeLabel(TextHAlignment h, TextVAlignment v, Create init) {
    auto* label = new (std::nothrow) Label(h, v);
    if (!label)
        return nullptr;
    if (!init(label)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LabelLetter

LabelLetter* LabelLetter::create() {
    // Builds a letter without a texture, which getLetter() uses for glyphs that have no area, such
    // as a space.
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter && letter->init()) {
        // Named through Sprite because the override in this class changes the letter's alpha and
        // leaves the node flag alone.
        letter->Sprite::setVisible(false);
        letter->autorelease();
        return letter;
    }
    delete letter;
    return nullptr;
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter && letter->initWithTexture(texture, rect, rotated)) {
        // The letter is drawn through its batch node's quad; the node itself stays hidden.
        letter->Sprite::setVisible(false);
        letter->autorelease();
        return letter;
    }
    delete letter;
    return nullptr;
}

LabelLetter::~LabelLetter() = default;

// Null detaches the letter. The label does this before it releases its batches, so that a letter
// still held by a caller stops referring to one.
void LabelLetter::setBatchNode(SpriteBatchNode* batchNode) {
    Sprite::setBatchNode(batchNode);
    batchHold_ = batchNode;
}

// Shows or hides the glyph through its quad's alpha, since the node itself is permanently hidden.
// The flag is kept apart from the opacity, so showing the letter again brings back the opacity it
// had.
void LabelLetter::setVisible(bool visible) {
    letterVisible_ = visible;
    updateColor();
}

// Recomputes the four corners in the batch's space and copies the quad into the atlas slot, but
// only when the letter has moved since the last call. The label calls this for its letters just
// before drawing, so changes made to a letter show up in that frame.
void LabelLetter::updateTransform() {
    if (isDirty()) {
        transformToBatch_ = getNodeToParentTransform();
        float x1 = offsetPosition_.x, y1 = offsetPosition_.y;
        float x2 = x1 + rect_.size.width, y2 = y1 + rect_.size.height;
        // Swapping the edges mirrors the glyph, because the texture coordinates stay with their
        // corners.
        if (flippedX_)
            std::swap(x1, x2);
        if (flippedY_)
            std::swap(y1, y2);
        // The matrix is column-major: m[12] and m[13] hold the translation. With no rotation or
        // scale and a translation of (100, 20), the corner (5, 3) lands at (105, 23). The depth is
        // taken from the node, not from the matrix.
        const float* m = transformToBatch_.m;
        const float z = positionZ_;
        auto place = [&](float x, float y) {
            return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z);
        };
        quad_.bl.vertices = place(x1, y1);
        quad_.br.vertices = place(x2, y1);
        quad_.tl.vertices = place(x1, y2);
        quad_.tr.vertices = place(x2, y2);
        if (textureAtlas_ && atlasIndex_ >= 0)
            textureAtlas_->updateQuad(&quad_, atlasIndex_);
        setDirty(false);
    }
    Node::updateTransform();
}

// Writes one colour to the four corners and, when the letter has an atlas slot, to the atlas. A
// hidden letter gets alpha 0.
void LabelLetter::updateColor() {
    if (!texture_)
        return;
    Color4B color(displayedColor_.r, displayedColor_.g, displayedColor_.b,
                  letterVisible_ ? displayedOpacity_ : 0);
    // Premultiplies by the alpha: a channel of 200 at alpha 128 becomes 200 * 128 / 255 = 100. For
    // a hidden letter the channels drop to 0 as well.
    if (opacityModifyRGB_) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = color;
    if (textureAtlas_ && atlasIndex_ >= 0)
        textureAtlas_->updateQuad(&quad_, atlasIndex_);
}

// ---------------------------------------------------------------------------------------------
// Creation

Label* Label::create() {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [](Label*) { return true; });
}

// The setters merely record the values; the text is rendered when the content is first needed, so
// their order costs no extra rendering.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    return makeLabel(h, v, [&](Label* label) {
        label->setSystemFontName(font);
        label->setSystemFontSize(fontSize);
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
        return true;
    });
}

// The font is set first because a failed lookup resets the whole label, which would wipe
// dimensions and text set before it. Returns null when the font gives no atlas.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    return makeLabel(h, v, [&](Label* label) {
        if (!label->setTrueTypeConfig(TrueTypeConfig(fontFile, fontSize)))
            return false;
        label->setDimensions(dimensions.width, dimensions.height);
        label->setString(text);
        return true;
    });
}

// The line width takes effect because a new label has no fixed width; setMaxLineWidth() ignores
// the call otherwise.
Label* Label::createWithTTF(const TrueTypeConfig& config, const std::string& text, TextHAlignment h,
                            int maxLineWidth) {
    return makeLabel(h, TextVAlignment::TOP, [&](Label* label) {
        if (!label->setTrueTypeConfig(config))
            return false;
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment h,
                               int maxLineWidth, const Vec2& imageOffset) {
    return makeLabel(h, TextVAlignment::TOP, [&](Label* label) {
        if (!label->setBitmapFontFile(fntFile, imageOffset))
            return false;
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

// Character-map labels start without text, so the caller sets the string afterwards.
Label* Label::createWithCharMap(const std::string& plistFile) {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP,
                     [&](Label* label) { return label->setCharMap(plistFile); });
}

Label* Label::createWithCharMap(const std::string& imageFile, int itemWidth, int itemHeight, int startChar) {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [&](Label* label) {
        return label->setCharMap(imageFile, itemWidth, itemHeight, startChar);
    });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar) {
    return makeLabel(TextHAlignment::LEFT, TextVAlignment::TOP, [&](Label* label) {
        return label->setCharMap(texture, itemWidth, itemHeight, startChar);
    });
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Has to come before the alignments are stored, because reset() puts them back to left and
    // top.
    reset();
    hAlignment_ = hAlignment;
    vAlignment_ = vAlignment;

    // A purge of the glyph atlases takes this label's pages away: let go of the atlas on the first
    // event and take a fresh one for the same font on the second.
    purgeTextureListener_ =
        EventListenerCustom::create(FontAtlas::kEventPurgeTextures, [this](EventCustom* event) {
            // The event carries the atlas it concerns, and labels using another atlas or another
            // kind of font ignore it.
            if (!fontAtlas_ || currentLabelType_ != FontKind::TTF || event->getUserData() != fontAtlas_)
                return;
            for (auto& entry : letters_)
                entry.second->setTexture(nullptr);
            detachLetters();
            for (SpriteBatchNode* batch : batchNodes_)
                batch->release();
            batchNodes_.clear();
            if (reusedLetter_)
                reusedLetter_->setBatchNode(nullptr);
            // The reference is given back but the pointer keeps its value, because the reset event
            // below is matched against it by address.
            GlyphAtlasCache::releaseFontAtlas(fontAtlas_);
        });
    resetTextureListener_ =
        EventListenerCustom::create(FontAtlas::kEventResetTextures, [this](EventCustom* event) {
            if (!fontAtlas_ || currentLabelType_ != FontKind::TTF || event->getUserData() != fontAtlas_)
                return;
            // The purge already gave this reference back. Clearing the pointer keeps
            // setFontAtlas() from releasing it a second time, or from taking the new atlas for the
            // one already in use.
            fontAtlas_ = nullptr;
            setTrueTypeConfig(ttfConfig_);
            // The indices are copied first because getLetter() can rebuild the content and add to
            // letters_, which must not happen while the map is being walked.
            std::vector<int> indices;
            for (auto& entry : letters_)
                indices.push_back(entry.first);
            for (int index : indices)
                getLetter(index);
        });
    // The label keeps its own reference to both listeners so that the destructor can still
    // unregister them.
    purgeTextureListener_->retain();
    resetTextureListener_->retain();
    if (eventDispatcher_) {
        eventDispatcher_->addEventListenerWithFixedPriority(purgeTextureListener_, 1);
        eventDispatcher_->addEventListenerWithFixedPriority(resetTextureListener_, 2);
    }
}

Label::~Label() {
    // Letters kept by callers outlive the label's pages: detach them while both are alive.
    detachLetters();
    letters_.clear();
    if (fontAtlas_) {
        Node::removeAllChildrenWithCleanup(true);
        ENGINE_SAFE_RELEASE_NULL(reusedLetter_);
        releaseAtlas();
    }
    // Both callbacks capture this, so they have to leave the dispatcher before the label is gone.
    if (eventDispatcher_) {
        eventDispatcher_->removeEventListener(purgeTextureListener_);
        eventDispatcher_->removeEventListener(resetTextureListener_);
    }
    ENGINE_SAFE_RELEASE_NULL(purgeTextureListener_);
    ENGINE_SAFE_RELEASE_NULL(resetTextureListener_);
    // Already null if there was an atlas. This covers a label that moved from an atlas font to a
    // system font, which gives up the atlas but keeps this sprite.
    ENGINE_SAFE_RELEASE_NULL(reusedLetter_);
    ENGINE_SAFE_RELEASE_NULL(textSprite_);
    ENGINE_SAFE_RELEASE_NULL(shadowNode_);
    delete[] horizontalKernings_;
}

// Breaks only the link to the batch: the letters stay in the map and remain children of the label.
void Label::detachLetters() {
    for (auto& entry : letters_)
        entry.second->setBatchNode(nullptr);
}

// Unlinks the letters, releases the batches and gives back the label's one reference to the glyph
// atlas. Text and style are untouched, so another font can follow at once. Clearing the pointer at
// the end makes a second call harmless to the reference count.
void Label::releaseAtlas() {
    detachLetters();
    for (SpriteBatchNode* batch : batchNodes_)
        batch->release();
    batchNodes_.clear();
    if (reusedLetter_)
        reusedLetter_->setBatchNode(nullptr);
    if (fontAtlas_)
        GlyphAtlasCache::releaseFontAtlas(fontAtlas_);
    fontAtlas_ = nullptr;
}

// Puts the label back to an empty system-font label. Besides the constructor, the font setters
// call it when no atlas can be found, so a failed font change also loses the text, dimensions,
// alignment and effects.
void Label::reset() {
    ENGINE_SAFE_RELEASE_NULL(textSprite_);
    ENGINE_SAFE_RELEASE_NULL(shadowNode_);
    detachLetters();
    Node::removeAllChildrenWithCleanup(true);
    // The node was a child and has just been removed; this pointer did not own it.
    underlineNode_ = nullptr;
    ENGINE_SAFE_RELEASE_NULL(reusedLetter_);
    letters_.clear();
    releaseAtlas();
    lettersInfo_.clear();

    currentLabelType_ = FontKind::SYSTEM;
    contentDirty_ = false;
    utf16Text_.clear();
    utf8Text_.clear();
    numberOfLines_ = 0;
    bmFontPath_.clear();
    ttfConfig_ = TrueTypeConfig();
    outlineSize_ = 0;
    systemFontDirty_ = false;
    systemFont_ = "Helvetica";
    systemFontSize_ = 12;
    lengthOfString_ = 0;
    lineHeight_ = 0;
    lineSpacing_ = 0;
    additionalKerning_ = 0;
    delete[] horizontalKernings_;
    horizontalKernings_ = nullptr;
    lineBreakWithoutSpaces_ = false;
    maxLineWidth_ = 0;
    labelDimensions_ = Size::ZERO;
    labelWidth_ = labelHeight_ = 0;
    hAlignment_ = TextHAlignment::LEFT;
    vAlignment_ = TextVAlignment::TOP;
    textDesiredHeight_ = 0;
    linesWidth_.clear();
    linesOffsetX_.clear();
    letterOffsetY_ = tailoredTopY_ = tailoredBottomY_ = 0;
    currLabelEffect_ = TextEffect::NORMAL;
    effectColorF_ = Color4F(0, 0, 0, 1);
    textColor_ = Color4B(255, 255, 255, 255);
    textColorF_ = Color4F(1, 1, 1, 1);
    // -1 is GL's answer for a uniform that does not exist, and onDraw() skips such locations.
    uniformEffectColor_ = uniformTextColor_ = -1;
    useDistanceField_ = useA8Shader_ = false;
    shadowDirty_ = shadowEnabled_ = false;
    shadowBlurRadius_ = 0;
    clipEnabled_ = blendFuncDirty_ = false;
    blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    insideBounds_ = true;
    isOpacityModifyRGB_ = false;
    enableWrap_ = true;
    bmFontSize_ = -1;
    bmfontScale_ = 1;
    overflow_ = Overflow::NONE;
    originalFontSize_ = 0;
    boldEnabled_ = false;
    strikethroughEnabled_ = false;
    setColor(Color3B::WHITE);
    // Takes back enableItalics(), which is nothing more than a skew.
    setRotationSkewX(0);
}

// ---------------------------------------------------------------------------------------------
// Fonts

bool Label::setTrueTypeConfig(const TrueTypeConfig& config) {
    originalFontSize_ = config.fontSize;
    return applyTrueTypeConfig(config);
}

// Takes an atlas for the config from the cache and hands its reference to setFontAtlas(). If there
// is none, the label is reset and false is returned.
bool Label::applyTrueTypeConfig(const TrueTypeConfig& config) {
    FontAtlas* atlas = GlyphAtlasCache::getFontAtlasTTF(config);
    if (!atlas) {
        reset();
        return false;
    }
    // Set before setFontAtlas(), which for other font kinds drops the effect and picks the shader
    // itself.
    currentLabelType_ = FontKind::TTF;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    ttfConfig_ = config;
    // An outline wins over distance-field rendering: both shader flags go off and the stored
    // config stops asking for a distance field. Without an outline the effect returns to NORMAL,
    // which also ends a glow; enableGlow() therefore sets its effect after this call.
    if (ttfConfig_.outlineSize > 0) {
        ttfConfig_.distanceFieldEnabled = false;
        useDistanceField_ = false;
        useA8Shader_ = false;
        currLabelEffect_ = TextEffect::OUTLINE;
    } else {
        currLabelEffect_ = TextEffect::NORMAL;
    }
    chooseShaderProgram();
    // These flags can only switch styles on. A config with a flag unset leaves a style that is
    // already active in place.
    if (config.italics)
        enableItalics();
    if (config.bold)
        enableBold();
    if (config.underline)
        enableUnderline();
    if (config.strikethrough && !strikethroughEnabled_)
        enableStrikethrough();
    return true;
}

// A size near zero means the size stored in the font file, divided by the content scale: 32 at
// scale 2 gives 16. A positive size is taken as given, and a negative one leaves the current size
// alone. Without an atlas the label is reset.
bool Label::setBitmapFontFile(const std::string& fntFile, const Vec2& imageOffset, float fontSize) {
    FontAtlas* atlas = GlyphAtlasCache::getFontAtlasFNT(fntFile, imageOffset.x, imageOffset.y);
    if (!atlas) {
        reset();
        return false;
    }
    auto* font = dynamic_cast<FontFNT*>(atlas->getFont());
    if (std::fabs(fontSize) < kLabelEpsilon) {
        bmFontSize_ = font ? static_cast<float>(font->getFileFontSize()) / labelContentScale() : 0;
    } else if (fontSize > 0) {
        bmFontSize_ = fontSize;
    }
    bmFontPath_ = fntFile;
    currentLabelType_ = FontKind::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// The three variants differ only in how they look up the atlas. The font kind is set before
// setFontAtlas() because the shader choice made there depends on it.
bool Label::setCharMap(const std::string& imageFile, int itemWidth, int itemHeight, int startChar) {
    FontAtlas* atlas = GlyphAtlasCache::getFontAtlasCharMap(imageFile, itemWidth, itemHeight, startChar);
    if (!atlas) {
        reset();
        return false;
    }
    currentLabelType_ = FontKind::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar) {
    FontAtlas* atlas = GlyphAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startChar);
    if (!atlas) {
        reset();
        return false;
    }
    currentLabelType_ = FontKind::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = GlyphAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    currentLabelType_ = FontKind::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

void Label::setSystemFontName(const std::string& name) {
    if (name == systemFont_)
        return;
    systemFont_ = name;
    currentLabelType_ = FontKind::SYSTEM;
    // An atlas still held from an earlier font stays until rebuildContent() sees this flag and
    // releases it.
    systemFontDirty_ = true;
}

void Label::setSystemFontSize(float size) {
    if (systemFontSize_ == size)
        return;
    systemFontSize_ = size;
    // An explicitly chosen size is also the one that a shrunken label returns to.
    originalFontSize_ = size;
    currentLabelType_ = FontKind::SYSTEM;
    systemFontDirty_ = true;
}

// Takes over one reference to the atlas from the caller. A different atlas replaces the old one
// along with its batches, and marks the content for a new layout.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // Cancels a pending switch to a system font; otherwise rebuildContent() would release the
    // atlas that is being set here.
    if (atlas)
        systemFontDirty_ = false;
    if (atlas == fontAtlas_) {
        if (atlas)
            GlyphAtlasCache::releaseFontAtlas(atlas);  // the caller's extra reference
        return;
    }
    if (fontAtlas_)
        releaseAtlas();
    fontAtlas_ = atlas;
    // Made once and kept across font changes, since releaseAtlas() merely unlinks it from its
    // batch. The anchor (0, 1) is the top left corner.
    if (!reusedLetter_) {
        reusedLetter_ = Sprite::create();
        reusedLetter_->setOpacityModifyRGB(isOpacityModifyRGB_);
        reusedLetter_->retain();
        reusedLetter_->setAnchorPoint(Vec2(0, 1));
    }
    if (fontAtlas_) {
        // A new atlas replaces any line height set earlier with that of its font.
        lineHeight_ = fontAtlas_->getCommonLineHeight();
        contentDirty_ = true;
        Director::setNeedsRedraw();
    }
    useDistanceField_ = distanceFieldEnabled;
    useA8Shader_ = useA8Shader;
    // TrueType is left out because applyTrueTypeConfig() chooses the effect and the shader itself
    // right after this call.
    if (currentLabelType_ != FontKind::TTF) {
        currLabelEffect_ = TextEffect::NORMAL;
        chooseShaderProgram();
    }
}

void Label::setTextRenderStyle(const TextRenderStyle& style) {
    setSystemFontName(style.fontName);
    setSystemFontSize(static_cast<float>(style.fontSize));
    setAlignment(style.alignment, style.vertAlignment);
    setDimensions(style.dimensions.width, style.dimensions.height);
    setTextColor(
        Color4B(style.fontFillColor.r, style.fontFillColor.g, style.fontFillColor.b, style.fontAlpha));
    // A style without a stroke or shadow leaves such an effect already on the label in place. The
    // stroke size is cut to a whole number, so 2.7 becomes 2.
    if (style.stroke.strokeEnabled && style.stroke.strokeSize > 0)
        enableOutline(Color4B(style.stroke.strokeColor.r, style.stroke.strokeColor.g,
                              style.stroke.strokeColor.b, style.stroke.strokeAlpha),
                      static_cast<int>(style.stroke.strokeSize));
    // The shadow is black and takes just its strength from the style: an opacity of 0.5 gives
    // alpha 127, as the fraction is cut off.
    if (style.shadow.shadowEnabled)
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(style.shadow.shadowOpacity * 255)),
                     style.shadow.shadowOffset, static_cast<int>(style.shadow.shadowBlur));
}

// ---------------------------------------------------------------------------------------------
// Text and layout parameters

void Label::setString(const std::string& text) {
    if (text == utf8Text_)
        return;
    utf8Text_ = text;
    contentDirty_ = true;
    Director::setNeedsRedraw();
    std::u16string utf16;
    // The UTF-16 copy is replaced only when the conversion reports success; otherwise it keeps its
    // previous content.
    if (utf8ToUtf16(utf8Text_, utf16))
        utf16Text_ = std::move(utf16);
}

// The count comes out of the layout, so pending changes are laid out first.
int Label::getStringNumLines() {
    if (contentDirty_ || systemFontDirty_)
        rebuildContent();
    return numberOfLines_;
}

// The width doubles as the wrapping limit. With RESIZE_HEIGHT the passed height is replaced by 0.
void Label::setDimensions(float width, float height) {
    if (overflow_ == Overflow::RESIZE_HEIGHT)
        height = 0;
    if (width == labelWidth_ && height == labelHeight_)
        return;
    labelWidth_ = width;
    labelHeight_ = height;
    labelDimensions_ = Size(width, height);
    maxLineWidth_ = width;
    contentDirty_ = true;
    Director::setNeedsRedraw();
    // A shrunken label goes back to its original font size, so that fitting it into the new box
    // does not start from the already reduced size.
    if (overflow_ == Overflow::SHRINK && originalFontSize_ > 0)
        restoreFontSize();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlignment_ && v == vAlignment_)
        return;
    hAlignment_ = h;
    vAlignment_ = v;
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

// Ignored while a fixed width is set, because the limit then follows that width: after
// setDimensions(200, 0) the limit is 200, and asking for 100 changes nothing.
void Label::setMaxLineWidth(float width) {
    if (labelWidth_ == 0 && maxLineWidth_ != width) {
        maxLineWidth_ = width;
        contentDirty_ = true;
        Director::setNeedsRedraw();
    }
}

void Label::setWrapByCharacter(bool byCharacter) {
    if (lineBreakWithoutSpaces_ == byCharacter)
        return;
    lineBreakWithoutSpaces_ = byCharacter;
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

// Refused under RESIZE_HEIGHT, for which setOverflow() has turned wrapping on.
void Label::enableWrap(bool enable) {
    if (enable == enableWrap_ || overflow_ == Overflow::RESIZE_HEIGHT)
        return;
    enableWrap_ = enable;
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

void Label::setOverflow(Overflow overflow) {
    if (overflow_ == overflow)
        return;
    if (currentLabelType_ == FontKind::CHARMAP && overflow == Overflow::SHRINK)
        return;  // a character map has one fixed size
    // Both calls have to come before overflow_ is assigned: once it says RESIZE_HEIGHT,
    // enableWrap() returns without doing anything.
    if (overflow == Overflow::RESIZE_HEIGHT) {
        setDimensions(labelDimensions_.width, 0);
        enableWrap(true);
    }
    overflow_ = overflow;
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

void Label::setLineHeight(float height) {
    if (currentLabelType_ == FontKind::SYSTEM)
        return;
    changeLineHeight(height);
}

// Includes the bitmap font scale, so a line height of 40 at scale 0.5 reports 20. System fonts
// report 0, and setLineHeight() ignores them too.
float Label::getLineHeight() const {
    return currentLabelType_ == FontKind::SYSTEM ? 0 : lineHeight_ * bmfontScale_;
}

void Label::changeLineHeight(float height) {
    if (lineHeight_ == height)
        return;
    lineHeight_ = height;
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

void Label::setLineSpacing(float spacing) {
    if (lineSpacing_ == spacing)
        return;
    lineSpacing_ = spacing;
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

// Ignored for system fonts, which are rendered as a whole and have no glyph positions here to
// spread.
void Label::setAdditionalKerning(float space) {
    if (currentLabelType_ == FontKind::SYSTEM || additionalKerning_ == space)
        return;
    additionalKerning_ = space;
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

// Returns to the size last asked for, by the route that fits the font kind. Character maps have
// one fixed size, so nothing is done for them.
void Label::restoreFontSize() {
    switch (currentLabelType_) {
        case FontKind::TTF: {
            // Works on a copy, and goes through applyTrueTypeConfig() so that the recorded
            // original size is not touched.
            TrueTypeConfig config = ttfConfig_;
            config.fontSize = originalFontSize_;
            applyTrueTypeConfig(config);
            break;
        }
        case FontKind::BMFONT:
            setBitmapFontFile(bmFontPath_, Vec2::ZERO, originalFontSize_);
            // If the cache returns the atlas already in use, setFontAtlas() returns early without
            // marking anything, so the size change has to ask for the new layout itself.
            contentDirty_ = true;
            Director::setNeedsRedraw();
            break;
        case FontKind::SYSTEM:
            setSystemFontSize(originalFontSize_);
            break;
        case FontKind::CHARMAP:
            break;
    }
}

// A system font has the colour rendered into its texture and needs a rebuild. TrueType text
// receives it as a uniform in onDraw(), so there a new colour costs nothing more than the next
// draw.
void Label::setTextColor(const Color4B& color) {
    if (currentLabelType_ == FontKind::SYSTEM && !(textColor_ == color)) {
        contentDirty_ = true;
        Director::setNeedsRedraw();
    }
    textColor_ = color;
    textColorF_ = toColor4F(color);
}

// The size is known only after layout, so a query may rebuild the content; the cast allows this
// from a const method.
const Size& Label::getContentSize() const {
    if (systemFontDirty_ || contentDirty_)
        const_cast<Label*>(this)->rebuildContent();
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    // Called for its side effect: the base class computes the box from the stored size, which must
    // be up to date.
    getContentSize();
    return Node::getBoundingBox();
}

// ---------------------------------------------------------------------------------------------
// Effects

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    shadowEnabled_ = true;
    shadowDirty_ = true;
    shadowOffset_ = offset;
    shadowColor3B_ = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    shadowOpacity_ = shadowColor.a;
    shadowBlurRadius_ = static_cast<float>(blurRadius);
    const Color4F color = toColor4F(shadowColor);
    // A new colour needs a new shadow sprite and so a rebuild, while a new offset only moves the
    // existing one. With changes still pending nothing is done here, as the coming rebuild creates
    // the shadow anyway.
    if (textSprite_ && !contentDirty_ && !systemFontDirty_) {
        if (shadowNode_) {
            if (!(color == shadowColor4F_)) {
                ENGINE_SAFE_RELEASE_NULL(shadowNode_);
                shadowColor4F_ = color;
                rebuildContent();
            } else {
                shadowNode_->setPosition(shadowOffset_.width, shadowOffset_.height);
            }
        } else {
            shadowColor4F_ = color;
            rebuildContent();
        }
    }
    shadowColor4F_ = color;
    // With a shadow, these fonts are drawn by onDraw(), which supplies a different transform for
    // the shadow and the text. That needs the program that takes a matrix, not the NO_MVP one used
    // for plain bitmap text.
    if ((currentLabelType_ == FontKind::BMFONT || currentLabelType_ == FontKind::CHARMAP) && fontAtlas_)
        setGLProgramState(GLProgramState::getOrCreateWithProgramNameForTexture(
            GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR, fontAtlas_->getTexture(0)));
}

// For TrueType a new outline size means another atlas, while a new colour alone is just a uniform.
// For the other kinds a change of either marks the content for a rebuild. A size of 0 or less does
// nothing unless the label already has an outline.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    if (outlineSize <= 0 && currLabelEffect_ != TextEffect::OUTLINE)
        return;
    if (currentLabelType_ == FontKind::TTF) {
        effectColorF_ = toColor4F(outlineColor);
        if (outlineSize > 0 && ttfConfig_.outlineSize != outlineSize) {
            TrueTypeConfig config = ttfConfig_;
            config.outlineSize = outlineSize;
            setTrueTypeConfig(config);
        }
    } else if (!(effectColorF_ == toColor4F(outlineColor)) ||
               outlineSize_ != static_cast<float>(outlineSize)) {
        effectColorF_ = toColor4F(outlineColor);
        currLabelEffect_ = TextEffect::OUTLINE;
        contentDirty_ = true;
        Director::setNeedsRedraw();
    }
    outlineSize_ = static_cast<float>(outlineSize);
}

// The glow shader works on distance-field glyphs, so a font without them is reloaded with the
// field on and the outline off. Labels with other font kinds ignore the call.
void Label::enableGlow(const Color4B& glowColor) {
    if (currentLabelType_ != FontKind::TTF)
        return;
    if (!useDistanceField_) {
        TrueTypeConfig config = ttfConfig_;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTrueTypeConfig(config);
        contentDirty_ = true;
        Director::setNeedsRedraw();
    }
    // Set after the font change above, which returns the effect to NORMAL, and before the shader
    // choice, which reads it.
    currLabelEffect_ = TextEffect::GLOW;
    effectColorF_ = toColor4F(glowColor);
    chooseShaderProgram();
}

// Slants the whole node instead of picking other glyphs, so children are slanted with the text.
void Label::enableItalics() {
    setRotationSkewX(12);
}

void Label::enableBold() {
    if (boldEnabled_)
        return;
    // Bold is the text drawn twice, the second copy a little to the right, and one more pixel
    // between letters.
    enableShadow(Color4B(255, 255, 255, 255), Size(0.9f, 0), 0);
    if (currentLabelType_ != FontKind::SYSTEM) {
        additionalKerning_ += 1;
        contentDirty_ = true;
        Director::setNeedsRedraw();
    }
    // From here on onDraw() paints the second copy in the text colour instead of the white passed
    // above.
    boldEnabled_ = true;
}

// Adds an empty line node as a child; rebuildContent() draws the lines into it once the layout is
// known. The child list owns the node, and its presence is what marks the underline as on.
void Label::enableUnderline() {
    if (underlineNode_)
        return;
    underlineNode_ = DrawNode::create();
    Node::addChild(underlineNode_, kUnderlineZOrder);
    contentDirty_ = true;
    Director::setNeedsRedraw();
}

// Uses the underline's node, with the lines raised by half a line height in rebuildContent(). A
// label therefore shows one or the other, and disabling the strikethrough removes the node.
void Label::enableStrikethrough() {
    if (strikethroughEnabled_)
        return;
    enableUnderline();
    strikethroughEnabled_ = true;
}

void Label::disableEffect(TextEffect effect) {
    switch (effect) {
        case TextEffect::NORMAL:
            break;
        case TextEffect::OUTLINE:
            if (currLabelEffect_ == TextEffect::OUTLINE) {
                if (currentLabelType_ == FontKind::TTF) {
                    // Removing the outline means going back to an atlas built without one, hence
                    // the full font change and not just another shader.
                    TrueTypeConfig config = ttfConfig_;
                    config.outlineSize = 0;
                    setTrueTypeConfig(config);
                }
                currLabelEffect_ = TextEffect::NORMAL;
                contentDirty_ = true;
                Director::setNeedsRedraw();
            }
            break;
        case TextEffect::SHADOW:
            if (shadowEnabled_) {
                shadowEnabled_ = false;
                // Just system-font text has this sprite. For atlas text, clearing the flag above
                // already ends the shadow pass in onDraw().
                ENGINE_SAFE_RELEASE_NULL(shadowNode_);
                // Bitmap text may return to the program without a matrix once it has no shadow.
                chooseShaderProgram();
            }
            break;
        case TextEffect::GLOW:
            if (currLabelEffect_ == TextEffect::GLOW) {
                currLabelEffect_ = TextEffect::NORMAL;
                chooseShaderProgram();
            }
            break;
        case TextEffect::ITALICS:
            setRotationSkewX(0);
            break;
        case TextEffect::BOLD:
            if (boldEnabled_) {
                boldEnabled_ = false;
                additionalKerning_ -= 1;
                // The bold copy is drawn as a shadow, so the shadow has to go with it, including
                // one that was enabled separately.
                disableEffect(TextEffect::SHADOW);
            }
            break;
        case TextEffect::UNDERLINE:
            if (underlineNode_) {
                Node::removeChild(underlineNode_, true);
                underlineNode_ = nullptr;
            }
            break;
        case TextEffect::STRIKETHROUGH:
            strikethroughEnabled_ = false;
            disableEffect(TextEffect::UNDERLINE);
            break;
        case TextEffect::ALL:
            for (TextEffect e :
                 {TextEffect::SHADOW, TextEffect::GLOW, TextEffect::OUTLINE, TextEffect::ITALICS,
                  TextEffect::BOLD, TextEffect::UNDERLINE, TextEffect::STRIKETHROUGH})
                disableEffect(e);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Shaders, colours and children

void Label::chooseShaderProgram() {
    const char* name = nullptr;
    bool withTexture = false;
    switch (currLabelEffect_) {
        case TextEffect::NORMAL:
            if (useDistanceField_) {
                name = GLProgramCache::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
            } else if (useA8Shader_) {
                name = GLProgramCache::SHADER_NAME_LABEL_NORMAL;
            } else {
                name = shadowEnabled_ ? GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR
                                      : GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
                withTexture = true;
            }
            break;
        case TextEffect::OUTLINE:
            name = GLProgramCache::SHADER_NAME_LABEL_OUTLINE;
            break;
        case TextEffect::GLOW:
            // Without a distance field the name stays null and the current program is kept.
            if (useDistanceField_)
                name = GLProgramCache::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            break;
        // The remaining effects are made with skew, extra quads or line nodes and need no program
        // of their own.
        default:
            return;
    }
    if (name) {
        Texture2D* texture = fontAtlas_ ? fontAtlas_->getTexture(0) : nullptr;
        GLProgramState* state = withTexture
                                    ? GLProgramState::getOrCreateWithProgramNameForTexture(name, texture)
                                    : GLProgramState::getOrCreateWithProgramName(name);
        if (state)
            setGLProgramState(state);
        if (currLabelEffect_ != TextEffect::NORMAL)
            uniformEffectColor_ = getGLProgram() ? getGLProgram()->getUniformLocation("u_effectColor") : -1;
    }
    // Uniform locations belong to one linked program, so they are read again whenever the program
    // may have changed.
    uniformTextColor_ = getGLProgram() ? getGLProgram()->getUniformLocation("u_textColor") : -1;
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    blendFunc_ = blendFunc;
    // Remembers that a blend function was chosen, so that sprites created by a later rebuild
    // receive it too.
    blendFuncDirty_ = true;
    if (textSprite_) {
        textSprite_->setBlendFunc(blendFunc);
        if (shadowNode_)
            shadowNode_->setBlendFunc(blendFunc);
    }
}

void Label::setOpacityModifyRGB(bool modify) {
    if (modify == isOpacityModifyRGB_)
        return;
    isOpacityModifyRGB_ = modify;
    updateColor();
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // The node colour tints the drawn text (vertex colours, the text sprite); the text colour stays as
    // set. Copying the displayed colour into the text colour would lose a colour set with setTextColor
    // whenever a parent's colour cascades, and would tint TrueType and system-font text twice.
    Node::updateDisplayedColor(parentColor);
    // The text and shadow sprites are not children of the label, so the base class does not reach
    // them and they are updated by hand. The same holds for opacity, camera mask and global order
    // below.
    if (textSprite_) {
        textSprite_->updateDisplayedColor(displayedColor_);
        if (shadowNode_)
            shadowNode_->updateDisplayedColor(displayedColor_);
    }
    for (auto& entry : letters_)
        entry.second->updateDisplayedColor(displayedColor_);
    // A line's colour is fixed when it is drawn into the node, so a colour change needs the lines
    // drawn again.
    if (underlineNode_) {
        contentDirty_ = true;
        Director::setNeedsRedraw();
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (textSprite_) {
        textSprite_->updateDisplayedOpacity(displayedOpacity_);
        if (shadowNode_)
            shadowNode_->updateDisplayedOpacity(displayedOpacity_);
    }
    for (auto& entry : letters_)
        entry.second->updateDisplayedOpacity(displayedOpacity_);
}

// Writes the displayed colour into the quads of the batches, overwriting colours that individual
// letters had put there. Without batches, as with system fonts, there is nothing to write.
void Label::updateColor() {
    if (batchNodes_.empty())
        return;
    Color4B color(displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_);
    // Premultiplies as the letters do: a channel of 100 at opacity 51 becomes 20.
    if (isOpacityModifyRGB_) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    for (SpriteBatchNode* batch : batchNodes_) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        VertexQuad* quads = atlas->getQuads();
        for (long i = 0; i < atlas->getTotalQuads(); ++i)
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
    }
}

void Label::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (textSprite_)
        textSprite_->setCameraMask(mask, applyChildren);
    if (shadowNode_)
        shadowNode_->setCameraMask(mask, applyChildren);
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    if (textSprite_) {
        textSprite_->setGlobalZOrder(globalZOrder);
        if (shadowNode_)
            shadowNode_->setGlobalZOrder(globalZOrder);
    }
}

// Letters and the underline are children too, so the label forgets them along with the rest.
// Letters are detached first in case a caller still holds one.
void Label::removeAllChildrenWithCleanup(bool cleanup) {
    detachLetters();
    Node::removeAllChildrenWithCleanup(cleanup);
    letters_.clear();
    underlineNode_ = nullptr;
}

void Label::removeChild(Node* child, bool cleanup) {
    if (child == underlineNode_)
        underlineNode_ = nullptr;
    // If the child is one of the letters, it is detached and dropped from the map, so that a later
    // getLetter() for this index makes a new one instead of returning the removed node.
    for (auto it = letters_.begin(); it != letters_.end(); ++it) {
        if (it->second == child) {
            it->second->setBatchNode(nullptr);
            letters_.erase(it);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

std::string Label::getDescription() const {
    return "<Label | Tag = " + std::to_string(tag_) + ", Label = >" + utf8Text_;
}

// ---------------------------------------------------------------------------------------------
// Content

std::string Label::systemFontText() const {
    // The no-advance mark before a text field's cursor means nothing to the platform renderer,
    // which would draw it as a box.
    std::string text = utf8Text_;
    // Works on a copy because setString() compares against the stored text. Removing single bytes
    // cannot break a character: in UTF-8 a byte below 0x80 never occurs inside a longer sequence.
    text.erase(std::remove(text.begin(), text.end(), '\b'), text.end());
    return text;
}

void Label::createSpriteForSystemFont(const TextRenderStyle& style) {
    currentLabelType_ = FontKind::SYSTEM;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    // When the text cannot be rendered the label is left without a sprite and with zero size.
    if (!texture->initWithString(systemFontText().c_str(), style)) {
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    textSprite_ = Sprite::createFromTexture(texture);
    // Gives up the reference from new; from here on the texture is used through the sprite.
    texture->release();
    if (!textSprite_)
        return;
    textSprite_->setCameraMask(getCameraMask());
    textSprite_->setGlobalZOrder(getGlobalZOrder());
    // Anchored at the lower left corner, so the sprite covers the label's own rectangle, whose
    // size is taken from it.
    textSprite_->setAnchorPoint(Vec2::ZERO);
    setContentSize(textSprite_->getContentSize());
    if (blendFuncDirty_)
        textSprite_->setBlendFunc(blendFunc_);
    // The sprite has no parent to keep it alive, so the label holds it until the next rebuild,
    // reset or destruction.
    textSprite_->retain();
    textSprite_->updateDisplayedColor(displayedColor_);
    textSprite_->updateDisplayedOpacity(displayedOpacity_);
}

// Needs the text sprite, so it runs after createSpriteForSystemFont() and does nothing when that
// produced none, as with empty text.
void Label::createShadowSpriteForSystemFont(const TextRenderStyle& style) {
    if (!textSprite_)
        return;
    // A shadow that would look exactly like the text can share its texture. This is the case for
    // opaque white text without a stroke made bold, since enableBold() asks for an opaque white
    // shadow.
    const bool sameLook = !style.stroke.strokeEnabled && style.fontFillColor == shadowColor3B_ &&
                          style.fontAlpha == shadowOpacity_;
    if (sameLook) {
        shadowNode_ = Sprite::createFromTexture(textSprite_->getTexture());
    } else {
        TextRenderStyle shadowStyle = style;
        shadowStyle.fontFillColor = shadowColor3B_;
        shadowStyle.fontAlpha = shadowOpacity_;
        // The stroke takes the shadow colour as well, so that the shadow is a silhouette of one
        // colour.
        shadowStyle.stroke.strokeColor = shadowColor3B_;
        shadowStyle.stroke.strokeAlpha = shadowOpacity_;
        auto* texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithString(systemFontText().c_str(), shadowStyle))
            shadowNode_ = Sprite::createFromTexture(texture);
        ENGINE_SAFE_RELEASE(texture);
    }
    if (!shadowNode_)
        return;
    if (blendFuncDirty_)
        shadowNode_->setBlendFunc(blendFunc_);
    shadowNode_->setCameraMask(getCameraMask());
    shadowNode_->setGlobalZOrder(getGlobalZOrder());
    shadowNode_->setAnchorPoint(Vec2::ZERO);
    shadowNode_->setPosition(shadowOffset_.width, shadowOffset_.height);
    shadowNode_->retain();
    shadowNode_->updateDisplayedColor(displayedColor_);
    shadowNode_->updateDisplayedOpacity(displayedOpacity_);
}

// Brings the drawn content in line with the recorded text, font and style. Atlas fonts get a new
// glyph layout, system fonts new sprites, and the underline is redrawn last because it needs the
// line widths or the sprite's size.
void Label::rebuildContent() {
    // A pending system font drops the old atlas first, since the choice of branch below depends on
    // whether there is one.
    if (systemFontDirty_) {
        if (fontAtlas_)
            releaseAtlas();
        systemFontDirty_ = false;
    }
    ENGINE_SAFE_RELEASE_NULL(textSprite_);
    ENGINE_SAFE_RELEASE_NULL(shadowNode_);
    bool finished = true;
    if (fontAtlas_) {
        std::u16string utf16;
        if (utf8ToUtf16(utf8Text_, utf16))
            utf16Text_ = std::move(utf16);
        // The kerning array belongs to the label and is replaced on each layout.
        delete[] horizontalKernings_;
        int count = 0;
        horizontalKernings_ = fontAtlas_->getFont()->getKerningForText(utf16Text_, count);
        // The layout reads entries up to the text's length; a shorter array is not used.
        if (horizontalKernings_ && count < static_cast<int>(utf16Text_.size())) {
            delete[] horizontalKernings_;
            horizontalKernings_ = nullptr;
        }
        finished = layOutLetters();
    } else {
        TextRenderStyle style;
        style.fontName = systemFont_;
        style.fontSize = static_cast<int>(systemFontSize_);
        style.alignment = hAlignment_;
        style.vertAlignment = vAlignment_;
        style.dimensions = Size(labelWidth_, labelHeight_);
        style.fontFillColor = Color3B(textColor_.r, textColor_.g, textColor_.b);
        style.fontAlpha = textColor_.a;
        // The shadow is a sprite of its own, so it must not be rendered into the text's texture as
        // well.
        style.shadow.shadowEnabled = false;
        style.enableWrap = enableWrap_;
        style.overflow = static_cast<int>(overflow_);
        if (currLabelEffect_ == TextEffect::OUTLINE && outlineSize_ > 0) {
            style.stroke.strokeEnabled = true;
            style.stroke.strokeSize = outlineSize_;
            style.stroke.strokeColor = Color3B(static_cast<uint8_t>(effectColorF_.r * 255),
                                               static_cast<uint8_t>(effectColorF_.g * 255),
                                               static_cast<uint8_t>(effectColorF_.b * 255));
            style.stroke.strokeAlpha = static_cast<uint8_t>(effectColorF_.a * 255);
        }
        if (utf8Text_.empty())
            setContentSize(Size::ZERO);
        else
            createSpriteForSystemFont(style);
        if (shadowEnabled_)
            createShadowSpriteForSystemFont(style);
    }
    if (underlineNode_) {
        underlineNode_->clear();
        if (numberOfLines_ > 0 && fontAtlas_) {
            // Example: a text height of 60 over 3 lines gives h = 20 and a line width of 20 / 6,
            // cut to 3. The first line of text is the top one, so its rule lies at y = (3 - 0 - 1)
            // * 20 = 40, or at 50 as a strikethrough. The width is at least 1.
            const float h = textDesiredHeight_ / static_cast<float>(numberOfLines_);
            underlineNode_->setLineWidth(std::max(1, static_cast<int>(h / 6)));
            for (int i = 0; i < numberOfLines_ && i < static_cast<int>(linesWidth_.size()); ++i) {
                float y = static_cast<float>(numberOfLines_ - i - 1) * h;
                if (strikethroughEnabled_)
                    y += h / 2;
                const float x = i < static_cast<int>(linesOffsetX_.size()) ? linesOffsetX_[i] : 0;
                underlineNode_->drawLine(Vec2(x, y), Vec2(x + linesWidth_[i], y), textColorF_);
            }
        } else if (textSprite_) {
            // System text has no per-line data here, so it gets a single rule across the full
            // width of the sprite, at its bottom edge or halfway up.
            const Size size = textSprite_->getContentSize();
            underlineNode_->setLineWidth(std::max(1, static_cast<int>(size.height / 6)));
            const float y = strikethroughEnabled_ ? size.height / 2 : 0;
            const Color3B& c = textSprite_->getDisplayedColor();
            underlineNode_->drawLine(Vec2(0, y), Vec2(size.width, y), Color4F(c, 1.0f));
        }
    }
    // If the layout reports that it did not finish, the flag stays set and the next visit or query
    // rebuilds again.
    if (finished)
        contentDirty_ = false;
}

// Returns a sprite that controls one laid-out character through its quad in the batch. Each sprite
// is kept in letters_, so repeated calls for an index return the same one. The result is null for
// system fonts, indices out of range, characters without a valid placement and glyphs the atlas
// does not have.
Sprite* Label::getLetter(int letterIndex) {
    if (systemFontDirty_ || currentLabelType_ == FontKind::SYSTEM)
        return nullptr;
    // Comes before the range check, because the length and the placements may change with the
    // layout.
    if (contentDirty_)
        rebuildContent();
    if (textSprite_ || letterIndex < 0 || letterIndex >= lengthOfString_ ||
        letterIndex >= static_cast<int>(lettersInfo_.size()))
        return nullptr;
    const PlacedLetter& info = lettersInfo_[static_cast<size_t>(letterIndex)];
    if (!info.valid)
        return nullptr;
    auto found = letters_.find(letterIndex);
    if (found != letters_.end())
        return found->second;
    GlyphDefinition g;
    if (!fontAtlas_ || !fontAtlas_->findGlyphDefinition(info.code, g))
        return nullptr;
    LabelLetter* letter = nullptr;
    if (g.width <= 0 || g.height <= 0) {
        letter = LabelLetter::create();
    } else if (g.pageIndex >= 0 && g.pageIndex < static_cast<int>(batchNodes_.size())) {
        SpriteBatchNode* batch = batchNodes_[static_cast<size_t>(g.pageIndex)];
        letter = LabelLetter::createWithTexture(fontAtlas_->getTexture(g.pageIndex),
                                                Rect(g.u, g.v, g.width, g.height));
        if (letter) {
            letter->setBatchNode(batch);
            // Gives the letter the slot that the layout filled for this character, so its updates
            // replace that quad rather than add another.
            letter->setAtlasIndex(info.atlasIndex);
            const size_t line = static_cast<size_t>(info.lineIndex);
            const float offsetX = line < linesOffsetX_.size() ? linesOffsetX_[line] : 0;
            // The layout stores a glyph's left and top edges, while the letter is placed by its
            // centre. With x = 10, width 20 and a line offset of 5 the centre is at 25; with a
            // vertical offset of 40, y = 30 and height 16 it is at 62.
            letter->setPosition(info.x + g.width / 2 + offsetX, letterOffsetY_ + info.y - g.height / 2);
            letter->setOpacity(realOpacity_);
        }
    }
    if (!letter)
        return nullptr;
    Node::addChild(letter);
    letters_[letterIndex] = letter;
    return letter;
}

// ---------------------------------------------------------------------------------------------
// Visiting and drawing

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An empty label is still visited when it has children.
    if (!visible_ || (utf8Text_.empty() && children_.empty()))
        return;
    // A visit-time callback below may remove this label: the children read its transform.
    const RefPtr<Label> hold = holdWhileAlive(this);
    if (systemFontDirty_ || contentDirty_)
        rebuildContent();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The shadow's transform is worked out again only if the offset changed or the label or a
    // parent moved.
    if (!utf8Text_.empty() && shadowEnabled_ && (shadowDirty_ || (flags & FLAGS_DIRTY_MASK))) {
        // Moves the label by the offset just long enough to compute a matrix: a label at (100, 50)
        // with offset (2, -2) is measured at (102, 48) and put back. The cached transforms are
        // marked stale before, so the moved position is used, and again after, so that it does not
        // stick.
        position_.x += shadowOffset_.width;
        position_.y += shadowOffset_.height;
        transformDirty_ = inverseDirty_ = true;
        shadowTransform_ = parentTransform * getNodeToParentTransform();
        position_.x -= shadowOffset_.width;
        position_.y -= shadowOffset_.height;
        transformDirty_ = inverseDirty_ = true;
        shadowDirty_ = false;
    }
    // The camera test covers atlas text alone. Children decide for themselves, and the text sprite
    // carries the label's camera mask, so either of them keeps the visit going.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (children_.empty() && !textSprite_ && !visibleByCamera)
        return;

    director_->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director_->loadMatrix(Director::MatrixStackType::MODELVIEW, modelViewTransform_);
    // The shadow sprite goes first so that the text lies over it.
    auto drawSelf = [&]() {
        if (textSprite_) {
            if (shadowNode_)
                shadowNode_->visit(renderer, modelViewTransform_, flags);
            textSprite_->visit(renderer, modelViewTransform_, flags);
        } else if (visibleByCamera && !utf8Text_.empty()) {
            draw(renderer, modelViewTransform_, flags);
        }
    };
    if (!children_.empty()) {
        // The split below depends on the order: children with a negative z go behind the text, the
        // others in front.
        sortAllChildren();
        ptrdiff_t i = 0;
        // The size is read again on each step and the child is held during its visit, because a
        // callback may remove it from the list.
        for (; i < children_.size() && children_.at(i)->getLocalZOrder() < 0; ++i)
            RefPtr<Node>(children_.at(i))->visit(renderer, modelViewTransform_, flags);
        drawSelf();
        for (; i < children_.size(); ++i)
            RefPtr<Node>(children_.at(i))->visit(renderer, modelViewTransform_, flags);
    } else {
        drawSelf();
    }
    director_->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || batchNodes_.empty() || lengthOfString_ <= 0)
        return;
    const Camera* camera = Camera::getVisitingCamera();
    // The visibility result is reused while the default camera is visiting and neither it nor the
    // label has moved. Any other camera has its own view, so the test is repeated for it.
    if (camera == nullptr || camera != Camera::getDefaultCamera() || (flags & FLAGS_TRANSFORM_DIRTY) != 0 ||
        camera->isViewProjectionUpdated())
        insideBounds_ = renderer->checkVisibility(transform, contentSize_);
    if (!insideBounds_)
        return;

    // Bitmap text without a shadow needs a single pass and no label uniforms, so it can go out as
    // an ordinary quad command. Letters write their changes into the atlas first, because the
    // command takes the quads from there.
    if ((currentLabelType_ == FontKind::BMFONT || currentLabelType_ == FontKind::CHARMAP) &&
        !shadowEnabled_) {
        for (auto& entry : letters_)
            entry.second->updateTransform();
        TextureAtlas* atlas = batchNodes_.front()->getTextureAtlas();
        quadCommand_.init(globalZOrder_, atlas->getTexture(), getGLProgramState(), blendFunc_,
                          atlas->getQuads(), atlas->getTotalQuads(), transform, flags);
        renderer->addCommand(&quadCommand_);
        return;
    }
    // Other atlas text has colours set as uniforms or several passes, which must happen when the
    // renderer reaches the command, hence a callback.
    customCommand_.init(globalZOrder_, transform, flags);
    // The callback is set once and reads the transform from a member, so a steady frame allocates
    // nothing here.
    drawTransform_ = transform;
    if (!customCommand_.func)
        customCommand_.func = [this]() { onDraw(drawTransform_, false); };
    renderer->addCommand(&customCommand_);
}

// Draws with whatever program, blending and uniforms are current, so onDraw() has to set them
// before each call.
void Label::drawAllQuads() {
    for (SpriteBatchNode* batch : batchNodes_)
        batch->getTextureAtlas()->drawQuads();
}

// Runs when the renderer executes the custom command. It draws the shadow first, if there is one,
// then the text over it with its own transform.
void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/) {
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    auto setColor4 = [program](GLint location, const Color4F& c) {
        if (location >= 0)
            program->setUniform4f(location, c.r, c.g, c.b, c.a);
    };
    if (shadowEnabled_) {
        // Bold is a shadow in the colour of the text itself.
        const Color4F shadow = boldEnabled_ ? textColorF_ : shadowColor4F_;
        const uint8_t oldOpacity = displayedOpacity_;
        const Color3B oldColor = displayedColor_;
        // TrueType takes its colour from uniforms. The effect colour is set to the shadow's too,
        // so that an outline or glow does not show in its own colour there.
        if (currentLabelType_ == FontKind::TTF) {
            setColor4(uniformTextColor_, shadow);
            if (currLabelEffect_ == TextEffect::OUTLINE || currLabelEffect_ == TextEffect::GLOW)
                setColor4(uniformEffectColor_, shadow);
        } else {
            // The other fonts take their colour from the vertices, so the shadow colour is put in
            // place of the displayed one and written to the quads. It must be undone after the
            // pass, or the text would be drawn in the shadow colour.
            displayedOpacity_ = static_cast<uint8_t>(shadow.a * 255);
            displayedColor_ =
                Color3B(static_cast<uint8_t>(shadow.r * 255), static_cast<uint8_t>(shadow.g * 255),
                        static_cast<uint8_t>(shadow.b * 255));
            updateColor();
        }
        program->applyBuiltinUniforms(shadowTransform_);
        for (auto& entry : letters_)
            entry.second->updateTransform();
        drawAllQuads();
        if (currentLabelType_ != FontKind::TTF) {
            displayedOpacity_ = oldOpacity;
            displayedColor_ = oldColor;
            updateColor();
        }
    }
    program->applyBuiltinUniforms(transform);
    // Letters moved or flipped since the last frame write their quads before the text pass; those
    // already updated for the shadow are skipped by their dirty check.
    for (auto& entry : letters_)
        entry.second->updateTransform();
    if (currentLabelType_ == FontKind::TTF) {
        switch (currLabelEffect_) {
            case TextEffect::OUTLINE:
                // The outline first, then the fill over it.
                setColor4(uniformTextColor_, textColorF_);
                setColor4(uniformEffectColor_, effectColorF_);
                drawAllQuads();
                // Sets up the second pass, which the call at the end of the method draws. Outlined
                // text thus draws its quads twice, not counting a shadow.
                setColor4(uniformEffectColor_, Color4F(effectColorF_.r, effectColorF_.g, effectColorF_.b, 0));
                break;
            case TextEffect::GLOW:
                setColor4(uniformEffectColor_, effectColorF_);
                setColor4(uniformTextColor_, textColorF_);
                break;
            default:
                setColor4(uniformTextColor_, textColorF_);
                break;
        }
    }
    // The final pass, shared by all font kinds: bitmap text arrives here with its colour already
    // in the quads, TrueType with the uniforms chosen above.
    drawAllQuads();
}

}  // namespace engine
