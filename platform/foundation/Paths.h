// Paths: where the application finds its resources (the bundle) and keeps user data.
// Standard library only. One process-wide instance, configured once at start-up from options and the
// environment (VELMORA_BUNDLE_DIR, VELMORA_DATA_DIR); tests point it at temporary folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Paths {
  public:
    // The process-wide instance. reset() returns it to the defaults read from the environment.
    static Paths& shared();
    static void reset();

    // Defaults: bundle from $VELMORA_BUNDLE_DIR, else the build tree's bundle; data from
    // $VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
    Paths();

    const std::filesystem::path& bundleDir() const { return bundleDir_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Folders inside the data folder, as the application's sandbox has them.
    std::filesystem::path documentsDir() const { return dataDir_ / "Documents"; }
    std::filesystem::path cachesDir() const { return dataDir_ / "Caches"; }
    std::filesystem::path preferencesFile() const { return dataDir_ / "Preferences.plist"; }

    void setBundleDir(std::filesystem::path dir) { bundleDir_ = std::move(dir); }
    void setDataDir(std::filesystem::path dir) { dataDir_ = std::move(dir); }

    // A resource in the bundle by relative name ("sounds.plist", "cards/back.png"). Refuses (nullopt)
    // names that are absolute or climb out of the bundle with "..". Does not check existence.
    std::optional<std::filesystem::path> resource(std::string_view name) const;
    // Same, with a separate type ("sounds", "plist"); answers nullopt when the file does not exist.
    std::optional<std::filesystem::path> existingResource(std::string_view name,
                                                          std::string_view type = {}) const;
    // A file in the documents folder, refusing names that would leave it.
    std::optional<std::filesystem::path> document(std::string_view name) const;

    // Creates the data and documents folders when missing; false (with a log line) when the data
    // folder cannot be made. A documents folder that cannot be made is one log line, and no failure:
    // it holds only the pictures a user picked.
    bool ensureDataDirs() const;

  private:
    std::filesystem::path bundleDir_;
    std::filesystem::path dataDir_;
};

// Answers whether name is a plain relative path that stays inside its base folder.
bool isSafeRelativePath(std::string_view name);

}  // namespace platform
