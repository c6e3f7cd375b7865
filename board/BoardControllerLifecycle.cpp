// The game life cycle: starting a game by number (with the dialogs that protect a game under
// way), restarting a deal, watching the game for moves and its winner, the win sequence, the
// one-second game clock, the score text and the money texts.
#include <cmath>
#include <cstdio>
#include <mutex>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "board/StatTracking.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "poker/PokerBank.h"
#include "rules/SolitaireMinute.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

void BoardController::makeGameCurrent(int number) {
    // A hold'em hand left by any way that did not ask (the table started again) is lost, and
    // counted so under the table it was played at.
    if (holdEmHandUnderWay())
        countHandResult(StatTracking::kGamesLost);
    if (menuController_)
        menuController_->setCurrentChoice(number);
    currentGameNumber_ = number;
    // In the settings at once: a write of them before the game's next save (a setting changed, a
    // kill after it) names the game on the table.
    prefs().setInt("currentGameNumber", number);
    forceStart_ = false;
    takeAllowedShapeBeforeStart();
    if (statTracker_)
        statTracker_->setCurrentGame(getHumanGameName(number));
}

bool BoardController::gameFinished() const {
    auto g = game();
    return g && (g->winner() || gameLost_);
}

bool BoardController::isCashGame() const {
    auto g = game();
    return g && g->scoreType() == kScoreTypeCash;
}

void BoardController::startGameNumber(int number) {
    if (alertIsUp_)
        return;
    if (!IsValidGameNumber(number)) {
        platform::logLine("board", "no game numbered %d", number);
        return;
    }
    if (!contentView_)
        return;
    const bool holdEm = number == kTexasHoldEmGame || number == kTexasHoldEmProGame;
    // A missing rule class is refused here, before the game under way is asked about or counted,
    // rather than left to the board view's assertion.
    if (!GameRegistry::hasClass(getMenuGameName(number))) {
        if (holdEm)
            platform::logLine("board", "the poker table %d (%s) is not available", number,
                              getMenuGameName(number).c_str());
        else
            platform::logLine("board", "game %d (%s) is not available", number,
                              getMenuGameName(number).c_str());
        return;
    }
    if (!forceStart_ && askBeforeLeaving(number))
        return;
    if (holdEm) {
        forceStart_ = false;
        removeObservers();
        startMultiplayerGame(number);
        return;
    }

    challengeMoves_ = 0;
    timeForGame_ = 0;
    makeGameCurrent(number);
    gameStarted_ = false;
    winnableGame_ = false;
    winRecorded_ = false;
    gameWon_ = false;
    gameLost_ = false;
    canIMove_ = true;
    removeObservers();
    // A layer win sheet belongs to the won deal.
    if (menuController_)
        menuController_->dropWinSheet();
    VUZAudioController::sharedInstance().playTitle("Cards Dealt");

    SuspendImplicitAnimations();
    seedRequestedDeal(number);
    contentView_->startGameNamed(getMenuGameName(number));
    if (statTracker_)
        statTracker_->setStat(StatTracking::kScore, 0);
    if (auto g = game())
        g->setScore(0);
    if (isCashGame()) {
        VUZAudioController::sharedInstance().playTitle("Ante Up");
        startingMoney_ = game()->chipsIn();
    }
    if (!wantToStartChallengeGame_)
        inChallengeGame_ = false;
    addMenuBar();
    addObservers();
    // A challenge or winnable deal replaces the fresh deal.
    if (wantToStartChallengeGame_)
        reallyStartChallenge();
    else if (wantToStartWinnableGame_)
        reallyStartWinnable();
    updateGameScore();
    playedWinSong_ = false;
    ResumeImplicitAnimations();
    noteSeededDeal();
    // The fresh deal replaces the file of the game before it a few seconds on, as a move would: a
    // launch after a kill comes back to the deal on the table, not to the game left.
    saveGameSoon();
}

// startMultiplayerGame: BoardControllerPokerBar.cpp; askBeforeLeaving, countGameLeft and the seeded
// deals: BoardControllerExits.cpp.

