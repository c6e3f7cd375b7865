// Whole-file reads and atomic writes. Standard library and POSIX only.
// Writes go to a temporary file in the same folder, are flushed to disk, then renamed over the target,
// so a crash or a full disk leaves either the old file or the new one, never a torn mix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The file's bytes, or nullopt (with the reason in error) when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error = nullptr);

// Writes bytes atomically, creating the parent folder when missing. False with the reason in error.
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       std::string* error = nullptr);

// Renames a damaged file out of the way next to itself ("name.corrupt", "name.corrupt-2", ...) so that
// it is kept for inspection and not overwritten. Answers the new path, or nullopt when the rename failed.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path,
                                               std::string* error = nullptr);

}  // namespace platform
