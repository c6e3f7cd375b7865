// The force field affector: pushes particles along the gradient of fractal improved Perlin
// noise sampled inside a box of a given world size centred on the affector; the box can
// oscillate along a movement vector. The field owns its calculation; the calculation holds
// its noise. Positions are world units; the noise works in the box's unit space.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/particles3d/PUAffector.h"

namespace engine {

class PUNoise3D {
  public:
    virtual ~PUNoise3D() = default;
    // Stores the settings and fills the permutation table.
    void initialise(uint16_t octaves, double frequency, double amplitude, double persistence);
    // Fractal noise: the sum over the octaves of amplitude × genNoise at frequency, the
    // frequency doubling and the amplitude scaled by the persistence each octave.
    double noise(double x, double y, double z) const;
    // The absolute value of improved Perlin noise at (x, y, z); 0 at lattice points.
    double genNoise(double x, double y, double z) const;
    // The 256-entry permutation of the reference improved noise.
    static const std::array<int, 256>& referencePermutation();

  private:
    std::array<int, 512> permutation_{};
    uint16_t octaves_ = 2;
    double frequency_ = 1.0;
    double amplitude_ = 1.0;
    double persistence_ = 1.0;
};

class PUForceFieldCalculationFactory {
  public:
    virtual ~PUForceFieldCalculationFactory() = default;
    virtual void generate(unsigned int forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                          double persistence, const Vec3& worldSize) = 0;
    virtual void determineForce(const Vec3& position, Vec3& force, float delta) = 0;

    virtual uint16_t getOctaves() const { return octaves_; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return frequency_; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return amplitude_; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return persistence_; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return 1; }
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    virtual const Vec3& getWorldSize() const { return worldSize_; }
    virtual void setWorldSize(const Vec3& worldSize);

  protected:
    PUNoise3D noise_;
    uint16_t octaves_ = 2;
    double frequency_ = 1.0;
    double amplitude_ = 1.0;
    double persistence_ = 1.0;
    Vec3 mapScale_;
    Vec3 worldSize_{500.0f, 500.0f, 500.0f};
    Vec3 mapPosition_;
};

// Evaluates the noise at every query.
class PURealTimeForceFieldCalculationFactory : public PUForceFieldCalculationFactory {
  public:
    void generate(unsigned int forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                  double persistence, const Vec3& worldSize) override;
    // Zero outside the unit box; else the central differences of the noise, not divided by
    // 2 × delta.
    void determineForce(const Vec3& position, Vec3& force, float delta) override;
};

class PUForceField {
  public:
    enum ForceFieldType { FF_REALTIME_CALC = 0, FF_MATRIX_CALC = 1 };

    PUForceField() = default;
    PUForceField(const PUForceField&) = delete;
    PUForceField& operator=(const PUForceField&) = delete;
    virtual ~PUForceField() = default;

    // Creates the calculation for the type and generates it; the position is the box's centre.
    virtual void initialise(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                            uint16_t octaves, double frequency, double amplitude, double persistence,
                            const Vec3& worldSize);
    virtual void initialise(ForceFieldType type, unsigned int forceFieldSize, uint16_t octaves,
                            double frequency, double amplitude, double persistence, const Vec3& worldSize);
    virtual uint16_t getOctaves() const { return octaves_; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return frequency_; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return amplitude_; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return persistence_; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return forceFieldSize_; }
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    virtual const Vec3& getWorldSize() const { return worldSize_; }
    virtual void setWorldSize(const Vec3& worldSize);

    // The box's minimum corner.
    const Vec3& getForceFieldPosition() const { return forceFieldPosition_; }
    void setForceFieldPosition(const Vec3& position) { forceFieldPosition_ = position; }
    void determineForce(const Vec3& position, Vec3& force, float delta);
    void setForceFieldType(ForceFieldType type);
    ForceFieldType getForceFieldType() const { return forceFieldType_; }
    PUForceFieldCalculationFactory* createForceFieldCalculationFactory(ForceFieldType type);
    PUForceFieldCalculationFactory* getCalculation() const { return calculation_.get(); }

