// The slave emitter emits one particle of its own technique for every particle a master
// technique emits, at the master particle's position and along its direction, and ties the
// new particle to its master through its slave behaviours. It listens to the master technique
// from prepare to unPrepare and unregisters itself when it goes away. Its own technique is never
// its master, and it takes no master particle while it is emitting for one.
#pragma once

#include <string>

#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUEmitter.h"

namespace engine {

class PUSlaveEmitter : public PUEmitter, public PUListener {
  public:
    static PUSlaveEmitter* create();
    ~PUSlaveEmitter() override;

    void notifyStart() override;
    // Stops listening to the master technique (prepare registers again at the next run).
    void notifyStop() override;
    void prepare() override;
    void unPrepare() override;
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    void particleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void particleExpired(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* /*particle*/) override {}
    void listenedSystemDestroyed(PUParticleSystem3D* particleSystem) override;

    const std::string& getMasterTechniqueName() const { return masterTechniqueName_; }
    void setMasterTechniqueName(const std::string& name) { masterTechniqueName_ = name; }
    const std::string& getMasterEmitterName() const { return masterEmitterName_; }
    void setMasterEmitterName(const std::string& name);

  private:
    PUSlaveEmitter() = default;
    // The sibling technique named masterTechniqueName, or null.
    PUParticleSystem3D* findMasterTechnique() const;
    void stopListening();

    PUParticle3D* masterParticle_ = nullptr;  // set only while particleEmitted runs
    bool emitting_ = false;
    std::string masterTechniqueName_;
    std::string masterEmitterName_;
    Vec3 masterPosition_;
    Vec3 masterDirection_;
    bool masterEmitterNameSet_ = false;
    PUParticleSystem3D* listeningTo_ = nullptr;  // the technique this emitter is registered with
};

}  // namespace engine
