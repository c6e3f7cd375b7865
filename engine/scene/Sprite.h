// Sprite: a node drawing one rectangle of a texture (a whole image, part of a texture or a named
// sheet frame) with one triangles command built from its geometry (its own quad, or the frame's
// polygon). Inside a SpriteBatchNode it instead keeps its quad, in the batch node's space, in the
// batch node's atlas and draws nothing itself. Retains its texture and sprite frame.
#pragma once

#include <string>

#include "engine/core/Mat4.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"
#include "engine/scene/SpriteGeometry.h"

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
  public:
    static constexpr long kIndexNotInitialized = -1;
    // Key under which the white stand-in texture of texture-less sprites is cached.
    static constexpr const char* kWhiteTextureKey = "/ge_2x2_white_image";

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* createFromTexture(Texture2D* texture);
    static Sprite* createFromTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createFromFrame(SpriteFrame* frame);
    static Sprite* createFromFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    // The texture named by the geometry's file (through the director's texture cache; false
    // without it), then the geometry itself, deep-copied; the content size is the geometry's rect
    // in points.
    virtual bool initWithGeometry(const SpriteGeometry& geometry);
    virtual bool initFromFrame(SpriteFrame* frame);
    virtual bool initFromFrameName(const std::string& name);
    virtual bool initFromFile(const std::string& filename);
    virtual bool initFromFile(const std::string& filename, const Rect& rect);

    SpriteBatchNode* getBatchNode() const { return batchNode_; }
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return texture_.get(); }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { rect_ = rect; }
    virtual void setSpriteFrame(const std::string& name);
    virtual void setSpriteFrame(SpriteFrame* frame);
    // Older names of setSpriteFrame and getSpriteFrame, kept as forwards.
    virtual void setFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    virtual SpriteFrame* getFrame() { return getSpriteFrame(); }
    virtual SpriteFrame* getFrame() const { return getSpriteFrame(); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame set, else an autoreleased frame describing what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    // Shows frame frameIndex of the named animation; unknown names or indices are ignored.
    virtual void setFrameFromAnimation(const std::string& animationName, size_t frameIndex);
    virtual bool isDirty() const { return dirty_; }
    virtual void setDirty(bool dirty) { dirty_ = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    virtual void setDirtyRecursively(bool value);

    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    const Vec2& getOffsetPosition() const { return offsetPosition_; }
    const VertexQuad& getQuad() const { return quad_; }
    const SpriteGeometry& getGeometry() const { return geometry_; }
    void setGeometry(const SpriteGeometry& geometry) { geometry_ = geometry; }
    long getAtlasIndex() const { return atlasIndex_; }
    void setAtlasIndex(long index) { atlasIndex_ = index; }
    TextureAtlas* getTextureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(TextureAtlas* atlas) { textureAtlas_ = atlas; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isInsideBounds() const { return insideBounds_; }

    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float z) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotation) override;
    void setRotationSkewY(float rotation) override;
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }
    void updateColor() override;

  protected:
    void setTextureCoords(const Rect& rect);
    void updateBlendFunc();
    void markReorderDirtyUpToBatch();
    void markDirtyAfterTransformChange();
    void setQuadPositions(float x1, float y1, float x2, float y2);
    // Both addChild overloads: Node adopts the child by tag (setTag) or by name, and a sprite child
    // of a batched sprite needs room in the batch node first and a quad in its atlas once adopted.
    void addChildInBatch(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);

    TextureAtlas* textureAtlas_ = nullptr;  // the batch node's, not owned
    long atlasIndex_ = kIndexNotInitialized;
    SpriteBatchNode* batchNode_ = nullptr;  // not owned
    bool dirty_ = false;
    bool recursiveDirty_ = false;
    bool shouldBeHidden_ = false;
    Mat4 transformToBatch_;
    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    RefPtr<Texture2D> texture_;
    RefPtr<SpriteFrame> spriteFrame_;
    TrianglesCommand trianglesCommand_;
    Rect rect_;
    bool rectRotated_ = false;
    Vec2 offsetPosition_;
    Vec2 unflippedOffsetPositionFromCenter_;
    VertexQuad quad_{};
    SpriteGeometry geometry_;
    bool opacityModifyRGB_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool insideBounds_ = true;
    std::string fileName_;
    int fileType_ = 0;
};

}  // namespace engine
