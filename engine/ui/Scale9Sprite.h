// Scale9Sprite: one image stretched to any size, either as nine slices cut by cap insets (corners
// keep their size) or as one quad. The image lives in an inner sprite that is not a child; the
// slice geometry is rebuilt lazily before drawing and written into that sprite's geometry, then
// drawn with one triangles command. Retains the image sprite; owns the slice arrays.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace engine {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
}  // namespace engine

namespace engine::ui {

// The image sprite is not a child, so what Node hands down to its children does not reach it. The
// overrides of the display, camera, shader and z-order setters are the place where it can be
// passed on; a further property that children inherit would need the same treatment.
class Scale9Sprite : public Node, public BlendProtocol {
  public:
    enum class State : int { NORMAL = 0, GRAY = 1 };
    enum class RenderingType : int { SIMPLE = 0, SLICE = 1 };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);

    bool init() override;
    virtual bool initFromFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    // The short overloads call the full form by virtual dispatch, so overriding that one form also
    // catches them. Such an override hides the other overloads in the subclass unless it adds a
    // using declaration.
    virtual bool initFromFile(const std::string& file, const Rect& rect) {
        return initFromFile(file, rect, Rect::ZERO);
    }
    // Here the leading Rect means cap insets, while in the overload above the trailing Rect is the
    // part of the image. Swapping the arguments therefore still compiles and gives a different
    // result.
    virtual bool initFromFile(const Rect& capInsets, const std::string& file) {
        return initFromFile(file, Rect::ZERO, capInsets);
    }
    virtual bool initFromFile(const std::string& file) { return initFromFile(file, Rect::ZERO, Rect::ZERO); }
    virtual bool initFromFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initFromFrame(SpriteFrame* frame) { return initFromFrame(frame, Rect::ZERO); }
    virtual bool initFromFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initFromFrameName(const std::string& name) { return initFromFrameName(name, Rect::ZERO); }
    virtual bool initFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initFromSprite(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
        return initFromSprite(sprite, rect, false, capInsets);
    }
    virtual bool initFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                const Size& untrimmedSize, const Rect& capInsets);
    virtual bool initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
        return initFromBatchNode(batchNode, rect, false, capInsets);
    }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    virtual bool updateFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& untrimmedSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual void setFlippedX(bool flippedX);
    // Reports the stored flag, not the sign of the x scale.
    virtual bool isFlippedX() const { return flippedX_; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return flippedY_; }

    std::string getDescription() const override { return "Scale9Sprite"; }
    void setGlobalZOrder(float globalZOrder) override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    // Reads the x axis alone: with unequal scales on the two axes the y factor does not show up
    // here.
    float getScale() const override { return getScaleX(); }
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setContentSize(const Size& size) override;
    void setGLProgram(GLProgram* program) override;
    void setGLProgramState(GLProgramState* state) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    // A default argument on a virtual method is taken from the static type of the call, so an
    // override must repeat the same default, or calls through a base pointer and a derived one
    // will differ.
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    void updateCapInsets();
    // Plain alias of setContentSize(), including its virtual dispatch. The getter below reads
    // preferredSize_, a field of its own, and not Node's content size.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return preferredSize_; }
    const Size& getOriginalSize() const { return untrimmedSize_; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return renderingType_; }
    void setState(State state);
    State getState() const { return state_; }
    void resetRender();
    // Borrowed pointer, null until an image is set. This object holds the reference, so a caller
    // that keeps the pointer beyond the next image change must retain it itself.
    Sprite* getSprite() const { return image_; }
    bool isNinePatch() const { return ninePatch_; }
    float getInsetLeft() const { return insetLeft_; }
    float getInsetTop() const { return insetTop_; }
    float getInsetRight() const { return insetRight_; }
    float getInsetBottom() const { return insetBottom_; }
    // Stores one edge and refreshes at once. Setting four edges in a row runs updateCapInsets()
    // four times, and the first three runs see a mix of new and old values: after left goes from 0
    // to 10, the first run still works with the old right, top and bottom.
    void setInsetLeft(float v) {
        insetLeft_ = v;
        updateCapInsets();
    }
    void setInsetTop(float v) {
        insetTop_ = v;
        updateCapInsets();
    }
    void setInsetRight(float v) {
        insetRight_ = v;
        updateCapInsets();
    }
    void setInsetBottom(float v) {
        insetBottom_ = v;
        updateCapInsets();
    }
    // The slice geometry as last built (16 or 4 vertices), for tests and inspection.
    const std::vector<QuadVertex>& getSliceVertices() const { return sliceVertices_; }
    const std::vector<unsigned short>& getSliceIndices() const { return sliceIndices_; }

  protected:
    Scale9Sprite();
    // Protected, so instances cannot sit on the stack or be deleted from outside; lifetime goes
    // through the reference count.
    ~Scale9Sprite() override;

    void freeSlices();
    void buildSlices();
    void adjustImagePosition();
    void insetsFromCapInsets(const Rect& capInsets);

    Rect spriteRect_;
    bool rotated_ = false;
    Rect capInsets_;
    Sprite* image_ = nullptr;  // retained
    bool scale9Enabled_ = true;
    BlendFunc blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Size untrimmedSize_;
    Vec2 offset_;
    Size preferredSize_;
    // The setters above follow a write to one of these with updateCapInsets(); code inside the
    // class that writes them directly does not get that refresh by itself.
    float insetLeft_ = 0, insetTop_ = 0, insetRight_ = 0, insetBottom_ = 0;
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool ninePatch_ = false;
    State state_ = State::NORMAL;
    Vec2 nonSliceAnchor_ = Vec2(0.5f, 0.5f);
    std::vector<QuadVertex> sliceVertices_;
    std::vector<unsigned short> sliceIndices_;
    bool slicesDirty_ = false;
    RenderingType renderingType_ = RenderingType::SLICE;
    bool insideBounds_ = true;
    TrianglesCommand trianglesCommand_;
    // The centre slice's rectangle (points) when every texel it samples is opaque, cached for the
    // texture and vertices it was found for.
    Rect opaqueCentre_;
    bool hasOpaqueCentre_ = false;
    std::uint64_t opaqueCentreTextureVersion_ = 0;  // the texture's contentVersion() when found
    // Identifies the array the rectangle was found for and owns nothing. An equal address does not
    // prove equal contents, since vertices can be rewritten in place.
    const QuadVertex* opaqueCentreVertices_ = nullptr;
    // Starts true because nothing has been searched yet, so the defaults above are not a result.
    bool opaqueCentreDirty_ = true;
    void findOpaqueCentre(const Texture2D* texture, const QuadVertex* vertices, int count);
};

}  // namespace engine::ui
