/*
 * Draws one image either as it is or as slices whose caps keep their size while the centre
 * stretches. The loaders lead to updateFromSprite, which stores the frame data and gives the node
 * its natural size; in slice mode it also marks the slices dirty. visit then rebuilds them through
 * buildSlices before draw hands the triangles to the renderer, while in plain mode visit lets the
 * image draw itself. image_ is retained but not put in children_, so colour, shader, camera and
 * z-order settings have to be passed on to it explicitly.
 */
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Scale9Geometry.h"

namespace engine::ui {

Scale9Sprite::Scale9Sprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite::~Scale9Sprite() {
    freeSlices();
    // Gives back the reference taken in updateFromSprite.
    if (image_)
        image_->release();
}

Scale9Sprite* Scale9Sprite::create() {
    auto* sprite = new (std::nothrow) Scale9Sprite();
    if (sprite && sprite->init()) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    auto* sprite = new (std::nothrow) Scale9Sprite();
    // An empty file name yields null, but an unreadable image still yields a sprite, one without
    // an image, because initFromFile reports success for it.
    if (sprite && sprite->initFromFile(file, rect, capInsets)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return create(file, Rect::ZERO, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    auto* sprite = new (std::nothrow) Scale9Sprite();
    if (sprite && sprite->initFromFrameName(name, capInsets)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

bool Scale9Sprite::init() {
    // A null sprite is accepted and changes nothing, so this makes an empty node that can be given
    // an image later.
    return initFromSprite(nullptr, Rect::ZERO, false, Rect::ZERO);
}

bool Scale9Sprite::initFromFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    if (file.empty())
        return false;
    Sprite* sprite = Sprite::create(file);
    // An unreadable image leaves the current one in place.
    if (!sprite)
        return true;
    // A zero rect stands for the whole texture; updateFromSprite fills in the real size.
    return initFromSprite(sprite, rect, false, capInsets);
}

bool Scale9Sprite::initFromFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !frame->getTexture())
        return false;
    Sprite* sprite = Sprite::createFromFrame(frame);
    if (!sprite)
        return false;
    // Offset and original size go along, so a frame whose empty borders were trimmed still takes
    // up its full untrimmed size.
    return initFromSprite(sprite, frame->getRect(), frame->isRotated(), frame->getOffset(),
                          frame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initFromFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame)
        return false;
    return initFromFrame(frame, capInsets);
}

bool Scale9Sprite::initFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // Without trimming data the rect counts as the whole picture, with no offset.
    return initFromSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::initFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& untrimmedSize, const Rect& capInsets) {
    // Reports success and leaves the present image alone, unlike updateFromSprite, which drops the
    // image when given null.
    if (!sprite)
        return true;
    Rect insets = capInsets;
    Texture2D* texture = sprite->getTexture();
    // Each image says afresh whether it is a nine-patch (a plain image after a nine-patch one
    // keeps its full size).
    ninePatch_ = false;
    if (texture && texture->isContain9PatchInfo()) {
        SpriteFrame* frame = sprite->getSpriteFrame();
        const Rect& patch = texture->getSpriteFrameCapInset(frame);
        if (!patch.equals(Rect::ZERO)) {
            ninePatch_ = true;
            // Insets given by the caller win over those read from the texture's guide border.
            if (insets.equals(Rect::ZERO))
                insets = patch;
        }
    }
    return updateFromSprite(sprite, rect, rotated, offset, untrimmedSize, insets);
}

bool Scale9Sprite::initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    if (!batchNode)
        return false;
    // Only the batch node's texture is used; the sprite is not attached to the batch.
    Sprite* sprite = Sprite::createFromTexture(batchNode->getTexture());
    return initFromSprite(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::updateFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateFromSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateFromSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& untrimmedSize, const Rect& capInsets) {
    // Slices built from the earlier frame data no longer fit.
    freeSlices();
    if (!sprite) {
        blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        if (image_) {
            image_->release();
            image_ = nullptr;
        }
        return false;
    }
    Texture2D* texture = sprite->getTexture();
    // Chosen anew from the texture each time, so a blend function set by hand has to be set again
    // after a new image or new insets.
    blendFunc_ = texture && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                             : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    SpriteFrame* frame = sprite->getSpriteFrame();
    if (!frame)
        return false;
    if (image_) {
        // setCapInsets and setScale9Enabled pass image_ itself, which needs no new frame. From a
        // different sprite only the frame is taken, and the existing image node stays in use.
        if (image_ != sprite)
            image_->setSpriteFrame(frame);
    } else {
        image_ = sprite;
        // This reference keeps the image alive outside children_; resetRender, the destructor and
        // the null branch above release it.
        image_->retain();
    }
    Rect actualRect = rect;
    if (actualRect.equals(Rect::ZERO) && image_->getTexture())
        actualRect = Rect(Vec2::ZERO, image_->getTexture()->getContentSize());
    Size actualUntrimmed = untrimmedSize;
    if (actualUntrimmed.equals(Size::ZERO))
        actualUntrimmed = actualRect.size;

    // These values are kept so that a change of insets or mode can run this method again without
    // the original frame.
    spriteRect_ = actualRect;
    rotated_ = rotated;
    untrimmedSize_ = actualUntrimmed;
    preferredSize_ = actualUntrimmed;
    offset_ = offset;
    capInsets_ = capInsets;
    if (scale9Enabled_) {
        image_->setAnchorPoint(Vec2::ZERO);
        image_->setPosition(Vec2::ZERO);
        slicesDirty_ = true;
    }
    image_->setBlendFunc(blendFunc_);
    // A program already set on the node carries over to the image; otherwise one is picked from
    // the stored state.
    if (getGLProgramState())
        image_->setGLProgramState(getGLProgramState());
    else
        setState(state_);
    Size content = actualUntrimmed;
    // The one-pixel guide border on each side is not part of the visible picture.
    if (ninePatch_)
        content = Size(content.width - 2, content.height - 2);
    setContentSize(content);
    return true;
}

void Scale9Sprite::insetsFromCapInsets(const Rect& capInsets) {
    insetLeft_ = capInsets.origin.x;
    insetTop_ = capInsets.origin.y;
    // Right and bottom are what the left or top cap and the centre leave over: an untrimmed width
    // of 100 with x 20 and a centre of 50 gives a right inset of 30. updateCapInsets does the
    // reverse.
    insetRight_ = untrimmedSize_.width - capInsets.origin.x - capInsets.size.width;
    insetBottom_ = untrimmedSize_.height - capInsets.origin.y - capInsets.size.height;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !frame->getTexture())
        return;
    Sprite* sprite = Sprite::createFromTexture(frame->getTexture());
    if (!sprite)
        return;
    // This sprite mainly carries the frame: if an image exists already, updateFromSprite copies
    // the frame from it and does not keep the sprite.
    sprite->setSpriteFrame(frame);
    updateFromSprite(sprite, frame->getRect(), frame->isRotated(), frame->getOffset(),
                     frame->getOriginalSize(), capInsets);
    // Must follow updateFromSprite, since the right and bottom insets are worked out from the new
    // untrimmedSize_.
    insetsFromCapInsets(capInsets);
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // updateFromSprite puts the node back to the picture's natural size, so the size in use is
    // saved here and restored at the end, along with preferredSize_.
    const Size kept = getContentSize();
    updateFromSprite(image_, spriteRect_, rotated_, offset_, untrimmedSize_, capInsets);
    insetsFromCapInsets(capInsets);
    setContentSize(kept);
}

