// Dynamic attributes: numbers an effect may let vary, evaluated at an abscissa the holder
// chooses (the system's elapsed time, a particle's life fraction). Each attribute belongs to
// exactly one holder, which deletes it; the Ref count plays no part. Random attributes draw
// from the engine's shared generator on the main thread.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/particles3d/PUHermiteSpline.h"

namespace engine {

class PUDynamicAttribute : public Ref {
  public:
    enum class Type { Fixed = 0, Random = 1, Curved = 2, Oscillate = 3 };

    ~PUDynamicAttribute() override = default;
    virtual float getValue(float x = 0.0f) = 0;
    // Copies the settings into target when it is non-null and of the same kind.
    virtual void copyAttributesTo(PUDynamicAttribute* target) = 0;
    // A new attribute of the same kind with these settings; null when memory runs out.
    virtual std::unique_ptr<PUDynamicAttribute> clone() = 0;
    Type getType() const { return type_; }

  protected:
    explicit PUDynamicAttribute(Type type) : type_(type) {}

  private:
    Type type_;
};

class PUDynamicAttributeFixed : public PUDynamicAttribute {
  public:
    PUDynamicAttributeFixed() : PUDynamicAttribute(Type::Fixed) {}
    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PUDynamicAttribute* target) override;
    std::unique_ptr<PUDynamicAttribute> clone() override;
    virtual void setValue(float value) { value_ = value; }

  private:
    float value_ = 0.0f;
};

class PUDynamicAttributeRandom : public PUDynamicAttribute {
  public:
    PUDynamicAttributeRandom() : PUDynamicAttribute(Type::Random) {}
    // min + (max − min) × u, u one engine draw × 2^-32; min above max is allowed.
    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PUDynamicAttribute* target) override;
    std::unique_ptr<PUDynamicAttribute> clone() override;
    void setMin(float min) { min_ = min; }
    void setMax(float max) { max_ = max; }
    float getMin() const { return min_; }
    float getMax() const { return max_; }

  private:
    float min_ = 0.0f;
    float max_ = 0.0f;
};

class PUDynamicAttributeCurved : public PUDynamicAttribute {
  public:
    enum class InterpolationMode { Linear = 0, Spline = 1 };
    using ControlPoint = std::pair<float, float>;

    PUDynamicAttributeCurved() : PUDynamicAttribute(Type::Curved) {}
    explicit PUDynamicAttributeCurved(InterpolationMode mode)
        : PUDynamicAttribute(Type::Curved), interpolationMode_(mode) {}
    float getValue(float x = 0.0f) override;
    // Appends the curve's points behind the target's own and prepares the target.
    void copyAttributesTo(PUDynamicAttribute* target) override;
    std::unique_ptr<PUDynamicAttribute> clone() override;
    // Appends (x, y) unsorted; call prepareCurve after the last one.
    virtual void addControlPoint(float x, float y);
    // Sorts the points by x, sets the range, and in spline mode rebuilds the spline.
    void prepareCurve();

    InterpolationMode getInterpolationMode() const { return interpolationMode_; }
    void setInterpolationMode(InterpolationMode mode) { interpolationMode_ = mode; }
    const std::vector<ControlPoint>& getControlPoints() const { return controlPoints_; }
    float getRange() const { return range_; }
    const PUHermiteSpline& getSpline() const { return spline_; }

  private:
    float range_ = 0.0f;
    PUHermiteSpline spline_;
    InterpolationMode interpolationMode_ = InterpolationMode::Linear;
    std::vector<ControlPoint> controlPoints_;
};

class PUDynamicAttributeOscillate : public PUDynamicAttribute {
  public:
    enum class OscillationType { Sine = 0, Square = 1 };

    PUDynamicAttributeOscillate() : PUDynamicAttribute(Type::Oscillate) {}
    // Frequency in cycles per unit of x, phase in radians.
    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PUDynamicAttribute* target) override;
    std::unique_ptr<PUDynamicAttribute> clone() override;

    void setOscillationType(OscillationType type) { oscillationType_ = type; }
    void setFrequency(float frequency) { frequency_ = frequency; }
    void setPhase(float phase) { phase_ = phase; }
    void setBase(float base) { base_ = base; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    OscillationType getOscillationType() const { return oscillationType_; }
    float getFrequency() const { return frequency_; }
    float getPhase() const { return phase_; }
    float getBase() const { return base_; }
    float getAmplitude() const { return amplitude_; }

  private:
    OscillationType oscillationType_ = OscillationType::Sine;
    float frequency_ = 1.0f;
    float phase_ = 0.0f;
    float base_ = 0.0f;
    float amplitude_ = 1.0f;
};

// The attribute's value at x, or fallback when there is no attribute.
float evaluateDynamicAttribute(PUDynamicAttribute* attribute, float x, float fallback = 0.0f);

}  // namespace engine
