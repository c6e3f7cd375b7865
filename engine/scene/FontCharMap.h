// FontCharMap: a font cut from an image of equal cells, one per character, in consecutive codes
// from a first character, row after row. Its atlas is filled once from the image. The texture
// lives in the texture cache (not retained here); an atlas retains its font.
#pragma once

#include <string>

#include "engine/scene/Font.h"

namespace engine {

class Texture2D;

class FontCharMap : public Font {
  public:
    // From a property list with "textureFilename" (next to the list), "itemWidth", "itemHeight"
    // and "firstChar". Null when the list or its image cannot be read, or a cell size is not
    // positive. Autoreleased.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& imageFile, int itemWidth, int itemHeight, int firstChar);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int firstChar);

    FontAtlas* createFontAtlas() override;
    int* getKerningForText(const std::u16string&, int& count) const override {
        count = 0;
        return nullptr;
    }
    int getFontMaxHeight() const override { return 0; }

    Texture2D* getTexture() const { return texture_; }
    int getItemWidth() const { return itemWidth_; }
    int getItemHeight() const { return itemHeight_; }
    int getFirstChar() const { return firstChar_; }

  private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int firstChar)
        : texture_(texture), firstChar_(firstChar), itemWidth_(itemWidth), itemHeight_(itemHeight) {}

    Texture2D* texture_;  // the texture cache's
    int firstChar_;
    int itemWidth_;   // pixels
    int itemHeight_;  // pixels
};

}  // namespace engine