void Scale9Sprite::updateCapInsets() {
    // Rebuilds the centre rectangle from the four insets. Insets of 20 and 30 on a width of 100
    // leave a centre 50 wide.
    setCapInsets(Rect(insetLeft_, insetTop_, untrimmedSize_.width - insetLeft_ - insetRight_,
                      untrimmedSize_.height - insetTop_ - insetBottom_));
}

void Scale9Sprite::setBlendFunc(const BlendFunc& blendFunc) {
    blendFunc_ = blendFunc;
    if (image_)
        image_->setBlendFunc(blendFunc);
}

void Scale9Sprite::freeSlices() {
    sliceVertices_.clear();
    sliceIndices_.clear();
}

void Scale9Sprite::resetRender() {
    // The stored frame data and insets stay; only the slices and the image go.
    freeSlices();
    if (image_) {
        image_->release();
        image_ = nullptr;
    }
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (enabled == scale9Enabled_)
        return;
    // Changed before updateFromSprite runs, because that method marks the slices dirty only when
    // slicing is already on.
    scale9Enabled_ = enabled;
    freeSlices();
    transformUpdated_ = transformDirty_ = inverseDirty_ = true;
    if (image_) {
        if (enabled) {
            // This also returns the node to the picture's natural size, so a caller that wants
            // another size sets it after turning slicing on.
            updateFromSprite(image_, spriteRect_, rotated_, Vec2::ZERO, untrimmedSize_, capInsets_);
        } else {
            SpriteGeometry quadGeometry;
            // Back in plain mode, the image's own quad replaces the slice triangles in its
            // geometry.
            quadGeometry.setQuad(const_cast<VertexQuad*>(&image_->getQuad()));
            image_->setGeometry(quadGeometry);
        }
    }
    adjustImagePosition();
}

