// Property modifiers: each modify(t), t from 0 to 1, writes an interpolated value into one
// float property of its target (source gain, pan or pitch, the engine's master gain, a long
// source's volume). The caller drives the progress; a modifier keeps no time. Targets are not
// owned and must outlive the modifier.
#pragma once

#include <cstdint>

namespace engine::audio {

// Forward declarations are enough here, as the modifiers below hold plain pointers to these types
// and call them only from out-of-line methods.
class CDLongAudioSource;
class CDSoundEngine;
class CDSoundSource;

// CDFloatInterpolator stores the type as a plain int32_t, so neither its constructor nor its
// setter rejects a number outside these three.
enum CDInterpolationType : int32_t { kIT_Linear = 0, kIT_SCurve = 1, kIT_Exponential = 2 };

// Holds the two ends and the curve type and no progress. interpolate is const, so a caller may ask
// for any t in any order, going back as well as forward.
class CDFloatInterpolator {
  public:
    CDFloatInterpolator(int32_t type, float startVal, float endVal)
        : start_(startVal), end_(endVal), interpolationType_(type) {}
    float interpolate(float t) const;
    float start() const { return start_; }
    void setStart(float v) { start_ = v; }
    float end() const { return end_; }
    void setEnd(float v) { end_ = v; }
    int32_t interpolationType() const { return interpolationType_; }
    void setInterpolationType(int32_t t) { interpolationType_ = t; }

  private:
    float start_;
    float end_;
    int32_t interpolationType_;
};

// Leaves the choice of property to its subclasses: this class has no target pointer and reaches
// the target through the three protected hooks.
class CDPropertyModifier {
  public:
    CDPropertyModifier(int32_t interpolationType, float startVal, float endVal)
        : interpolator_(interpolationType, startVal, endVal), startValue_(startVal), endValue_(endVal) {}
    // Virtual, so that a modifier can be deleted through a pointer to this base class.
    virtual ~CDPropertyModifier() = default;

    void modify(float t);
    float startValue() const { return startValue_; }
    void setStartValue(float v);
    float endValue() const { return endValue_; }
    void setEndValue(float v);
    int32_t interpolationType() const { return interpolator_.interpolationType(); }
    // The type lives in the interpolator alone, unlike the two end values, which are also copied
    // in this class.
    void setInterpolationType(int32_t t) { interpolator_.setInterpolationType(t); }
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool v) { stopTargetWhenComplete_ = v; }

  protected:
    // The default hooks do nothing and return 0. A subclass that misses an override therefore
    // still compiles, and its target stays unchanged without an error.
    virtual void setTargetProperty(float) {}
    virtual float getTargetProperty() const { return 0.0f; }
    virtual void stopTarget() {}

  private:
    CDFloatInterpolator interpolator_;
    // These repeat the ends held in interpolator_. startValue() and endValue() read these copies
    // while the interpolator works from its own, so both have to change together.
    float startValue_;
    float endValue_;
    // Off at first, so a source keeps running after a fade unless the caller asks for the stop.
    bool stopTargetWhenComplete_ = false;
};

// Construction stores the pointer and leaves the source alone. startVal is not read from the
// source's present gain, so a fade from the current level needs that gain passed in.
class CDSoundSourceFader : public CDPropertyModifier {
  public:
    CDSoundSourceFader(CDSoundSource* target, int32_t type, float startVal, float endVal)
        : CDPropertyModifier(type, startVal, endVal), target_(target) {}

  protected:
    void setTargetProperty(float v) override;
    float getTargetProperty() const override;
    void stopTarget() override;

  private:
    CDSoundSource* target_;
};

// Keeps its own pointer to the source, so a panner and a fader can drive the same source together,
// each writing its own property.
class CDSoundSourcePanner : public CDPropertyModifier {
  public:
    CDSoundSourcePanner(CDSoundSource* target, int32_t type, float startVal, float endVal)
        : CDPropertyModifier(type, startVal, endVal), target_(target) {}

  protected:
    void setTargetProperty(float v) override;
    float getTargetProperty() const override;
    void stopTarget() override;

  private:
    CDSoundSource* target_;
};

class CDSoundSourcePitchBender : public CDPropertyModifier {
  public:
    CDSoundSourcePitchBender(CDSoundSource* target, int32_t type, float startVal, float endVal)
        : CDPropertyModifier(type, startVal, endVal), target_(target) {}

  protected:
    void setTargetProperty(float v) override;
    float getTargetProperty() const override;
    void stopTarget() override;

  private:
    CDSoundSource* target_;
};

// Acts on the gain shared by the engine's sounds, so one fader of this kind fades them together
// and leaves the gains of the single sources as they are.
class CDSoundEngineFader : public CDPropertyModifier {
  public:
    CDSoundEngineFader(CDSoundEngine* target, int32_t type, float startVal, float endVal)
        : CDPropertyModifier(type, startVal, endVal), target_(target) {}

  protected:
    void setTargetProperty(float v) override;
    float getTargetProperty() const override;
    void stopTarget() override;

  private:
    CDSoundEngine* target_;
};

// Fades a long source's volume; on completion with stopTargetWhenComplete it pauses the source,
// so it can be resumed later.
class CDLongAudioSourceFader : public CDPropertyModifier {
  public:
    CDLongAudioSourceFader(CDLongAudioSource* target, int32_t type, float startVal, float endVal)
        : CDPropertyModifier(type, startVal, endVal), target_(target) {}

  protected:
    void setTargetProperty(float v) override;
    float getTargetProperty() const override;
    void stopTarget() override;

  private:
    CDLongAudioSource* target_;
};

}  // namespace engine::audio
