/*
 * Provides window-sized nodes: a plain layer that turns input into overridable hooks, one filled
 * with a colour, and one filled with a gradient. The enable setters of Layer create or remove a
 * listener whose callbacks forward to the virtual hooks, so a subclass overrides a hook and
 * switches that input on. LayerColor keeps four corner positions and four corner colours, updated
 * by setContentSize and updateColor. LayerGradient replaces updateColor to give each corner its
 * own mix of start and end colour, and therefore sets its gradient fields before the base
 * initialisation runs.
 */
#include "engine/scene/Layer.h"

#include <cmath>
#include <new>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/platform/Device.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Shared end of the create functions: a layer whose init succeeded is autoreleased and returned,
// and a failed one is deleted. Callers test the pointer before calling init, so a failed
// allocation arrives here as null and false.
template <class T>
T* finishCreate(T* object, bool ok) {
    if (object && ok) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace

// ---- Layer ----

Layer* Layer::create() {
    Layer* layer = new (std::nothrow) Layer();
    return finishCreate(layer, layer && layer->init());
}

Layer::Layer() {
    // Scaling and rotation turn about the centre, while the position still places the lower-left
    // corner.
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

std::string Layer::getDescription() const {
    return "<Layer | Tag = " + std::to_string(tag_) + ">";
}

bool Layer::init() {
    // setContentSize is virtual, so for a LayerColor this already writes the corner positions.
    setContentSize(director_->getWinSize());
    return true;
}

// The one-by-one listener returns this result to the dispatcher. True claims the touch, so a
// subclass that wants only some touches has to override it.
bool Layer::onTouchBegan(Touch*, Event*) {
    return true;
}
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void Layer::onAcceleration(Acceleration*, Event*) {}
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}

void Layer::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled)
        return;
    // The wish is recorded even without a dispatcher, in which case no listener is made.
    touchEnabled_ = enabled;
    if (!enabled) {
        if (touchListener_ && eventDispatcher_)
            eventDispatcher_->removeEventListener(touchListener_);
        // Cleared so that the next enable builds a new listener with the mode and swallow setting
        // of that moment.
        touchListener_ = nullptr;
        return;
    }
    if (touchListener_ || !eventDispatcher_)
        return;
    if (touchMode_ == TouchMode::ONE_BY_ONE) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallowsTouches_);
        // The callbacks go through the virtual hooks, so overrides in subclasses are reached. They
        // hold a plain this pointer and must not outlive the layer.
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        touchListener_ = listener;
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        touchListener_ = listener;
    }
    // Registered under this node, so its place in the scene graph decides when it is called.
    eventDispatcher_->addEventListenerWithSceneGraphPriority(touchListener_, this);
}

void Layer::setTouchMode(TouchMode mode) {
    if (touchMode_ == mode)
        return;
    touchMode_ = mode;
    // The mode is read only when a listener is created, so a live one is replaced by switching
    // touch off and on. Two calls are needed, since setTouchEnabled ignores a value that is
    // already set.
    if (touchEnabled_) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (swallowsTouches_ == swallowsTouches)
        return;
    swallowsTouches_ = swallowsTouches;
    // The swallow flag is copied into the listener at creation, so it too needs a new one. Only
    // one-by-one listeners use it.
    if (touchEnabled_) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (keyboardEnabled_ == enabled)
        return;
    keyboardEnabled_ = enabled;
    // Any old listener goes first, whichever way the switch turns, so at most one is registered.
    if (keyboardListener_ && eventDispatcher_)
        eventDispatcher_->removeEventListener(keyboardListener_);
    keyboardListener_ = nullptr;
    if (!enabled || !eventDispatcher_)
        return;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    eventDispatcher_->addEventListenerWithSceneGraphPriority(listener, this);
    keyboardListener_ = listener;
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (accelerometerEnabled_ == enabled)
        return;
    accelerometerEnabled_ = enabled;
    // The sensor itself is switched whether or not there is a dispatcher to deliver its events.
    Device::setAccelerometerEnabled(enabled);
    if (accelerationListener_ && eventDispatcher_)
        eventDispatcher_->removeEventListener(accelerationListener_);
    accelerationListener_ = nullptr;
    if (!enabled || !eventDispatcher_)
        return;
    EventListenerAcceleration* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    eventDispatcher_->addEventListenerWithSceneGraphPriority(listener, this);
    accelerationListener_ = listener;
}

void Layer::setAccelerometerInterval(double interval) {
    // The interval is not stored: a call made while the accelerometer is off or the layer is not
    // running has no effect and must be repeated later.
    if (accelerometerEnabled_ && isRunning())
        Device::setAccelerometerInterval(static_cast<float>(interval));
}

// ---- LayerColor ----

LayerColor* LayerColor::create() {
    LayerColor* layer = new (std::nothrow) LayerColor();
    return finishCreate(layer, layer && layer->init());
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    return finishCreate(layer, layer && layer->initWithColor(color, width, height));
}

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    return finishCreate(layer, layer && layer->initWithColor(color));
}