void Scale9Sprite::adjustImagePosition() {
    if (scale9Enabled_ || !image_)
        return;
    image_->setAnchorPoint(nonSliceAnchor_);
    const Size& size = getContentSize();
    // The image's anchor lies at the same fraction of the node: with an anchor of 0.5, 0.5 and a
    // size of 200 by 40 it sits at 100, 20.
    image_->setPosition(Vec2(size.width * nonSliceAnchor_.x, size.height * nonSliceAnchor_.y));
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
    // In slice mode the node's own anchor is enough, since draw uses the node's transform and the
    // slice positions are given in the node's coordinates.
    if (!scale9Enabled_ && image_) {
        nonSliceAnchor_ = anchor;
        image_->setAnchorPoint(anchor);
        adjustImagePosition();
    }
}

void Scale9Sprite::setContentSize(const Size& size) {
    // An unchanged size costs no rebuild.
    if (getContentSize().equals(size))
        return;
    Node::setContentSize(size);
    // The content size is what the slices are stretched to; they are rebuilt at the next visit, so
    // several changes before it cost one rebuild.
    preferredSize_ = size;
    slicesDirty_ = true;
    adjustImagePosition();
}

void Scale9Sprite::setRenderingType(RenderingType type) {
    if (type == renderingType_)
        return;
    renderingType_ = type;
    slicesDirty_ = true;
}

void Scale9Sprite::setState(State state) {
    const char* name = state == State::GRAY ? GLProgramCache::SHADER_NAME_POSITION_GRAYSCALE
                                            : GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    Texture2D* texture = image_ ? image_->getTexture() : nullptr;
    GLProgramState* programState = GLProgramState::getOrCreateWithProgramNameForTexture(name, texture);
    // If no program state is found, the one in use stays, though the state is still recorded.
    if (programState)
        setGLProgramState(programState);
    state_ = state;
}

void Scale9Sprite::setGLProgram(GLProgram* program) {
    Node::setGLProgram(program);
    // Passed on explicitly because the image is not among the children.
    if (image_)
        image_->setGLProgram(program);
}

void Scale9Sprite::setGLProgramState(GLProgramState* state) {
    Node::setGLProgramState(state);
    // draw takes the program state from the image, not from this node, so the two must agree.
    if (image_)
        image_->setGLProgramState(state);
}

void Scale9Sprite::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    // The draw command is queued with the image's global z-order, so setting only the node's would
    // not move the slices.
    if (image_)
        image_->setGlobalZOrder(globalZOrder);
}

void Scale9Sprite::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (image_)
        image_->setCameraMask(mask, applyChildren);
}

// ---- Flipping by negated scale ----

void Scale9Sprite::setFlippedX(bool flippedX) {
    // The scale is read under the old flag and written under the new one, so only the stored sign
    // changes. With a scale of 2, flipping stores -2 while getScaleX still answers 2, and setting
    // the same flag twice has no further effect.
    const float scale = getScaleX();
    flippedX_ = flippedX;
    setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    flippedY_ = flippedY;
    setScaleY(scale);
}

void Scale9Sprite::setScaleX(float scaleX) {
    // The flip lives in the sign of the node's scale; getScaleX undoes it, so callers see the
    // scale they set.
    Node::setScaleX(flippedX_ ? -scaleX : scaleX);
}
void Scale9Sprite::setScaleY(float scaleY) {
    Node::setScaleY(flippedY_ ? -scaleY : scaleY);
}
float Scale9Sprite::getScaleX() const {
    return flippedX_ ? -Node::getScaleX() : Node::getScaleX();
}
float Scale9Sprite::getScaleY() const {
    return flippedY_ ? -Node::getScaleY() : Node::getScaleY();
}

