/*
 * Fills four process-wide registries that map type names to create functions. Each manager is
 * built on the first call of its Instance function, and its constructor does the registering, so
 * the types are in place before a caller can look one up. The emitter manager lists its creators
 * here, while the other three hand themselves to registration functions that add the entries.
 */
#include "engine/particles3d/PUComponentManagers.h"

#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUAppearanceAffectors.h"
#include "engine/particles3d/PUColliders.h"
#include "engine/particles3d/PUEventHandlers.h"
#include "engine/particles3d/PUForceAffectors.h"
#include "engine/particles3d/PUMeshSurfaceEmitter.h"
#include "engine/particles3d/PUMotionAffectors.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/PUObservers.h"
#include "engine/particles3d/PUShapeEmitters.h"
#include "engine/particles3d/PUSlaveEmitter.h"

namespace engine {

PUEmitterManager::PUEmitterManager() {
    // The cast gives the lambda the base pointer as its return type, which matches the registry's
    // Creator; registering a name again replaces its earlier creator.
    registerType("Point", [] { return static_cast<PUEmitter*>(PUPointEmitter::create()); });
    registerType("Box", [] { return static_cast<PUEmitter*>(GEPUBoxEmitter::create()); });
    registerType("Circle", [] { return static_cast<PUEmitter*>(PUCircleEmitter::create()); });
    registerType("Line", [] { return static_cast<PUEmitter*>(PULineEmitter::create()); });
    registerType("Position", [] { return static_cast<PUEmitter*>(PUPositionEmitter::create()); });
    registerType("SphereSurface", [] { return static_cast<PUEmitter*>(PUSphereSurfaceEmitter::create()); });
    registerType("Slave", [] { return static_cast<PUEmitter*>(PUSlaveEmitter::create()); });
    registerType("MeshSurface", [] { return static_cast<PUEmitter*>(PUMeshSurfaceEmitter::create()); });
}

PUEmitterManager* PUEmitterManager::Instance() {
    static PUEmitterManager manager;
    return &manager;
}

PUAffectorManager::PUAffectorManager() {
    // These calls run while the manager is still being constructed, so they must work through the
    // reference they receive: calling Instance() from inside them would re-enter the
    // initialisation of the same static.
    registerPUForceAffectors(*this);
    registerPUColliders(*this);
    registerPUMotionAffectors(*this);
    registerPUAppearanceAffectors(*this);
}

PUAffectorManager* PUAffectorManager::Instance() {
    static PUAffectorManager manager;
    return &manager;
}

PUObserverManager::PUObserverManager() {
    registerPUObservers(*this);
}

PUObserverManager* PUObserverManager::Instance() {
    static PUObserverManager manager;
    return &manager;
}

}  // namespace engine

namespace engine {

PUEventHandlerManager::PUEventHandlerManager() {
    registerPUEventHandlers(*this);
}

PUEventHandlerManager* PUEventHandlerManager::Instance() {
    static PUEventHandlerManager manager;
    return &manager;
}

}  // namespace engine
