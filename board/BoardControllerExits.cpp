// The ways out of a game under way: the question every start asks over a game whose start was
// counted and whose result was not (a solitaire game from its first move on, whatever turn it is
// on later; a hold'em hand the user is in), the words each question says, the one loss counted
// when it is left, the clock held while a question is up, and the deal a start option's seed
// names, dealt from the seed and kept so a later start with the same game and seed resumes that
// deal and any other asks first.
#include <algorithm>

#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/MenuSceneBridge.h"
#include "board/StatTracking.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "table/CardGame.h"
#include "table/Game.h"

namespace {
// The settings key of the last seeded deal: {"game": number, "seed": seed, "board": its first
// board}.
constexpr const char* kSeededDealKey = "seededDeal";

std::optional<BoardController::SeededDeal>& requestedDeal() {
    static std::optional<BoardController::SeededDeal> deal;
    return deal;
}

bool isHoldEmTable(const Game& game) {
    return game.className() == getMenuGameName(kTexasHoldEmGame) ||
           game.className() == getMenuGameName(kTexasHoldEmProGame);
}

// A game played against a countdown: its deal is not started again, its clock would not be.
bool isTimedGame(const Game& game) {
    const auto* cards = dynamic_cast<const CardGame*>(&game);
    return cards && cards->isTimed();
}

// The board of the deal, as its first turn recorded it; null before the first turn exists.
const std::string* dealtBoard(const Game& game) {
    return game.turns().size() > 1 && game.turns()[1] ? &game.turns()[1]->boardState() : nullptr;
}
}  // namespace

bool BoardController::gameUnderWay() const {
    auto current = game();
    if (!current)
        return false;
    if (isHoldEmTable(*current))
        return holdEmHandUnderWay();
    // A game at its deal is under way as well once its start was counted (restarted, or undone
    // back to its deal): leaving it counts it as much as leaving it a move later.
    return gameStarted_ && !gameFinished();
}

void BoardController::markStartCounted() {
    gameStarted_ = true;
    if (auto g = game())
        g->setValueForKey(kStartCountedKey, ExtraValue{int64_t{1}});
}

bool BoardController::asksForAnotherGame(int number) const {
    // A new deal of the game on the table (its redeal button, a seed's deal of it) is answered
    // by the new-deal-or-restart question: restarting instead is the player's other choice.
    return number != currentGameNumber_ || wantToStartChallengeGame_;
}

bool BoardController::askBeforeLeaving(int number) {
    auto current = game();
    // A game whose start was not counted (still at its first turn, a dead deal too) is replaced
    // without asking and counts nothing; a finished one (won, or lost on time) has been counted.
    if (!current || !gameUnderWay())
        return false;
    pendingGameNumber_ = number;
    if (isHoldEmTable(*current)) {
        // Between hands, or once the user's hand is counted (a fold), the table is left at once.
        // A hand cannot be dealt again, so the question offers no restart.
        askQuestion("banner_15.png", {kAbandonGameTag, kCancelNewGameTag});
        return true;
    }
    // Another game asked for is named and offered alone: a restart of the old deal would drop it. A
    // timed game offers no restart (its bar has none either): a new deal, or carry on.
    const bool newDealOrRestart = isPortrait_ && !asksForAnotherGame(number) && !isTimedGame(*current);
    // A dead deal (no move left) on its side is left at once. A poker grid's moves are not the move
    // search's (its bulb is hidden): it is never one, and asks as any game under way does.
    if (!canIMove_ && !current->isPokerGame()) {
        if (isPortrait_) {
            if (newDealOrRestart)
                askQuestion("banner_15.png", {kAbandonGameTag, kRestartDealTag, kCancelNewGameTag});
            else
                askQuestion("banner_15.png", {kAbandonGameTag, kCancelNewGameTag});
            return true;
        }
        countGameLeft();
        return false;
    }
    if (inChallengeGame_)
        askQuestion("banner_18.png", {kAbandonGameTag, kCancelNewGameTag});
    else if (newDealOrRestart)
        askQuestion("banner_15.png", {kAbandonGameTag, kRestartDealTag, kCancelNewGameTag});
    else
        askQuestion("banner_15.png", {kAbandonGameTag, kCancelNewGameTag});
    return true;
}

void BoardController::askToRestart() {
    // A lost game stays over (its cards have been thrown off the table): a restart would do
    // nothing, so it is not offered.
    if (gameLost_) {
        platform::logLine("board", "restart refused: the game is lost");
        return;
    }
    // Nor has a timed game a restart (its bar shows none).
    if (auto current = game(); current && isTimedGame(*current)) {
        platform::logLine("board", "restart refused: the game is timed");
        return;
    }
    askQuestion("banner_16.png", {kRestartDealTag, kCancelNewGameTag});
}

void BoardController::askQuestion(const std::string& header, const std::vector<int>& tags) {
    // Up before it shows: its words name the pending game, and the clock stops at once.
    questionUp_ = true;
    if (tags.size() == 3)
        menuSceneShowNewOrRedealDialog(header, tags[0], tags[1], tags[2]);
    else if (tags.size() == 2)
        menuSceneShowNewGameDialog(header, tags[0], tags[1]);
}