void Scale9Sprite::setScale(float scale) {
    // Goes through the setters above so that a flip survives a new scale.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// ---- Colour ----

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled by the parent's and rounded down: 200 under a parent of 128 becomes
    // 100.
    displayedColor_.r = static_cast<uint8_t>(realColor_.r * parentColor.r / 255.0);
    displayedColor_.g = static_cast<uint8_t>(realColor_.g * parentColor.g / 255.0);
    displayedColor_.b = static_cast<uint8_t>(realColor_.b * parentColor.b / 255.0);
    updateColor();
    // The image is this node's own picture, so it takes the colour whether or not colour cascades
    // to the children.
    if (image_)
        image_->updateDisplayedColor(displayedColor_);
    if (cascadeColorEnabled_) {
        for (Node* child : children_)
            child->updateDisplayedColor(displayedColor_);
    }
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Opacities multiply in the same way: 128 under a parent of 128 gives 64.
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255.0);
    updateColor();
    // As with colour, the image follows even when the children do not.
    if (image_)
        image_->updateDisplayedOpacity(displayedOpacity_);
    if (cascadeOpacityEnabled_) {
        for (Node* child : children_)
            child->updateDisplayedOpacity(displayedOpacity_);
    }
}

void Scale9Sprite::disableCascadeColor() {
    // White is neutral in the multiplication, so the children show their own colours again.
    for (Node* child : children_)
        child->updateDisplayedColor(Color3B::WHITE);
    if (image_)
        image_->updateDisplayedColor(Color3B::WHITE);
}

void Scale9Sprite::disableCascadeOpacity() {
    // The node falls back to its own opacity without the parent's share, and 255 does the same for
    // the children.
    displayedOpacity_ = realOpacity_;
    for (Node* child : children_)
        child->updateDisplayedOpacity(255);
}

// ---- Slices and drawing ----

void Scale9Sprite::buildSlices() {
    if (!image_ || !image_->getTexture())
        return;
    // Each updateCapInsets call below runs through updateFromSprite and so raises slicesDirty_
    // again; visit clears the flag only after this method returns.
    if (renderingType_ == RenderingType::SIMPLE) {
        // The insets are reset one by one; the cap insets then cover the whole image.
        insetTop_ = 0;
        updateCapInsets();
        insetBottom_ = 0;
        updateCapInsets();
        insetLeft_ = 0;
        updateCapInsets();
        insetRight_ = 0;
        updateCapInsets();
    }
    Texture2D* texture = image_->getTexture();
    Scale9Input input;
    input.rect = spriteRect_;
    input.rotated = rotated_;
    input.offset = offset_;
    input.untrimmedSize = untrimmedSize_;
    input.capInsets = capInsets_;
    input.preferredSize = preferredSize_;
    // Texture coordinates are fractions of the pixel size, while the frame data is in points;
    // contentScale bridges the two.
    input.textureSize =
        Size(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    input.contentScale = Director::getInstance()->getContentScaleFactor();
    input.ninePatch = ninePatch_;
    input.simple = renderingType_ == RenderingType::SIMPLE;
    Scale9Geometry geometry = buildScale9Geometry(input);

    Color4B color(image_->getDisplayedColor(), image_->getDisplayedOpacity());
    // Where opacity is premultiplied into the colour, each channel is scaled by alpha: 200 at
    // alpha 128 becomes 100.
    if (image_->isOpacityModifyRGB()) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    sliceVertices_.resize(geometry.vertices.size());
    for (size_t i = 0; i < geometry.vertices.size(); ++i) {
        const Scale9Vertex& v = geometry.vertices[i];
        sliceVertices_[i].vertices = Vec3(v.position.x, v.position.y, 0);
        sliceVertices_[i].colors = color;
        sliceVertices_[i].texCoords = Tex2F{v.texCoord.x, v.texCoord.y};
    }
    sliceIndices_.assign(geometry.indices.begin(), geometry.indices.end());
    // The new vertices may lie at the same address as the old ones, so the pointer comparison in
    // draw cannot be relied on to notice the change.
    opaqueCentreDirty_ = true;
    SpriteGeometry imageGeometry = image_->getGeometry();
    imageGeometry.setOwnedTriangles(sliceVertices_, sliceIndices_);
    // draw reads the triangles back from the image's geometry, so the slices take effect here.
    image_->setGeometry(imageGeometry);
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_)
        return;
    // A visit-time callback of a child may remove this node; each child is held through its visit.
    const RefPtr<Scale9Sprite> hold = holdWhileAlive(this);
    if (scale9Enabled_ && slicesDirty_)
        buildSlices();
    // Cleared after buildSlices, not before, because simple rendering sets the flag again while it
    // resets the insets.
    slicesDirty_ = false;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, modelViewTransform_);
    // The two loops split the children at local z-order 0, which works only on a sorted list.
    sortAllChildren();
    ptrdiff_t i = 0;
    for (; i < children_.size() && children_.at(i)->getLocalZOrder() < 0; ++i)
        RefPtr<Node>(children_.at(i))->visit(renderer, modelViewTransform_, flags);
    // In plain mode the image is visited here like a child, before or after the node's own draw
    // according to its local z-order. In slice mode draw submits its triangles instead, and
    // visiting it too would draw it twice.
    const bool drawsImage = !scale9Enabled_ && image_;
    if (drawsImage && image_->getLocalZOrder() < 0)
        image_->visit(renderer, modelViewTransform_, flags);
    if (isVisitableByVisitingCamera())
        draw(renderer, modelViewTransform_, flags);
    if (drawsImage && image_->getLocalZOrder() >= 0)
        image_->visit(renderer, modelViewTransform_, flags);
    // Continues from where the first loop stopped, so the rest of the children come on top of the
    // node's own drawing.
    for (; i < children_.size(); ++i)
        RefPtr<Node>(children_.at(i))->visit(renderer, modelViewTransform_, flags);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

