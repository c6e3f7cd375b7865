// PUParticleSystem3D: the node of a script-driven particle effect, and PUParticle3D, its
// particle. An effect is a top-level system whose child systems are its techniques; each
// technique owns emitters, affectors, observers, behaviour templates, a render and pools that
// are filled once at its first preparation, so a running effect allocates no particles.
// Emitters and whole techniques can be emitted as particles (clones carried by pool
// particles). The system retains its components and the objects its particles carry;
// listeners are not retained. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUEmitter.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/ParticleSystem3D.h"

namespace engine {

class DocumentBudget;
class PUAffector;
class PUListener;
class PURender;
class PUParticleSystem3D;

struct PUParticle3D : Particle3D {
    enum ParticleType { PT_VISUAL = 0, PT_TECHNIQUE = 1, PT_EMITTER = 2, PT_AFFECTOR = 3, PT_SYSTEM = 4 };
    enum EventFlags : uint32_t { PEF_EXPIRED = 1 << 0, PEF_EMITTED = 1 << 1, PEF_COLLIDED = 1 << 2 };

    // The process-wide defaults of a particle's life and mass.
    static constexpr float kDefaultTimeToLive = 10.0f;
    static constexpr float kDefaultMass = 1.0f;

    PUParticle3D() = default;
    PUParticle3D(const PUParticle3D&) = delete;
    PUParticle3D& operator=(const PUParticle3D&) = delete;
    // Releases the particle's behaviours (the carried entity is released by the system).
    ~PUParticle3D() override;

    // The current speed: emissionVelocity scaled by how the direction's length changed since
    // emission (emissionVelocity × |direction| when the emitted length was 0).
    float calculateVelocity() const;
    // Marks the dimensions as the particle's own; a 0 keeps that dimension.
    void setOwnDimensions(float newWidth, float newHeight, float newDepth);
    void calculateBoundingSphereRadius();
    // Life fraction, then every behaviour's update.
    void process(float timeElapsed);
    // Appends a retained clone of every template.
    void copyBehaviours(const Vector<PUBehaviour*>& templates);

    Ref* particleEntity = nullptr;       // carried technique or emitter; one reference held
    PUEmitter* parentEmitter = nullptr;  // not retained
    void* visualData = nullptr;
    int particleType = PT_VISUAL;
    Vec3 emissionPosition;
    Vec3 latestPosition;
    Vec3 direction;
    Vec3 emissionDirection;
    float emissionDirectionLength = 0.0f;
    float emissionVelocity = 0.0f;
    float emissionScaledDirectionLength = 0.0f;
    Vec3 rotationAxis{0.0f, 0.0f, 1.0f};
    Vec4 emissionColour{1.0f, 1.0f, 1.0f, 1.0f};
    float zRotationSpeed = 0.0f;
    Quaternion emissionOrientation;
    float rotationSpeed = 0.0f;
    float radius = 0.87f;
    Vector<PUBehaviour*> behaviours;
    bool ownDimensions = false;
    uint32_t eventFlags = 0;
    bool freezed = false;
    float timeToLive = kDefaultTimeToLive;
    float totalTimeToLive = kDefaultTimeToLive;
    float timeFraction = 0.0f;
    float mass = kDefaultMass;
    float textureAnimationTimeStep = 0.1f;
    float textureAnimationTimeStepCount = 0.0f;
    uint16_t textureCoordsCurrent = 0;
    bool textureAnimationDirectionUp = true;
    float zRotation = 0.0f;

    bool hasEventFlags(uint32_t flags) const { return (eventFlags & flags) != 0; }
    void addEventFlags(uint32_t flags) { eventFlags |= flags; }
    void removeEventFlags(uint32_t flags) { eventFlags &= ~flags; }

    // A weak reference to this particle that expires when the particle is destroyed (its pool
    // goes with its technique): what another technique keeps of a particle is held this way.
    // Made at the first call: most particles are never followed, and a pool of tens of
    // thousands is filled at once.
    std::weak_ptr<PUParticle3D> weakReference() {
        if (!self_)
            self_ = std::shared_ptr<PUParticle3D>(this, [](PUParticle3D*) {});
        return self_;
    }

