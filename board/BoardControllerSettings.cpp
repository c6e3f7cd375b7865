// The saved game and the settings: writeStats saves statistics, the game in progress (a file of its
// own) and every setting, and saveGameSoon the same a few seconds after play; loadGameFromDefaults
// reads them back at start-up and restores the game. Also the
// toggles of the option menus and activation.
#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/CustomImages.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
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
    if (saveTimer_) {
        saveTimer_->invalidate();
        saveTimer_.reset();
    }
    saveEverything(true);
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
    // The game lives in its own file: what an older build kept in the settings goes.
    p.remove(kSettingsGameKey);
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
    writeMultiPlayerDefaults(now);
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
        p.synchronize();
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

bool BoardController::loadGameFromDefaults() {
    clearInterruptedSaves();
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

    if (p.intForKey("currentVersion") != kSavedGameVersion) {
        // First launch or an older layout: phones get the bigger faces and the plain back.
        if (!platform::DeviceProfile::current().isTablet() && deckChoice_ == 0) {
            deckChoice_ = 3;
            cardBackChoice_ = 2;
            PlayingCard::setCardStyle(3);
        }
        cardRevealsPickup_ = true;
        makeGameCurrent(0);
        return false;
    }

    int number = p.intForKey("currentGameNumber");
    if (number == kTexasHoldEmGame || number == kTexasHoldEmProGame) {
        if (startMultiplayerGame(number))
            return true;
        number = 0;
    }
    if (number < 0)
        return false;
    if (!IsValidGameNumber(number)) {
        // A number no version of the application writes: play game 0 rather than index past the table.
        platform::logLine("board", "stored game number %d is out of range; starting game 0", number);
        makeGameCurrent(0);
        return false;
    }
    makeGameCurrent(number);
    const auto path = savedgame::file();
    // What an older build kept in the settings moves to a file of its own.
    if (auto old = p.dataForKey(kCorruptGameKey)) {
        std::string error;
        if (auto kept = savedgame::keepAside(*old, &error)) {
            platform::logLine("board", "the saved game the settings kept aside is now kept as %s",
                              kept->c_str());
            p.remove(kCorruptGameKey);
            p.synchronize();
        }
    }
    std::vector<uint8_t> data;
    std::error_code missing;
    const bool inFile = std::filesystem::exists(path, missing);
    if (inFile) {
        std::string error;
        std::optional<savedgame::Contents> contents;
        // Judged by its size before it is read.
        std::error_code ec;
        if (const auto size = std::filesystem::file_size(path, ec); !ec && size > savedgame::fileBudget())
            error = "a file of " + std::to_string(size) + " bytes, more than the " +
                    std::to_string(savedgame::fileBudget()) + " a saved game may take";
        else if (auto bytes = platform::readFile(path, &error))
            contents = savedgame::decode(*bytes, &error);
        if (!contents) {
            keepCorruptSavedGame({}, true, error);
            return false;
        }
        // The game's file is written before the settings: a game started just before a crash
        // names its own number where the settings still name the one before.
        if (contents->number != number && IsValidGameNumber(contents->number) &&
            contents->number != kTexasHoldEmGame && contents->number != kTexasHoldEmProGame)
            makeGameCurrent(contents->number);
        data = std::move(contents->archive);
    } else if (auto stored = p.dataForKey(kSettingsGameKey)) {
        data = std::move(*stored);  // saved by an older build, inside the settings
    }
    if (data.empty())
        return false;

    oldGame_ = true;
    setRestoredBoardInvalid(false);
    std::string error;
    auto object = platform::unarchiveObject(data, &error);
    auto saved = std::dynamic_pointer_cast<Game>(object);
    if (!saved) {
        oldGame_ = false;
        keepCorruptSavedGame(data, inFile, object ? "not a game" : error);
        return false;
    }
    if (saved->className() != sCurrentGameName() || !GameRegistry::hasClass(sCurrentGameName())) {
        // Another class than the stored number names: kept aside like any unreadable save, so the
        // next save does not overwrite the only copy.
        oldGame_ = false;
        keepCorruptSavedGame(data, inFile, "it is a " + saved->className() + ", not a " + sCurrentGameName());
        return false;
    }
    removeObservers();
    contentView_->setGame(saved, sCurrentGameName());
    if (restoredBoardInvalid()) {
        // A well-formed archive whose board cannot be dealt: kept aside like any unreadable save,
        // and the half-restored game on the table is replaced by a fresh deal without asking.
        oldGame_ = false;
        keepCorruptSavedGame(data, inFile, "its board cannot be dealt");
        forceStart_ = true;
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
    bool ok = !restoredBoardInvalid();
    if (ok) {
        gameStarted_ = true;
        gameWon_ = winRecorded_;
        updateCanPlay();
    } else {
        keepCorruptSavedGame(data, inFile, "its board cannot be dealt");
        forceStart_ = true;
    }
    oldGame_ = false;
    return ok;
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
    prefs().synchronize();
}

void BoardController::setGameOrientation(int lock) {
    gameOrientationLock_ = lock != 0 ? (isPortrait_ ? 1 : 2) : 0;
    prefs().setInt("gameOrientationLock", gameOrientationLock_);
    prefs().synchronize();
    // A tablet held upside down and locked upright turns the right way up (the lock offers
    // portrait alone), once the options panel that asked is done.
    turnToAllowedOrientationSoon();
}

void BoardController::toggleScore() {
    scoreDisabled_ = !scoreDisabled_;
    if (bar_.scoreLabel)
        bar_.scoreLabel->setHidden(scoreDisabled_);
    writeStats();
}

void BoardController::toggleHints() {
    hintsDisabled_ = !hintsDisabled_;
    if (bar_.canIplay)
        bar_.canIplay->setHidden(hintsDisabled_);
    writeStats();
}

void BoardController::toggleAutoMove() {
    autoplayDisabled_ = !autoplayDisabled_;
    if (bar_.canAutoMove)
        bar_.canAutoMove->setHidden(autoplayDisabled_);
    writeStats();
}

void BoardController::toggleMute() {
    soundMuted_ = !soundMuted_;
    VUZAudioController::sharedInstance().setMute(soundMuted_);
    writeStats();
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
    writeStats();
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
    writeStats();
}
