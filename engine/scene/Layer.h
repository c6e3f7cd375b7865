// Layers: Layer is a full-window node that can take touches, key events and accelerometer
// readings: switching one on registers a listener bound to the layer's handlers with scene-graph
// priority, so a layer drawn later hears first. LayerColor fills its rectangle with one colour and
// opacity; LayerGradient interpolates its four corner colours from a start to an end colour along
// a direction. The dispatcher owns the listeners once added; the layer keeps plain pointers.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace engine {

class EventListener;
class EventListenerKeyboard;
class EventListenerAcceleration;
class Touch;

class Layer : public Node {
  public:
    enum class TouchMode : int {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    static Layer* create();

    std::string getDescription() const override;
    bool init() override;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    virtual bool isTouchEnabled() const { return touchEnabled_; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const { return touchMode_; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return swallowsTouches_; }
    virtual bool isAccelerometerEnabled() const { return accelerometerEnabled_; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void setKeyboardEnabled(bool enabled);

    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    EventListener* getTouchListener() const { return touchListener_; }

  public:
    Layer();
    ~Layer() override;

  protected:
    bool touchEnabled_ = false;
    bool accelerometerEnabled_ = false;
    bool keyboardEnabled_ = false;
    EventListener* touchListener_ = nullptr;                     // owned by the dispatcher
    EventListenerKeyboard* keyboardListener_ = nullptr;          // owned by the dispatcher
    EventListenerAcceleration* accelerationListener_ = nullptr;  // owned by the dispatcher
    TouchMode touchMode_ = TouchMode::ALL_AT_ONCE;
    bool swallowsTouches_ = true;
};

class LayerColor : public Layer, public BlendProtocol {
  public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    static LayerColor* create(const Color4B& color);

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool init() override;
    void updateColor() override;

    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }

    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);

    // Corners (0, 0), (width, 0), (0, height), (width, height) and their colours.
    const Vec2* getSquareVertices() const { return squareVertices_; }
    const Color4F* getSquareColors() const { return squareColors_; }

  public:
    LayerColor() = default;

  protected:
    // Runs in the renderer: draws the corners as a four-vertex strip.
    void onDraw(const Mat4& transform, uint32_t flags);
    // Takes the built-in position-and-colour program.
    void useColorProgram();

    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 squareVertices_[4];
    Color4F squareColors_[4];
    Vec3 noMVPVertices_[4];
    // The fill around what an opaque command drawn after it hides: four bands of two triangles.
    static constexpr int kRingVertices = 24;
    bool fillAroundOccluder();
    Vec3 ringVertices_[kRingVertices];
    Color4F ringColors_[kRingVertices];
    CustomCommand customCommand_;
    Mat4 drawTransform_;  // of the frame being drawn
    uint32_t drawFlags_ = 0;
};

class LayerGradient : public LayerColor {
  public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& along);

    std::string getDescription() const override;
    bool init() override;
    void updateColor() override;

    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& along);

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return realColor_; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return endColor_; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return startOpacity_; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return endOpacity_; }
    void setVector(const Vec2& along);
    const Vec2& getVector() const { return alongVector_; }
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return compressedInterpolation_; }

  public:
    LayerGradient() = default;

  protected:
    Color3B startColor_;
    Color3B endColor_;
    uint8_t startOpacity_ = 255;
    uint8_t endOpacity_ = 255;
    Vec2 alongVector_ = Vec2(0.0f, -1.0f);
    bool compressedInterpolation_ = true;
};

}  // namespace engine
