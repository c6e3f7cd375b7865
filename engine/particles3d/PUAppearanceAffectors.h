// The appearance affectors of a particle-effect system: colour over the life, size growth,
// speed growth, stepping through the cells of a texture atlas and spinning the texture. They
// write the particle fields the renders read (colour, dimensions, atlas index, z rotation).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/Vec4.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUDynamicAttribute.h"

namespace engine {

class PUAffectorManager;

// Colours particles from a table of colours keyed by life fraction, blending between neighbouring
// keys. An empty table leaves the particles' colours untouched.
class PUColorAffector : public PUAffector {
  public:
    // CAO_SET overwrites the particle's colour with the table's; CAO_MULTIPLY scales the emission
    // colour by it, component by component.
    enum ColourOperation { CAO_MULTIPLY = 0, CAO_SET = 1 };
    using ColorMap = std::map<float, Vec4>;

    static PUColorAffector* create();
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Sets the colour at a life fraction, replacing one at the same time.
    void addColour(float timeFraction, const Vec4& colour) { colorMap_[timeFraction] = colour; }
    const ColorMap& getTimeAndColour() const { return colorMap_; }
    void clearColourMap() { colorMap_.clear(); }
    ColourOperation getColourOperation() const { return colourOperation_; }
    void setColourOperation(ColourOperation operation) { colourOperation_ = operation; }

  private:
    PUColorAffector() = default;
    // Kept ordered by life fraction, which the update's search for the two surrounding keys relies
    // on.
    ColorMap colorMap_;
    ColourOperation colourOperation_ = CAO_SET;
};

// Grows or shrinks particles at rates per unit of time, either by one rate for all axes or by one
// for each axis. Only rates given through a setter take part; a newly created affector leaves
// sizes alone.
class PUScaleAffector : public PUAffector {
  public:
    static PUScaleAffector* create();
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // The setters take ownership and free the previous attribute, so a pointer got earlier from
    // the matching getter is no longer valid.
    void setDynScaleX(std::unique_ptr<PUDynamicAttribute> scale);
    void setDynScaleY(std::unique_ptr<PUDynamicAttribute> scale);
    void setDynScaleZ(std::unique_ptr<PUDynamicAttribute> scale);
    void setDynScaleXYZ(std::unique_ptr<PUDynamicAttribute> scale);
    PUDynamicAttribute* getDynScaleX() const { return dynScaleX_.get(); }
    PUDynamicAttribute* getDynScaleY() const { return dynScaleY_.get(); }
    PUDynamicAttribute* getDynScaleZ() const { return dynScaleZ_.get(); }
    PUDynamicAttribute* getDynScaleXYZ() const { return dynScaleXYZ_.get(); }
    bool isSinceStartSystem() const { return sinceStartSystem_; }
    // True reads the rates at the system's elapsed time; false, the default, reads them at the
    // particle's timeFraction.
    void setSinceStartSystem(bool sinceStart) { sinceStartSystem_ = sinceStart; }

  private:
    PUScaleAffector();
    float evaluate(PUDynamicAttribute* attribute, const PUParticle3D* particle) const;
    std::unique_ptr<PUDynamicAttribute> dynScaleX_, dynScaleY_, dynScaleZ_, dynScaleXYZ_;
    // Record which setters have been called. The attributes start out non-null, so the pointers
    // cannot tell this.
    bool dynScaleXSet_ = false, dynScaleYSet_ = false, dynScaleZSet_ = false, dynScaleXYZSet_ = false;
    bool sinceStartSystem_ = false;
};

// Speeds particles up or slows them down along their current direction, by a rate that starts as a
// fixed 1. Unlike the scale affector it needs no setter call to take effect.
class PUScaleVelocityAffector : public PUAffector {
  public:
    static PUScaleVelocityAffector* create();
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setDynScaleVelocity(std::unique_ptr<PUDynamicAttribute> scale) {
        dynScaleVelocity_ = std::move(scale);
    }
    PUDynamicAttribute* getDynScaleVelocity() const { return dynScaleVelocity_.get(); }
    bool isSinceStartSystem() const { return sinceStartSystem_; }
    void setSinceStartSystem(bool sinceStart) { sinceStartSystem_ = sinceStart; }
    bool isStopAtFlip() const { return stopAtFlip_; }
    // When on, a slowing step that would reverse the sign of a direction component is skipped, so
    // the particle keeps its last velocity instead of turning back.
    void setStopAtFlip(bool stop) { stopAtFlip_ = stop; }