void BoardController::messageBoxResponse(int tag) {
    // The answer closes its dialog (a board alert while no menu scene draws the dialogs). A dialog
    // answered any other way than a start started nothing: a challenge, winnable or seeded deal
    // waiting for that start must not land on the next game's table.
    closeDialogAlert();
    questionGone(tag != kAbandonGameTag);
    switch (tag) {
        case kRestartDealTag: {
            auto g = game();
            if (!g)
                break;
            // A lost game stays over (its cards have been thrown off the table): nothing to deal
            // again but a new game.
            if (gameLost_) {
                platform::logLine("board", "restart refused: the game is lost");
                break;
            }
            SuspendImplicitAnimations();
            dropEverything();
            // The table refuses while a card is in the air (an automatic-move chain): then
            // nothing was restarted, so no stake comes back and nothing is reset.
            if (!g->setCurrentTurnNo(1)) {
                ResumeImplicitAnimations();
                platform::logLine("board", "restart refused while a card is in flight");
                break;
            }
            g->undoActionFinished();
            // The deal starts again with its clock: the whole of it, standing until the first move.
            if (auto cards = std::dynamic_pointer_cast<CardGame>(g))
                cards->restartTimer();
            if (isCashGame()) {
                addToScore(startingMoney_, myIDString(), true);
                VUZAudioController::sharedInstance().playTitle("Coins Small");
            }
            if (statTracker_)
                statTracker_->setStat(StatTracking::kScore, g->score());
            if (inChallengeGame_) {
                challengeMoves_ = 0;
                refreshMoves();
            }
            g->setDeckIsDead(false);
            timeForGame_ = 0;
            if (!g->winner())
                winRecorded_ = false;
            ResumeImplicitAnimations();
            // The bar shows the board as it now stands (the dead-deck mark cleared).
            updateCanPlay();
            break;
        }
        case kAbandonGameTag:
            forceStart_ = true;
            countGameLeft();
            startGameNumber(pendingGameNumber_);
            break;
        default:
            break;
    }
}

void BoardController::redealHand() {
    // A new deal of a game under way goes through the new-game confirmation, which counts the
    // abandoned game as lost; a won game or one still at its first turn is dealt at once.
    inChallengeGame_ = false;
    if (winnableGame_ && gameIsWinnable(currentGameNumber_))
        startWinnable(currentGameNumber_);
    else
        startGameNumber(currentGameNumber_);
}

void BoardController::addObservers() {
    auto g = game();
    if (!g)
        return;
    removeObservers();
    observedGame_ = g;
    std::weak_ptr<Game> weak = g;
    observerIds_[1] = g->observeWinner([this, weak](const std::shared_ptr<Player>&) {
        if (auto observed = weak.lock())
            onGameChanged(observed);
    });
    observerIds_[0] = g->observeCurrentPlayer(
        [this, weak](const std::shared_ptr<Player>&) {
            if (auto observed = weak.lock())
                onGameChanged(observed);
        },
        /*initial=*/true);
}

void BoardController::removeObservers() {
    auto g = observedGame_.lock();
    if (g) {
        for (int& id : observerIds_)
            if (id)
                g->removeObserver(id);
    }
    observerIds_[0] = observerIds_[1] = 0;
    observedGame_.reset();
}

void BoardController::onGameChanged(const std::shared_ptr<Game>& g) {
    if (g != game())
        return;
    if (g->currentTurnNo() > 1 && !gameStarted_) {
        logEvent("game_started", {{"game", sCurrentGameName()}});
        markStartCounted();
        // A game already won (rebuilt or restored) stays won.
        gameWon_ = g->winner() != nullptr && winRecorded_;
        if (!oldGame_ && statTracker_)
            statTracker_->incStat(StatTracking::kGamesStarted);
    }
    if (statTracker_)
        statTracker_->setStat(StatTracking::kScore, g->score());
    updateCanPlay();
    // Saved a few seconds after play, so a crash or a power cut loses no more.
    if (doneWithInit_)
        saveGameSoon();
    if (inChallengeGame_) {
        ++challengeMoves_;
        refreshMoves();
    }
    if (!g->winner()) {
        // Undo past a win: the next win is a new one.
        winRecorded_ = false;
        return;
    }
    if (!winRecorded_)
        winSequence(g);
}

