// The shape emitters: new particles start at a point, inside a box, on a circle, along a
// line, at listed positions or on a sphere's surface. Each keeps the base emitter's count,
// on-off cycle and start state and overrides only its position (and for some shapes the
// direction and the count).
#pragma once

#include <vector>

#include "engine/particles3d/PUEmitter.h"

namespace engine {

class PUPointEmitter : public PUEmitter {
  public:
    static PUPointEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

  private:
    // Private, as in the other shapes, so that every instance comes from create with its type set.
    PUPointEmitter() = default;
};

class GEPUBoxEmitter : public PUEmitter {
  public:
    static GEPUBoxEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void initParticlePosition(PUParticle3D* particle) override;

    float getWidth() const { return width_; }
    void setWidth(float width);
    float getHeight() const { return height_; }
    void setHeight(float height);
    float getDepth() const { return depth_; }
    void setDepth(float depth);

  private:
    GEPUBoxEmitter() = default;
    float height_ = 100.0f;
    float width_ = 100.0f;
    float depth_ = 100.0f;
    // Halves of the sizes above, kept in step by the setters. Code that changes a size must change
    // its half too, since placement reads only the halves.
    float halfWidth_ = 50.0f;
    float halfHeight_ = 50.0f;
    float halfDepth_ = 50.0f;
};

// Works in two modes: a random angle for each particle, or a fixed step round the circle from the
// starting angle.
class PUCircleEmitter : public PUEmitter {
  public:
    static PUCircleEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    // Only the angle restarts: the base's start steps are not run for a circle.
    void notifyStart() override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    float getRadius() const { return radius_; }
    void setRadius(float radius) { radius_ = radius; }
    // In stepped mode this moves on with each particle, so it may differ from the angle last set.
    float getCircleAngle() const { return circleAngle_; }
    void setCircleAngle(float angle);
    float getStep() const { return step_; }
    // In radians; has no effect while emitRandom_ is set.
    void setStep(float step) { step_ = step; }
    bool isRandom() const { return emitRandom_; }
    void setRandom(bool random) { emitRandom_ = random; }
    const Vec3& getNormal() const { return normal_; }
    // Stores the normal and the shortest-arc turn from (0, 1, 0) to it.
    void setNormal(const Vec3& normal);
    const Quaternion& getOrientation() const { return orientation_; }

  private:
    PUCircleEmitter() = default;
    float radius_ = 100.0f;
    float circleAngle_ = 0.0f;
    // The angle notifyStart returns to; emitting particles does not change it.
    float originalCircleAngle_ = 0.0f;
    float step_ = 0.1f;
    // Cosine and sine of the last particle's angle.
    float x_ = 0.0f;
    float z_ = 0.0f;
    bool emitRandom_ = true;
    // This is what placement uses; normal_ is kept for getNormal and for copies. setNormal changes
    // both together.
    Quaternion orientation_;
    Vec3 normal_;
};

// Works in two modes, chosen by scaledIncrementRange_: at 0 or below, particles fall anywhere on
// the line; above 0, they step along it from the start until its length is used up.
class PULineEmitter : public PUEmitter {
  public:
    static PULineEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void notifyStart() override;
    void notifyRescaled(const Vec3& scale) override;
    unsigned int calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    const Vec3& getEnd() const { return end_; }
    void setEnd(const Vec3& end);
    float getMaxDeviation() const { return maxDeviation_; }
    // Stores the unscaled value only; placement sees it after the next notifyRescaled. The two
    // increment setters behave the same way.
    void setMaxDeviation(float deviation) { maxDeviation_ = deviation; }
    float getMinIncrement() const { return minIncrement_; }
    void setMinIncrement(float increment) { minIncrement_ = increment; }
    float getMaxIncrement() const { return maxIncrement_; }
    void setMaxIncrement(float increment) { maxIncrement_ = increment; }

  private:
    PULineEmitter() = default;
    Vec3 end_;
    // Unit vector at right angles to the line, shared by a particle's sideways offset and its
    // automatic direction.
    Vec3 perpendicular_;
    float maxDeviation_ = 0.0f;
    float minIncrement_ = 0.0f;
    float maxIncrement_ = 0.0f;
    // Scaled distance stepped since the last start.
    float increment_ = 0.0f;
    float length_ = 0.0f;
    // Cleared once increment_ reaches scaledLength_; from then on a stepped line requests no
    // particles until notifyStart.
    bool incrementsLeft_ = true;
    // True from a start until one particle has been placed.
    bool first_ = true;
    Vec3 scaledEnd_;
    float scaledMaxDeviation_ = 0.0f;
    float scaledMinIncrement_ = 0.0f;
    float scaledIncrementRange_ = 0.0f;
    float scaledLength_ = 0.0f;
};

// Randomized, it draws from the list without end. In order, it uses each position once and then
// stops until the next start.
class PUPositionEmitter : public PUEmitter {
  public:
    static PUPositionEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void notifyStart() override;
    unsigned int calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PUParticle3D* particle) override;

    // A position added after an ordered run has used up the list is still emitted, since index_
    // then lies inside the list again.
    void addPosition(const Vec3& position) { positionList_.push_back(position); }
    const std::vector<Vec3>& getPositions() const { return positionList_; }
    // Leaves index_ where it is; notifyStart sets it back to 0.
    void removeAllPositions() { positionList_.clear(); }
    bool isRandomized() const { return randomized_; }
    void setRandomized(bool randomized) { randomized_ = randomized; }

  private:
    PUPositionEmitter() = default;
    std::vector<Vec3> positionList_;
    bool randomized_ = true;
    size_t index_ = 0;
};

class PUSphereSurfaceEmitter : public PUEmitter {
  public:
    static PUSphereSurfaceEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    float getRadius() const { return radius_; }
    void setRadius(float radius) { radius_ = radius; }

  private:
    PUSphereSurfaceEmitter() = default;
    float radius_ = 10.0f;
    // Unit vector from the centre towards the last particle, before scale and system rotation.
    Vec3 randomVector_;
};

}  // namespace engine
