// ParticleSystem: a node that emits and simulates 2D particles (life, position, colour, size and
// spin changing linearly over each life; gravity or radius movement), usually read from a
// particle property list. Particle data is a structure of arrays, one pass per attribute.
// ParticleSystemQuad (ParticleSystemQuad.h) draws the particles. Retains its texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Value.h"
#include "engine/core/Vec2.h"
#include "engine/renderer/RendererTypes.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace engine {

class Texture2D;

// Start and stop of a playable effect.
class PlayableProtocol {
  public:
    virtual ~PlayableProtocol() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// 26 parallel arrays with one 4-byte element per particle, allocated as one block.
struct ParticleArrays {
    float* posx = nullptr;
    float* posy = nullptr;
    float* startPosX = nullptr;
    float* startPosY = nullptr;
    float* colorR = nullptr;
    float* colorG = nullptr;
    float* colorB = nullptr;
    float* colorA = nullptr;
    float* deltaColorR = nullptr;
    float* deltaColorG = nullptr;
    float* deltaColorB = nullptr;
    float* deltaColorA = nullptr;
    float* size = nullptr;
    float* deltaSize = nullptr;
    float* rotation = nullptr;
    float* deltaRotation = nullptr;
    float* timeToLive = nullptr;
    unsigned int* atlasIndex = nullptr;
    // Gravity mode.
    float* dirX = nullptr;
    float* dirY = nullptr;
    float* radialAccel = nullptr;
    float* tangentialAccel = nullptr;
    // Radius mode (radians, radians per second).
    float* angle = nullptr;
    float* degreesPerSecond = nullptr;
    float* radius = nullptr;
    float* deltaRadius = nullptr;
    int count = 0;

    ParticleArrays() = default;
    ParticleArrays(const ParticleArrays&) = delete;
    ParticleArrays& operator=(const ParticleArrays&) = delete;
    ~ParticleArrays() { release(); }

    // Frees what is held and allocates for count particles; false (nothing held) on failure.
    bool init(int count);
    // Bytes of the block for count particles.
    static std::size_t bytesFor(int count);
    // Frees what is held and takes a malloc'd block of bytesFor(count) bytes, zeroing it.
    void adopt(void* block, int count);
    void release();

  private:
    void* block_ = nullptr;
};

class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol {
  public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr float kDurationInfinity = -1.0f;
    static constexpr float kStartSizeEqualToEndSize = -1.0f;
    static constexpr float kStartRadiusEqualToEndRadius = -1.0f;
    // Every particle is one quad of four vertices addressed by 16-bit indices: 65536 / 4.
    static constexpr int kMaxParticles = 16384;
    // Embedded texture images inflate to at most this many bytes (an image file, not pixels).
    static constexpr std::size_t kMaxEmbeddedImageBytes = 16u * 1024u * 1024u;

    ParticleSystem();
    ~ParticleSystem() override;

    bool init() override;
    virtual bool initWithFile(const std::string& plistFile);
    virtual bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    // Capacity is capped at kMaxParticles; negative counts become 0.
    virtual bool initWithCapacity(int numberOfParticles);

    // The 16-bit generator behind every random value: advances *state and gives a value in [-1, 1).
    static float nextRandom(uint16_t* state);

    void addParticles(int count);
    void update(float dt) override;
    virtual void updateWithZeroDelta() { update(0.0f); }
    virtual void writeParticleQuads() {}
    virtual void afterUpdate() {}

    virtual void resetSystem();
    void resetSystemDirect() { resetSystem(); }
    virtual void stopSystem();
    void start() override { resetSystem(); }
    void stop() override { stopSystem(); }
    virtual bool isPaused() const { return paused_; }
    virtual void pauseEmissions() { paused_ = true; }
    virtual void resumeEmissions() { paused_ = false; }
    virtual bool isActive() const { return active_; }
    bool isFull() const { return particleCount_ == totalParticles_; }

