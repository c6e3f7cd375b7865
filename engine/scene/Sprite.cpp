/*
 * Builds a textured quad and shows it in one of two ways. Each init path that finds its image ends
 * in the three-argument initWithTexture(), which resets the state and lets setTexture() and
 * setTextureRect() fill quad_ and geometry_. Without a batch node, draw() culls the sprite and
 * queues a triangles command. With one, draw() does nothing: setters only raise dirty flags, and
 * updateTransform() later recomputes the quad in batch space and writes it to the shared atlas at
 * atlasIndex_. Parents must be updated before their children, because a child's batch transform is
 * built from its parent's.
 */
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/MathBase.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

namespace {

// Factor between points, used for rect_ and contentSize_, and texture pixels: at a factor of 2, a
// width of 50 points covers 100 pixels.
float spriteContentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// Shared body of the create functions. A sprite whose init fails is deleted directly, which is
// correct only because autorelease() has not been called on it yet. On success the caller gets an
// autoreleased sprite and must retain it to keep it; on failure the result is nullptr.
template <typename Init>
Sprite* makeSprite(Init init) {
    auto* sprite = new (std::nothrow) Sprite();
    if (sprite == nullptr)
        return nullptr;
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// The tolerance is absolute, not relative. Floats of 2 and above are spaced wider than it, so for
// two such values this amounts to an exact comparison.
bool spriteNearlyEqual(float a, float b) {
    return std::fabs(a - b) <= 1.1920929e-7f;
}

}  // namespace

// Gives a sprite of zero size, because init() passes an empty rectangle; setTexture() supplies the
// white texture in place of the null one.
Sprite* Sprite::create() {
    return makeSprite([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& filename) {
    return makeSprite([&](Sprite* s) { return s->initFromFile(filename); });
}
Sprite* Sprite::createFromTexture(Texture2D* texture) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createFromTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}
// A null frame is turned away before a sprite is allocated, so createFromFrameName() can pass its
// lookup result straight in.
Sprite* Sprite::createFromFrame(SpriteFrame* frame) {
    if (frame == nullptr)
        return nullptr;
    return makeSprite([&](Sprite* s) { return s->initFromFrame(frame); });
}
Sprite* Sprite::createFromFrameName(const std::string& name) {
    return createFromFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

Sprite::Sprite() = default;

// Defined here rather than in the header because the header only forward-declares Texture2D and
// SpriteFrame, while destroying the RefPtr members has to release those objects.
Sprite::~Sprite() = default;

bool Sprite::init() {
    return initWithTexture(nullptr, Rect::ZERO, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    const Rect rect = texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO;
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

// The init that the others reach. It puts a reused sprite back to defaults as well as setting up a
// new one, so anything set earlier, such as flips, blend function or anchor, is lost.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        // Cleared directly and first, because setTexture() below ignores its texture while a batch
        // node is set.
        batchNode_ = nullptr;
        recursiveDirty_ = false;
        setDirty(false);
        opacityModifyRGB_ = true;
        blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
        flippedX_ = flippedY_ = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        offsetPosition_ = Vec2::ZERO;
        quad_ = VertexQuad{};
        quad_.tl.colors = quad_.bl.colors = quad_.tr.colors = quad_.br.colors = Color4B::WHITE;
        // The texture must come before the rectangle: setTextureCoords() divides by the pixel size
        // of the current texture.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    // setBatchNode(nullptr) has just cleared both flags, so they are raised last. The first
    // updateTransform() then computes the quad instead of skipping it.
    recursiveDirty_ = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithGeometry(const SpriteGeometry& geometry) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture =
        cache != nullptr && !geometry.fileName.empty() ? cache->addImage(geometry.fileName) : nullptr;
    if (texture == nullptr) {
        engineLog("Sprite: no texture for the geometry of \"%s\"", printableName(geometry.fileName).c_str());
        return false;
    }
    if (!initWithTexture(texture))
        return false;
    // Has to follow initWithTexture(), whose setTextureRect() call overwrites geometry_ with the
    // plain quad and the content size with the full texture size.
    setGeometry(geometry);
    setContentSize(geometry.rect.size / spriteContentScale());
    return true;
}

bool Sprite::initFromFile(const std::string& filename) {
    if (filename.empty())
        return false;
    // fileName_ and fileType_ are recorded before loading, so they keep the requested name even
    // when this returns false. A fileType_ of 0 marks an image file name, 1 a sprite frame name.
    fileName_ = filename;
    fileType_ = 0;
    TextureCache* cache = sceneTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    if (texture == nullptr)
        return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initFromFile(const std::string& filename, const Rect& rect) {
    if (filename.empty())
        return false;
    fileName_ = filename;
    fileType_ = 0;
    TextureCache* cache = sceneTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    if (texture == nullptr)
        return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initFromFrameName(const std::string& name) {
    if (name.empty())
        return false;
    fileName_ = name;
    fileType_ = 1;
    return initFromFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

bool Sprite::initFromFrame(SpriteFrame* frame) {
    if (frame == nullptr)
        return false;
    // This first pass uses the frame's rectangle unrotated and untrimmed. setSpriteFrame() then
    // lays the sprite out again with the frame's rotation, offset, original size, polygon and
    // anchor point.
    const bool result = initWithTexture(frame->getTexture(), frame->getRect());
    setSpriteFrame(frame);
    return result;
}

// ---- Texture ----

void Sprite::setTexture(Texture2D* texture) {
    // The program state is replaced on each call, even when the texture stays the same, so a
    // custom one has to be set after the texture.
    Director::setNeedsRedraw();
    setGLProgramState(GLProgramState::getOrCreateWithProgramName(
        GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // A missing texture is replaced by a white one, so the sprite still draws in its own colour.
    // It is built on first use and then found in the cache by key.
    if (texture == nullptr) {
        TextureCache* cache = sceneTextureCache();
        if (cache != nullptr) {
            texture = cache->getTextureForKey(kWhiteTextureKey);
            if (texture == nullptr) {
                // 2 x 2 pixels at 4 bytes each make 16 bytes; all of them at 0xFF give opaque
                // white.
                unsigned char white[16];
                std::fill(std::begin(white), std::end(white), 0xFF);
                auto* image = new (std::nothrow) Image();
                if (image != nullptr) {
                    if (image->initWithRawData(white, sizeof(white), 2, 2, 8))
                        texture = cache->addImageWithKey(image, kWhiteTextureKey);
                    // Drops the reference that new gave this function, whether or not the image
                    // could be filled.
                    image->release();
                }
            }
        }
    }
    if (batchNode_ != nullptr)
        return;  // a batched sprite shows its batch node's texture
    if (texture_ != texture) {
        // A real change of texture also resets the blend function through updateBlendFunc(), so a
        // custom blend has to be set afterwards. Setting the same texture again leaves it alone.
        texture_ = texture;
        updateBlendFunc();
    }
}

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = sceneTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // Clears the trim offset left by an earlier sprite frame. It must happen before
    // setTextureRect(), which reads it to place the quad.
    unflippedOffsetPositionFromCenter_ = Vec2::ZERO;
    setTextureRect(texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO);
}

// Keeps the blend function and the vertex colours in step: with premultiplied alpha the colours
// must be scaled by opacity as well, otherwise the blend does that itself.
void Sprite::updateBlendFunc() {
    if (texture_ != nullptr && texture_->hasPremultipliedAlpha()) {
        blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- Rectangles and texture coordinates ----

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// Corners are given as left, bottom, right, top with y pointing up, in the sprite's own space.
void Sprite::setQuadPositions(float x1, float y1, float x2, float y2) {
    quad_.bl.vertices = Vec3(x1, y1, 0.0f);
    quad_.br.vertices = Vec3(x2, y1, 0.0f);
    quad_.tl.vertices = Vec3(x1, y2, 0.0f);
    quad_.tr.vertices = Vec3(x2, y2, 0.0f);
}

// rect is the part of the texture to show and untrimmedSize the size before transparent borders
// were cut off. The content size follows the untrimmed size, so trimmed frames of one animation
// keep the same layout box.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    Director::setNeedsRedraw();
    rectRotated_ = rotated;
    setContentSize(untrimmedSize);
    // setVertexRect() is virtual and decides rect_. The offsets and corners below use rect_, while
    // the texture coordinates use rect itself, so an override can draw an area of a different size
    // from the one it samples.
    setVertexRect(rect);
    setTextureCoords(rect);

    // The stored offset runs from the centre of the untrimmed box to the centre of the trimmed
    // one; here it becomes the trimmed box's lower left corner. With an untrimmed width of 100, a
    // trimmed width of 60 and an offset of 5, x is 5 + (100 - 60) / 2 = 25, which leaves a margin
    // of 15 on the right. Flipped, x is -5 + 20 = 15, so the margins trade places.
    Vec2 relative = unflippedOffsetPositionFromCenter_;
    if (flippedX_)
        relative.x = -relative.x;
    if (flippedY_)
        relative.y = -relative.y;
    offsetPosition_.x = relative.x + (contentSize_.width - rect_.size.width) / 2;
    offsetPosition_.y = relative.y + (contentSize_.height - rect_.size.height) / 2;

    // A batched quad holds batch-space positions, which only updateTransform() can compute, so it
    // is just marked dirty here.
    if (batchNode_ != nullptr) {
        setDirty(true);
    } else {
        setQuadPositions(offsetPosition_.x, offsetPosition_.y, offsetPosition_.x + rect_.size.width,
                         offsetPosition_.y + rect_.size.height);
    }
    geometry_.setQuad(&quad_);
}

// Fills the texture coordinates from a rectangle in points, using the atlas texture when batched.
// Without a texture, or with one of no size, the previous coordinates stay.
void Sprite::setTextureCoords(const Rect& rectInPoints) {
    Texture2D* texture =
        batchNode_ != nullptr && textureAtlas_ != nullptr ? textureAtlas_->getTexture() : texture_.get();
    if (texture == nullptr)
        return;
    const float s = spriteContentScale();
    const Rect rect(rectInPoints.origin.x * s, rectInPoints.origin.y * s, rectInPoints.size.width * s,
                    rectInPoints.size.height * s);
    const float W = static_cast<float>(texture->getPixelsWide());
    const float H = static_cast<float>(texture->getPixelsHigh());
    if (W <= 0 || H <= 0)
        return;
    float left, right, top, bottom;
    // A rotated frame lies in the sheet turned by 90 degrees clockwise, so its height runs along
    // the texture's width. For a 64 x 48 rectangle at (32, 16) in a 256 x 128 texture at scale 1,
    // left is 32/256 = 0.125, right (32 + 48)/256 = 0.3125, top 16/128 = 0.125 and bottom (16 +
    // 64)/128 = 0.625.
    if (rectRotated_) {
        left = rect.origin.x / W;
        right = (rect.origin.x + rect.size.height) / W;
        top = rect.origin.y / H;
        bottom = (rect.origin.y + rect.size.width) / H;
        // The sprite's horizontal axis is the texture's vertical one here, so a horizontal flip
        // swaps top and bottom.
        if (flippedX_)
            std::swap(top, bottom);
        if (flippedY_)
            std::swap(left, right);
        // The sprite's bottom edge runs down the left side of the stored region, which turns the
        // picture upright again.
        quad_.bl.texCoords = {left, top};
        quad_.br.texCoords = {left, bottom};
        quad_.tl.texCoords = {right, top};
        quad_.tr.texCoords = {right, bottom};
    } else {
        left = rect.origin.x / W;
        right = (rect.origin.x + rect.size.width) / W;
        top = rect.origin.y / H;
        bottom = (rect.origin.y + rect.size.height) / H;
        if (flippedX_)
            std::swap(left, right);
        if (flippedY_)
            std::swap(top, bottom);
        quad_.bl.texCoords = {left, bottom};
        quad_.br.texCoords = {right, bottom};
        quad_.tl.texCoords = {left, top};
        quad_.tr.texCoords = {right, top};
    }
}

// ---- Frames ----

void Sprite::setSpriteFrame(const std::string& name) {
    if (name.empty())
        return;
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    Director::setNeedsRedraw();
    if (frame == nullptr)
        return;  // an unknown frame name leaves the sprite as it was
    spriteFrame_ = frame;
    // Set before setTextureRect(), which derives offsetPosition_ from it.
    unflippedOffsetPositionFromCenter_ = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    // Skipped for the same texture, so that stepping through frames of one sheet keeps the current
    // program state and blend function.
    if (texture != texture_)
        setTexture(texture);
    rectRotated_ = frame->isRotated();
    setTextureRect(frame->getRect(), rectRotated_, frame->getOriginalSize());
    // Must come after setTextureRect(), which resets geometry_ to the plain quad.
    if (frame->hasGeometry())
        geometry_ = frame->getGeometry();
    if (frame->hasAnchorPoint())
        setAnchorPoint(frame->getAnchorPoint());
}

SpriteFrame* Sprite::getSpriteFrame() const {
    if (spriteFrame_ != nullptr)
        return spriteFrame_;
    // The members hold points and the new frame is created from pixel values, so each length is
    // scaled up: 50 points at a factor of 2 become 100.
    const float s = spriteContentScale();
    return SpriteFrame::create(
        texture_.get(),
        Rect(rect_.origin.x * s, rect_.origin.y * s, rect_.size.width * s, rect_.size.height * s),
        rectRotated_,
        Vec2(unflippedOffsetPositionFromCenter_.x * s, unflippedOffsetPositionFromCenter_.y * s),
        Size(contentSize_.width * s, contentSize_.height * s));
}

// Textures are compared by their GL name rather than by pointer, and the offset is checked along
// with the rectangle.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr)
        return false;
    const Rect& r = frame->getRect();
    Texture2D* t = frame->getTexture();
    return spriteNearlyEqual(r.origin.x, rect_.origin.x) && spriteNearlyEqual(r.origin.y, rect_.origin.y) &&
           spriteNearlyEqual(r.size.width, rect_.size.width) &&
           spriteNearlyEqual(r.size.height, rect_.size.height) && t != nullptr && texture_ != nullptr &&
           t->getName() == texture_->getName() &&
           spriteNearlyEqual(frame->getOffset().x, unflippedOffsetPositionFromCenter_.x) &&
           spriteNearlyEqual(frame->getOffset().y, unflippedOffsetPositionFromCenter_.y);
}

void Sprite::setFrameFromAnimation(const std::string& animationName, size_t frameIndex) {
    if (animationName.empty())
        return;
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    // The index is checked against the frame count before the signed cast, so at() receives a
    // position inside the list.
    if (animation == nullptr || frameIndex >= static_cast<size_t>(animation->getFrames().size()))
        return;
    setSpriteFrame(animation->getFrames().at(static_cast<ptrdiff_t>(frameIndex))->getSpriteFrame());
}

// ---- Flipping and colour ----

void Sprite::setFlippedX(bool flipped) {
    Director::setNeedsRedraw();
    if (flippedX_ == flipped)
        return;
    flippedX_ = flipped;
    auto& t = geometry_.getTriangles();
    // Mirrors the vertices about the middle of the content box while their texture coordinates
    // stay, which mirrors the picture. With a content width of 100, a vertex at x = 25 moves to
    // 75. The early return above matters: mirroring again for an unchanged flag would undo the
    // flip.
    for (int i = 0; t.verts != nullptr && i < t.vertCount; ++i)
        t.verts[i].vertices.x = contentSize_.width - t.verts[i].vertices.x;
    // A sprite in an atlas is rebuilt by updateTransform(), where setTextureCoords() applies the
    // flip by swapping coordinates.
    if (textureAtlas_ != nullptr)
        setDirty(true);
}

void Sprite::setFlippedY(bool flipped) {
    Director::setNeedsRedraw();
    if (flippedY_ == flipped)
        return;
    flippedY_ = flipped;
    auto& t = geometry_.getTriangles();
    // The vertical counterpart of setFlippedX(), mirroring about half the content height.
    for (int i = 0; t.verts != nullptr && i < t.vertCount; ++i)
        t.verts[i].vertices.y = contentSize_.height - t.verts[i].vertices.y;
    if (textureAtlas_ != nullptr)
        setDirty(true);
}

void Sprite::updateColor() {
    Director::setNeedsRedraw();
    Color4B color(displayedColor_, displayedOpacity_);
    // With premultiplied alpha the blend no longer multiplies the colour by alpha, so it is done
    // here: a red of 200 at opacity 128 becomes 200 * 128 / 255 = 100.39, stored as 100.
    if (opacityModifyRGB_) {
        color.r = static_cast<uint8_t>(color.r * displayedOpacity_ / 255.0f);
        color.g = static_cast<uint8_t>(color.g * displayedOpacity_ / 255.0f);
        color.b = static_cast<uint8_t>(color.b * displayedOpacity_ / 255.0f);
    }
    auto& t = geometry_.getTriangles();
    for (int i = 0; t.verts != nullptr && i < t.vertCount; ++i)
        t.verts[i].colors = color;
    if (batchNode_ != nullptr) {
        // With a slot in the atlas the quad is written at once. Without one there is nowhere to
        // write yet, so the sprite waits for updateTransform().
        if (atlasIndex_ != kIndexNotInitialized)
            textureAtlas_->updateQuad(&quad_, atlasIndex_);
        else
            setDirty(true);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (opacityModifyRGB_ == modify)
        return;
    opacityModifyRGB_ = modify;
    // The vertex colours depend on this flag, so they are recomputed as soon as it changes.
    updateColor();
}

// ---- Drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || texture_ == nullptr || batchNode_ != nullptr)
        return;
    const Camera* camera = Camera::getVisitingCamera();
    // insideBounds_ holds the last visibility result. For the default camera it is recomputed only
    // when the sprite's transform or the camera's view has changed; for another camera, or none,
    // it is tested on each draw.
    if (camera == nullptr || camera != Camera::getDefaultCamera()) {
        insideBounds_ = renderer->checkVisibility(transform, contentSize_);
    } else if ((flags & FLAGS_TRANSFORM_DIRTY) != 0 || camera->isViewProjectionUpdated()) {
        insideBounds_ = renderer->checkVisibility(transform, contentSize_);
    }
    if (!insideBounds_)
        return;
    trianglesCommand_.initWithTexture(globalZOrder_, texture_, getGLProgramState(), blendFunc_,
                                      geometry_.getTriangles(), transform, flags);
    // The renderer receives a pointer to a member, not a new command, so drawing allocates nothing
    // here, but the command lives only as long as the sprite.
    renderer->addCommand(&trianglesCommand_);
}

std::string Sprite::getDescription() const {
    const Texture2D* texture =
        batchNode_ != nullptr && textureAtlas_ != nullptr ? textureAtlas_->getTexture() : texture_.get();
    char text[96];
    // With 32-bit integers the longest text is 53 characters, so it fits the buffer without being
    // cut.
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", tag_,
                  texture != nullptr ? static_cast<int>(texture->getName()) : 0);
    return text;
}

// ---- Dirty propagation ----

void Sprite::markDirtyAfterTransformChange() {
    // Once the flag is set, further setter calls return here until updateTransform() clears it.
    // Moving, scaling and rotating a batched sprite in a row therefore walks its children just
    // once.
    if (recursiveDirty_)
        return;
    recursiveDirty_ = true;
    setDirty(true);
    if (!children_.empty())
        setDirtyRecursively(true);
}

// Children need marking too because their transformToBatch_ contains this sprite's. The walk
// follows sprite children only and does not go below a child of another type.
void Sprite::setDirtyRecursively(bool value) {
    recursiveDirty_ = value;
    setDirty(value);
    for (Node* child : children_) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

// This and the setters below share one pattern: Node stores the value, then the sprite and its
// sprite descendants are marked so that updateTransform() recomputes their batch quads. A new
// setter that affects the node's transform must do the same, or the atlas keeps the old position.
void Sprite::setScaleX(float v) {
    Node::setScaleX(v);
    markDirtyAfterTransformChange();
}
void Sprite::setScaleY(float v) {
    Node::setScaleY(v);
    markDirtyAfterTransformChange();
}
void Sprite::setScale(float v) {
    Node::setScale(v);
    markDirtyAfterTransformChange();
}
void Sprite::setScale(float x, float y) {
    Node::setScale(x, y);
    markDirtyAfterTransformChange();
}
void Sprite::setPosition(const Vec2& p) {
    Node::setPosition(p);
    markDirtyAfterTransformChange();
}
void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markDirtyAfterTransformChange();
}
void Sprite::setPositionZ(float z) {
    Node::setPositionZ(z);
    markDirtyAfterTransformChange();
}
void Sprite::setSkewX(float v) {
    Node::setSkewX(v);
    markDirtyAfterTransformChange();
}
void Sprite::setSkewY(float v) {
    Node::setSkewY(v);
    markDirtyAfterTransformChange();
}
void Sprite::setAnchorPoint(const Vec2& a) {
    Node::setAnchorPoint(a);
    markDirtyAfterTransformChange();
}
// Visibility counts as a transform change because a batched sprite is hidden by collapsing its
// quad, and its sprite children are hidden along with it.
void Sprite::setVisible(bool v) {
    Node::setVisible(v);
    markDirtyAfterTransformChange();
}
void Sprite::setRotation(float v) {
    Node::setRotation(v);
    markDirtyAfterTransformChange();
}
void Sprite::setRotationSkewX(float v) {
    Node::setRotationSkewX(v);
    markDirtyAfterTransformChange();
}
void Sprite::setRotationSkewY(float v) {
    Node::setRotationSkewY(v);
    markDirtyAfterTransformChange();
}

// ---- Batch mode ----

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    batchNode_ = batchNode;
    // Leaving a batch drops the atlas slot and returns the corners from batch space to the
    // sprite's own space, which draw() needs because it passes the transform separately.
    if (batchNode_ == nullptr) {
        atlasIndex_ = kIndexNotInitialized;
        textureAtlas_ = nullptr;
        recursiveDirty_ = false;
        setDirty(false);
        setQuadPositions(offsetPosition_.x, offsetPosition_.y, offsetPosition_.x + rect_.size.width,
                         offsetPosition_.y + rect_.size.height);
    } else {
        transformToBatch_ = Mat4::IDENTITY;
        // Joining takes over only the atlas; the slot number is assigned separately through
        // setAtlasIndex().
        textureAtlas_ = batchNode_->getTextureAtlas();
    }
}

void Sprite::updateTransform() {
    if (isDirty()) {
        // The parent's shouldBeHidden_ and transformToBatch_ are read below, so they must already
        // be current when a child gets here.
        auto* parentSprite = dynamic_cast<Sprite*>(parent_);
        const bool parentIsBatch = parent_ == nullptr || parent_ == batchNode_;
        if (!visible_ || (!parentIsBatch && parentSprite != nullptr && parentSprite->shouldBeHidden_)) {
            // A quad with all corners at one point covers no pixels. The sprite thus disappears
            // while keeping its atlas slot, so the other indices need not move.
            quad_.br.vertices = quad_.tl.vertices = quad_.tr.vertices = quad_.bl.vertices = Vec3(0, 0, 0);
            // Recorded so that sprite children hide as well, even when their own visible_ is true.
            shouldBeHidden_ = true;
        } else {
            shouldBeHidden_ = false;
            // Directly under the batch node the sprite's own transform is already in batch space;
            // a nested sprite multiplies its parent's accumulated transform in front.
            if (parentIsBatch || parentSprite == nullptr)
                transformToBatch_ = getNodeToParentTransform();
            else
                transformToBatch_ = parentSprite->transformToBatch_ * getNodeToParentTransform();
            const float x1 = offsetPosition_.x;
            const float y1 = offsetPosition_.y;
            const float x2 = x1 + rect_.size.width;
            const float y2 = y1 + rect_.size.height;
            const float* m = transformToBatch_.m;
            const float z = positionZ_;
            // Applies the column-major matrix to a corner, with m[12] and m[13] as the
            // translation. For a scale of 2 and a translation of (10, 20), the corner (5, 5) lands
            // at (20, 30). Depth is the sprite's own positionZ_, not a transformed value.
            auto place = [&](float x, float y) {
                return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z);
            };
            quad_.bl.vertices = place(x1, y1);
            quad_.br.vertices = place(x2, y1);
            quad_.tr.vertices = place(x2, y2);
            quad_.tl.vertices = place(x1, y2);
            setTextureCoords(rect_);
        }
        if (textureAtlas_ != nullptr)
            textureAtlas_->updateQuad(&quad_, atlasIndex_);
        // Clearing both flags lets the next setter call mark this sprite and its children again.
        recursiveDirty_ = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    addChildInBatch(child, localZOrder, tag, std::string(), true);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildInBatch(child, localZOrder, INVALID_TAG, name, false);
}

void Sprite::addChildInBatch(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (child == nullptr)
        return;
    auto* sprite = dynamic_cast<Sprite*>(child);
    // Room is secured before the child is adopted. If the batch node refuses, the child is not
    // added at all, so the tree holds no sprite that lacks a place in the atlas.
    if (batchNode_ != nullptr && sprite != nullptr && !batchNode_->makeRoomFor(sprite))
        return;
    const RefPtr<Sprite> hold = holdWhileAlive(this);  // the child's enter callbacks may remove this sprite
    // Has to be read before Node::addChild() sets the parent; afterwards a new child and one that
    // was already here look the same.
    const bool free = child->getParent() == nullptr;
    if (setTag)
        Node::addChild(child, localZOrder, tag);
    else
        Node::addChild(child, localZOrder, name);
    // Only a child Node::addChild adopted gets a quad in the batch node's atlas (a sprite added
    // twice is refused the second time).
    if (free && batchNode_ != nullptr && sprite != nullptr && child->getParent() == this) {
        batchNode_->appendSprite(sprite);
        if (!reorderChildDirty_)
            markReorderDirtyUpToBatch();
    }
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr)
        return;
    // The marking comes before Node::reorderChild() because markReorderDirtyUpToBatch() returns at
    // once if reorderChildDirty_ is already set, and the ancestors would then stay unmarked.
    if (batchNode_ != nullptr && !reorderChildDirty_) {
        markReorderDirtyUpToBatch();
        batchNode_->setReorderDirty(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->getParent() != this)
        return;
    const RefPtr<Sprite> hold = holdWhileAlive(this);
    if (batchNode_ != nullptr) {
        // The quads leave the atlas while the child is still attached to this sprite;
        // Node::removeChild() detaches it afterwards.
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            batchNode_->removeSpriteQuads(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    const RefPtr<Sprite> hold = holdWhileAlive(this);
    // Each sprite child's quads are removed first, while children_ still lists them.
    if (batchNode_ != nullptr) {
        for (Node* child : children_) {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                batchNode_->removeSpriteQuads(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (!reorderChildDirty_)
        return;
    // A stable sort keeps children with equal local z in their existing order, so ties do not
    // flicker between sorts.
    std::stable_sort(children_.begin(), children_.end(), compareLocalZOrder);
    if (batchNode_ != nullptr) {
        // In a batch the whole subtree is sorted along with this sprite. A clean sprite returns at
        // the top without looking at its children, so a change deep down is reached only if its
        // ancestors are marked too.
        for (Node* child : children_)
            child->sortAllChildren();
    }
    reorderChildDirty_ = false;
}

// Marks this sprite and the chain of sprites above it, so that a sort starting at the top finds
// its way down to the change. A sprite already marked ends the climb, on the understanding that
// those above it were marked with it.
void Sprite::markReorderDirtyUpToBatch() {
    if (reorderChildDirty_)
        return;
    reorderChildDirty_ = true;
    // The loop body runs at most once because of the break; the climbing is done by the recursive
    // call on the parent. It ends at the batch node or at a parent that is not a sprite.
    for (Node* node = parent_; node != nullptr && node != batchNode_; node = node->getParent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node))
            sprite->markReorderDirtyUpToBatch();
        break;
    }
}

}  // namespace engine
