/*
 * Calls the reader registrations one after another, then the two functions that attach animations
 * to the loaders; it checks no result and keeps no state, so what a repeated call does rests with
 * the called functions.
 */
#include "engine/layouts/all/AllLayoutReaders.h"

#include "engine/3d/Node3DReaders.h"
#include "engine/layouts/LayoutReaders.h"
#include "engine/layouts/armature/ArmatureNodeReader.h"
#include "engine/layouts/timeline/ActionManagerEx.h"
#include "engine/layouts/timeline/SkeletonNodeReaders.h"
#include "engine/layouts/timeline/TimelineActionCache.h"
#include "engine/particles3d/Particle3DReader.h"

namespace authoring {

void registerAllLayoutReaders() {
    registerLayoutReaders();
    registerArmatureReaders();
    register3DLayoutReaders();
    registerParticle3DLayoutReader();
    registerSkeletonReaders();
    timeline::attachTimelinesToLoader();
    attachOlderActionsToReader();
}

}  // namespace authoring
