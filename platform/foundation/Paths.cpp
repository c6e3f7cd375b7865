/*
 * Settles the bundle and data folders from environment variables with fallbacks, and turns
 * relative names into paths under them. Bundle and document lookups pass the same name check
 * before joining. The folders live in one shared instance, so changing or resetting them affects
 * later lookups.
 */
#include "platform/foundation/Paths.h"

#include <cstdlib>
#include <system_error>

#include "platform/foundation/Assert.h"

#ifndef VELMORA_DEFAULT_BUNDLE_DIR
#define VELMORA_DEFAULT_BUNDLE_DIR "bundle"
#endif

namespace platform {

namespace {

std::string env(const char* name) {
    // An unset variable and one set to nothing both come back empty, so either falls through to
    // the next default.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

bool isSafeRelativePath(std::string_view name) {
    // File calls that take a C string stop at a null byte and would open a shorter name than the
    // one checked.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return false;
    }
    std::filesystem::path p{std::string(name)};
    // Joining with operator/ drops the base folder when the right side is absolute.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
        return false;
    }
    for (const auto& part : p) {
        // Whole components are compared: "a..b" passes, while "a/../b" is refused even though it
        // stays inside.
        if (part == "..") {
            return false;
        }
    }
    return true;
}

Paths::Paths() {
    std::string bundle = env("VELMORA_BUNDLE_DIR");
    bundleDir_ =
        bundle.empty() ? std::filesystem::path(VELMORA_DEFAULT_BUNDLE_DIR) : std::filesystem::path(bundle);
    std::string data = env("VELMORA_DATA_DIR");
    if (!data.empty()) {
        dataDir_ = data;
    } else if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty()) {
        dataDir_ = std::filesystem::path(xdg) / "velmora";
    } else if (std::string home = env("HOME"); !home.empty()) {
        dataDir_ = std::filesystem::path(home) / ".local" / "share" / "velmora";
    } else {
        dataDir_ = std::filesystem::path("velmora-data");
    }
}

Paths& Paths::shared() {
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static Paths* paths = new Paths;
    return *paths;
}

void Paths::reset() {
    // Assigns into the existing object, so references already taken from shared() stay valid and
    // see the defaults.
    shared() = Paths();
}

std::optional<std::filesystem::path> Paths::resource(std::string_view name) const {
    if (!isSafeRelativePath(name)) {
        return std::nullopt;
    }
    return bundleDir_ / std::string(name);
}

std::optional<std::filesystem::path> Paths::existingResource(std::string_view name,
                                                             std::string_view type) const {
    std::string full(name);
    if (!type.empty()) {
        full += ".";
        full += type;
    }
    auto path = resource(full);
    std::error_code ec;
    // The error_code form answers false instead of throwing; a folder of that name also gives
    // nullopt.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> Paths::document(std::string_view name) const {
    if (!isSafeRelativePath(name)) {
        return std::nullopt;
    }
    return documentsDir() / std::string(name);
}

bool Paths::ensureDataDirs() const {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    // A data folder that already exists is no error here.
    if (ec) {
        logLine("Paths", "cannot create %s: %s", dataDir_.c_str(), ec.message().c_str());
        return false;
    }
    // The documents folder holds only the pictures a user picked: one that cannot be made or
    // searched (a link to itself, a folder on a drive not mounted) costs those, not the launch.
    std::filesystem::create_directories(documentsDir(), ec);
    if (ec)
        logLine("Paths",
                "cannot create %s (%s): the pictures picked for the cards and the wallpaper are not "
                "kept",
                documentsDir().c_str(), ec.message().c_str());
    return true;
}

}  // namespace platform
