// Interval actions that animate one property of their node: rotation (RotateTo, RotateBy),
// position (MoveBy, MoveTo), scale (ScaleTo), opacity (FadeTo, FadeIn, FadeOut) and colour
// (TintTo). Each captures start values in startWithTarget, interpolates linearly in update and
// writes through the node's virtual setters. Angles in degrees, positions in points.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Action.h"

namespace engine {

class RotateTo : public ActionInterval {
  public:
    // 2D: both rotation-skew angles turn to angle, the shorter way round.
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, const Vec3& angles3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

  public:
    RotateTo() = default;

  protected:
    bool is3D_ = false;
    Vec3 dstAngle_;
    Vec3 startAngle_;
    Vec3 diffAngle_;
};

class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  public:
    RotateBy() = default;

  protected:
    bool is3D_ = false;
    Vec3 deltaAngle_;
    Vec3 startAngle_;
};

// Moves add up: whatever else moves the node during the run stays in effect.
class MoveBy : public ActionInterval {
  public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  public:
    MoveBy() = default;

  protected:
    Vec3 positionDelta_;
    Vec3 startPosition_;
    Vec3 previousPosition_;
};

class MoveTo : public MoveBy {
  public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

  public:
    MoveTo() = default;

  protected:
    Vec3 endPosition_;
};

class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

  public:
    ScaleTo() = default;

  protected:
    float startScaleX_ = 0.0f, startScaleY_ = 0.0f, startScaleZ_ = 0.0f;
    float endScaleX_ = 0.0f, endScaleY_ = 0.0f, endScaleZ_ = 0.0f;
    float deltaX_ = 0.0f, deltaY_ = 0.0f, deltaZ_ = 0.0f;
};

class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    // Opacity truncated toward zero: a fade from 0 to 255 gives 127 at t = 0.5.
    void update(float t) override;

    uint8_t getFromOpacity() const { return fromOpacity_; }

  public:
    FadeTo() = default;

  protected:
    uint8_t toOpacity_ = 0;
    uint8_t fromOpacity_ = 0;
};

// A fade whose reverse is the other kind of fade, returning to the opacity this one started from.
// The reverse keeps this action (its link) alive.
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float duration);

    FadeIn* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void setReverseAction(FadeTo* action);

  public:
    FadeIn() = default;
    ~FadeIn() override;

  protected:
    FadeTo* reverseAction_ = nullptr;  // retained
};

class FadeOut : public FadeTo {
  public:
    static FadeOut* create(float duration);

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void setReverseAction(FadeTo* action);

  public:
    FadeOut() = default;
    ~FadeOut() override;

  protected:
    FadeTo* reverseAction_ = nullptr;  // retained
};

class TintTo : public ActionInterval {
  public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color) {
        return create(duration, color.r, color.g, color.b);
    }

    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

  public:
    TintTo() = default;

  protected:
    Color3B to_;
    Color3B from_;
};

}  // namespace engine