    void onEnter() override;
    void onExit() override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using Node::setScale;
    void setRotation(float rotation) override;
    void setOpacityModifyRGB(bool modify) override { opacityModifyRGB_ = modify; }
    bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }

    Texture2D* getTexture() const override { return texture_; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    virtual void updateBlendFunc();
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool additive);

    virtual int getTotalParticles() const { return totalParticles_; }
    virtual void setTotalParticles(int total) { totalParticles_ = total; }
    int getParticleCount() const { return particleCount_; }
    int getAllocatedParticles() const { return allocatedParticles_; }
    const ParticleArrays& getParticles() const { return particleData_; }

    virtual bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    virtual void setAutoRemoveOnFinish(bool value) { autoRemoveOnFinish_ = value; }

    // Gravity mode.
    virtual const Vec2& getGravity() const { return gravity_; }
    virtual void setGravity(const Vec2& g) { gravity_ = g; }
    virtual float getSpeed() const { return speed_; }
    virtual void setSpeed(float v) { speed_ = v; }
    virtual float getSpeedVar() const { return speedVar_; }
    virtual void setSpeedVar(float v) { speedVar_ = v; }
    virtual float getTangentialAccel() const { return tangentialAccel_; }
    virtual void setTangentialAccel(float v) { tangentialAccel_ = v; }
    virtual float getTangentialAccelVar() const { return tangentialAccelVar_; }
    virtual void setTangentialAccelVar(float v) { tangentialAccelVar_ = v; }
    virtual float getRadialAccel() const { return radialAccel_; }
    virtual void setRadialAccel(float v) { radialAccel_ = v; }
    virtual float getRadialAccelVar() const { return radialAccelVar_; }
    virtual void setRadialAccelVar(float v) { radialAccelVar_ = v; }
    virtual bool getRotationIsDir() const { return rotationIsDir_; }
    virtual void setRotationIsDir(bool v) { rotationIsDir_ = v; }
    // Radius mode.
    virtual float getStartRadius() const { return startRadius_; }
    virtual void setStartRadius(float v) { startRadius_ = v; }
    virtual float getStartRadiusVar() const { return startRadiusVar_; }
    virtual void setStartRadiusVar(float v) { startRadiusVar_ = v; }
    virtual float getEndRadius() const { return endRadius_; }
    virtual void setEndRadius(float v) { endRadius_ = v; }
    virtual float getEndRadiusVar() const { return endRadiusVar_; }
    virtual void setEndRadiusVar(float v) { endRadiusVar_ = v; }
    virtual float getRotatePerSecond() const { return rotatePerSecond_; }
    virtual void setRotatePerSecond(float v) { rotatePerSecond_ = v; }
    virtual float getRotatePerSecondVar() const { return rotatePerSecondVar_; }
    virtual void setRotatePerSecondVar(float v) { rotatePerSecondVar_ = v; }

