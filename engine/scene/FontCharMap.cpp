/*
 * Builds a font from an image divided into equal cells and fills its atlas in a single pass. The
 * property list and image file overloads of create check their input, load the texture through the
 * texture cache and end in the texture overload, which makes the font. createFontAtlas then walks
 * the grid and gives each cell the next character code. The cell sizes must be positive, since the
 * grid is found by dividing by them.
 */
#include "engine/scene/FontCharMap.h"

#include <string_view>

#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

namespace engine {
namespace {

Texture2D* loadTexture(const std::string& path) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    return textures ? textures->addImage(path) : nullptr;
}

// A missing key reads as 0: create refuses that for a cell size, but as firstChar it means the
// codes start at 0.
int intValue(const ValueMap& dict, const char* key) {
    auto found = dict.find(key);
    return found == dict.end() ? 0 : found->second.asInt();
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    if (path.empty())
        return nullptr;
    const ValueMap dict = files->getValueMapFromFile(path);
    auto name = dict.find("textureFilename");
    if (name == dict.end())
        return nullptr;
    const std::string textureName = name->second.asString();
    // The image lies next to the list: no absolute names and no ".." steps out of its folder. A
    // backslash is refused as well: it is another system's separator and names no file here.
    if (textureName.find('\\') != std::string::npos || !isPathInsideFolder(textureName)) {
        engineLog(
            "FontCharMap: texture name \"%s\" in %s is not a file inside the list's folder; no font made",
            printableName(textureName).c_str(), printableName(plistFile).c_str());
        return nullptr;
    }
    const size_t slash = path.rfind('/');
    const std::string directory = (slash == std::string::npos ? path : path.substr(0, slash)) + "/";
    const int width = intValue(dict, "itemWidth");
    const int height = intValue(dict, "itemHeight");
    if (width <= 0 || height <= 0)
        return nullptr;  // cell sizes are divided by
    Texture2D* texture = loadTexture(directory + textureName);
    if (!texture)
        return nullptr;
    return create(texture, width, height, intValue(dict, "firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& imageFile, int itemWidth, int itemHeight, int firstChar) {
    // Checked before loading, so a call with unusable sizes brings no image into the texture
    // cache.
    if (itemWidth <= 0 || itemHeight <= 0)
        return nullptr;
    Texture2D* texture = loadTexture(imageFile);
    return texture ? create(texture, itemWidth, itemHeight, firstChar) : nullptr;
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int firstChar) {
    if (!texture || itemWidth <= 0 || itemHeight <= 0)
        return nullptr;
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, firstChar);
    font->autorelease();
    return font;
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new FontAtlas(this);
    atlas->setCommonLineHeight(static_cast<float>(itemHeight_));
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Whole cells only; leftover pixels at the right and bottom are ignored. A 130 x 64 image with
    // 16 x 32 cells has 8 columns and 2 rows, so from character 48 it covers codes 48 to 63. Code
    // 57 is the tenth cell, at row 1, column 1: u = 16 and v = 32 at scale 1.
    const int columns = texture_->getPixelsWide() / itemWidth_;
    const int rows = texture_->getPixelsHigh() / itemHeight_;
    GlyphDefinition d;
    d.valid = true;
    d.width = static_cast<float>(itemWidth_) / scale;
    d.height = static_cast<float>(itemHeight_) / scale;
    d.xAdvance = itemWidth_;
    int code = firstChar_;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++code) {
            d.u = static_cast<float>(itemWidth_ * c) / scale;
            d.v = static_cast<float>(itemHeight_ * r) / scale;
            atlas->putGlyphDefinition(static_cast<char16_t>(code), d);
        }
    }
    // The atlas retains the texture here, which the font itself does not, so the image outlives
    // its removal from the texture cache while the atlas exists.
    atlas->putPageTexture(texture_, 0);
    return atlas;
}

}  // namespace engine
