// FontFNT: a bitmap font over one parsed .fnt configuration and a page-image offset; it builds a
// ready atlas from the file's glyphs (the atlas keeps the file's sizes; labels scale). Retains its
// configuration; an atlas retains its font.
#pragma once

#include <string>

#include "engine/core/Vec2.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/Font.h"

namespace engine {

class FontFNT : public Font {
  public:
    // Null when the configuration cannot be loaded or its page image cannot be found. offset is in
    // pixels.
    static FontFNT* create(const std::string& fntFile, const Vec2& imageOffset = Vec2());
    static void clearConfigurationCache() { BMFontConfiguration::clearCache(); }
    // Parses the configuration (kept in its cache) and starts loading its page image on the
    // texture cache's loader thread; a later create() finishes that load (or waits for it).
    static void preloadPage(const std::string& fntFile);

    ~FontFNT() override;
    FontAtlas* createFontAtlas() override;
    int* getKerningForText(const std::u16string& text, int& count) const override;
    int getFontMaxHeight() const override { return 0; }

    int getFileFontSize() const { return configuration_->getFontSize(); }
    int findKerning(uint32_t first, uint32_t second) const {
        return configuration_->findKerning(first, second);
    }
    void setFontSize(float size) { fontSize_ = size; }
    float getFontSize() const { return fontSize_; }
    BMFontConfiguration* getConfiguration() const { return configuration_; }

  private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* configuration_;  // retained
    Vec2 imageOffset_;                    // points
    float fontSize_;
};

}  // namespace engine
