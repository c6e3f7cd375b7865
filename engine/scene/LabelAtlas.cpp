/*
 * Draws an 8-bit text as a row of textured quads, one per byte, cut from a character-map image.
 * The create functions that take a text return an autoreleased label only after initWithString has
 * set up the texture, the grid and the first text. Later changes go through setString, which grows
 * the quad atlas, stores the text, has updateAtlasValues write positions and texture coordinates,
 * and then sets the size and the number of quads to draw. updateColor rewrites just the vertex
 * colours. Both writers use the atlas inherited from AtlasNode and stop at its capacity.
 */
#include "engine/scene/LabelAtlas.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label)
        label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label && label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    // The label is not yet in the autorelease pool on this path, so it is deleted directly;
    // deleting null after a failed allocation does nothing.
    delete label;
    return nullptr;
}

LabelAtlas* LabelAtlas::create(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                               int startCharMap) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label && label->initWithString(text, texture, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* texture = textures ? textures->addImage(charMapFile) : nullptr;
    // The short circuit keeps a failed image load from reaching the texture overload.
    return texture && initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // Cell sizes divide the texture into the grid; zero or negative ones are refused.
    if (itemWidth <= 0 || itemHeight <= 0)
        return false;
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size())))
        return false;
    // Must be stored before setString, which works out each byte's cell relative to it.
    mapStartChar_ = startCharMap;
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    const long length = static_cast<long>(text.size());
    // Grow first, because the quads are written in place. The minimums taken here and in
    // updateAtlasValues keep a text longer than the capacity inside the buffer.
    if (textureAtlas_ && length > textureAtlas_->getCapacity())
        textureAtlas_->resizeCapacity(length);
    string_ = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * itemWidth_), static_cast<float>(itemHeight_)));
    // updateAtlasValues only raises the atlas's quad total, so after a shorter text this count is
    // what leaves out the old letters.
    quadsToDraw_ = textureAtlas_ ? std::min(length, textureAtlas_->getCapacity()) : 0;
}

void LabelAtlas::updateAtlasValues() {
    // A label without a grid or texture keeps its text but writes no quads.
    if (itemsPerRow_ == 0 || !textureAtlas_ || !textureAtlas_->getTexture())
        return;
    const long length = std::min(static_cast<long>(string_.size()), textureAtlas_->getCapacity());
    Texture2D* texture = textureAtlas_->getTexture();
    const float scale = ignoreContentScaleFactor_ ? 1.0f : Director::getInstance()->getContentScaleFactor();
    // The grid is in points and the texture is measured in pixels, hence the scale. The vertex
    // positions below stay in points.
    const float itemWidthInPixels = static_cast<float>(itemWidth_) * scale;
    const float itemHeightInPixels = static_cast<float>(itemHeight_) * scale;
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const Color4B color(displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_);
    VertexQuad* quads = textureAtlas_->getQuads();
    for (long i = 0; i < length; ++i) {
        // The cell number counts from the start character. With a start of 46 and 16 cells per
        // row, byte 49 gives cell 3 (column 3, row 0) and byte 66 gives cell 20 (column 4, row 1).
        // A byte below the start wraps round: 45 gives 255.
        const int a = (static_cast<unsigned char>(string_[static_cast<size_t>(i)]) - mapStartChar_) & 0xFF;
        const int column = a % itemsPerRow_;
        const int row = a / itemsPerRow_;
        const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;
        const float x0 = static_cast<float>(i * itemWidth_);
        const float x1 = static_cast<float>((i + 1) * itemWidth_);
        const float h = static_cast<float>(itemHeight_);
        VertexQuad& q = quads[i];
        q.bl = {Vec3(x0, 0, 0), color, {left, bottom}};
        q.br = {Vec3(x1, 0, 0), color, {right, bottom}};
        q.tl = {Vec3(x0, h, 0), color, {left, top}};
        q.tr = {Vec3(x1, h, 0), color, {right, top}};
    }
    if (length > 0) {
        // The quads were written through the raw pointer, so the atlas has to be told that its
        // contents changed.
        textureAtlas_->setDirty(true);
        if (length > textureAtlas_->getTotalQuads())
            textureAtlas_->increaseTotalQuadsWith(length - textureAtlas_->getTotalQuads());
    }
}

void LabelAtlas::updateColor() {
    if (!textureAtlas_)
        return;
    // With opacity-modifies-RGB the atlas node already scaled the colour by the opacity when it
    // was set; scaling it here again would darken translucent text twice.
    const Color4B color(displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_);
    VertexQuad* quads = textureAtlas_->getQuads();
    const long length = std::min(static_cast<long>(string_.size()), textureAtlas_->getCapacity());
    for (long i = 0; i < length; ++i) {
        quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        textureAtlas_->updateQuad(&quads[i], i);
    }
}

std::string LabelAtlas::getDescription() const {
    return "<LabelAtlas | Tag = " + std::to_string(tag_) + ", Label = '" + string_ + "'>";
}

}  // namespace engine