  private:
    uint16_t octaves_ = 2;
    double frequency_ = 1.0;
    double amplitude_ = 1.0;
    double persistence_ = 1.0;
    Vec3 worldSize_{500.0f, 500.0f, 500.0f};
    unsigned int forceFieldSize_ = 64;
    std::unique_ptr<PUForceFieldCalculationFactory> calculation_;
    Vec3 forceFieldPosition_;
    ForceFieldType forceFieldType_ = FF_REALTIME_CALC;
};

class PUForceFieldAffector : public PUAffector {
  public:
    static PUForceFieldAffector* create();

    void notifyStart() override { movementFrequencyCount_ = 0.0f; }
    void prepare() override;
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    PUForceField::ForceFieldType getForceFieldType() const { return forceFieldType_; }
    void setForceFieldType(PUForceField::ForceFieldType type);
    float getDelta() const { return delta_; }
    void setDelta(float delta) { delta_ = delta; }
    float getScaleForce() const { return scaleForce_; }
    void setScaleForce(float scaleForce) { scaleForce_ = scaleForce; }
    uint16_t getOctaves() const { return octaves_; }
    void setOctaves(uint16_t octaves);
    double getFrequency() const { return frequency_; }
    void setFrequency(double frequency);
    double getAmplitude() const { return amplitude_; }
    void setAmplitude(double amplitude);
    double getPersistence() const { return persistence_; }
    void setPersistence(double persistence);
    unsigned int getForceFieldSize() const { return forceFieldSize_; }
    void setForceFieldSize(unsigned int forceFieldSize);
    const Vec3& getWorldSize() const { return worldSize_; }
    void setWorldSize(const Vec3& worldSize);
    bool getIgnoreNegativeX() const { return ignoreNegativeX_; }
    void setIgnoreNegativeX(bool ignore) { ignoreNegativeX_ = ignore; }
    bool getIgnoreNegativeY() const { return ignoreNegativeY_; }
    void setIgnoreNegativeY(bool ignore) { ignoreNegativeY_ = ignore; }
    bool getIgnoreNegativeZ() const { return ignoreNegativeZ_; }
    void setIgnoreNegativeZ(bool ignore) { ignoreNegativeZ_ = ignore; }
    float getMovementFrequency() const { return movementFrequency_; }
    void setMovementFrequency(float frequency);
    const Vec3& getMovement() const { return movement_; }
    void setMovement(const Vec3& movement);
    bool isMovementSet() const { return movementSet_; }
    // While set, the setters keep their values to themselves (the script reader sets it so no
    // field is generated while properties are read).
    void suppressGeneration(bool suppress) { suppressGeneration_ = suppress; }
    const PUForceField& getForceField() const { return forceField_; }
    PUForceField& getForceField() { return forceField_; }

  private:
    PUForceFieldAffector() = default;

    PUForceField forceField_;
    PUForceField::ForceFieldType forceFieldType_ = PUForceField::FF_REALTIME_CALC;
    float delta_ = 1.0f;
    Vec3 force_;
    float scaleForce_ = 400.0f;
    uint16_t octaves_ = 2;
    double frequency_ = 1.0;
    double amplitude_ = 1.0;
    double persistence_ = 3.0;
    unsigned int forceFieldSize_ = 64;
    Vec3 worldSize_{500.0f, 500.0f, 500.0f};
    bool ignoreNegativeX_ = false;
    bool ignoreNegativeY_ = false;
    bool ignoreNegativeZ_ = false;
    Vec3 movement_{500.0f, 0.0f, 0.0f};
    bool movementSet_ = false;
    float movementFrequency_ = 5.0f;  // the period, in seconds
    float movementFrequencyCount_ = 0.0f;
    Vec3 displacement_;
    Vec3 basePosition_;
    bool suppressGeneration_ = false;
};

}  // namespace engine
