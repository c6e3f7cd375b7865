/*
 * Packs glyph images into page textures and shares finished atlases between users of one font
 * description. For a rendering font, renderMissingLetters finds the characters absent from the
 * table, has the font draw them, copies the images into a CPU-side page at a moving pen and
 * uploads the touched rows. Other fonts put their table and page in from outside, and the pen
 * stays unused. The cache keeps plain pointers without references, so an entry must leave it
 * before the atlas's last release.
 */
#include "engine/scene/FontAtlas.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/core/EventDispatcher.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontCharMap.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/FontFreeType.h"

namespace engine {
namespace {

constexpr int kDistanceFieldSpread = 3;
// iconv_open reports failure with this same value, so it covers both "not opened yet" and
// "failed"; after a failure the next mapping call tries again.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

}  // namespace

// A font that renders no glyphs is only retained here, and its createFontAtlas supplies the rest.
// A rendering font gets its metrics and an empty page 0.
FontAtlas::FontAtlas(Font* font) : font_(font) {
    font_->retain();
    renderingFont_ = dynamic_cast<GlyphRenderingFont*>(font);
    if (!renderingFont_)
        return;
    lineHeight_ = static_cast<float>(font->getFontMaxHeight());
    fontAscender_ = renderingFont_->getFontAscender();
    letterPadding_ = renderingFont_->isDistanceFieldEnabled() ? 2 * kDistanceFieldSpread : 0;
    letterEdgeExtend_ = 2;
    const int outline = renderingFont_->getOutlineSize();
    if (outline > 0)
        lineHeight_ += 2.0f * static_cast<float>(outline);
    // One array serves the pages in turn: 512 * 512 = 262144 bytes, or twice that with an outline,
    // which needs two bytes per pixel.
    pageData_.assign(static_cast<size_t>(kPageSize) * kPageSize * renderingFont_->bytesPerPixel(), 0);
    if (Texture2D* page = makePageTexture()) {
        putPageTexture(page, 0);
        page->release();
    }
}

FontAtlas::~FontAtlas() {
    font_->release();
    for (auto& page : pages_)
        page.second->release();
    if (iconv_ != kNoIconv)
        iconv_close(iconv_);
}

// Uploads all of pageData_, which must already hold what the page starts with. antialias_ is read
// only here, so changing it affects later pages, not existing ones.
Texture2D* FontAtlas::makePageTexture() const {
    auto* texture = new Texture2D();
    const PixelFormat format = renderingFont_->bytesPerPixel() == 2 ? PixelFormat::AI88 : PixelFormat::A8;
    if (antialias_)
        texture->setAntiAliasTexParameters();
    else
        texture->setAliasTexParameters();
    texture->initWithData(pageData_.data(), static_cast<int64_t>(pageData_.size()), format, kPageSize,
                          kPageSize, Size(kPageSize, kPageSize));
    return texture;
}

// Retains the new texture before releasing the old, so putting a texture again at its own index
// cannot free it in between.
void FontAtlas::putPageTexture(Texture2D* texture, int64_t index) {
    texture->retain();
    auto found = pages_.find(index);
    if (found != pages_.end())
        found->second->release();  // replacing a page must not leak the old one
    pages_[index] = texture;
}

Texture2D* FontAtlas::getTexture(int64_t index) const {
    auto found = pages_.find(index);
    return found == pages_.end() ? nullptr : found->second;
}

void FontAtlas::putGlyphDefinition(char16_t code, const GlyphDefinition& definition) {
    glyphs_[code] = definition;
}

// An entry may be present yet invalid: out is then filled although the answer is false, and
// collectMissingCharacters counts the character as known.
bool FontAtlas::findGlyphDefinition(char16_t code, GlyphDefinition& out) const {
    auto found = glyphs_.find(code);
    if (found == glyphs_.end())
        return false;
    out = found->second;
    return out.valid;
}

void FontAtlas::scaleGlyphDefinitions(float factor) {
    for (auto& entry : glyphs_) {
        GlyphDefinition& d = entry.second;
        d.width *= factor;
        d.height *= factor;
        d.offsetX *= factor;
        d.offsetY *= factor;
        d.xAdvance = static_cast<int32_t>(static_cast<float>(d.xAdvance) * factor);
    }
}

// Keeps the order of first appearance, each code unit once: "abca" with b already in the table
// gives "ac".
std::u16string FontAtlas::collectMissingCharacters(const std::u16string& text) const {
    std::u16string missing;
    std::unordered_set<char16_t> seen;
    for (char16_t c : text)
        if (!glyphs_.count(c) && seen.insert(c).second)
            missing.push_back(c);
    return missing;
}

// The result runs parallel to characters, so a failed character leaves a 0 in its place. The
// converter stays open for later calls until the destructor closes it.
std::vector<uint32_t> FontAtlas::mapToGb2312(const std::u16string& characters) {
    std::vector<uint32_t> codes(characters.size(), 0);
    if (iconv_ == kNoIconv)
        iconv_ = iconv_open("gb2312", "utf-16le");
    if (iconv_ == kNoIconv)
        return codes;
    // One character at a time: the byte count tells one- from two-byte codes, and a character
    // GB2312 lacks costs only its own code.
    for (size_t i = 0; i < characters.size(); ++i) {
        // Low byte first whatever the host's byte order, to match utf-16le: U+4E2D becomes the
        // bytes 2D 4E.
        char in[2] = {static_cast<char>(characters[i] & 0xFF), static_cast<char>(characters[i] >> 8)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = 2, outLeft = sizeof(out);
        // Resets the converter's state, so a failure on the previous character cannot affect this
        // one.
        iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(iconv_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(out);
        // U+4E2D yields the two bytes D6 D0, hence the code 0xD6D0; an ASCII letter yields one
        // byte, used as it is.
        const size_t produced = sizeof(out) - outLeft;
        if (produced == 1)
            codes[i] = bytes[0];
        else if (produced == 2)
            codes[i] = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    }
    return codes;
}

void FontAtlas::blit(const unsigned char* bitmap, long width, long height, int x, int y) {
    // Clipped to the page: a glyph taller than the rest of the page must not write past pageData.
    const int bpp = renderingFont_->bytesPerPixel();
    const long rows = std::min<long>(height, kPageSize - y);
    const long cols = std::min<long>(width, kPageSize - x);
    if (x < 0 || y < 0 || rows <= 0 || cols <= 0)
        return;
    // The source steps by the full width even when fewer columns are copied, because clipping does
    // not change the bitmap's row length.
    for (long row = 0; row < rows; ++row)
        std::memcpy(&pageData_[(static_cast<size_t>(y + row) * kPageSize + x) * bpp],
                    bitmap + static_cast<size_t>(row * width) * bpp, static_cast<size_t>(cols) * bpp);
}

void FontAtlas::uploadRows(int startY, int height) {
    height = std::min(height, kPageSize - startY);
    Texture2D* page = getTexture(currentPage_);
    if (!page || height <= 0 || startY < 0)
        return;
    const size_t rowBytes = static_cast<size_t>(kPageSize) * renderingFont_->bytesPerPixel();
    page->updateWithData(pageData_.data() + startY * rowBytes, 0, startY, kPageSize, height);
}

bool FontAtlas::renderMissingLetters(const std::u16string& text) {
    if (!renderingFont_ || pageData_.empty())
        return false;
    const std::u16string missing = collectMissingCharacters(text);
    if (missing.empty())
        return false;
    std::vector<uint32_t> renderCodes;
    switch (renderingFont_->getEncoding()) {
        case GlyphRenderingFont::Encoding::Unicode:
            renderCodes.assign(missing.begin(), missing.end());
            break;
        case GlyphRenderingFont::Encoding::Gb2312:
            renderCodes = mapToGb2312(missing);
            break;
        case GlyphRenderingFont::Encoding::Other:
            return false;
    }

    // With a distance field pad is 3, ext 1 and grow 8, so a box 20 pixels wide takes a cell of
    // 28; without one, grow is 2 and the cell 22.
    const int pad = letterPadding_ / 2;
    const int ext = letterEdgeExtend_ / 2;
    const int grow = letterPadding_ + letterEdgeExtend_;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Earlier calls have uploaded the rows above the pen; the pen's own row may still gain glyphs,
    // so uploading starts there.
    int startY = static_cast<int>(penY_);
    for (size_t i = 0; i < missing.size(); ++i) {
        long bitmapWidth = 0, bitmapHeight = 0;
        Rect box;
        int advance = 0;
        const unsigned char* bitmap =
            renderingFont_->getGlyphBitmap(renderCodes[i], bitmapWidth, bitmapHeight, box, advance);
        GlyphDefinition d;
        d.xAdvance = advance;
        const float width = box.size.width + static_cast<float>(grow);
        const float height = box.size.height + static_cast<float>(grow);
        // A glyph that cannot fit a page even alone is kept as an advance only.
        const bool fits = width <= kPageSize && bitmapHeight + grow <= kPageSize && bitmapWidth <= kPageSize;
        if (bitmap && bitmapWidth > 0 && bitmapHeight > 0 && fits) {
            d.offsetX = box.origin.x + static_cast<float>(pad + ext);
            // Turns a position relative to the baseline into one from the top of the line:
            // ascender 20, box y -15 and no distance field give 20 - 15 - 1 = 4.
            d.offsetY = static_cast<float>(fontAscender_) + box.origin.y - static_cast<float>(pad + ext);
            if (penX_ + width > kPageSize) {
                penY_ += static_cast<float>(rowHeight_);
                rowHeight_ = 0;
                penX_ = 0;
                if (penY_ + lineHeight_ + static_cast<float>(grow) >= kPageSize) {
                    // Must come before the array is cleared and before currentPage_ moves on,
                    // since uploadRows writes to the current page. With startY = 300 it sends the
                    // last 212 rows.
                    uploadRows(startY, kPageSize - startY);
                    std::fill(pageData_.begin(), pageData_.end(), 0);
                    penY_ = 0;
                    startY = 0;
                    ++currentPage_;
                    if (Texture2D* page = makePageTexture()) {
                        putPageTexture(page, currentPage_);
                        page->release();
                    }
                }
            }
            rowHeight_ = std::max(rowHeight_, static_cast<int>(bitmapHeight) + grow);
            long imageWidth = bitmapWidth, imageHeight = bitmapHeight;
            const unsigned char* image = renderingFont_->pageImage(bitmap, imageWidth, imageHeight);
            blit(image, imageWidth, imageHeight, static_cast<int>(penX_) + ext,
                 static_cast<int>(penY_) + ext);
            // The definition describes the whole cell, padding and border included, in points: a
            // pen at x = 58 with scale 2 gives u = 29.
            d.u = penX_ / scale;
            d.v = penY_ / scale;
            d.width = width / scale;
            d.height = height / scale;
            d.pageIndex = currentPage_;
            d.valid = true;
            penX_ += width + 1;
        } else {
            d.valid = advance != 0;
            penX_ += 1;
        }
        // Stored even when invalid, so the next call does not ask the font for this character
        // again.
        glyphs_[missing[i]] = d;
    }
    // Reaches from the first touched row to the bottom of the current one: startY 0, pen at 40 and
    // row height 20 make 60 rows.
    uploadRows(startY, static_cast<int>(penY_) - startY + rowHeight_);
    return true;
}

// Leaves atlases filled by their font alone. Pages, pen and table are emptied before the events go
// out, purge first, so listeners no longer find the old glyphs.
void FontAtlas::dropTextures() {
    if (!renderingFont_)
        return;
    for (auto& page : pages_)
        page.second->release();
    pages_.clear();
    rowHeight_ = 0;
    currentPage_ = 0;
    penX_ = penY_ = 0;
    glyphs_.clear();
    // Holders give the atlas back on the purge event; keep it alive until both events are through.
    retain();
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->dispatchCustomEvent(kEventPurgeTextures, this);
        dispatcher->dispatchCustomEvent(kEventResetTextures, this);
    }
    release();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Allocated once and never deleted, so the map still exists for code that runs during static
// destruction.
std::unordered_map<std::string, FontAtlas*>& cache() {
    static auto* atlases = new std::unordered_map<std::string, FontAtlas*>();
    return *atlases;
}

// Atlases taken out of the cache by purgeAll whose holders have not given them back yet.
std::unordered_set<FontAtlas*>& purged() {
    static auto* atlases = new std::unordered_set<FontAtlas*>();
    return *atlases;
}

std::string format(const char* pattern, auto... args) {
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;  // full length: keys that differ only past 255 bytes stay distinct
}

}  // namespace

// A hit adds a reference; a miss passes on the one createFontAtlas returned, so the caller owes
// one releaseFontAtlas either way. Failures are not remembered: the next request runs makeFont
// again.
FontAtlas* GlyphAtlasCache::getFontAtlas(const std::string& key, const std::function<Font*()>& makeFont) {
    auto found = cache().find(key);
    if (found != cache().end()) {
        found->second->retain();
        return found->second;
    }
    Font* font = makeFont();
    if (!font)
        return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas)
        cache()[key] = atlas;
    return atlas;
}

FontAtlas* GlyphAtlasCache::getFontAtlasTTF(const TrueTypeConfig& config) {
    // A distance field goes with no outline only; the key and the font get the same decision.
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    // Size 24 without an outline gives "24.00 0 " and the path, after "df " for a distance field.
    // Sizes that print alike to two decimals share an atlas.
    const std::string key =
        format(distanceField ? "df %.2f %d %s" : "%.2f %d %s", static_cast<double>(config.fontSize),
               config.outlineSize, config.fontFilePath.c_str());
    return getFontAtlas(key, [&]() -> Font* {
        return FontFreeType::create(config.fontFilePath, config.fontSize, config.glyphs, config.customGlyphs,
                                    distanceField, static_cast<float>(config.outlineSize));
    });
}

FontAtlas* GlyphAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return getFontAtlas(plistFile, [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* GlyphAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                                int firstChar) {
    if (!texture)
        return nullptr;
    const std::string key = format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, firstChar);
    return getFontAtlas(
        key, [&]() -> Font* { return FontCharMap::create(texture, itemWidth, itemHeight, firstChar); });
}

FontAtlas* GlyphAtlasCache::getFontAtlasCharMap(const std::string& imageFile, int itemWidth, int itemHeight,
                                                int firstChar) {
    const std::string key = format("%d %d %d %s", itemWidth, itemHeight, firstChar, imageFile.c_str());
    return getFontAtlas(
        key, [&]() -> Font* { return FontCharMap::create(imageFile, itemWidth, itemHeight, firstChar); });
}

FontAtlas* GlyphAtlasCache::getFontAtlasFNT(const std::string& fontFile, float offsetX, float offsetY) {
    const std::string key =
        format("%.2f %.2f %s", static_cast<double>(offsetX), static_cast<double>(offsetY), fontFile.c_str());
    return getFontAtlas(key, [&]() -> Font* { return FontFNT::create(fontFile, Vec2(offsetX, offsetY)); });
}

// Searches by pointer, since an atlas does not know its key. The pointer is not followed until
// found, so an unknown one just gives false.
bool GlyphAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas)
        return false;
    for (auto it = cache().begin(); it != cache().end(); ++it) {
        if (it->second != atlas)
            continue;
        // The release below then frees the atlas; the cache holds no reference of its own, so the
        // entry has to go first.
        if (atlas->getReferenceCount() == 1)
            cache().erase(it);
        atlas->release();
        return true;
    }
    auto wasPurged = purged().find(atlas);
    if (wasPurged == purged().end())
        return false;
    if (atlas->getReferenceCount() == 1)
        purged().erase(wasPurged);
    atlas->release();
    return true;
}

void GlyphAtlasCache::purgeAll() {
    // Looping over a copy lets handlers change the cache during the events, and an atlas requested
    // meanwhile is built anew, as the cache is already empty.
    const auto atlases = cache();
    cache().clear();
    // The cache holds every atlas while the events go out, so a holder that gives its reference
    // back during them (through releaseFontAtlas, which still knows the purged atlas) frees nothing
    // under the dispatcher's feet.
    for (auto& entry : atlases) {
        purged().insert(entry.second);
        entry.second->retain();
    }
    // Starts only once all the atlases are retained, because a handler for one may give back
    // another.
    for (auto& entry : atlases)
        entry.second->dropTextures();
    for (auto& entry : atlases) {
        // A count of 1 means the holders have given theirs back, and the release frees the atlas.
        // With one holder left the count is 2, and the atlas stays in purged() until
        // releaseFontAtlas takes that last reference.
        if (entry.second->getReferenceCount() == 1)
            purged().erase(entry.second);
        entry.second->release();
    }
}

size_t GlyphAtlasCache::size() {
    return cache().size();
}

}  // namespace engine
