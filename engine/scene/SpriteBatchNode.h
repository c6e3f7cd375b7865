// SpriteBatchNode: draws every sprite below it (all sharing its texture) with one batch command
// from a texture atlas holding one quad per sprite, in drawing order. The atlas is owned; the
// descendants list holds plain pointers (the children lists retain the sprites).
#pragma once

#include <vector>

#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace engine {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
  public:
    static constexpr long kDefaultCapacity = 29;

    // Null for a null texture or when the atlas cannot be made. Capacity 0 or less means 29.
    static SpriteBatchNode* create(Texture2D* texture, long capacity = kDefaultCapacity);
    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    bool init() override;
    bool initWithTexture(Texture2D* texture, long capacity);

    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    const std::vector<Sprite*>& getDescendants() const { return descendants_; }

    // Gives the sprite and the sprites below it their quads (a sprite that has one keeps it).
    void appendSprite(Sprite* sprite);
    // Grows the atlas for the sprite and the sprites below it; false (logged) when it cannot.
    bool makeRoomFor(Sprite* sprite);
    void removeSpriteQuads(Sprite* sprite);
    void insertSpriteQuad(Sprite* sprite, long index);
    void setReorderDirty(bool dirty) { reorderChildDirty_ = dirty; }

    std::string getDescription() const override;
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

  protected:
    bool increaseAtlasCapacity();
    void updateBlendFunc();
    void renumber(Sprite* sprite, long* index);
    void assign(Sprite* sprite, long* index);
    void swap(long oldIndex, long newIndex);
    bool holdsQuadOf(const Sprite* sprite) const;

    TextureAtlas* textureAtlas_ = nullptr;  // owned
    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand batchCommand_;
    std::vector<Sprite*> descendants_;  // not retained, in atlas-index order
};

}  // namespace engine
