// BMFontConfiguration: a parsed bitmap-font description (.fnt, text or binary), cached by path.
// Parsing bounds every line, name and binary block; a file that fails to parse yields no
// configuration. Main thread only. The cache retains each configuration until it is cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Ref.h"

namespace engine {

struct BitmapGlyph {
    uint32_t id = 0;
    float x = 0, y = 0, width = 0, height = 0;  // pixels in the page image
    int16_t xOffset = 0, yOffset = 0, xAdvance = 0;
};

struct BMFontPadding {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class BMFontConfiguration : public Ref {
  public:
    // Longest text line examined, without its line feed; longer lines are skipped.
    static constexpr size_t kMaxLineLength = 511;
    // Longest page file name accepted.
    static constexpr size_t kMaxPageNameLength = 254;

    static uint32_t kerningKey(uint32_t first, uint32_t second) {
        return (first & 0xFFFFu) << 16 | (second & 0xFFFFu);
    }

    // Cached configuration for the path, else a new one loaded and retained by the cache.
    static BMFontConfiguration* getOrLoad(const std::string& path);
    // New autoreleased configuration read from the file, or null when it cannot be read or parsed.
    static BMFontConfiguration* create(const std::string& path);
    // Releases every cached configuration.
    static void clearCache();

    // Parses a whole file's bytes; fntPath resolves the page file. False when the bytes are not a
    // usable description (empty, leading NUL, malformed binary block).
    bool parseData(std::string_view bytes, const std::string& fntPath);
    bool parseTextFile(const std::string& path);

    const std::unordered_map<uint32_t, BitmapGlyph>& getGlyphs() const { return glyphs_; }
    const std::unordered_map<uint32_t, int>& getKernings() const { return kernings_; }
    const std::set<uint32_t>& getCharacterSet() const { return characterSet_; }
    int getLineHeight() const { return lineHeight_; }
    const BMFontPadding& getPadding() const { return padding_; }
    const std::string& getPageFile() const { return pageFile_; }
    int getFontSize() const { return fontSize_; }
    // Stored amount for the pair, or 0.
    int findKerning(uint32_t first, uint32_t second) const;

  private:
    bool parseText(std::string_view text, const std::string& fntPath);
    bool parseBinary(std::string_view bytes, const std::string& fntPath);
    void parseTextLine(std::string_view line, const std::string& fntPath);
    void addGlyph(const BitmapGlyph& glyph);
    // Sets the page image next to the .fnt file; false, with a log line, for a name that is too
    // long or does not name a file inside the font's folder.
    bool setPageFile(std::string_view name, const std::string& fntPath);

    std::unordered_map<uint32_t, BitmapGlyph> glyphs_;
    int lineHeight_ = 0;
    BMFontPadding padding_;
    std::string pageFile_;
    std::unordered_map<uint32_t, int> kernings_;
    std::set<uint32_t> characterSet_;
    int fontSize_ = 0;
};

}  // namespace engine