void BoardController::winSequence(const std::shared_ptr<Game>& g) {
    winRecorded_ = true;
    // A question about the game does not outlive it.
    takeQuestionAway();
    logEvent("game_win", {{"game", sCurrentGameName()}});
    dropEverything();
    if (bar_.canIRestart)
        bar_.canIRestart->setHidden(true);
    currentScore_ = getHighScoreText();
    updateGameScore();
    if (statTracker_) {
        const std::string& name = sCurrentGameNameHuman();
        if (g->score() > statTracker_->getHighScoreForGame(name))
            statTracker_->setHighScoreForGame(name, g->score());
        if (timeForGame_ < statTracker_->getBestTimeForGame(name))
            statTracker_->setBestTimeForGame(name, timeForGame_);
        if (g->realNumberOfMoves() < statTracker_->getBestMovesForGame(name))
            statTracker_->setBestMovesForGame(name, g->realNumberOfMoves());
    }
    gameWon_ = true;
    if (statTracker_)
        statTracker_->incStat(StatTracking::kGamesWon);
    if (!playedWinSong_) {
        VUZAudioController::sharedInstance().playTitle("Win Sound");
        playedWinSong_ = true;
    }
    if (bar_.canIUndo)
        bar_.canIUndo->setHidden(true);
    if (g->isPokerGame()) {
        // A finished Poker Solitaire grid scores itself; no win screen.
        pokerGameWon(g);
        platform::StoreReview::requestReview();
        return;
    }
    if (!g->isPokerGame()) {
        if (bar_.canAutoMove) {
            bar_.canAutoMove->setHidden(true);
            bar_.canAutoMove->setOpacity(0);
        }
        if (bar_.canIUndo)
            bar_.canIUndo->setOpacity(0);
    }
    if (inChallengeGame_) {
        char name[32];
        std::snprintf(name, sizeof name, "challenge_win_%d", challengeIndex_);
        logEvent(name, {{"game", sCurrentGameNameHuman()}});
        menuSceneShowChallengeWinMenu();
        inChallengeGame_ = false;
    } else {
        menuSceneShowWinMenu();
        if (showsLayerWinSheet_ && menuController_)
            menuController_->showWinSheet();
    }
    platform::StoreReview::requestReview();
}

void BoardController::secondTimer() {
    // What the save thread reported since: a save that failed is said (noteSaveReport).
    takeSaveReports();
    auto g = game();
    bool menuUp = menuController_ && menuController_->menuUp();
    // A question up holds the clock, the game's own countdown too (clockHeld).
    if (appIsActive_ && gameStarted_ && !alertIsUp_ && !questionUp_ && !gameWon_ && !menuUp && g) {
        if (statTracker_)
            statTracker_->incStat(StatTracking::kTimePlayed);
        ++timeForGame_;
        if (g->scoreType() == kScoreTypePoints && !g->winner()) {
            if (g->score() >= 10 && canIMove_)
                g->setScore(g->score() - 10);
            if (statTracker_)
                statTracker_->setStat(StatTracking::kScore, g->score());
        }
        updateGameScore();
    }
    // The timed games run their own countdown from this tick, on the main thread after this one.
    if (auto minute = std::dynamic_pointer_cast<SolitaireMinute>(g); minute && !questionUp_)
        platform::RunLoop::main().nextTurn([minute] { minute->secondTimer(); });
}

std::string BoardController::getHighScoreText() {
    if (!game())
        return "0";
    std::string text = statTracker_ ? statTracker_->stringForStat(StatTracking::kScore, isCashGame()) : "";
    currentScore_ = text.empty() ? "0" : text;
    return currentScore_;
}

int BoardController::getIntScore() const {
    return statTracker_ ? statTracker_->getStat(StatTracking::kScore) : 0;
}

void BoardController::logEvent(const std::string& name,
                               const std::map<std::string, std::string>& parameters) {
    platform::Analytics::shared().logEvent(name, parameters);
}

void BoardController::setCurrentGameNumber(int number) {
    previousGameNumber_ = currentGameNumber_;
    if (IsValidGameNumber(number))
        currentGameNumber_ = number;
}

std::string BoardController::cashString(int64_t amount) {
    return CashString(amount);
}

std::optional<std::string> BoardController::formatCurrencyValue(double x) {
    return FormatCurrencyValue(x);
}
