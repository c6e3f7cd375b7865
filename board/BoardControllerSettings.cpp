// The saved game and the settings: writeStats saves statistics, the game in progress (a file of its
// own) and every setting, and saveGameSoon the same a few seconds after play; loadGameFromDefaults
// reads them back at start-up and restores the game. Also the
// toggles of the option menus and activation.
#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/CustomImages.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/SaveOnMain.h"
#include "board/SavedGameFile.h"
#include "board/ScoreLayer.h"
#include "board/StatTracking.h"
#include "board/WeakCallback.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {
// Where an older build kept a saved game that could not be read, inside the settings: moved to a
// file of its own at the next launch.
constexpr const char* kCorruptGameKey = "currentGame.corrupt";
// Where an older build kept the game in progress, inside the settings: read when there is no file
// of the game, and removed by the next save, which writes the file.
constexpr const char* kSettingsGameKey = "currentGame";
}  // namespace

void BoardController::writeStats() {
    writeStatsSoon();
    // Waits for the game's file too (the save model, SaveQueue.h): the program may be ended
    // without a word once it is in the background.
    prefs().synchronize();
    takeSaveReports();
}

void BoardController::saveGameSoon() {
    if (saveTimer_ || !statTracker_)
        return;
    // Counted from the first move not yet saved, so steady play is saved every few seconds too.
    saveTimer_ = platform::RunLoop::main().scheduleTimer(kSaveAfterPlaySeconds, false,
                                                         whileAlive(this, [this](platform::Timer&) {
                                                             saveTimer_.reset();
                                                             saveEverything(false);
                                                             prefs().synchronizeSoon();
                                                         }));
}

void BoardController::saveEverything(bool now) {
    if (statTracker_)
        statTracker_->writeStats();
    auto& p = prefs();
    auto g = game();
    // A finished game is not kept to be played on: the next launch deals the game afresh.
    if (g && gameFinished()) {
        platform::SaveQueue::shared().remove(savedgame::file());
    } else if (g) {
        // Written before the settings: a crash between the two leaves a game that names its number.
        size_t leftOut = 0;
        auto bytes = savedgame::encode(currentGameNumber_, g, &leftOut,
                                       savedLeftOutOf_.lock() == g ? savedLeftOut_ : 0);
        savedLeftOut_ = leftOut;
        savedLeftOutOf_ = g;
        // A write that fails is said once (noteSaveReport, through the save thread's observer).
        if (!bytes.empty())
            platform::SaveQueue::shared().write(savedgame::file(), std::move(bytes));
    }
    // A finished game's copy an older build kept in the settings goes with its file (an unfinished
    // one leaves them once its own file is known written: loadGameFromDefaults).
    if (g && gameFinished())
        p.remove(kSettingsGameKey);
    storeSettings();
    writeMultiPlayerDefaults(now);
}

void BoardController::storeSettings() {
    auto& p = prefs();
    p.setBool("menuAtTop", menuAtTop_);
    p.setBool("longAnimations", longAnimations_);
    p.setBool("rightHanded", rightHanded_);
    p.setBool("soundMuted", soundMuted_);
    p.setBool("scoreDisabled", scoreDisabled_);
    p.setInt("gamerev", kSavedGameRevision);
    p.setBool("hintsDisabled", hintsDisabled_);
    p.setBool("autoplayDisabled", autoplayDisabled_);
    // Saved with the rest: the first launch turns it on without the options panel, and a start
    // that found no value would turn it off again (and space the piles differently).
    p.setBool("cardRevealsPickup", cardRevealsPickup_);
    p.setInt("timeForGame", timeForGame_);
    p.setInt("deckChoice", deckChoice_);
    p.setInt("cardBackChoice", cardBackChoice_);
    p.setInt("currentVersion", kSavedGameVersion);
    p.setInt("currentGameNumber", currentGameNumber_);
    p.setInt("wallpaperChoice", wallpaperChoice_);
    // Stored inverted, so an absent key means badges on.
    p.setBool("badgesOn", !badgesOn_);
    p.setInt("startingMoney", startingMoney_);
    p.setInt("randomOffset", randomOffset_);
}

