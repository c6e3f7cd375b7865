// Every layout reader of the engine in one call: the layouts library's own, the skeleton and
// armature readers, the 3D node readers and the 3D particle reader, and the timeline and older
// keyframe animations attached to the loaders. The application calls it at start-up and the
// build-time converter before converting, so both know the same node kinds. Main thread only.
#pragma once

namespace authoring {

// Safe to call again. Registrations and attachments outlast the loaders, so a loader made anew
// after destroyInstance knows them too.
void registerAllLayoutReaders();

}  // namespace authoring
