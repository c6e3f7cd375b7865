// The layout half of Label for the atlas font kinds: line breaking by word or by character,
// kerning and bitmap-font scaling, alignment offsets, overflow (clamp, shrink to fit) and the quads
// written into the page batch nodes. Lengths are points; the atlas's advances, offsets and kernings
// are pixels and are divided by the content scale factor.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/StringUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/Label.h"
#include "engine/scene/SpriteBatchNode.h"

namespace engine {
namespace {

// Sizes closer to zero than this count as zero.
constexpr float kLayoutEpsilon = 1.1920929e-7f;
// Quad capacity that each page's batch node is created with.
constexpr long kBatchCapacity = 29;

float layoutContentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

}  // namespace

// Asks the atlas afresh on each call, so the measuring passes in shrinkFontToFit see the
// temporarily scaled definitions. False also covers a label without an atlas.
bool Label::glyphFor(char16_t code, GlyphDefinition& out) const {
    return fontAtlas_ && fontAtlas_->findGlyphDefinition(code, out);
}

void Label::updateBMFontScale() {
    bmfontScale_ = 1.0f;
    if (currentLabelType_ != FontKind::BMFONT || !fontAtlas_)
        return;
    auto* font = dynamic_cast<FontFNT*>(fontAtlas_->getFont());
    // A file that states no size cannot be scaled; its letters keep their own size.
    if (font && font->getFileFontSize() > 0)
        bmfontScale_ = bmFontSize_ * layoutContentScale() / static_cast<float>(font->getFileFontSize());
}

// Scale for the letter sprites. A bitmap font with a positive size uses its own scale; otherwise a
// bmFontSize_ near zero collapses the letters to nothing and another value leaves them at 1.
float Label::letterScale() const {
    if (currentLabelType_ == FontKind::BMFONT && bmFontSize_ > 0)
        return bmfontScale_;
    return std::fabs(bmFontSize_) < kLayoutEpsilon ? 0.0f : 1.0f;
}

// Runs one whole layout pass: glyphs, pages, line breaking, offsets, quads, then letter sprites
// and colours. The order matters, since each step reads what the one before it stored. It returns
// false when updateQuads stopped at a letter outside the box in shrink mode; the sprite and colour
// steps are then skipped in this pass.
bool Label::layOutLetters() {
    if (!fontAtlas_ || utf16Text_.empty()) {
        setContentSize(Size::ZERO);
        lengthOfString_ = 0;
        return true;
    }
    // Comes before the pages are read, because rendering new letters can add pages.
    fontAtlas_->renderMissingLetters(utf16Text_);

    const auto& pages = fontAtlas_->getTextures();
    // A glyph's pageIndex is used directly as an index into batchNodes_, so nodes are appended in
    // page order, and a missing page ends the loop instead of leaving a gap.
    for (size_t index = batchNodes_.size(); index < pages.size(); ++index) {
        auto page = pages.find(static_cast<int64_t>(index));
        if (page == pages.end())
            break;
        SpriteBatchNode* batch = SpriteBatchNode::create(page->second, kBatchCapacity);
        if (!batch)
            break;
        isOpacityModifyRGB_ = batch->getTexture()->hasPremultipliedAlpha();
        blendFunc_ = batch->getBlendFunc();
        batch->setAnchorPoint(Vec2(0, 1));
        batch->setPosition(Vec2::ZERO);
        // The node comes from create autoreleased; this reference keeps it alive for as long as
        // batchNodes_ lists it.
        batch->retain();
        batchNodes_.push_back(batch);
    }
    if (batchNodes_.empty())
        return true;
    reusedLetter_->setBatchNode(batchNodes_.front());

    lengthOfString_ = 0;
    textDesiredHeight_ = 0;
    // layOutLines appends one width per line and does not clear the list itself, so each caller
    // must do so first.
    linesWidth_.clear();
    // shrinkFontToFit makes the same choice for its trial layouts; the two must agree, or the size
    // it finds will not suit the real layout.
    if (maxLineWidth_ > 0 && !lineBreakWithoutSpaces_)
        wrapLinesByWord();
    else
        wrapLinesByCharacter();
    computeLineOffsets();

    // Height can be judged from the wrapped lines alone, so this is settled before any quad is
    // written. A rendering size of 0 is left out because the trial scales are divided by it.
    if (overflow_ == Overflow::SHRINK && getRenderingFontSize() > 0 && isVerticalClamp())
        shrinkFontToFit([this]() { return isVerticalClamp(); });

    if (!updateQuads()) {
        if (overflow_ == Overflow::SHRINK)
            shrinkFontToFit([this]() { return isHorizontalClamp(); });
        return false;
    }
    updateLetterSprites();
    updateColor();
    return true;
}

// Both wrapping modes share layOutLines and differ only in the token length they supply, a token
// being the run of letters that moves to a new line as a whole.
bool Label::wrapLinesByWord() {
    return layOutLines([this](const std::u16string& text, int start, int length) {
        return nextWordLength(text, start, length);
    });
}

bool Label::wrapLinesByCharacter() {
    return layOutLines([this](const std::u16string& text, int start, int length) {
        return nextCharacterLength(text, start, length);
    });
}

// Returns how many code units from start belong together. For "ab cd" the tokens are 2, 1 and 2
// long, as a space, a line feed or a CJK character stands alone. A letter without a glyph ends the
// token too, unless it is the first.
int Label::nextWordLength(const std::u16string& text, int start, int length) const {
    const char16_t first = text[static_cast<size_t>(start)];
    if (isCJKUnicode(first) || isUnicodeSpace(first) || first == u'\n')
        return 1;
    const float scale = bmfontScale_;
    const float csf = layoutContentScale();
    int len = 1;
    int pen = 0;
    for (int index = start + 1; index < length; ++index) {
        const char16_t c = text[static_cast<size_t>(index)];
        GlyphDefinition g;
        if (!glyphFor(c, g))
            break;
        if (maxLineWidth_ > 0 &&
            (static_cast<float>(pen) + g.offsetX * scale) / csf + g.width * scale > maxLineWidth_) {
            // The word does not fit on a line: end the token before this letter (never before the
            // second), and the rest continues on the next line.
            if (len >= 2 && !isUnicodeSpace(c))
                return len - 1;
        }
        if (c == u'\n' || isUnicodeSpace(c) || isCJKUnicode(c))
            break;
        pen = static_cast<int>(static_cast<float>(pen) + static_cast<float>(g.xAdvance) * scale +
                               additionalKerning_);
        ++len;
    }
    return len;
}

void Label::recordLetterInfo(const Vec2& point, char16_t code, int letterIndex, int lineIndex) {
    // The list is indexed by position in the text and only grows here, so entries beyond
    // lengthOfString_ may be left over from a longer text; readers check both bounds.
    if (static_cast<size_t>(letterIndex) >= lettersInfo_.size())
        lettersInfo_.resize(static_cast<size_t>(letterIndex) + 1);
    PlacedLetter& info = lettersInfo_[static_cast<size_t>(letterIndex)];
    info.lineIndex = lineIndex;
    info.code = code;
    GlyphDefinition g;
    info.valid = glyphFor(code, g);
    info.x = point.x;
    info.y = point.y;
    // No quad yet; updateQuads fills this in if the letter is drawn.
    info.atlasIndex = -1;
}

// Keeps a slot for a code unit that draws nothing, so that list indices still match text indices.
// Only code and valid are set; the other fields may hold old values and must not be read while
// valid is false.
void Label::recordPlaceholderInfo(int letterIndex, char16_t code) {
    if (static_cast<size_t>(letterIndex) >= lettersInfo_.size())
        lettersInfo_.resize(static_cast<size_t>(letterIndex) + 1);
    lettersInfo_[static_cast<size_t>(letterIndex)].code = code;
    lettersInfo_[static_cast<size_t>(letterIndex)].valid = false;
}

// Places each letter and breaks lines, token by token. tokenX, penX and tokenY are in pixels,
// while stored positions, line widths and the extremes are in points. The first line starts at y 0
// and later ones go negative; computeLineOffsets supplies the shift into the box. A token is laid
// out on local copies, which are committed only when all of it fits.
bool Label::layOutLines(const TokenLength& tokenLength) {
    const int length = static_cast<int>(utf16Text_.size());
    lengthOfString_ = length;
    const float csf = layoutContentScale();
    // Must precede the read of bmfontScale_, which everything below depends on.
    updateBMFontScale();
    const float scale = bmfontScale_;
    const float spacing = lineSpacing_ * csf;
    int lineIndex = 0;
    float tokenX = 0, tokenY = 0;
    float letterRight = 0, longestLine = 0, highestY = 0, lowestY = 0;
    bool nextChangesSize = true;
    const float lineStep = lineHeight_ * scale + spacing;

    for (int index = 0; index < length;) {
        const char16_t c = utf16Text_[static_cast<size_t>(index)];
        if (c == u'\n') {
            linesWidth_.push_back(letterRight);
            letterRight = 0;
            ++lineIndex;
            tokenX = 0;
            tokenY -= lineStep;
            recordPlaceholderInfo(index, c);
            ++index;
            continue;
        }
        // At least one code unit is consumed, so the loop moves on even if the callback returns 0.
        const int n = std::max(1, tokenLength(utf16Text_, index, length));
        float top = highestY, bottom = lowestY, right = letterRight, penX = tokenX;
        bool restarted = false;
        for (int k = 0; k < n && index + k < length; ++k) {
            const int i = index + k;
            const char16_t code = utf16Text_[static_cast<size_t>(i)];
            if (code == u'\r') {
                recordPlaceholderInfo(i, code);
                continue;
            }
            if (code == u'\b') {
                // The next letter takes no advance of its own (a text field's cursor).
                recordPlaceholderInfo(i, code);
                nextChangesSize = false;
                continue;
            }
            GlyphDefinition g;
            if (!glyphFor(code, g)) {
                recordPlaceholderInfo(i, code);
                continue;
            }
            const float letterX = (penX + g.offsetX * scale) / csf;
            // Moves the token to a new line when one of its letters crosses the limit. Requiring
            // tokenX > 0 means that a token already at the line start is never moved again, so one
            // wider than the line overflows instead of looping forever. With a limit of 100, a
            // token starting at 80 with letters 10 wide breaks at its third letter (100 + 10), and
            // the two already recorded are overwritten on the retry.
            if (enableWrap_ && tokenX > 0 && maxLineWidth_ > 0 && letterX + g.width * scale > maxLineWidth_ &&
                !isUnicodeSpace(code) && nextChangesSize) {
                linesWidth_.push_back(letterRight);
                letterRight = 0;
                ++lineIndex;
                tokenX = 0;
                tokenY -= lineStep;
                restarted = true;
                break;
            }
            const float y = (tokenY - g.offsetY * scale) / csf;
            recordLetterInfo(Vec2(letterX, y), code, i, lineIndex);
            if (nextChangesSize) {
                float advance = static_cast<float>(g.xAdvance) * scale + additionalKerning_;
                // The kerning stored for the following letter is added to this letter's advance;
                // the last letter has no follower.
                if (horizontalKernings_ && i < length - 1)
                    advance += static_cast<float>(horizontalKernings_[i + 1]);
                penX += advance;
                right = penX / csf;
            }
            // The effect of a backspace code lasts for one letter that has a glyph.
            nextChangesSize = true;
            top = std::max(top, y);
            bottom = std::min(bottom, y - g.height * scale);
        }
        if (restarted)
            continue;  // the same token again, from the start of the new line
        tokenX = penX;
        letterRight = right;
        highestY = std::max(highestY, top);
        lowestY = std::min(lowestY, bottom);
        longestLine = std::max(longestLine, letterRight);
        index += n;
    }
    // The last line has no break after it to record its width. With this entry linesWidth_ holds
    // one width per line.
    linesWidth_.push_back(letterRight);
    numberOfLines_ = lineIndex + 1;
    // Line height is in pixels and spacing in points. Three lines of 40 pixels at a content scale
    // of 2 with a spacing of 4 give 60 + 8 = 68 points.
    textDesiredHeight_ = static_cast<float>(numberOfLines_) * lineHeight_ * scale / csf;
    if (numberOfLines_ > 1)
        textDesiredHeight_ += static_cast<float>(numberOfLines_ - 1) * lineSpacing_;

    Size size(labelWidth_, labelHeight_);
    // A width or height that is not positive means automatic size: the box takes the measured
    // text.
    if (labelWidth_ <= 0)
        size.width = longestLine;
    if (labelHeight_ <= 0)
        size.height = textDesiredHeight_;
    setContentSize(size);

    // Letters may rise above the first line or hang below the last, and the clipping edges are
    // widened by that much so that only real overflow is cut. In an automatic box 40 high, a
    // highest y of 2 puts the top edge at 42, and a lowest y of -43 puts the bottom edge at -3.
    tailoredTopY_ = highestY > 0 ? size.height + highestY : size.height;
    tailoredBottomY_ = lowestY < -textDesiredHeight_ ? textDesiredHeight_ + lowestY : 0;
    return true;
}

void Label::computeLineOffsets() {
    const float width = contentSize_.width;
    linesOffsetX_.assign(static_cast<size_t>(numberOfLines_), 0.0f);
    for (size_t i = 0; i < linesOffsetX_.size() && i < linesWidth_.size(); ++i) {
        if (hAlignment_ == TextHAlignment::CENTER)
            linesOffsetX_[i] = (width - linesWidth_[i]) / 2;
        else if (hAlignment_ == TextHAlignment::RIGHT)
            linesOffsetX_[i] = width - linesWidth_[i];
    }
    // Letter positions run down from 0, so the offset is the height of the text's upper edge. For
    // text 40 high in a box of 100 it is 100, 70 or 40 for top, centre and bottom.
    switch (vAlignment_) {
        case TextVAlignment::TOP:
            letterOffsetY_ = contentSize_.height;
            break;
        case TextVAlignment::CENTER:
            letterOffsetY_ = (contentSize_.height + textDesiredHeight_) / 2;
            break;
        case TextVAlignment::BOTTOM:
            letterOffsetY_ = textDesiredHeight_;
            break;
    }
}

// Rebuilds all the page quads from the stored letters, cutting them at a fixed height and dropping
// those outside a fixed width. It returns false, leaving the pages partly filled, when shrink mode
// should try a smaller font instead.
bool Label::updateQuads() {
    for (SpriteBatchNode* batch : batchNodes_)
        batch->getTextureAtlas()->removeAllQuads();
    const float scale = letterScale();
    for (int index = 0; index < lengthOfString_ && index < static_cast<int>(lettersInfo_.size()); ++index) {
        PlacedLetter& info = lettersInfo_[static_cast<size_t>(index)];
        if (!info.valid)
            continue;
        GlyphDefinition g;
        if (!glyphFor(info.code, g) || g.pageIndex < 0 || g.pageIndex >= static_cast<int>(batchNodes_.size()))
            continue;
        reusedRect_ = Rect(g.u, g.v, g.width, g.height);
        float py = info.y + letterOffsetY_;
        if (labelHeight_ > 0) {
            // Cuts the part above the edge from both the texture rectangle and the position. At
            // scale 1, a letter 20 high at y 110 under an edge at 100 loses its top 10 rows and is
            // drawn 10 high at y 100.
            if (py > tailoredTopY_) {
                const float cut = py - tailoredTopY_;
                reusedRect_.origin.y += cut;
                reusedRect_.size.height -= cut;
                py -= cut;
            }
            if (py - g.height * scale < tailoredBottomY_)
                reusedRect_.size.height = py < tailoredBottomY_ ? 0 : py - tailoredBottomY_;
        }
        const size_t line = static_cast<size_t>(info.lineIndex);
        const float offsetX = line < linesOffsetX_.size() ? linesOffsetX_[line] : 0;
        if (labelWidth_ > 0) {
            const float px = info.x + g.width / 2 * scale + offsetX;
            bool clamped = px > contentSize_.width || px < 0;
            // With wrapping on, a letter past the edge counts as clamped only if its whole line is
            // wider than the box.
            if (clamped && enableWrap_)
                clamped = line < linesWidth_.size() && linesWidth_[line] > contentSize_.width;
            if (clamped) {
                // Shrinking is worth trying only if the box is wider than this single letter;
                // otherwise the letter is just left out.
                if (overflow_ == Overflow::SHRINK && contentSize_.width > g.width)
                    return false;
                reusedRect_.size.width = 0;
            }
        }
        if (reusedRect_.size.width > 0 && reusedRect_.size.height > 0) {
            SpriteBatchNode* batch = batchNodes_[static_cast<size_t>(g.pageIndex)];
            reusedLetter_->setBatchNode(batch);
            reusedLetter_->setTextureRect(reusedRect_, false, reusedRect_.size);
            reusedLetter_->setPosition(info.x + offsetX, py);
            // Quads are appended, so the total is the new letter's slot. It differs from the text
            // index once a letter is skipped or lies on another page, which is why it is stored
            // for updateLetterSprites.
            const long atlasIndex = batch->getTextureAtlas()->getTotalQuads();
            info.atlasIndex = static_cast<int>(atlasIndex);
            reusedLetter_->setScale(scale);
            // One sprite serves all letters, so its batch, rectangle, position and scale must be
            // set before its quad is inserted.
            batch->insertSpriteQuad(reusedLetter_, atlasIndex);
        }
    }
    return true;
}

void Label::updateLetterSprites() {
    if (letters_.empty())
        return;
    const float scale = letterScale();
    // Indices are collected first, because erasing from the map inside the loop would invalidate
    // the iterator in use.
    std::vector<int> gone;
    for (auto& [index, letter] : letters_) {
        if (index >= lengthOfString_ || index >= static_cast<int>(lettersInfo_.size())) {
            gone.push_back(index);
            continue;
        }
        const PlacedLetter& info = lettersInfo_[static_cast<size_t>(index)];
        GlyphDefinition g;
        if (!info.valid || !glyphFor(info.code, g) || g.pageIndex < 0 ||
            g.pageIndex >= static_cast<int>(batchNodes_.size())) {
            // No glyph here now (a line break, say): the letter's old quad slot belongs to
            // another letter, so it must write nowhere.
            letter->setBatchNode(nullptr);
            continue;
        }
        SpriteBatchNode* batch = batchNodes_[static_cast<size_t>(g.pageIndex)];
        letter->setTexture(fontAtlas_->getTexture(g.pageIndex));
        // A letter that updateQuads clipped away has no slot to write to, so its sprite is
        // detached as well.
        if (g.width <= 0 || g.height <= 0 || info.atlasIndex < 0) {
            letter->setBatchNode(nullptr);
        } else {
            letter->setBatchNode(batch);
            letter->setTextureRect(Rect(g.u, g.v, g.width, g.height), false, Size(g.width, g.height));
            letter->setAtlasIndex(info.atlasIndex);
        }
        const size_t line = static_cast<size_t>(info.lineIndex);
        const float offsetX = line < linesOffsetX_.size() ? linesOffsetX_[line] : 0;
        letter->setPosition(info.x + g.width / 2 + offsetX, info.y - g.height / 2 + letterOffsetY_);
        letter->setScale(scale);
    }
    for (int index : gone) {
        LabelLetter* letter = letters_[index];
        // Removing the child may destroy the letter, so it leaves the map and its batch node
        // first.
        letters_.erase(index);
        letter->setBatchNode(nullptr);
        Node::removeChild(letter, true);
    }
}

float Label::getRenderingFontSize() const {
    switch (currentLabelType_) {
        case FontKind::TTF:
            return ttfConfig_.fontSize;
        case FontKind::BMFONT:
            return bmFontSize_;
        case FontKind::SYSTEM:
            return systemFontSize_;
        case FontKind::CHARMAP:
            // A character map has no font size; its scaled line height stands in. The 0 returned
            // when a text sprite exists keeps layOutLetters from shrinking by height.
            return textSprite_ ? 0 : lineHeight_ * bmfontScale_;
    }
    return 0;
}

bool Label::isVerticalClamp() const {
    // With automatic height the two values are equal, so only a label of fixed height can be
    // clamped.
    return textDesiredHeight_ > contentSize_.height;
}

bool Label::isHorizontalClamp() {
    if (labelWidth_ <= 0)
        return false;
    const float scale = letterScale();
    for (int index = 0; index < lengthOfString_ && index < static_cast<int>(lettersInfo_.size()); ++index) {
        const PlacedLetter& info = lettersInfo_[static_cast<size_t>(index)];
        GlyphDefinition g;
        if (!info.valid || !glyphFor(info.code, g))
            continue;
        const float px = info.x + g.width * 0.5f * scale;
        const size_t line = static_cast<size_t>(info.lineIndex);
        if (px > contentSize_.width) {
            if (!enableWrap_)
                return true;
            if (line < linesWidth_.size() && linesWidth_[line] > contentSize_.width)
                return true;
        }
    }
    return false;
}

// Looks for the largest size, in whole steps below the current one, at which tooBig turns false.
// Each trial scales the atlas's glyph definitions and the line height and wraps the text again,
// without rendering a font. From size 24, a text that fits on the third trial ends at 21, and
// scaleFontDown then applies that size for real.
void Label::shrinkFontToFit(const std::function<bool()>& tooBig) {
    const float size = getRenderingFontSize();
    // Each trial scales a fresh copy of these definitions; scaling the previous trial's result
    // would multiply the factors together.
    const auto saved = fontAtlas_->getGlyphDefinitions();
    auto scratch = saved;
    const float keptLineHeight = lineHeight_;
    int steps = 0;
    bool finished = true;
    while (tooBig()) {
        ++steps;
        const float newSize = size - static_cast<float>(steps);
        finished = false;
        if (newSize <= 0)
            break;
        fontAtlas_->setGlyphDefinitions(std::move(scratch));
        fontAtlas_->scaleGlyphDefinitions(newSize / size);
        changeLineHeight(keptLineHeight * newSize / size);
        linesWidth_.clear();
        if (maxLineWidth_ > 0 && !lineBreakWithoutSpaces_)
            wrapLinesByWord();
        else
            wrapLinesByCharacter();
        computeLineOffsets();
        scratch = saved;
    }
    // The trials changed the atlas and the line height themselves, so both are put back before the
    // real font change, and also when nothing needed shrinking.
    changeLineHeight(keptLineHeight);
    fontAtlas_->setGlyphDefinitions(saved);
    if (finished)
        return;
    float fitted = size - static_cast<float>(steps);
    // A TrueType or system font at size 0 cannot be made (the label would reset and lose its
    // text): a text that does not fit even at size 1 stays at size 1, clamped by its box.
    if (fitted < 1 && (currentLabelType_ == FontKind::TTF || currentLabelType_ == FontKind::SYSTEM)) {
        fitted = std::min(size, 1.0f);
        // The font is already at size 1 or below, so there is nothing smaller to apply.
        if (fitted == size)
            return;
    }
    if (fitted >= 0)
        scaleFontDown(fitted);
}

void Label::scaleFontDown(float fontSize) {
    bool rebuild = true;
    switch (currentLabelType_) {
        case FontKind::TTF: {
            TrueTypeConfig config = ttfConfig_;
            config.fontSize = fontSize;
            applyTrueTypeConfig(config);
            break;
        }
        case FontKind::BMFONT:
            if (std::fabs(fontSize) < kLayoutEpsilon) {
                // A bitmap font gets a tiny size in place of zero, and the immediate rebuild is
                // skipped.
                fontSize = 0.1f;
                rebuild = false;
            }
            setBitmapFontFile(bmFontPath_, Vec2::ZERO, fontSize);
            contentDirty_ = true;
            break;
        case FontKind::SYSTEM:
            setSystemFontSize(fontSize);
            break;
        case FontKind::CHARMAP:
            // A character map has no other size to load, so there is nothing to rebuild.
            rebuild = false;
            break;
    }
    if (rebuild)
        rebuildContent();
}

}  // namespace engine