namespace {

// True when the image draws as it is under its transform: every pixel it covers takes the
// picture's colour with alpha 1 wherever its texels are opaque, whatever lies under it (the
// standard sprite program with no uniforms of its own, full opacity, a blend that keeps the
// source where alpha is 1, no separate alpha texture), and the transform keeps rectangles
// axis-aligned in the plane z = 0.
bool drawsOpaque(Sprite* image, const TrianglesCommand::Triangles& triangles, const Mat4& transform) {
    const float* m = transform.m;
    // Elements 0 and 5 are the scales and 12 and 13 the translation, which may have any value. The
    // others tested here would add rotation, skew, depth or perspective, and a zero scale would
    // leave no area.
    if (m[1] != 0 || m[4] != 0 || m[2] != 0 || m[6] != 0 || m[3] != 0 || m[7] != 0 || m[14] != 0 ||
        m[15] != 1 || m[0] == 0 || m[5] == 0)
        return false;
    const BlendFunc blend = image->getBlendFunc();
    // With a source alpha of 1, each accepted pair gives the source a weight of 1 and the
    // destination a weight of 0.
    const bool keepsSource =
        (blend.src == GL_ONE && blend.dst == GL_ZERO) ||
        ((blend.src == GL_ONE || blend.src == GL_SRC_ALPHA) && blend.dst == GL_ONE_MINUS_SRC_ALPHA);
    GLProgramState* state = image->getGLProgramState();
    if (!keepsSource || !state || state->getUniformCount() > 0 ||
        image->getTexture()->getAlphaTextureName() != 0)
        return false;
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = state->getGLProgram();
    // Another program could change alpha or discard pixels, so only the two standard ones count.
    if (program != cache->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP) &&
        program != cache->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR))
        return false;
    for (int i = 0; i < triangles.vertCount; ++i) {
        // buildSlices writes the displayed opacity into the vertices, so a faded image fails here.
        if (triangles.verts[i].colors.a != 255)
            return false;
    }
    return true;
}

}  // namespace

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // In plain mode there is nothing to submit, since visit has the image draw itself.
    if (!renderer || !image_ || !scale9Enabled_ || !image_->getTexture())
        return;
    const Camera* camera = Camera::getVisitingCamera();
    // The visibility result is kept between frames and reused only for the default camera while
    // neither the node's transform nor the camera's view has changed.
    if (camera == nullptr || camera != Camera::getDefaultCamera() || (flags & FLAGS_TRANSFORM_DIRTY) != 0 ||
        camera->isViewProjectionUpdated())
        insideBounds_ = renderer->checkVisibility(transform, getContentSize());
    if (!insideBounds_)
        return;
    const auto& triangles = image_->getGeometry().getTriangles();
    if (triangles.verts == nullptr || triangles.vertCount == 0)
        return;
    Texture2D* texture = image_->getTexture();
    // The command is a member because the renderer receives its address below, so it has to
    // outlast this call.
    trianglesCommand_.initWithTexture(image_->getGlobalZOrder(), texture, image_->getGLProgramState(),
                                      image_->getBlendFunc(), triangles, transform, flags);
    // The search for an opaque centre is repeated only after a rebuild, a change in the texture's
    // contents or a switch to another vertex array.
    if (opaqueCentreDirty_ || !texture || texture->contentVersion() != opaqueCentreTextureVersion_ ||
        triangles.verts != opaqueCentreVertices_)
        findOpaqueCentre(texture, triangles.verts, triangles.vertCount);
    // The cached part covers geometry and texels. Blend, program, opacity and transform can change
    // without a rebuild, so drawsOpaque tests them on each draw.
    if (hasOpaqueCentre_ && drawsOpaque(image_, triangles, transform)) {
        // Axis-aligned in the plane z = 0 (checked above): the centre's corners map to corners.
        const float* m = transform.m;
        const float x0 = m[0] * opaqueCentre_.getMinX() + m[12], x1 = m[0] * opaqueCentre_.getMaxX() + m[12];
        const float y0 = m[5] * opaqueCentre_.getMinY() + m[13], y1 = m[5] * opaqueCentre_.getMaxY() + m[13];
        // A flip makes the scale negative and swaps the corners. With a scale of -2, a shift of
        // 300 and a centre from 10 to 50, x0 is 280 and x1 is 200; the minimum and the absolute
        // difference give 200 and a width of 80.
        trianglesCommand_.setOpaqueRect(
            Rect(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)));
    }
    renderer->addCommand(&trianglesCommand_);
}

