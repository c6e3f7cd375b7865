// Timeline key frames: each says that from its frame index on a property of one node has a value,
// and (when tweened) moves along an easing curve towards the next key frame. Twelve kinds, one
// per animated property. A frame keeps plain pointers to its timeline and node (neither
// retained); its timeline retains it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace authoring::timeline {

class Timeline;
class ActionTimeline;

// Tween type that passes the fraction on unchanged (no easing at all).
constexpr int kTweenTypeNone = 10000;

class Frame : public engine::Ref {
  public:
    virtual void setFrameIndex(unsigned int frameIndex) { frameIndex_ = frameIndex; }
    virtual unsigned int getFrameIndex() const { return frameIndex_; }
    virtual void setTimeline(Timeline* timeline) { timeline_ = timeline; }
    virtual Timeline* getTimeline() const { return timeline_; }
    virtual void setNode(engine::Node* node) { node_ = node; }
    virtual engine::Node* getNode() const { return node_; }
    virtual void setTween(bool tween) { tween_ = tween; }
    virtual bool isTween() const { return tween_; }
    virtual void setTweenType(int tweenType) { tweenType_ = tweenType; }
    virtual int getTweenType() const { return tweenType_; }
    virtual void setEasingParams(const std::vector<float>& params) { easingParams_ = params; }
    virtual const std::vector<float>& getEasingParams() const { return easingParams_; }
    virtual bool isEnterWhenPassed() const { return enterWhenPassed_; }

    // The timeline made this the current key frame; `next` follows it (itself when last).
    virtual void onEnter(Frame* next, int currentFrameIndex) = 0;
    // Fraction 0..1 of the way to the next key frame.
    virtual void apply(float percent);
    virtual Frame* clone() = 0;
    // The bytes a clone copies beyond the frame itself (easing parameters, names), charged to the
    // document that asks for the copy.
    virtual size_t copiedBytes() const { return easingParams_.size() * sizeof(float); }

  protected:
    Frame() = default;
    virtual void onApply(float /*percent*/) {}
    virtual float tweenPercent(float percent);
    virtual void emitEvent();
    virtual void cloneProperty(Frame* frame);

    unsigned int frameIndex_ = 0;
    bool tween_ = true;
    bool enterWhenPassed_ = false;
    int tweenType_ = 0;
    std::vector<float> easingParams_;
    Timeline* timeline_ = nullptr;  // not retained
    engine::Node* node_ = nullptr;  // not retained
};

class VisibleFrame : public Frame {
  public:
    static VisibleFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

  protected:
    bool visible_ = true;
};

class TextureFrame : public Frame {
  public:
    static TextureFrame* create();
    void setNode(engine::Node* node) override;
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setTextureName(const std::string& name) { textureName_ = name; }
    const std::string& getTextureName() const { return textureName_; }
    size_t copiedBytes() const override { return Frame::copiedBytes() + textureName_.size(); }

  protected:
    engine::Sprite* sprite_ = nullptr;  // the node as a sprite; not retained
    std::string textureName_;
};

// Holds two skew angles; only its rotation-skew subclass is ever created.
class SkewFrame : public Frame {
  public:
    static SkewFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setSkewX(float skewX) { skewX_ = skewX; }
    float getSkewX() const { return skewX_; }
    void setSkewY(float skewY) { skewY_ = skewY; }
    float getSkewY() const { return skewY_; }

  protected:
    void onApply(float percent) override;
    float skewX_ = 0.0f;
    float skewY_ = 0.0f;
    float betweenSkewX_ = 0.0f;
    float betweenSkewY_ = 0.0f;
};

class RotationSkewFrame : public SkewFrame {
  public:
    static RotationSkewFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;

  protected:
    void onApply(float percent) override;
};

class PositionFrame : public Frame {
  public:
    static PositionFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setPosition(const engine::Vec2& position) { position_ = position; }
    const engine::Vec2& getPosition() const { return position_; }
    void setX(float x) { position_.x = x; }
    void setY(float y) { position_.y = y; }
    float getX() const { return position_.x; }
    float getY() const { return position_.y; }

  protected:
    void onApply(float percent) override;
    engine::Vec2 position_;
    float betweenX_ = 0.0f;
    float betweenY_ = 0.0f;
};

