// Start-up: the one-time sequence run when the board is first shown, the layout scale and the
// reaction to network changes.
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/SignedPreferences.h"
#include "board/StatTracking.h"
#include "board/WeakCallback.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {
bool& seedsFromEntropy() {
    static bool on = true;
    return on;
}

// What this launch found damaged among the user's own files and kept aside, in one message; empty
// when nothing was.
std::string damagedFilesReport(const std::filesystem::path& savedGame,
                               const std::filesystem::path& earlierGame, bool restoredWithoutSettings) {
    std::string report;
    auto add = [&report](const std::string& sentence) {
        if (!report.empty())
            report += "\n\n";
        report += sentence;
    };
    if (!savedGame.empty())
        add("The game in progress could not be restored, so a new game was dealt; it was kept as " +
            savedGame.string() + ".");
    if (!earlierGame.empty())
        add("A saved game an earlier version could not restore was kept as " + earlierGame.string() + ".");
    auto& settings = platform::Preferences::standard();
    if (auto kept = settings.corruptCopy()) {
        add("Your settings file could not be read, so statistics, money and settings start afresh. "
            "The damaged file was kept as " +
            kept->string() + ".");
    } else if (settings.loadResult() == platform::Preferences::LoadResult::Unreadable) {
        add("Your settings file could not be read, so statistics, money and settings start afresh for "
            "now; the file is left as it is.");
    } else if (restoredWithoutSettings &&
               settings.loadResult() == platform::Preferences::LoadResult::Missing) {
        add("Your settings file was missing, so statistics, money and settings start afresh; the game in "
            "progress was restored from its own file.");
    }
    const auto& store = platform::ObjectStore::shared().setAsideFile();
    if (!store.empty())
        add("The file of best scores and added deals could not be used, so a fresh one was made. "
            "The old file was kept as " +
            store.string() + ".");
    return report;
}
}  // namespace

void BoardController::setSeedsRandomFromEntropy(bool on) {
    seedsFromEntropy() = on;
}

void BoardController::viewDidAppear() {
    if (!statTracker_)
        gameDidLoad();
    if (wallpaperChoice_ >= 0 && wallpaperChoice_ <= 3)
        startMovie(wallpaperChoice_);
}

void BoardController::gameDidLoad() {
    if (statTracker_ || !contentView_)
        return;
    // 1. The table's random helpers draw from random(), seeded once per run.
    if (seedsFromEntropy())
        platform::RandomSource::shared().seedFromEntropy();
    // 2. The configuration arrives from the backend later.
    configuration_.clear();
    // A save that cannot be written is said on screen (noteSaveReport).
    watchSaves();

    // 3-5. The backend, analytics and crash reporting, then the (single, anonymous) user.
    auto settings = platform::ServiceSettings::fromPreferences(prefs());
    auto& paths = platform::Paths::shared();
    auto& store = platform::ObjectStore::shared();
    if (!store.isOpen()) {
        // The whole file is checked after the first frame, before any request reads it.
        auto seed = paths.existingResource("backendSeed", "plist");
        if (!store.open(paths.dataDir() / "backend.sqlite", settings,
                        seed ? *seed : paths.bundleDir() / "backendSeed.plist",
                        platform::StoreCheck::Deferred))
            platform::logLine("board", "the backend is unavailable: %s", store.lastError().c_str());
    }
    platform::Launch::noteStep("store");
    platform::Analytics::shared().configure(paths.dataDir() / "analytics.log");
    store.enableRevocableSessions();
    store.enableAutomaticUser();
    store.setDefaultPublicReadWrite(true);

    // 6-7. Fresh challenge slots, then the stored friend-challenge lists.
    challenges_ = {};
    getPersonalChallenges();
    getReceivedChallenges();
    // 8. The statistics store, then the configuration.
    statTracker_ = std::make_unique<StatTracking>();
    loadGameConfig();

    // 9. Orientation of the board.
    platform::Rect frame = contentView_->frame();
    isPortrait_ = frame.size.height > frame.size.width;

    // 10. Statistics and the game clock (it runs for the life of the controller).
    setupStats();
    platform::Launch::noteStep("statistics");

    // 11-12. Defaults, wallpaper choice.
    prefs().registerDefaults(
        {{"currentGameNumber", platform::PlistValue(1)}, {"wallpaperChoice", platform::PlistValue(1)}});
    wallpaperChoice_ = prefs().intForKey("wallpaperChoice");
    // 13-14. The wallpaper and the custom card back.
    SuspendImplicitAnimations();
    applyWallpaper();
    ResumeImplicitAnimations();
    resetCustomImage();
    platform::Launch::noteStep("wallpaper");

    // 15. The signing secret of signed preference values (a setting with a fixed default).
    if (!SignedPreferences::hasSecret())
        SignedPreferences::setSecret(settings.signingSecret);

    // 16. The layout scale of every table layout.
    platform::Rect bounds = contentView_->bounds();
    LayoutScale::compute(bounds.size.width, bounds.size.height);

    // 17-18. The table menus; no previous game.
    menuController_ = std::make_unique<MenuController>();
    menuController_->setController(this);
    previousGameNumber_ = -1;

    // 19. The saved game, or the current game number afresh.
    SuspendImplicitAnimations();
    if (!loadGameFromDefaults())
        startGameNumber(currentGameNumber_);
    ResumeImplicitAnimations();
    // Whatever writes the settings before the first save (a reply, a getter, a kill after it) leaves
    // what the next launch needs: this build's version, the game shown, the looks a first launch
    // chose and the deals' offset.
    storeSettings();
    platform::Launch::noteStep("game");

    // 20. Sound: the mute setting now, the sounds after the first frame (loadAfterFirstFrame).
    VUZAudioController::sharedInstance().setMute(soundMuted_);

    // 21. The game clock may count from now on.
    appIsActive_ = true;

    // 23. Network changes.
    reachability_ = std::make_unique<platform::Reachability>(platform::Reachability::forInternetConnection());
    networkObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Reachability::kChangedNotification, reachability_.get(),
        [this](const platform::Notification&) { checkNetworkStatus(); });
    reachability_->startNotifier();

    // 24-25.
    doneWithInit_ = true;
    menuSceneResetForOrientation();

    loadAfterFirstFrame();
}

