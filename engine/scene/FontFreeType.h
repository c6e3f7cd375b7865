// FontFreeType: TrueType/OpenType fonts rendered with FreeType into a glyph atlas. Font files are
// read once and shared through a counted cache; the library stays open while any face lives, so a
// shutdown during a font's life takes effect when the last face goes. Main thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "engine/scene/Font.h"

namespace engine {

class FontFreeType : public GlyphRenderingFont {
  public:
    // Null when the file cannot be read, opened, given a character map or sized. The caller owns
    // the creation reference (createFontAtlas hands it to the atlas).
    static FontFreeType* create(const std::string& fontFile, float fontSize, bool distanceField = false,
                                float outline = 0);
    static void shutdownLibrary();
    // Cached font files and their face counts, for tests.
    static int fontDataUseCount(const std::string& fontFile);

    ~FontFreeType() override;
    FontAtlas* createFontAtlas() override;
    int* getKerningForText(const std::u16string& text, int& count) const override;
    int getFontMaxHeight() const override { return lineHeight_; }

    const unsigned char* getGlyphBitmap(uint32_t code, long& width, long& height, Rect& box,
                                        int& xAdvance) override;
    int getFontAscender() const override;
    bool isDistanceFieldEnabled() const override { return distanceFieldEnabled_; }
    Encoding getEncoding() const override;
    // The character size set on the face (26.6 fixed point).
    long getCharSize() const { return charSize_; }

  private:
    FontFreeType(bool distanceField, float outline);
    bool loadFace(const std::string& fontFile, float fontSize);

    FT_Face face_ = nullptr;
    FT_Encoding encoding_ = FT_ENCODING_UNICODE;
    std::string fontName_;
    bool distanceFieldEnabled_;
    int lineHeight_ = 0;
    long charSize_ = 0;
    FontAtlas* fontAtlas_ = nullptr;  // not retained: the atlas owns this font
    bool usesFontData_ = false;
    std::vector<unsigned char> bitmap_;  // the last glyph's rows, tightly packed
};

}  // namespace engine
