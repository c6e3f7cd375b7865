// The application's host program on Linux. Headless (HeadlessHost) it launches the application
// delegate (the board controller restores the saved game or starts the current game number),
// optionally starts another game, plays a touch script, runs the run loop on a virtual clock for a
// while, writes a PNG snapshot of the table and saves as the application does when it quits, so the
// next run restores where this one left. In a desktop window (WindowHost) the same runs on the real
// clock. The engine's application starts the engine's surface on the table's GL view and runs the
// menus there, so its frames show in the window and in the snapshots. --batch runs the rules' batch
// player instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/HeadlessHost.h"
#include "app/Options.h"
#include "app/WindowHost.h"
#include "autoplay/BatchPlayer.h"
#include "engine/audio/SoundLoading.h"
#include "engine/platform/FileUtilsApple.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/graphics/Image.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/sdl/SdlWindow.h"

namespace {

// A touch script larger than this is not a script someone wrote (its steps are bounded too).
constexpr std::uintmax_t kMaxScriptBytes = 1 << 20;

// A script file's text; nullopt, with the message printed, when it cannot be read or is too large.
std::optional<std::string> readScript(const std::string& path) {
    if (path.empty())
        return std::string();
    auto text = platform::readRegularFile(path, kMaxScriptBytes);
    if (!text && text.refusal == platform::ReadRefusal::TooLarge)
        std::fprintf(stderr, "velmora: the script %s is larger than 1 MB\n", path.c_str());
    else if (!text)
        std::fprintf(stderr, "velmora: %s\n", text.error.c_str());
    return std::move(text.bytes);
}

// The engine's file layer and sound lookup read the same bundle and write under the same data
// folder; the board opens the store itself from the bundle's seed, a seed of our own goes first.
bool prepareData(const Options& options) {
    auto& paths = platform::Paths::shared();
    if (!paths.ensureDataDirs())
        return false;
    // The engine's platform half is installed once, here at start-up, before anything of the
    // engine runs.
    engine::FileUtilsApple::setBundlePath(paths.bundleDir().string());
    engine::FileUtilsApple::setDataPath(paths.dataDir().string());
    engine::FileUtilsApple::install();
    // Sound files named by a relative path are looked up in the same bundle.
    engine::audio::CDUtilities::setResourceDirectory(paths.bundleDir().string());
    // The bundle's pictures as the table last showed them (the wallpaper, the cards at their
    // size), so a launch draws its first frame without decoding and scaling them again.
    platform::Image::setScaledCopyFolder((paths.cachesDir() / "pictures").string());
    if (!options.backendSeed.empty()) {
        auto& store = platform::ObjectStore::shared();
        if (!store.open(paths.dataDir() / "backend.sqlite",
                        platform::ServiceSettings::fromPreferences(platform::Preferences::standard()),
                        options.backendSeed))
            std::fprintf(stderr, "velmora: the backend is unavailable: %s\n", store.lastError().c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A quit signal that comes while the program starts is the window's quit, not its end.
    catchQuitSignals();
    const ParsedOptions parsed =
        parseOptions(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
    if (parsed.error) {
        std::fprintf(stderr, "velmora: %s\n", parsed.error->c_str());
        return 2;
    }
    const Options& options = parsed.options;
    switch (options.mode) {
        case Options::Mode::Help:
            std::puts(optionsHelp().c_str());
            return 0;
        case Options::Mode::Batch:
            releaseQuitSignals();
            return runBatchPlayer(options.batch);
        default:
            break;
    }
    std::string error;
    if (!applyDeviceOptions(options, platform::DeviceProfile::current(), &error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    if (options.mode == Options::Mode::BareStart) {
        releaseQuitSignals();
        return bareStart();
    }
    // The environment (VELMORA_DATA_DIR, VELMORA_BUNDLE_DIR) sets the defaults; options override it.
    auto& paths = platform::Paths::shared();
    if (!options.dataDir.empty())
        paths.setDataDir(options.dataDir);
    if (!options.bundleDir.empty())
        paths.setBundleDir(options.bundleDir);
    auto scriptText = readScript(options.script);
    auto thenText = scriptText ? readScript(options.thenScript) : std::nullopt;
    if (!scriptText || !thenText)
        return 2;
    if (!prepareData(options))
        return 1;
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool windowed = options.window == Options::Window::Open ||
                          (options.window == Options::Window::Auto && hasDisplay && !options.asksHeadless());
    if (windowed)
        return WindowHost(options, std::move(*scriptText), std::move(*thenText)).run();
    releaseQuitSignals();
    return HeadlessHost(options, std::move(*scriptText), std::move(*thenText)).run();
}