// What the first frame does not show, loaded after it (in this order): the store's check of its
// whole file, the card style's other faces and the sound files.
void BoardController::loadAfterFirstFrame() {
    // A damaged settings file or store was kept aside and replaced: said once, in one alert, so the
    // user does not take their statistics and money at zero for a first launch (reportDamagedFiles).
    // The store's whole file is checked first, so a store damaged past its header is named too. A
    // configuration reply handled before this (a request answered early checks the store itself)
    // left the report due: it is queued now, behind a message of the day that reply queued.
    auto checkStore = [this] {
        platform::ObjectStore::shared().finishCheck();
        damagedFilesReport_ =
            damagedFilesReport(savedGameKeptAs_, earlierGameKeptAs_, restoredWithoutSettings_);
        if (damagedFilesReportDue_)
            platform::RunLoop::main().dispatchAsync(whileAlive(this, [this] { reportDamagedFiles(); }));
    };
    // The faces of the card style, so a missing one shows at once (the table's own are loaded).
    auto loadFacesAndSounds = [this] {
        PlayingCard::loadFaces();
        platform::Launch::noteStep("card_faces");
        loadSounds();
        platform::Launch::noteStep("sound_files");
    };
    platform::Launch::afterFirstFrame(0, whileAlive(this, checkStore));
    platform::Launch::afterFirstFrame(0, whileAlive(this, loadFacesAndSounds));
}

void BoardController::setupStats() {
    statTracker_->loadHighScores(GameDisplayNames());
    statTracker_->startTrackingStats();
    if (gameClock_)
        gameClock_->invalidate();
    gameClock_ =
        platform::RunLoop::main().scheduleTimer(1.0, true, [this](platform::Timer&) { secondTimer(); });
}

void BoardController::checkNetworkStatus() {
    if (!reachability_ || reachability_->currentStatus() == platform::Reachability::NotReachable)
        return;
    loadChallenges();
}

void BoardController::loadSounds() {
    auto path = platform::Paths::shared().existingResource("sounds", "plist");
    if (!path)
        return;
    std::string error;
    auto list = platform::readPropertyListFile(*path, &error);
    if (!list || !list->asDictionary()) {
        platform::logLine("board", "sounds.plist unreadable: %s", error.c_str());
        return;
    }
    auto& audio = VUZAudioController::sharedInstance();
    for (auto& [title, entry] : *list->asDictionary()) {
        auto file = entry.find("path");
        if (!file || !file->asString() || file->asString()->empty())
            continue;
        auto volume = entry.find("volume");
        audio.addNewPlayerWithTitle(title, *file->asString(),
                                    static_cast<float>(volume ? volume->toDouble().value_or(1) : 1));
    }
}
