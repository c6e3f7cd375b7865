// AtlasNode: draws quads cut from one texture divided into a grid of equal cells (for example one
// cell per character of a character-map font). It owns a texture atlas holding the quads; a
// subclass fills them in updateAtlasValues, and draw queues one quad command for the first
// quads-to-draw quads. With a premultiplied-alpha texture the colour sent to the quads is the
// node's colour scaled by its opacity, while getColor still reports the colour set.
#pragma once

#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace engine {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
  public:
    // Null when the atlas cannot be made.
    static AtlasNode* create(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    AtlasNode() = default;
    ~AtlasNode() override;

    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return isOpacityModifyRGB_; }

    // Fills the atlas's quads; nothing in the base.
    virtual void updateAtlasValues() {}
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }

    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    long getQuadsToDraw() const { return quadsToDraw_; }
    void setQuadsToDraw(long quadsToDraw) { quadsToDraw_ = quadsToDraw; }
    int getItemsPerRow() const { return itemsPerRow_; }
    int getItemsPerColumn() const { return itemsPerColumn_; }
    // Cell sizes in pixels rather than points, from the next calculateMaxItems.
    void setIgnoreContentScaleFactor(bool ignore) { ignoreContentScaleFactor_ = ignore; }

  protected:
    void calculateMaxItems();
    void updateBlendFunc();

    int itemsPerRow_ = 0;
    int itemsPerColumn_ = 0;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    Color3B colorUnmodified_ = Color3B::BLACK;
    TextureAtlas* textureAtlas_ = nullptr;  // owned (one reference)
    bool isOpacityModifyRGB_ = false;
    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    long quadsToDraw_ = 0;
    bool ignoreContentScaleFactor_ = false;
    QuadCommand quadCommand_;
};

}  // namespace engine
