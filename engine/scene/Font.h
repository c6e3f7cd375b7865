// Font: what every font (bitmap font, character map, TrueType) offers the glyph atlas and labels,
// and GlyphDefinition, one entry of an atlas's glyph table. Fonts are reference counted; an atlas
// retains the font it was made for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"

namespace engine {

class FontAtlas;

// Characters a TrueType atlas renders when it is made: none (on demand), printable ASCII, ASCII and
// Latin-1, or a text of the caller's.
enum class GlyphSet { DYNAMIC = 0, BASIC = 1, EXTENDED = 2, CUSTOM = 3 };

// A TrueType font description: the file, the size in points and its effects. The distance field
// is used only without an outline.
struct TrueTypeConfig {
    std::string fontFilePath;
    float fontSize = 12;
    GlyphSet glyphs = GlyphSet::DYNAMIC;
    const char* customGlyphs = nullptr;  // UTF-8, not owned
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    TrueTypeConfig() = default;
    TrueTypeConfig(std::string file, float size, GlyphSet set = GlyphSet::DYNAMIC,
                   const char* custom = nullptr, bool distanceField = false, int outline = 0)
        : fontFilePath(std::move(file)),
          fontSize(size),
          glyphs(set),
          customGlyphs(custom),
          distanceFieldEnabled(distanceField),
          outlineSize(outline) {}
};

struct GlyphDefinition {
    float u = 0, v = 0;              // top-left of the image in the page texture, points
    float width = 0, height = 0;     // image size, points
    float offsetX = 0, offsetY = 0;  // from the pen position / the top of the line
    int32_t pageIndex = 0;
    bool valid = false;    // has an image, or at least an advance
    int32_t xAdvance = 0;  // pixels
};

class Font : public Ref {
  public:
    ~Font() override = default;
    // Builds the font's atlas, or returns the one already built; null on failure. The caller owns
    // one reference to a newly built atlas.
    virtual FontAtlas* createFontAtlas() = 0;
    // A new array of one pixel adjustment per code unit (entry i applies between i - 1 and i), its
    // length through count; null when there is nothing to report. The caller deletes the array.
    virtual int* getKerningForText(const std::u16string& text, int& count) const = 0;
    virtual int getFontMaxHeight() const { return 0; }
};

// A font that renders glyph bitmaps on demand into an atlas's pages (TrueType). The atlas packs the
// bitmaps; the font only produces them.
class GlyphRenderingFont : public Font {
  public:
    enum class Encoding { Unicode, Gb2312, Other };

    // The bitmap of the glyph for code (bytesPerPixel() bytes per pixel, row-major, owned by the
    // font until the next call), its size, its box (x, y from the pen and the baseline, pixels) and
    // its advance; null when the glyph has no image (a space) or does not exist.
    virtual const unsigned char* getGlyphBitmap(uint32_t code, long& width, long& height, Rect& box,
                                                int& xAdvance) = 0;
    // The image written into the page for a bitmap from getGlyphBitmap (a distance map, say), with
    // its size; the bitmap itself by default.
    virtual const unsigned char* pageImage(const unsigned char* bitmap, long& /*width*/, long& /*height*/) {
        return bitmap;
    }
    virtual int getOutlineSize() const { return 0; }
    virtual int getFontAscender() const = 0;
    virtual bool isDistanceFieldEnabled() const { return false; }
    virtual Encoding getEncoding() const { return Encoding::Unicode; }
    int bytesPerPixel() const { return getOutlineSize() > 0 ? 2 : 1; }
};

}  // namespace engine
