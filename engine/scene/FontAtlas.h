// FontAtlas: glyph page textures plus the table saying where each UTF-16 code unit's image lies.
// Bitmap-font and char-map atlases are filled once by their font; a rendering (TrueType) atlas packs
// glyphs on demand into 512 x 512 pages. GlyphAtlasCache shares one atlas per font description.
// Main thread only. The atlas retains its font and its page textures; holders own references.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Font.h"

namespace engine {

class Texture2D;

class FontAtlas : public Ref {
  public:
    static constexpr int kPageSize = 512;
    static constexpr const char* kEventPurgeTextures = "__cc_PURGE_FONTATLAS";
    static constexpr const char* kEventResetTextures = "__cc_RESET_FONTATLAS";

    explicit FontAtlas(Font* font);
    ~FontAtlas() override;

    void putPageTexture(Texture2D* texture, int64_t index);
    Texture2D* getTexture(int64_t index) const;
    const std::map<int64_t, Texture2D*>& getTextures() const { return pages_; }
    void putGlyphDefinition(char16_t code, const GlyphDefinition& definition);
    // Copies the definition out and returns its valid flag; false and out untouched when absent.
    bool findGlyphDefinition(char16_t code, GlyphDefinition& out) const;
    const std::unordered_map<char16_t, GlyphDefinition>& getGlyphDefinitions() const { return glyphs_; }
    void setGlyphDefinitions(std::unordered_map<char16_t, GlyphDefinition> glyphs) {
        glyphs_ = std::move(glyphs);
    }
    void setCommonLineHeight(float height) { lineHeight_ = height; }
    float getCommonLineHeight() const { return lineHeight_; }
    void scaleGlyphDefinitions(float factor);
    void setAntiAliasTexParameters() { antialias_ = true; }
    void setAliasTexParameters() { antialias_ = false; }

    // Renders the characters of text the table lacks into the pages; false when the atlas does not
    // render glyphs or nothing is missing.
    bool renderMissingLetters(const std::u16string& text);
    // Releases the pages and the table, then tells the holders through the purge and reset events.
    void dropTextures();

    // Render codes for the characters in GB2312: one byte codes as themselves, two byte codes big
    // endian, and 0 for a character GB2312 lacks (the others still map).
    std::vector<uint32_t> mapToGb2312(const std::u16string& characters);

    Font* getFont() const { return font_; }
    int getCurrentPage() const { return currentPage_; }
    size_t getPageDataSize() const { return pageData_.size(); }
    const unsigned char* getPageData() const { return pageData_.data(); }
    int getLetterPadding() const { return letterPadding_; }

  private:
    std::u16string collectMissingCharacters(const std::u16string& text) const;
    Texture2D* makePageTexture() const;
    void uploadRows(int startY, int height);
    void blit(const unsigned char* bitmap, long width, long height, int x, int y);

    std::map<int64_t, Texture2D*> pages_;
    std::unordered_map<char16_t, GlyphDefinition> glyphs_;
    float lineHeight_ = 0;
    Font* font_ = nullptr;                         // retained
    GlyphRenderingFont* renderingFont_ = nullptr;  // font_ when it renders glyphs
    int currentPage_ = 0;
    std::vector<unsigned char> pageData_;
    float penX_ = 0, penY_ = 0;
    int letterPadding_ = 0;
    int letterEdgeExtend_ = 0;
    int fontAscender_ = 0;
    iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);
    bool antialias_ = true;
    int rowHeight_ = 0;
};

// Process-wide cache of atlases by font description. The cache owns no reference: each get hands
// one to the caller, and releaseFontAtlas takes it back, removing the entry with the last one.
class GlyphAtlasCache {
  public:
    // The atlas under key, retained; or a new one from makeFont()'s createFontAtlas, stored under
    // key. Null when the font or its atlas cannot be made (the cache is then unchanged).
    static FontAtlas* getFontAtlas(const std::string& key, const std::function<Font*()>& makeFont);
    static FontAtlas* getFontAtlasTTF(const TrueTypeConfig& config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFile, float offsetX = 0, float offsetY = 0);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int firstChar);
    static FontAtlas* getFontAtlasCharMap(const std::string& imageFile, int itemWidth, int itemHeight,
                                          int firstChar);
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Drops every atlas's textures (its holders hear the purge and reset events) and empties the
    // cache; the holders keep their references and can still give them back.
    static void purgeAll();
    static size_t size();
};

}  // namespace engine
