// Registers every layout reader (and the "ComExtensionData" and "ComAudio" components) with the
// object factory. Called by the loader and the converter when they are created; safe to call again.
#pragma once

namespace authoring {

void registerLayoutReaders();

}  // namespace authoring