  private:
    PUScaleVelocityAffector();
    std::unique_ptr<PUDynamicAttribute> dynScaleVelocity_;
    bool sinceStartSystem_ = false;
    bool stopAtFlip_ = false;
};

// Steps particles through the cells of a texture atlas, from the start index to the end index,
// both included. Timing has two modes: a fixed step shared by the particles, or, until one is set,
// a step derived from each particle's lifetime at emission.
class PUTextureAnimator : public PUAffector {
  public:
    enum TextureAnimationType { TAT_LOOP = 0, TAT_UP_DOWN = 1, TAT_RANDOM = 2 };

    static PUTextureAnimator* create();
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void initParticleForEmission(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* affector) override;

    float getAnimationTimeStep() const { return animationTimeStep_; }
    // Also switches to the shared clock, even for a step of 0; no setter switches back to timing
    // by lifetime.
    void setAnimationTimeStep(float step) {
        animationTimeStep_ = step;
        animationTimeStepSet_ = true;
    }
    TextureAnimationType getTextureAnimationType() const { return textureAnimationType_; }
    void setTextureAnimationType(TextureAnimationType type) { textureAnimationType_ = type; }
    uint16_t getTextureCoordsStart() const { return textureCoordsStart_; }
    void setTextureCoordsStart(uint16_t start) { textureCoordsStart_ = start; }
    uint16_t getTextureCoordsEnd() const { return textureCoordsEnd_; }
    void setTextureCoordsEnd(uint16_t end) { textureCoordsEnd_ = end; }
    bool isStartRandom() const { return startRandom_; }
    // On by default, so emission picks a random cell of the range; turn it off to begin at the
    // start index.
    void setStartRandom(bool startRandom) { startRandom_ = startRandom; }

  private:
    PUTextureAnimator() = default;
    void determineNextTextureCoords(PUParticle3D* particle) const;
    uint16_t randomIndex() const;

    float animationTimeStep_ = 0.0f;
    // Time gathered towards the next shared step; used only when a fixed step is set.
    float animationTimeStepCount_ = 0.0f;
    bool startRandom_ = true;
    bool animationTimeStepSet_ = false;
    // True for the frame in which the shared clock passed a step; recomputed by each
    // preUpdateAffector call in that mode.
    bool nextIndex_ = false;
    TextureAnimationType textureAnimationType_ = TAT_LOOP;
    uint16_t textureCoordsStart_ = 0;
    uint16_t textureCoordsEnd_ = 0;
};

// Spins a particle's texture about z, from an angle set at emission and at a speed that starts as
// a fixed 10 radians per unit of time.
class PUTextureRotator : public PUAffector {
  public:
    static PUTextureRotator* create();
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void initParticleForEmission(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* affector) override;

    bool useOwnRotationSpeed() const { return useOwnRotationSpeed_; }
    // Takes effect at the next update, even for living particles, since emission stores a speed in
    // either mode.
    void setUseOwnRotationSpeed(bool useOwn) { useOwnRotationSpeed_ = useOwn; }
    void setRotation(std::unique_ptr<PUDynamicAttribute> rotation) { rotation_ = std::move(rotation); }
    void setRotationSpeed(std::unique_ptr<PUDynamicAttribute> speed) { rotationSpeed_ = std::move(speed); }
    PUDynamicAttribute* getRotation() const { return rotation_.get(); }
    PUDynamicAttribute* getRotationSpeed() const { return rotationSpeed_.get(); }

  private:
    PUTextureRotator();
    bool useOwnRotationSpeed_ = false;
    // Scratch value, overwritten for each particle updated; it holds no lasting state.
    float scaledRotationSpeed_ = 0.0f;
    // One full turn in radians, the limit past which the update wraps the angle.
    float twoPiRad_ = 6.2831855f;
    std::unique_ptr<PUDynamicAttribute> rotation_;
    std::unique_ptr<PUDynamicAttribute> rotationSpeed_;
};

void registerPUAppearanceAffectors(PUAffectorManager& manager);

}  // namespace engine