void BoardController::keepCorruptSavedGame(const std::vector<uint8_t>& data, bool inFile,
                                           const std::string& reason) {
    std::string error;
    auto kept = inFile ? platform::moveAside(savedgame::file(), &error) : savedgame::keepAside(data, &error);
    if (!kept) {
        platform::logLine("board", "the saved game cannot be restored (%s), nor kept aside: %s",
                          reason.c_str(), error.c_str());
        return;
    }
    platform::logLine("board", "the saved game cannot be restored (%s); it is kept as %s", reason.c_str(),
                      kept->c_str());
    savedGameKeptAs_ = *kept;
    if (!inFile) {
        auto& p = prefs();
        p.remove(kSettingsGameKey);
        p.synchronizeSoon();
    }
}

namespace {
// The temporary files that saves an earlier run did not finish left beside the user's files (the
// settings clear their own as they load): the game's, the pictures picked, the cloud copy of the
// poker record.
void clearInterruptedSaves() {
    auto& paths = platform::Paths::shared();
    std::vector<std::filesystem::path> files{savedgame::file(), paths.documentsDir() / kCustomCardBackFile,
                                             paths.documentsDir() / kCustomWallpaperFile,
                                             paths.dataDir() / "CloudKeyValueStore.plist"};
    // The scaled copies of pictures, one file a picture: each name a temporary file was made for.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(paths.cachesDir() / "pictures", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const auto at = name.rfind(".tmp-"); at != std::string::npos && at > 0)
            files.push_back(it->path().parent_path() / name.substr(0, at));
    }
    for (const auto& file : files) {
        if (const auto leftovers = platform::removeLeftoverTemporaryFiles(file); !leftovers.empty())
            platform::logLine("board",
                              "removed %zu temporary file(s) that an interrupted save left, such as %s",
                              leftovers.size(), leftovers.front().c_str());
    }
}
}  // namespace

// The launch's restore, in steps: the settings, the games older builds kept in them, the looks of a
// first launch, then the game in progress read (savedgame::read) and laid on the table, or kept
// aside when refused. The game's file speaks for itself: it is read whatever became of the settings.
bool BoardController::loadGameFromDefaults() {
    clearInterruptedSaves();
    readSettings();
    keepAsideGameRefusedEarlier();
    auto& p = prefs();
    const auto oldSave = p.dataForKey(kSettingsGameKey);  // the game as an older build kept it
    // The settings' version speaks for the settings alone: the game of another version's settings
    // (kept inside them) is set aside, and their game number is not taken; the game's own file names
    // its own game and is read whatever the settings say, or whether they are there at all.
    const bool settingsOfThisBuild = p.intForKey("currentVersion") == kSavedGameVersion;
    std::optional<std::vector<uint8_t>> settingsCopy = oldSave;
    if (!settingsOfThisBuild) {
        useFirstLaunchLooks();
        if (oldSave && p.loadResult() == platform::Preferences::LoadResult::Loaded) {
            keepCorruptSavedGame(*oldSave, false, "it was saved by another version");
            settingsCopy.reset();
        }
    }
    int number = settingsOfThisBuild ? p.intForKey("currentGameNumber") : 0;
    if (number == kTexasHoldEmGame || number == kTexasHoldEmProGame) {
        // The table's state lives in the settings; an old save leaves them over it too.
        if (settingsCopy)
            moveOldSaveToItsFile(number, *settingsCopy);
        if (startMultiplayerGame(number))
            return true;
        number = 0;
    }
    if (number < 0)
        return false;
    if (!IsValidGameNumber(number)) {
        // A number no version of the application writes: play game 0 rather than index past the table.
        platform::logLine("board", "stored game number %d is out of range; starting game 0", number);
        number = 0;
    }
    makeGameCurrent(number);
    auto read = savedgame::read(number, settingsCopy);
    if (read.from == savedgame::Read::From::Nothing)
        return false;
    if (read.pokerTable)
        return startMultiplayerGame(read.number);
    const bool inFile = read.from == savedgame::Read::From::File;
    if (read.refused()) {
        keepCorruptSavedGame(read.archive, inFile, read.refusal);
        return false;
    }
    if (read.number != currentGameNumber_)
        makeGameCurrent(read.number);
    if (!layRestoredGame(read.game)) {
        keepCorruptSavedGame(read.archive, inFile, "its board cannot be dealt");
        forceStart_ = true;
        return false;
    }
    if (settingsCopy)
        moveOldSaveToItsFile(read.number, read.archive);
    restoredWithoutSettings_ = !settingsOfThisBuild;
    return true;
}