  private:
    std::shared_ptr<PUParticle3D> self_;  // owns nothing
};

// What creating an effect from a script file needs of the script layer (the compiler, the
// translators and the material cache). The runtime knows no script: the script layer installs
// these with registerPUScriptLayer(). Without them a file gives an empty system.
struct PUScriptServices {
    // Loads every material script of a folder tree into the material cache.
    std::function<bool(const std::string& folder)> loadMaterialsFromFolder;
    // Compiles the file (once per file) and translates its top-level objects into the system;
    // false when the file compiles to nothing.
    std::function<bool(const std::string& filePath, PUParticleSystem3D* system)> translateFile;
};

class PUParticleSystem3D : public ParticleSystem3D {
  public:
    using ParticlePoolMap = std::map<std::string, ParticlePool>;

    static PUParticleSystem3D* create();
    static PUParticleSystem3D* create(const std::string& filePath);
    ~PUParticleSystem3D() override;

    bool initWithFilePath(const std::string& filePath);
    bool initSystem(const std::string& filePath);

    // The script layer's services, process-wide (empty until it registers itself); and the list of material
    // folders already loaded (tests reset it).
    static PUScriptServices& scriptServices();
    static const std::vector<std::string>& loadedMaterialFolders();
    static void resetLoadedMaterialFolders();
    // The material folder of a script: "materials" beside the script's own folder.
    static std::string materialFolderFor(const std::string& fullPath);

    // Node and lifecycle (update pass and drawing in PUParticleSystem3DUpdate.cpp).
    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void startParticleSystem() override;
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    int getAliveParticleCount() const override;
    // notifyStop to the components, unschedules, undoes the preparation.
    void forceStopParticleSystem();

    virtual PUParticleSystem3D* clone();
    virtual void copyAttributesTo(PUParticleSystem3D* system);

    // One pass of the system's own work (also run for each carried technique clone).
    void updateParticleSystem(float deltaTime);
    void prepared();
    void unPrepared();
    void notifyRescaled(const Vec3& scale);

    Vec3 getDerivedPosition();
    Quaternion getDerivedOrientation();
    Vec3 getDerivedScale();
    void applyRotationOffset(Vec3& position);

    void forceEmission(PUEmitter* emitter, unsigned int requested);
    void executeEmitParticles(PUEmitter* emitter, unsigned int requested, float elapsedTime);

    void addEmitter(PUEmitter* emitter);
    void removeAllEmitters();
    PUEmitter* getEmitter(const std::string& name) const;
    const Vector<PUEmitter*>& getEmitters() const { return emitters_; }
    using ParticleSystem3D::getAffector;
    PUAffector* getAffector(const std::string& name) const;
    void addObserver(PUObserver* observer);
    void removeAllObservers();
    PUObserver* getObserver(const std::string& name) const;
    const Vector<PUObserver*>& getObservers() const { return observers_; }
    void addBehaviourTemplate(PUBehaviour* behaviour);
    void removeAllBehaviourTemplates();
    const Vector<PUBehaviour*>& getBehaviourTemplates() const { return behaviourTemplates_; }
    void addListener(PUListener* listener);
    void removeListener(PUListener* listener);
    void removeAllListeners() { listeners_.clear(); }
    const std::vector<PUListener*>& getListeners() const { return listeners_; }

    // The render as the particle-effect render (null when none or of another kind).
    PURender* getPURender() const;

    const ParticlePoolMap& getEmittedEmitterParticlePool() const { return emittedEmitterParticlePool_; }
    const ParticlePoolMap& getEmittedSystemParticlePool() const { return emittedSystemParticlePool_; }

