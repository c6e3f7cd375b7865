/*
 * Turns a progress value into a property value and writes it to a target. Below 1, modify asks the
 * interpolator for a point on the curve; from 1 on it writes the end value itself and may then
 * stop the target. The subclasses supply only the property to drive and the way to stop.
 */
#include "engine/audio/PropertyModifier.h"

#include <cmath>

#include "engine/audio/AudioManager.h"
#include "engine/audio/SoundEngine.h"

namespace engine::audio {

float CDFloatInterpolator::interpolate(float t) const {
    // A progress that is not a number counts as finished.
    if (!(t < 1.0f))
        return end_;
    switch (interpolationType_) {
        case kIT_Linear:
            return start_ + (end_ - start_) * t;
        case kIT_SCurve: {
            // Eases in and out: t = 0.25 gives s = 2.5 * 0.0625 = 0.15625, and t = 0.5 gives 0.5.
            const auto s = static_cast<float>((3.0 - 2.0 * t) * t * t);
            return start_ + (end_ - start_) * s;
        }
        case kIT_Exponential:
            if (end_ > start_) {
                // Slow start, steep finish: t = 0.5 gives 0.03125 - 0.001 = 0.03025. Zero is
                // handled apart because the formula would give slightly less than 0 there, putting
                // the value below start_.
                const float f = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
                return start_ + (end_ - start_) * f;
            } else {
                // Falls fast, then levels off: from 1 to 0, t = 0.5 gives f = 0.96875 and a value
                // of 0.03125. Equal ends also come here and yield start_.
                const float f = 1.0f - std::pow(2.0f, -10.0f * t);
                return start_ + (end_ - start_) * f;
            }
        default:
            return 0.0f;
    }
}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        setTargetProperty(interpolator_.interpolate(t));
    } else {
        setTargetProperty(endValue_);
        if (stopTargetWhenComplete_)
            stopTarget();
    }
}

// The interpolator has its own copy of each end, so both must change together.
void CDPropertyModifier::setStartValue(float v) {
    startValue_ = v;
    interpolator_.setStart(v);
}

void CDPropertyModifier::setEndValue(float v) {
    endValue_ = v;
    interpolator_.setEnd(v);
}

void CDSoundSourceFader::setTargetProperty(float v) {
    target_->setGain(v);
}
float CDSoundSourceFader::getTargetProperty() const {
    return target_->gain();
}
void CDSoundSourceFader::stopTarget() {
    target_->stop();
}

void CDSoundSourcePanner::setTargetProperty(float v) {
    target_->setPan(v);
}
float CDSoundSourcePanner::getTargetProperty() const {
    return target_->pan();
}
void CDSoundSourcePanner::stopTarget() {
    target_->stop();
}

void CDSoundSourcePitchBender::setTargetProperty(float v) {
    target_->setPitch(v);
}
float CDSoundSourcePitchBender::getTargetProperty() const {
    return target_->pitch();
}
void CDSoundSourcePitchBender::stopTarget() {
    target_->stop();
}

void CDSoundEngineFader::setTargetProperty(float v) {
    target_->setMasterGain(v);
}
float CDSoundEngineFader::getTargetProperty() const {
    return target_->masterGain();
}
// Stops every sound of the engine, as the master gain has no single source behind it.
void CDSoundEngineFader::stopTarget() {
    target_->stopAllSounds();
}

void CDLongAudioSourceFader::setTargetProperty(float v) {
    target_->setVolume(v);
}
float CDLongAudioSourceFader::getTargetProperty() const {
    return target_->volume();
}
// Pauses the source, where the other modifiers stop theirs.
void CDLongAudioSourceFader::stopTarget() {
    target_->pause();
}

}  // namespace engine::audio
