/*
 * Sets up a texture atlas for a grid of equal cells and queues its quads for drawing. The
 * texture's alpha format decides both the blend function and whether colours are scaled by
 * opacity, so changing the texture runs that choice again. The colour as set is kept apart from
 * the scaled one given to Node, and each opacity change scales afresh from it.
 */
#include "engine/scene/AtlasNode.h"

#include <new>

#include "engine/core/Macros.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Director.h"

namespace engine {

AtlasNode* AtlasNode::create(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    AtlasNode* node = new (std::nothrow) AtlasNode();
    if (node && node->initWithTexture(texture, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // This covers both failures: deleting null does nothing, and a node whose setup failed has not
    // been autoreleased yet.
    delete node;
    return nullptr;
}

AtlasNode::~AtlasNode() {
    ENGINE_SAFE_RELEASE_NULL(textureAtlas_);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    itemWidth_ = tileWidth;
    itemHeight_ = tileHeight;
    colorUnmodified_ = Color3B::WHITE;
    isOpacityModifyRGB_ = true;
    blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;

    // The new atlas stays in a local until it is ready, so a failed call keeps the atlas the node
    // had, although the cell size, colour and blend function are already overwritten.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !texture || !atlas->initWithTexture(texture, itemsToRender)) {
        ENGINE_SAFE_RELEASE(atlas);
        return false;
    }
    ENGINE_SAFE_RELEASE(textureAtlas_);
    textureAtlas_ = atlas;

    // This must follow the assignment of textureAtlas_, through which updateBlendFunc and
    // calculateMaxItems reach the texture.
    updateBlendFunc();
    isOpacityModifyRGB_ = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    quadsToDraw_ = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithProgramNameForTexture(
        GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture || itemWidth_ <= 0 || itemHeight_ <= 0)
        return;
    // Points, or pixels when ignoring the content scale factor.
    float scale = ignoreContentScaleFactor_ ? 1.0f : director_->getContentScaleFactor();
    // A texture 512 pixels wide at scale 2 is 256 points; with cells 20 wide that is 12 per row,
    // the remaining 16 points being too narrow for another cell.
    float width = texture->getPixelsWide() / scale;
    float height = texture->getPixelsHigh() / scale;
    itemsPerRow_ = static_cast<int>(width / itemWidth_);
    itemsPerColumn_ = static_cast<int>(height / itemHeight_);
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha()) {
        blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    } else {
        blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

Texture2D* AtlasNode::getTexture() const {
    return textureAtlas_ ? textureAtlas_->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!textureAtlas_)
        return;
    textureAtlas_->setTexture(texture);
    // This replaces a blend function given earlier through setBlendFunc.
    updateBlendFunc();
    isOpacityModifyRGB_ = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !textureAtlas_ || quadsToDraw_ <= 0)
        return;
    quadCommand_.init(globalZOrder_, textureAtlas_->getTexture(), glProgramState_, blendFunc_,
                      textureAtlas_->getQuads(), quadsToDraw_, transform, flags);
    // The renderer receives the command's address, so the command is a member rather than a local
    // that would end with this call.
    renderer->addCommand(&quadCommand_);
}

const Color3B& AtlasNode::getColor() const {
    return isOpacityModifyRGB_ ? colorUnmodified_ : realColor_;
}

void AtlasNode::setColor(const Color3B& color) {
    colorUnmodified_ = color;
    Color3B scaled = color;
    if (isOpacityModifyRGB_) {
        // A component of 200 at displayed opacity 128 becomes 200 * 128 / 255 = 100; the product
        // is computed as int, so it does not overflow the byte.
        scaled.r = static_cast<uint8_t>(scaled.r * displayedOpacity_ / 255);
        scaled.g = static_cast<uint8_t>(scaled.g * displayedOpacity_ / 255);
        scaled.b = static_cast<uint8_t>(scaled.b * displayedOpacity_ / 255);
    }
    Node::setColor(scaled);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    // The base runs first because setColor scales by displayedOpacity_.
    Node::setOpacity(opacity);
    if (isOpacityModifyRGB_)
        setColor(colorUnmodified_);
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // The colour must be read before the flag changes, since the flag selects which colour
    // getColor returns; reading it afterwards could take the scaled colour for the one set.
    Color3B oldColor = getColor();
    isOpacityModifyRGB_ = value;
    setColor(oldColor);
}

}  // namespace engine