    void setDefaultWidth(float width) { defaultWidth_ = width; }
    float getDefaultWidth() const { return defaultWidth_; }
    void setDefaultHeight(float height) { defaultHeight_ = height; }
    float getDefaultHeight() const { return defaultHeight_; }
    void setDefaultDepth(float depth) { defaultDepth_ = depth; }
    float getDefaultDepth() const { return defaultDepth_; }
    void setMaxVelocity(float maxVelocity) {
        maxVelocity_ = maxVelocity;
        maxVelocitySet_ = true;
    }
    float getMaxVelocity() const { return maxVelocity_; }
    bool isMaxVelocitySet() const { return maxVelocitySet_; }
    float getParticleSystemScaleVelocity() const { return particleSystemScaleVelocity_; }
    void setParticleSystemScaleVelocity(float scale) { particleSystemScaleVelocity_ = scale; }
    float getTimeElapsedSinceStart() const { return timeElapsedSinceStart_; }
    unsigned int getEmittedEmitterQuota() const { return emittedEmitterQuota_; }
    void setEmittedEmitterQuota(unsigned int quota) { emittedEmitterQuota_ = quota; }
    unsigned int getEmittedSystemQuota() const { return emittedSystemQuota_; }
    void setEmittedSystemQuota(unsigned int quota) { emittedSystemQuota_ = quota; }
    const std::string& getMaterialName() const { return materialName_; }
    void setMaterialName(const std::string& name) { materialName_ = name; }
    bool isMarkedForEmission() const { return markedForEmission_; }
    void setMarkedForEmission(bool marked) { markedForEmission_ = marked; }
    // The parent while it lives, else null (a technique may outlive its effect).
    PUParticleSystem3D* getParentParticleSystem() const { return parentParticleSystem_.lock().get(); }
    void setParentParticleSystem(PUParticleSystem3D* parent) {
        parentParticleSystem_ = parent ? parent->self_ : std::weak_ptr<PUParticleSystem3D>();
    }
    bool isPrepared() const { return prepared_; }
    bool isPoolPrepared() const { return poolPrepared_; }
    const Vec3& getLatestPositionDiff() const { return latestPositionDiff_; }
    const Quaternion& getRotationOffset() const { return rotationOffset_; }
    const Vec3& getRotationCentre() const { return rotationCentre_; }

  protected:
    PUParticleSystem3D();

  private:
    void fillPools();
    // The budget that the pools of this effect and of every clone they hold are charged to,
    // kept by the top-level system so techniques prepared one after another share it.
    DocumentBudget& effectPoolBudget();
    // What one clone of this technique builds: the system and each of its components.
    std::size_t cloneCost() const;
    void emitParticles(float elapsedTime);
    void preUpdator(float elapsedTime);
    void updator(float elapsedTime);
    void postUpdator(float elapsedTime);
    void processParticle(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle,
                         float elapsedTime);
    void processParticleExpired(PUParticle3D* particle, float elapsedTime);
    void processMotion(PUParticle3D* particle, float elapsedTime, const Vec3& scale);
    void calculateRotationOffset();
    void emitFromPool(PUEmitter* emitter, ParticlePool& pool, unsigned int requested, float elapsedTime);
    void clearAllPools();
    // The children that are particle-effect systems, retained for the length of a walk (a
    // stop may remove a child while the walk runs).
    Vector<PUParticleSystem3D*> childSystems() const;

    Vector<PUEmitter*> emitters_;
    Vector<PUObserver*> observers_;
    ParticlePoolMap emittedEmitterParticlePool_;
    ParticlePoolMap emittedSystemParticlePool_;
    unsigned int emittedEmitterQuota_ = 50;
    unsigned int emittedSystemQuota_ = 10;
    Vector<PUBehaviour*> behaviourTemplates_;
    std::vector<PUListener*> listeners_;  // not retained
    bool prepared_ = false;
    bool poolPrepared_ = false;
    float particleSystemScaleVelocity_ = 1.0f;
    float timeElapsedSinceStart_ = 0.0f;
    Quaternion rotationOffset_;
    Vec3 rotationCentre_;
    float defaultWidth_ = 50.0f;
    float defaultHeight_ = 50.0f;
    float defaultDepth_ = 50.0f;
    float maxVelocity_ = 9999.0f;
    bool maxVelocitySet_ = false;
    std::string materialName_;
    bool markedForEmission_ = false;
    Vec3 latestPositionDiff_;
    Vec3 latestPosition_;
    Quaternion latestOrientation_;
    // Weak: expires when the parent goes. self_ owns nothing; the destructor resets it first.
    std::weak_ptr<PUParticleSystem3D> parentParticleSystem_;
    std::shared_ptr<PUParticleSystem3D> self_{this, [](PUParticleSystem3D*) {}};
    std::unique_ptr<DocumentBudget> poolBudget_;  // made at the first fill, top level only
};

}  // namespace engine
