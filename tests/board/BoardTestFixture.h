// Shared set-up for the board tests that launch the whole application: a temporary data folder,
// the built bundle, a chosen device, fresh program-wide state, fixed seeds and a virtual clock.
// Header-only; each test file derives its own fixture and adds what it alone needs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>

#include "board/BoardController.h"
#include "board/LayoutScale.h"
#include "board/MenuSceneBridge.h"
#include "board/SavedGameFile.h"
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

// A setting that widens a check (VELMORA_FITS_FULL, VELMORA_TURNS_FULL): on when set to anything
// but empty or "0".
inline bool settingIsOn(const char* name) {
    const char* value = getenv(name);
    return value && *value && std::string(value) != "0";
}

// The object's own class, not that of the pointer it was reached through. Taking a reference
// keeps a call (a smart pointer's *) out of typeid's operand, which is evaluated there.
template <class U>
const std::type_info& classOf(const U& object) {
    return typeid(object);
}

// The program-wide singletons and flags a launch touches, back to their first state, so no test
// depends on the order the tests run in.
inline void resetBoardProgramState() {
    // A save still on its way lands before the data folder changes or goes.
    platform::SaveQueue::shared().waitUntilDone();
    savedgame::resetFileBudget();
    platform::Launch::reset();
    platform::Transaction::reset();
    platform::NotificationCenter::resetDefault();
    platform::Analytics::resetShared();
    platform::ObjectStore::resetShared();
    platform::StoreReview::reset();
    platform::Preferences::resetStandard();
    SignedPreferences::resetForTests();
    MenuSceneRecorder::shared().clear();
    MenuSceneRecorder::shared().setRecording(true);  // the tests read the bridge calls
    VUZAudioController::resetShared();
    BitHolder::resetForNewUndos();
    setRestoredBoardInvalid(false);
    setCardMoveAnimating(false);
    LayoutScale::reset();
    BoardController::requestSeededDeal(std::nullopt);
}

// The application's launch as a host makes it: launched, then its first frame shown, which lets
// what the launch put off until after that frame (the store's whole check, the card faces, the
// sound files, the engine's start, the menus' pictures, the audio device) run on the clock's next
// steps. False when the launch failed.
[[nodiscard]] inline bool launchWithFirstFrame(VLSAppDelegate& delegate) {
    if (!delegate.didFinishLaunching())
        return false;
    platform::Launch::firstFrameShown();
    return true;
}

class BoardTestFixture : public ::testing::Test {
  protected:
    // Call first from SetUp; `name` tells the temporary data folders of each test file apart.
    void setUpBoard(const std::string& name, platform::DeviceProfile device, bool landscape = true) {
        std::string tmpl = "/tmp/" + name + "-XXXXXX";
        dir = mkdtemp(tmpl.data());
        platform::Paths::shared().setDataDir(dir);
        platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR);
        useDevice(device, landscape);
        resetProgramState();
        useEmptyBackend();
        platform::RandomSource::resetShared();
        platform::ShuffleSource::shared().seed(7);
        BoardController::setSeedsRandomFromEntropy(false);
    }
    void TearDown() override {
        delegate.reset();
        resetProgramState();
        GameRegistry::reset();
        platform::ArchiveRegistry::shared().clear();
        platform::DeviceProfile::reset();
        platform::Paths::reset();
        std::filesystem::remove_all(dir);
    }
    // The board tests start from an empty backend (no message of the day, no pools, no daily
    // challenges); a test that wants a backend opens its own store. Call again after a reset.
    void useEmptyBackend() {
        ASSERT_TRUE(platform::ObjectStore::shared().open(
            dir / "empty-backend.sqlite", platform::ServiceSettings::defaults(), dir / "no-seed.plist"));
    }
    // A file whose tests leave more program-wide state behind resets that here as well.
    virtual void resetProgramState() { resetBoardProgramState(); }
    // What a new process starts from: fresh program-wide state on the empty backend. (Without the
    // empty backend the next launch seeds the bundle's full one, which costs about a second a
    // launch in the sanitizer build.)
    void newProcess() {
        resetProgramState();
        useEmptyBackend();
    }

    static void useDevice(platform::DeviceProfile device, bool landscape) {
        device.orientation =
            landscape ? platform::Orientation::LandscapeLeft : platform::Orientation::Portrait;
        platform::DeviceProfile::setCurrent(device);
    }

    platform::ScopedVirtualClock clock;
    std::filesystem::path dir;
    std::unique_ptr<VLSAppDelegate> delegate;
};
