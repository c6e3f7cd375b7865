// What one layout document (with the layouts and timelines it includes) may build, how its bytes
// are checked, and where the files it names may lie. A menu layout has tens to a few hundred nodes
// and its timelines some keyframes for each; the node limit of 16,384 (nodes and keyframes, those of
// every copy of a nested layout included) stops files whose entries repeat, quickly. The bytes its
// builders copy out of the files (strings, easing points, cloned frames) are charged too: a file
// that shares nothing copies about its own size, so a document may copy 1 MB and eight times the
// bytes of the files it reads, and one long string named by every entry stops after a few copies.
#pragma once

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/InputLimits.h"

namespace authoring {

inline constexpr engine::DocumentLimits kLayoutDocumentLimits{.maxDepth = 256,
                                                              .maxNodes = 16384,
                                                              .maxBytes = 64u << 20,
                                                              .maxParticles = 1u << 20,
                                                              .bytesPerSourceByte = 8,
                                                              .baseBytes = 1u << 20};

// The checker of a whole csb buffer, one for every step that checks it (the container, each entry's
// options as its reader expects them, node trees held inside options). flatbuffers counts every
// table it checks, one reached again through another reference included, and so bounds the check
// and the build, which follows the same references. A file whose tables are not shared holds at
// most one table per 8 bytes (a 4-byte reference to it and its own 4-byte start); an allowance of
// half its size leaves room for tab containers, checked with their control and again as trees,
// while a file that reaches one table from many places is refused after a few milliseconds.
[[nodiscard]] inline flatbuffers::Verifier layoutVerifier(const uint8_t* bytes, size_t size) {
    flatbuffers::Verifier::Options options;
    options.max_depth = 64;
    options.max_tables = static_cast<flatbuffers::uoffset_t>(std::min<size_t>(size / 2 + 64, 1000000));
    return flatbuffers::Verifier(bytes, size, options);
}

// Checks the buffer as a layout file with `verifier`; when it fails, refuseUnsoundLayout.
[[nodiscard]] bool verifyLayoutBuffer(flatbuffers::Verifier& verifier, const char* module,
                                      const std::string& name);
// The one line of a layout buffer that fails its check: "<module>: <name> refused: not a sound
// layout, or its tables are reached more often than its size allows".
void refuseUnsoundLayout(const char* module, const std::string& name);

// Charges one node to the current document budget; true when there is no budget.
inline bool chargeLayoutNode() {
    engine::DocumentBudget* budget = engine::DocumentBudget::current();
    return budget == nullptr || budget->chargeNodes(1);
}

// A string of a layout buffer copied out, its bytes charged to the current document budget: a
// string may be named by many entries, and each copy costs its bytes again. Empty when the charge
// is refused (the budget logged it; the build that asked is refused whole). The view form serves
// the other files whose strings are shared by offset (the older binary armature document's pool).
[[nodiscard]] inline std::string layoutString(std::string_view text) {
    engine::DocumentBudget* budget = engine::DocumentBudget::current();
    if (budget != nullptr && !budget->chargeBytes(text.size()))
        return {};
    return std::string(text);
}

[[nodiscard]] inline std::string layoutString(const flatbuffers::String* text) {
    return text == nullptr ? std::string() : layoutString(std::string_view(text->c_str(), text->size()));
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