void BoardController::questionGone(bool cancelled) {
    questionUp_ = false;
    if (cancelled) {
        wantToStartChallengeGame_ = wantToStartWinnableGame_ = false;
        requestSeededDeal(std::nullopt);
    }
}

void BoardController::takeQuestionAway() {
    if (!questionUp_)
        return;
    platform::logLine("board", "the game ended under its question: the question goes unanswered");
    closeDialogAlert();
    menuSceneCloseGameDialog();
    questionGone(true);
}

BoardController::QuestionText BoardController::questionText(const std::vector<int>& tags) const {
    QuestionText text;
    if (tags.empty())
        return text;
    const bool restartOnly = tags.front() == kRestartDealTag;
    const bool offersRestart = std::find(tags.begin(), tags.end(), kRestartDealTag) != tags.end();
    // A money game's restart stakes the deal again (the stake put in at its start, once more).
    std::string stake;
    if (offersRestart && isCashGame() && startingMoney_ < 0)
        stake = cashString(-startingMoney_);
    if (restartOnly) {
        text.message =
            stake.empty()
                ? "The deal starts again from its first move. Nothing is counted as a loss."
                : "The deal starts again for a new stake of " + stake + ". Nothing is counted as a loss.";
        return text;
    }
    if (offersRestart) {
        text.newDealNote = "A new deal counts this game as a loss.";
        text.restartNote = stake.empty() ? "Restarting this deal counts nothing."
                                         : "Restarting counts nothing but stakes " + stake + " again.";
        return text;
    }
    auto current = game();
    const bool hand = current && isHoldEmTable(*current);
    const std::string name = getHumanGameName(pendingGameNumber_);
    std::string asked;
    if (wantToStartChallengeGame_)
        asked = "Start the daily challenge, " + name + "?";
    else if (pendingGameNumber_ != currentGameNumber_)
        asked = "Start " + name + "?";
    else
        asked = "Start a new deal of " + name + "?";
    text.message = asked + (hand ? " The hand under way will count as a loss."
                                 : " The game under way will count as a loss.");
    return text;
}

void BoardController::countGameLeft() {
    auto current = game();
    if (current && isHoldEmTable(*current)) {
        if (holdEmHandUnderWay())
            countHandResult(StatTracking::kGamesLost);
        return;
    }
    // A game that was never counted started, or has been counted finished, counts nothing here.
    if (statTracker_ && gameUnderWay())
        statTracker_->incStat(StatTracking::kGamesLost);
}

// ---- Seeded deals --------------------------------------------------------------------------------

void BoardController::requestSeededDeal(std::optional<SeededDeal> deal) {
    requestedDeal() = deal;
}

void BoardController::seedRequestedDeal(int number) {
    // The seed fixes the deal itself, not the shuffles from the launch on: whatever the launch
    // shuffled or drew before (a saved game restored, a deal laid and replaced), the seed's deal of
    // a game is the same deal, its random draws (Good Measure's aces) included. Seeded as the host
    // seeds both sources before the launch.
    const auto& wanted = requestedDeal();
    if (!wanted || (wanted->number >= 0 && wanted->number != number))
        return;
    platform::ShuffleSource::shared().seed(wanted->seed);
    platform::RandomSource::shared().seed(static_cast<uint32_t>(wanted->seed));
}

void BoardController::noteSeededDeal() {
    auto& wanted = requestedDeal();
    if (!wanted || (wanted->number >= 0 && wanted->number != currentGameNumber_))
        return;
    const SeededDeal deal = *wanted;
    wanted.reset();
    auto g = game();
    const std::string* board = g ? dealtBoard(*g) : nullptr;
    // A winnable or challenge deal laid over the fresh one is not the seed's.
    if (!board || winnableGame_ || wantToStartWinnableGame_ || inChallengeGame_)
        return;
    platform::PlistValue::Dictionary record;
    record.emplace("game", platform::PlistValue(deal.number >= 0 ? deal.number : currentGameNumber_));
    record.emplace("seed", platform::PlistValue(static_cast<int64_t>(deal.seed)));
    record.emplace("board", platform::PlistValue(*board));
    prefs().set(kSeededDealKey, platform::PlistValue(std::move(record)));
}

bool BoardController::dealInPlayIsSeeded(int number, uint64_t seed) const {
    auto g = game();
    const std::string* board = g ? dealtBoard(*g) : nullptr;
    if (!board || number != currentGameNumber_)
        return false;
    // Whatever the settings hold there is only compared: a record of another shape names no deal.
    auto record = prefs().dictionaryForKey(kSeededDealKey);
    if (!record)
        return false;
    auto field = [&](const char* key) -> const platform::PlistValue* {
        auto it = record->find(key);
        return it == record->end() ? nullptr : &it->second;
    };
    const auto* game = field("game");
    const auto* seeded = field("seed");
    const auto* dealt = field("board");
    return game && game->asInteger() && *game->asInteger() == number && seeded && seeded->asInteger() &&
           static_cast<uint64_t>(*seeded->asInteger()) == seed && dealt && dealt->asString() &&
           *dealt->asString() == *board;
}
