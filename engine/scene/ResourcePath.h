// Checks on file names read from resource files (sheets, particle lists, tile maps), so that a
// name from a file can only reach files below the folder it is resolved against.
#pragma once

#include <string>

#include "engine/core/InputLimits.h"

namespace engine {

// True for a path that stays inside the folder it is appended to (see isPathInsideFolder).
inline bool isContainedRelativePath(const std::string& path) {
    return isPathInsideFolder(path);
}

}  // namespace engine
