/*
 * Turns a parsed bitmap font configuration into a font and its single-page atlas. create loads the
 * configuration and its page image, and makes no font unless both are there; preloadPage can start
 * the image load earlier. createFontAtlas copies the glyph table, converting image positions and
 * sizes from pixels to points, then attaches the page. The font retains the configuration, which
 * both the atlas and the kerning are read from.
 */
#include "engine/scene/FontFNT.h"

#include <cmath>

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

namespace engine {
namespace {

Texture2D* pageTexture(const BMFontConfiguration& configuration) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (!textures || configuration.getPageFile().empty())
        return nullptr;
    return textures->addImage(configuration.getPageFile());
}

}  // namespace

// Reads the configuration at once, as it names the page image; only the image loads in the
// background, and not if it is cached already.
void FontFNT::preloadPage(const std::string& fntFile) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    BMFontConfiguration* configuration = textures ? BMFontConfiguration::getOrLoad(fntFile) : nullptr;
    if (!configuration || configuration->getPageFile().empty() ||
        textures->getTextureForKey(configuration->getPageFile()))
        return;
    textures->addImageAsync(configuration->getPageFile(), nullptr);
}

FontFNT* FontFNT::create(const std::string& fntFile, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = BMFontConfiguration::getOrLoad(fntFile);
    if (!configuration || !pageTexture(*configuration))
        return nullptr;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The offset arrives in pixels and is kept in points: 10 at scale 2 becomes 5.
    auto* font = new FontFNT(configuration, Vec2(imageOffset.x / scale, imageOffset.y / scale));
    font->autorelease();
    return font;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : configuration_(configuration),
      imageOffset_(imageOffset),
      fontSize_(static_cast<float>(configuration->getFontSize())) {
    configuration_->retain();
}

FontFNT::~FontFNT() {
    configuration_->release();
}

int* FontFNT::getKerningForText(const std::u16string& text, int& count) const {
    count = static_cast<int>(text.size());
    if (count == 0)
        return nullptr;
    // Entry 0 has no left neighbour and stays 0. For "AVA" the entries are 0, the A-V pair and the
    // V-A pair.
    int* sizes = new int[text.size()];
    sizes[0] = 0;
    for (size_t i = 1; i < text.size(); ++i)
        sizes[i] = findKerning(text[i - 1], text[i]);
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas() {
    const BMFontConfiguration& config = *configuration_;
    if (config.getGlyphs().empty() || config.getCharacterSet().empty() || config.getLineHeight() == 0)
        return nullptr;
    auto* atlas = new FontAtlas(this);
    const float fileSize = static_cast<float>(config.getFontSize());
    // A zero size from the file must not become a division: the file's own sizes are kept.
    const float factor =
        (std::fabs(fontSize_ - fileSize) < 1.1920929e-7f || fileSize == 0) ? 1.0f : fontSize_ / fileSize;
    atlas->setCommonLineHeight(static_cast<float>(config.getLineHeight()) * factor);
    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const auto& [id, glyph] : config.getGlyphs()) {
        // Without this the cast below would cut the id: 0x1F600 would land on 0xF600 and could
        // replace that glyph.
        if (id > 0xFFFF)
            continue;  // the table is keyed by UTF-16 code units
        GlyphDefinition d;
        // imageOffset_ is in points already, so it is added after the division: x = 64, scale 2
        // and offset 5 give 37.
        d.u = glyph.x / scale + imageOffset_.x;
        d.v = glyph.y / scale + imageOffset_.y;
        d.width = glyph.width / scale;
        d.height = glyph.height / scale;
        d.offsetX = glyph.xOffset;
        d.offsetY = glyph.yOffset;
        d.pageIndex = 0;
        d.valid = true;
        d.xAdvance = glyph.xAdvance;
        atlas->putGlyphDefinition(static_cast<char16_t>(id), d);
    }
    Texture2D* texture = pageTexture(config);
    if (!texture) {
        // Drops the new atlas's only reference, which frees it and gives back its hold on this
        // font.
        atlas->release();
        return nullptr;
    }
    atlas->putPageTexture(texture, 0);
    return atlas;
}

}  // namespace engine