    // Common values.
    float getElapsed() const { return elapsed_; }
    float getDuration() const { return duration_; }
    void setDuration(float v) { duration_ = v; }
    const Vec2& getSourcePosition() const { return sourcePosition_; }
    void setSourcePosition(const Vec2& v) { sourcePosition_ = v; }
    const Vec2& getPosVar() const { return posVar_; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    float getLife() const { return life_; }
    void setLife(float v) { life_ = v; }
    float getLifeVar() const { return lifeVar_; }
    void setLifeVar(float v) { lifeVar_ = v; }
    float getAngle() const { return angle_; }
    void setAngle(float v) { angle_ = v; }
    float getAngleVar() const { return angleVar_; }
    void setAngleVar(float v) { angleVar_ = v; }
    Mode getEmitterMode() const { return emitterMode_; }
    void setEmitterMode(Mode mode) { emitterMode_ = mode; }
    float getStartSize() const { return startSize_; }
    void setStartSize(float v) { startSize_ = v; }
    float getStartSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    float getEndSize() const { return endSize_; }
    void setEndSize(float v) { endSize_ = v; }
    float getEndSizeVar() const { return endSizeVar_; }
    void setEndSizeVar(float v) { endSizeVar_ = v; }
    const Color4F& getStartColor() const { return startColor_; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    const Color4F& getStartColorVar() const { return startColorVar_; }
    void setStartColorVar(const Color4F& c) { startColorVar_ = c; }
    const Color4F& getEndColor() const { return endColor_; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    const Color4F& getEndColorVar() const { return endColorVar_; }
    void setEndColorVar(const Color4F& c) { endColorVar_ = c; }
    float getStartSpin() const { return startSpin_; }
    void setStartSpin(float v) { startSpin_ = v; }
    float getStartSpinVar() const { return startSpinVar_; }
    void setStartSpinVar(float v) { startSpinVar_ = v; }
    float getEndSpin() const { return endSpin_; }
    void setEndSpin(float v) { endSpin_ = v; }
    float getEndSpinVar() const { return endSpinVar_; }
    void setEndSpinVar(float v) { endSpinVar_ = v; }
    float getEmissionRate() const { return emissionRate_; }
    void setEmissionRate(float v) { emissionRate_ = v; }
    PositionType getPositionType() const { return positionType_; }
    void setPositionType(PositionType type) { positionType_ = type; }
    int getYCoordFlipped() const { return yCoordFlipped_; }
    const std::string& getConfigName() const { return configName_; }
    const std::string& getParticleFile() const { return plistFile_; }
    bool isTransformed() const { return transformed_; }

  protected:
    // malloc, or a test's failing stand-in.
    virtual void* allocateStorage(std::size_t bytes);
    static void* mallocStorage(std::size_t bytes);
    // Emission rate from the total and the life; 0 when the life is not a positive number.
    void updateEmissionRate();
    // The texture the dictionary names (a file inside dirname) or embeds; false when embedded data
    // is refused. Each refusal logs one line.
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);
    // The plist file for log lines, or a phrase when the system came from a dictionary.
    std::string particleDocument() const;

    bool autoRemoveOnFinish_ = false;
    std::string plistFile_;
    float elapsed_ = 0.0f;
    Vec2 gravity_;
    float speed_ = 0.0f;
    float speedVar_ = 0.0f;
    float tangentialAccel_ = 0.0f;
    float tangentialAccelVar_ = 0.0f;
    float radialAccel_ = 0.0f;
    float radialAccelVar_ = 0.0f;
    bool rotationIsDir_ = false;
    float startRadius_ = 0.0f;
    float startRadiusVar_ = 0.0f;
    float endRadius_ = 0.0f;
    float endRadiusVar_ = 0.0f;
    float rotatePerSecond_ = 0.0f;
    float rotatePerSecondVar_ = 0.0f;
    ParticleArrays particleData_;
    std::string configName_;
    float emitCounter_ = 0.0f;
    bool transformed_ = false;
    int allocatedParticles_ = 0;
    bool active_ = true;
    int particleCount_ = 0;
    float duration_ = 0.0f;
    Vec2 sourcePosition_;
    Vec2 posVar_;
    float life_ = 0.0f;
    float lifeVar_ = 0.0f;
    float angle_ = 0.0f;
    float angleVar_ = 0.0f;
    Mode emitterMode_ = Mode::GRAVITY;
    float startSize_ = 0.0f;
    float startSizeVar_ = 0.0f;
    float endSize_ = 0.0f;
    float endSizeVar_ = 0.0f;
    Color4F startColor_;
    Color4F startColorVar_;
    Color4F endColor_;
    Color4F endColorVar_;
    float startSpin_ = 0.0f;
    float startSpinVar_ = 0.0f;
    float endSpin_ = 0.0f;
    float endSpinVar_ = 0.0f;
    float emissionRate_ = 0.0f;
    int totalParticles_ = 0;
    Texture2D* texture_ = nullptr;  // retained
    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    bool opacityModifyRGB_ = false;
    int yCoordFlipped_ = 1;
    PositionType positionType_ = PositionType::FREE;
    bool paused_ = false;
};

}  // namespace engine
