#pragma once
// The application as the board's benchmarks launch it: a fresh data folder of the benchmark's with
// the built bundle and an empty backend, one device, seeded shuffles; and everything program-wide
// it leaves behind put back afterwards, so the next launch starts as the first did.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "board/BoardController.h"
#include "board/LayoutScale.h"
#include "board/MenuSceneBridge.h"
#include "board/SignedPreferences.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "table/BitHolder.h"
#include "table/CardGame.h"
#include "table/Game.h"
#include "table/VUZAudioController.h"

namespace bench {

// The program-wide state a launch leaves behind, back to its first state for the next launch.
inline void resetProgramState() {
    platform::SaveQueue::shared().waitUntilDone();
    platform::Transaction::reset();
    platform::NotificationCenter::resetDefault();
    platform::Analytics::resetShared();
    platform::ObjectStore::resetShared();
    platform::StoreReview::reset();
    platform::Preferences::resetStandard();
    SignedPreferences::resetForTests();
    MenuSceneRecorder::shared().clear();
    VUZAudioController::resetShared();
    BitHolder::resetForNewUndos();
    setRestoredBoardInvalid(false);
    setCardMoveAnimating(false);
    LayoutScale::reset();
    platform::Launch::reset();
}

// A launch readied on `device` (on the virtual clock) in a new data folder named after the
// benchmark; launch() starts the application. `error` says what failed, if anything did.
struct BenchApp {
    std::filesystem::path dir;
    std::unique_ptr<VLSAppDelegate> delegate;
    std::string error;

    BenchApp(const std::string& name, const platform::DeviceProfile& device) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("velmora-bench-" + name + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            error = "no temporary folder";
            return;
        }
        dir = pattern;
        platform::RunLoop::main().useVirtualClock();
        resetProgramState();
        platform::Paths::shared().setDataDir(dir);
        platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR);
        platform::Paths::shared().ensureDataDirs();
        platform::DeviceProfile::setCurrent(device);
        platform::ShuffleSource::shared().seed(7);
        BoardController::setSeedsRandomFromEntropy(false);
        platform::ObjectStore::shared().open(dir / "backend.sqlite", platform::ServiceSettings::defaults(),
                                             dir / "no-seed.plist");
    }
    ~BenchApp() {
        if (delegate)
            delegate->applicationWillTerminate();
        delegate.reset();
        resetProgramState();
        GameRegistry::reset();
        platform::ArchiveRegistry::shared().clear();
        platform::DeviceProfile::reset();
        platform::Paths::reset();
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;

    // The application launched, up to its first frame (what the launch puts off after it waits).
    bool launch() {
        if (!error.empty())
            return false;
        delegate = std::make_unique<VLSAppDelegate>();
        if (!delegate->didFinishLaunching()) {
            error = "the application did not launch";
            return false;
        }
        return true;
    }
};

}  // namespace bench