void BoardController::readSettings() {
    auto& p = prefs();
    menuAtTop_ = p.boolForKey("menuAtTop");
    longAnimations_ = p.boolForKey("longAnimations");
    rightHanded_ = p.boolForKey("rightHanded");
    soundMuted_ = p.boolForKey("soundMuted");
    scoreDisabled_ = p.boolForKey("scoreDisabled");
    hintsDisabled_ = p.boolForKey("hintsDisabled");
    autoplayDisabled_ = p.boolForKey("autoplayDisabled");
    gameScale_ = p.intForKey("gameScale");
    if (gameScale_ < 1 || gameScale_ > 3)
        gameScale_ = 1;
    timeForGame_ = std::max(0, p.intForKey("timeForGame"));
    cardRevealsPickup_ = p.boolForKey("cardRevealsPickup");

    randomOffset_ = p.intForKey("randomOffset");
    if (randomOffset_ <= 0)
        randomOffset_ = platform::RandomSource::shared().next();
    randomOffset_ = randomOffset_ / 10 * 10;

    deckChoice_ = p.intForKey("deckChoice");
    cardBackChoice_ = p.intForKey("cardBackChoice");
    wallpaperChoice_ = p.intForKey("wallpaperChoice");
    badgesOn_ = !p.boolForKey("badgesOn");
    startingMoney_ = p.int64ForKey("startingMoney");
    loadMultiPlayerDefaults();
    // The faces of the style are loaded after the launch's first frame (gameDidLoad).
    PlayingCard::setCardStyle(deckChoice_);
}

void BoardController::useFirstLaunchLooks() {
    // First launch, settings lost, or an older layout: phones get the bigger faces and the plain back.
    if (!platform::DeviceProfile::current().isTablet() && deckChoice_ == 0) {
        deckChoice_ = 3;
        cardBackChoice_ = 2;
        PlayingCard::setCardStyle(3);
    }
    cardRevealsPickup_ = true;
}

void BoardController::keepAsideGameRefusedEarlier() {
    auto& p = prefs();
    auto old = p.dataForKey(kCorruptGameKey);
    if (!old)
        return;
    std::string error;
    auto kept = savedgame::keepAside(*old, &error);
    if (!kept) {
        platform::logLine("board", "the saved game the settings kept aside stays there: %s", error.c_str());
        return;
    }
    platform::logLine("board", "the saved game the settings kept aside is now kept as %s", kept->c_str());
    earlierGameKeptAs_ = *kept;
    p.remove(kCorruptGameKey);
    p.synchronizeSoon();
}

void BoardController::moveOldSaveToItsFile(int number, const std::vector<uint8_t>& archive) {
    // A file of the game is newer than the settings' copy (written by this build), or just read.
    std::error_code ec;
    if (std::filesystem::exists(savedgame::file(), ec)) {
        dropOldSave("the game has its own file");
        return;
    }
    // The settings keep their copy until the file is known written (nothing waits for it); a later
    // save of the game that took the write's place leaves it to the next launch, which finds the
    // file.
    writeReportingOnMain(savedgame::file(), savedgame::frame(number, archive),
                         whileAlive(this, [this](const platform::SaveReport& report) {
                             if (report.written())
                                 dropOldSave("it is now in its own file");
                             else if (report.outcome == platform::SaveOutcome::Failed)
                                 platform::logLine(
                                     "board",
                                     "the game an older build kept in the settings stays there: its own file "
                                     "cannot be written (%s)",
                                     report.error.c_str());
                         }));
}

void BoardController::dropOldSave(const char* why) {
    platform::logLine("board", "the game an older build kept in the settings leaves them: %s", why);
    prefs().remove(kSettingsGameKey);
    prefs().synchronizeSoon();
}