class ScaleFrame : public Frame {
  public:
    static ScaleFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setScale(float scale) { scaleX_ = scaleY_ = scale; }
    void setScaleX(float scaleX) { scaleX_ = scaleX; }
    float getScaleX() const { return scaleX_; }
    void setScaleY(float scaleY) { scaleY_ = scaleY; }
    float getScaleY() const { return scaleY_; }

  protected:
    void onApply(float percent) override;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float betweenScaleX_ = 0.0f;
    float betweenScaleY_ = 0.0f;
};

class AnchorPointFrame : public Frame {
  public:
    static AnchorPointFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setAnchorPoint(const engine::Vec2& point) { anchorPoint_ = point; }
    const engine::Vec2& getAnchorPoint() const { return anchorPoint_; }

  protected:
    void onApply(float percent) override;
    engine::Vec2 betweenAnchorPoint_;
    engine::Vec2 anchorPoint_{0.5f, 0.5f};
};

// Inner action types: play the nested layout's range looping, once, or show one frame of it.
enum InnerActionType { LoopAction = 0, NoLoopAction = 1, SingleFrame = 2 };

class InnerActionFrame : public Frame {
  public:
    // The animation name that stands for the nested action's whole duration.
    static const std::string AnimationAllName;

    static InnerActionFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;

    void setInnerActionType(int type) { innerActionType_ = type; }
    int getInnerActionType() const { return innerActionType_; }
    void setEnterWithName(bool isEnterWithName) { enterWithName_ = isEnterWithName; }
    bool isEnterWithName() const { return enterWithName_; }
    void setStartFrameIndex(int frameIndex) { startFrameIndex_ = frameIndex; }
    int getStartFrameIndex() const { return startFrameIndex_; }
    void setEndFrameIndex(int frameIndex) { endFrameIndex_ = frameIndex; }
    int getEndFrameIndex() const { return endFrameIndex_; }
    // Stored only while enter-with-name is on; ignored otherwise.
    void setAnimationName(const std::string& animationName);
    const std::string& getAnimationName() const { return animationName_; }
    size_t copiedBytes() const override { return Frame::copiedBytes() + animationName_.size(); }
    void setSingleFrameIndex(int frameIndex) { singleFrameIndex_ = frameIndex; }
    int getSingleFrameIndex() const { return singleFrameIndex_; }

  protected:
    int innerActionType_ = SingleFrame;
    int startFrameIndex_ = 0;
    int endFrameIndex_ = 0;
    int singleFrameIndex_ = 0;
    std::string animationName_;
    bool enterWithName_ = false;
};

class ColorFrame : public Frame {
  public:
    static ColorFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setColor(const engine::Color3B& color) { color_ = color; }
    const engine::Color3B& getColor() const { return color_; }

  protected:
    void onApply(float percent) override;
    engine::Color3B color_{255, 255, 255};
    int betweenRed_ = 0;
    int betweenGreen_ = 0;
    int betweenBlue_ = 0;
};

class AlphaFrame : public Frame {
  public:
    static AlphaFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setAlpha(uint8_t alpha) { alpha_ = alpha; }
    uint8_t getAlpha() const { return alpha_; }

  protected:
    void onApply(float percent) override;
    uint8_t alpha_ = 255;
    int betweenAlpha_ = 0;
};

class EventFrame : public Frame {
  public:
    EventFrame() { enterWhenPassed_ = true; }
    static EventFrame* create();
    // Also takes the action that owns this frame's timeline.
    void setNode(engine::Node* node) override;
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setEvent(const std::string& event) { event_ = event; }
    const std::string& getEvent() const { return event_; }
    size_t copiedBytes() const override { return Frame::copiedBytes() + event_.size(); }

  protected:
    std::string event_;
    ActionTimeline* action_ = nullptr;  // not retained
};

class ZOrderFrame : public Frame {
  public:
    static ZOrderFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setZOrder(int zorder) { zorder_ = zorder; }
    int getZOrder() const { return zorder_; }

  protected:
    int zorder_ = 0;
};

class BlendFuncFrame : public Frame {
  public:
    static BlendFuncFrame* create();
    void onEnter(Frame* next, int currentFrameIndex) override;
    Frame* clone() override;
    void setBlendFunc(const engine::BlendFunc& blendFunc) { blendFunc_ = blendFunc; }
    const engine::BlendFunc& getBlendFunc() const { return blendFunc_; }

  protected:
    engine::BlendFunc blendFunc_{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
};

}  // namespace authoring::timeline
