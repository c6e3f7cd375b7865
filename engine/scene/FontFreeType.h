// FontFreeType: TrueType/OpenType fonts rendered with FreeType into a glyph atlas, as plain
// coverage, as signed distance fields (for glow and smooth scaling) or as outline-plus-glyph pairs.
// Font files are read once through the file utilities and shared through a counted cache; the
// library stays open while any face or stroker lives, so a shutdown during a font's life takes
// effect when the last one goes. Main thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <string>
#include <vector>

#include "engine/scene/Font.h"

namespace engine {

class FontFreeType : public GlyphRenderingFont {
  public:
    // Pixels of distance-field padding on each side of a glyph.
    static constexpr int kDistanceMapSpread = 3;

    // Null when the file cannot be read, opened, given a character map or sized. The caller owns
    // the creation reference (createFontAtlas hands it to the atlas). outline is in points.
    static FontFreeType* create(const std::string& fontFile, float fontSize,
                                GlyphSet glyphs = GlyphSet::DYNAMIC, const char* customGlyphs = nullptr,
                                bool distanceField = false, float outline = 0);
    static void shutdownLibrary();
    // Cached font files and their face counts, for tests.
    static int fontDataUseCount(const std::string& fontFile);

    // The UTF-8 text of a prerendered glyph set (empty for the dynamic one).
    static std::string glyphSetText(GlyphSet set);

    // The distance map of an 8-bit coverage bitmap: (width + 6) x (height + 6) bytes, 128 on the
    // edge, higher inside, lower outside, 16 levels per pixel of distance.
    static std::vector<unsigned char> makeDistanceMap(const unsigned char* bitmap, long width, long height);

    ~FontFreeType() override;
    FontAtlas* createFontAtlas() override;
    int* getKerningForText(const std::u16string& text, int& count) const override;
    int getFontMaxHeight() const override { return lineHeight_; }

    const unsigned char* getGlyphBitmap(uint32_t code, long& width, long& height, Rect& box,
                                        int& xAdvance) override;
    const unsigned char* pageImage(const unsigned char* bitmap, long& width, long& height) override;
    int getOutlineSize() const override { return static_cast<int>(outlineSize_); }
    int getFontAscender() const override;
    bool isDistanceFieldEnabled() const override { return distanceFieldEnabled_; }
    Encoding getEncoding() const override;
    // The character size set on the face (26.6 fixed point).
    long getCharSize() const { return charSize_; }
    // The stroker radius (26.6 fixed point), 0 without an outline.
    long getStrokerRadius() const { return strokerRadius_; }
    GlyphSet getGlyphSet() const { return glyphSet_; }

  private:
    FontFreeType(bool distanceField, float outline);
    bool loadFace(const std::string& fontFile, float fontSize);
    // The stroked outline of the glyph as an 8-bit image and its grid-fitted box (pixels); false
    // when the glyph has no outline.
    bool renderOutline(uint32_t code, std::vector<unsigned char>& image, FT_BBox& box);

    FT_Face face_ = nullptr;
    FT_Stroker stroker_ = nullptr;
    FT_Encoding encoding_ = FT_ENCODING_UNICODE;
    std::string fontName_;
    bool distanceFieldEnabled_;
    float outlineSize_ = 0;  // pixels
    long strokerRadius_ = 0;
    int lineHeight_ = 0;
    long charSize_ = 0;
    FontAtlas* fontAtlas_ = nullptr;  // not retained: the atlas owns this font
    GlyphSet glyphSet_ = GlyphSet::EXTENDED;
    std::string customGlyphs_;
    bool usesFontData_ = false;
    std::vector<unsigned char> bitmap_;  // the last glyph's image, tightly packed
    std::vector<unsigned char> pageImage_;
};

}  // namespace engine