bool BoardController::layRestoredGame(const std::shared_ptr<Game>& saved) {
    oldGame_ = true;
    setRestoredBoardInvalid(false);
    removeObservers();
    contentView_->setGame(saved, sCurrentGameName());
    if (restoredBoardInvalid()) {
        // A well-formed archive whose board cannot be dealt: the half-restored game on the table is
        // replaced by a fresh deal without asking.
        oldGame_ = false;
        return false;
    }
    saved->setScore(statTracker_ ? statTracker_->getStat(StatTracking::kScore) : 0);
    // A game saved after its win keeps its win: not counted or shown again.
    winRecorded_ = saved->winner() != nullptr;
    playedWinSong_ = winRecorded_;
    gameLost_ = false;
    addObservers();
    // The restored game's bar shows "0" until the clock's first tick, also after a turn.
    shownScore_ = ShownScore{};
    addMenuBar();
    saved->undoActionFinished();
    oldGame_ = false;
    if (restoredBoardInvalid())
        return false;
    // Under way again if its start was counted (a deal restarted or undone to its first move too); a
    // game saved before the mark was kept counts as started once past its deal.
    const auto mark = saved->valueForKey(kStartCountedKey);
    gameStarted_ = mark ? *mark == ExtraValue{int64_t{1}} : saved->currentTurnNo() > 1;
    if (gameStarted_)
        markStartCounted();
    gameWon_ = winRecorded_;
    updateCanPlay();
    return true;
}

void BoardController::toggleScale() {
    int scale = gameScale_ < 1 ? 1 : gameScale_;
    gameScale_ = scale % 3 + 1;
    prefs().setInt("gameScale", gameScale_);
    remakeGameView(false);
}

int BoardController::getGameScale() {
    if (gameScale_ == 0)
        gameScale_ = 1;
    return gameScale_;
}

void BoardController::setCardRevealsPickup(bool on) {
    cardRevealsPickup_ = on;
    prefs().setBool("cardRevealsPickup", on);
    prefs().synchronizeSoon();
}

void BoardController::setGameOrientation(int lock) {
    gameOrientationLock_ = lock != 0 ? (isPortrait_ ? 1 : 2) : 0;
    prefs().setInt("gameOrientationLock", gameOrientationLock_);
    prefs().synchronizeSoon();
    // A tablet held upside down and locked upright turns the right way up (the lock offers
    // portrait alone), once the options panel that asked is done.
    turnToAllowedOrientationSoon();
}

void BoardController::toggleScore() {
    scoreDisabled_ = !scoreDisabled_;
    if (bar_.scoreLabel)
        bar_.scoreLabel->setHidden(scoreDisabled_);
    writeStatsSoon();
}

void BoardController::toggleHints() {
    hintsDisabled_ = !hintsDisabled_;
    if (bar_.canIplay)
        bar_.canIplay->setHidden(hintsDisabled_);
    writeStatsSoon();
}

void BoardController::toggleAutoMove() {
    autoplayDisabled_ = !autoplayDisabled_;
    if (bar_.canAutoMove)
        bar_.canAutoMove->setHidden(autoplayDisabled_);
    writeStatsSoon();
}

void BoardController::toggleMute() {
    soundMuted_ = !soundMuted_;
    VUZAudioController::sharedInstance().setMute(soundMuted_);
    writeStatsSoon();
}

void BoardController::toggleBadges() {
    badgesOn_ = !badgesOn_;
    if (auto table = getTableLayer()) {
        SuspendImplicitAnimations();
        for (auto& layer : table->sublayers())
            if (auto deck = std::dynamic_pointer_cast<Deck>(layer))
                deck->showCount(badgesOn_);
        ResumeImplicitAnimations();
    }
    writeStatsSoon();
}

void BoardController::selectDeck(int choice) {
    if (choice == deckChoice_)
        return;
    deckChoice_ = choice;
    PlayingCard::setCardChoice(choice);
    if (auto table = getTableLayer()) {
        std::function<void(const std::shared_ptr<platform::Layer>&)> visit = [&](const auto& layer) {
            if (auto card = std::dynamic_pointer_cast<Card>(layer))
                card->resetFrontImage();
            for (auto& sub : layer->sublayers())
                visit(sub);
        };
        visit(table);
    }
    writeStatsSoon();
}

// A setting changed in play: the same save as writeStats, handed to the save thread without
// waiting (the program's end waits for it; a failure is said through the save thread's report).
void BoardController::writeStatsSoon() {
    if (saveTimer_) {
        saveTimer_->invalidate();
        saveTimer_.reset();
    }
    saveEverything(true);
    prefs().synchronizeSoon();
}