std::string LayerColor::getDescription() const {
    return "<LayerColor | Tag = " + std::to_string(tag_) + ">";
}

bool LayerColor::init() {
    Size size = director_->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Sets the window size first; the corners it writes are cleared below and set again from the
    // requested size.
    Layer::init();
    blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Real and displayed values start out equal, and the alpha becomes the node's opacity instead
    // of part of the colour.
    displayedColor_.r = realColor_.r = color.r;
    displayedColor_.g = realColor_.g = color.g;
    displayedColor_.b = realColor_.b = color.b;
    displayedOpacity_ = realOpacity_ = color.a;
    for (Vec2& vertex : squareVertices_)
        vertex.setZero();
    // Virtual: for a LayerGradient this already computes the gradient, so its fields must be set
    // by now.
    updateColor();
    setContentSize(Size(width, height));
    useColorProgram();
    return true;
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size size = director_->getWinSize();
    return initWithColor(color, size.width, size.height);
}

void LayerColor::setContentSize(const Size& size) {
    // Corners run lower left, lower right, upper left, upper right. Only the coordinates that
    // depend on the size are written; the others keep the zeros from initWithColor.
    squareVertices_[1].x = size.width;
    squareVertices_[2].y = size.height;
    squareVertices_[3].x = size.width;
    squareVertices_[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    for (Color4F& color : squareColors_) {
        // The colour is not multiplied by the alpha, which matches the non-premultiplied blend
        // function chosen in initWithColor.
        color.r = displayedColor_.r / 255.0f;
        color.g = displayedColor_.g / 255.0f;
        color.b = displayedColor_.b / 255.0f;
        color.a = displayedOpacity_ / 255.0f;
    }
}

// ---- LayerGradient ----

LayerGradient* LayerGradient::create() {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    return finishCreate(layer, layer && layer->init());
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    // The default direction points down, so the start colour is at the top.
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& along) {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    return finishCreate(layer, layer && layer->initWithColor(start, end, along));
}

std::string LayerGradient::getDescription() const {
    return "<LayerGradient | Tag = " + std::to_string(tag_) + ">";
}

bool LayerGradient::init() {
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& along) {
    // These fields come first because LayerColor::initWithColor calls updateColor. The start alpha
    // is kept apart and the layer gets opacity 255, so that a later fade of the layer scales both
    // ends alike.
    endColor_ = Color3B(end.r, end.g, end.b);
    endOpacity_ = end.a;
    startOpacity_ = start.a;
    alongVector_ = along;
    compressedInterpolation_ = true;
    Size size = director_->getWinSize();
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255), size.width, size.height);
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();
    float h = alongVector_.length();
    // Without a direction there is nothing to normalise, and the flat colour that the base call
    // just wrote stays.
    if (h == 0.0f)
        return;
    const float c = 1.4142135f;
    Vec2 u(alongVector_.x / h, alongVector_.y / h);
    if (compressedInterpolation_) {
        // Stretches the direction so that the full range from start to end fits between the
        // corners. Straight down, (0, -1) becomes (0, -1.414); a diagonal keeps its length of 1,
        // as it already reaches both corners.
        float h2 = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = u * (h2 * c);
    }
    float opacityFactor = displayedOpacity_ / 255.0f;
    Color4F s(displayedColor_.r / 255.0f, displayedColor_.g / 255.0f, displayedColor_.b / 255.0f,
              startOpacity_ * opacityFactor / 255.0f);
    Color4F e(endColor_.r / 255.0f, endColor_.g / 255.0f, endColor_.b / 255.0f,
              endOpacity_ * opacityFactor / 255.0f);
    // Share of the start colour at each corner, in the order of squareVertices_. Straight down
    // with compression, the lower corners get (1.414 - 1.414) / 2.828 = 0 and the upper ones 1, so
    // the end colour is at the bottom. Without compression the shares are about 0.15 and 0.85, and
    // neither pure colour is reached.
    const float factors[4] = {
        (c + u.x + u.y) / 2.828427f,
        (c - u.x + u.y) / 2.828427f,
        (c + u.x - u.y) / 2.828427f,
        (c - u.x - u.y) / 2.828427f,
    };
    for (int i = 0; i < 4; ++i) {
        squareColors_[i].r = e.r + (s.r - e.r) * factors[i];
        squareColors_[i].g = e.g + (s.g - e.g) * factors[i];
        squareColors_[i].b = e.b + (s.b - e.b) * factors[i];
        squareColors_[i].a = e.a + (s.a - e.a) * factors[i];
    }
}

void LayerGradient::setEndColor(const Color3B& color) {
    // Corner colours are computed ahead of drawing, so this setter and those below must refresh
    // them.
    endColor_ = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    startOpacity_ = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    endOpacity_ = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& along) {
    alongVector_ = along;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    compressedInterpolation_ = compressed;
    updateColor();
}

}  // namespace engine
