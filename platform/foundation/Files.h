// Whole-file reads and atomic writes. Standard library and POSIX only.
// Writes go to a temporary file in the same folder, are flushed to disk, then renamed over the target,
// so a crash or a full disk leaves either the old file or the new one, never a torn mix.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Removes the temporary files that writes to `path` left when they were cut short (the process
// killed between making the file and renaming it): "<name>.tmp-" and six letters or digits, in the
// same folder, regular files of this user last changed at least `minimumAge` ago (a write in
// flight, of another instance, is younger). Anything else is left alone. Answers the names
// removed.
std::vector<std::string> removeLeftoverTemporaryFiles(
    const std::filesystem::path& path, std::chrono::seconds minimumAge = std::chrono::minutes(1));

}  // namespace platform
