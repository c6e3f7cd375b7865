// What one layout document (with the layouts and timelines it includes) may build, and where the
// files it names may lie. A menu layout has tens to a few hundred nodes; the node limit of 4,096
// stops files whose child records loop or repeat from building an exponential tree, quickly.
#pragma once

#include <string>

#include "engine/core/InputLimits.h"

namespace authoring {

inline constexpr engine::DocumentLimits kLayoutDocumentLimits{
    .maxDepth = 256, .maxNodes = 4096, .maxBytes = 64u << 20, .maxParticles = 1u << 20};

// Charges one node to the current document budget; true when there is no budget.
inline bool chargeLayoutNode() {
    engine::DocumentBudget* budget = engine::DocumentBudget::current();
    return budget == nullptr || budget->chargeNodes(1);
}

// A file a layout names (image, font, sound, particle list, tile map) must lie inside the folder
// it is resolved against: true when `path` does (engine::isPathInsideFolder); otherwise one log
// line "<module>: file "<path>" refused: not a file inside the resource folders" and false. An
// empty path names nothing: false, without a log line. Frame names of sprite sheets are not paths.
[[nodiscard]] bool acceptsLayoutFile(const char* module, const std::string& path);

// acceptsLayoutFile, and the file exists (engine::FileUtils::isFileExist).
[[nodiscard]] bool layoutFileExists(const char* module, const std::string& path);

// A font name from a layout. Text widgets load a name that names an existing file as a font file,
// so a name is a path too: kept when empty or accepted, otherwise refused (logged) as empty.
[[nodiscard]] std::string layoutFontName(const char* module, const std::string& name);

}  // namespace authoring