// The centre slice: vertices 5, 6, 9 and 10 of the nine slices' 4 x 4 grid, or the one quad of
// simple rendering. It hides what lies under it when every texel its linear filter can reach
// (its texture rectangle and one texel around) is opaque.
void Scale9Sprite::findOpaqueCentre(const Texture2D* texture, const QuadVertex* vertices, int count) {
    // The keys are stored before the early returns, so a failed search is remembered too and is
    // not repeated on each draw.
    opaqueCentreDirty_ = false;
    opaqueCentreTextureVersion_ = texture ? texture->contentVersion() : 0;
    opaqueCentreVertices_ = vertices;
    hasOpaqueCentre_ = false;
    static constexpr int kGridCentre[] = {5, 6, 9, 10};
    static constexpr int kQuad[] = {0, 1, 2, 3};
    // 16 vertices mean the nine slices and 4 the single quad; with another count no centre is
    // known.
    const int* corners = count == 16 ? kGridCentre : count == 4 ? kQuad : nullptr;
    if (!texture || !vertices || !corners)
        return;
    float minX = vertices[corners[0]].vertices.x, maxX = minX, minY = vertices[corners[0]].vertices.y,
          maxY = minY;
    float minU = vertices[corners[0]].texCoords.u, maxU = minU, minV = vertices[corners[0]].texCoords.v,
          maxV = minV;
    // Minimum and maximum are taken over all four corners, since texture coordinates run downwards
    // or, in a rotated frame, along the other axis.
    for (int i = 1; i < 4; ++i) {
        const QuadVertex& v = vertices[corners[i]];
        minX = std::min(minX, v.vertices.x);
        maxX = std::max(maxX, v.vertices.x);
        minY = std::min(minY, v.vertices.y);
        maxY = std::max(maxY, v.vertices.y);
        minU = std::min(minU, v.texCoords.u);
        maxU = std::max(maxU, v.texCoords.u);
        minV = std::min(minV, v.texCoords.v);
        maxV = std::max(maxV, v.texCoords.v);
    }
    // The four corners must be the rectangle's own (each on a side in both directions).
    for (int i = 0; i < 4; ++i) {
        const Vec3& p = vertices[corners[i]].vertices;
        // Exact comparison works for the slice grid because its corners are copies of the same few
        // x and y values.
        if ((p.x != minX && p.x != maxX) || (p.y != minY && p.y != maxY) || p.z != 0)
            return;
    }
    const float w = static_cast<float>(texture->getPixelsWide()),
                h = static_cast<float>(texture->getPixelsHigh());
    // Rounds outwards to whole texels, then adds the one for the filter: a range of 12.4 to 40.2
    // becomes 11 to 42.
    const int u0 = static_cast<int>(std::floor(minU * w)) - 1, u1 = static_cast<int>(std::ceil(maxU * w)) + 1;
    const int v0 = static_cast<int>(std::floor(minV * h)) - 1, v1 = static_cast<int>(std::ceil(maxV * h)) + 1;
    // When the node is smaller than its caps the centre has no width or height and can hide
    // nothing.
    if (maxX <= minX || maxY <= minY || !texture->isOpaqueRegion(u0, v0, u1, v1))
        return;
    // Kept in the node's coordinates; draw applies the transform, so moving the node needs no new
    // search.
    opaqueCentre_ = Rect(minX, minY, maxX - minX, maxY - minY);
    hasOpaqueCentre_ = true;
}

}  // namespace engine::ui
