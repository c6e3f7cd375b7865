// The ways out of a game under way: the new-game question every start asks over a game in play
// (a solitaire game past its first move, a hold'em hand the user is in), the one loss counted
// when it is left, and the deal a start option's seed names, kept so a later start with the same
// game and seed resumes that deal and any other asks first.
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/MenuSceneBridge.h"
#include "board/StatTracking.h"
#include "platform/foundation/Preferences.h"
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

// The board of the deal, as its first turn recorded it; null before the first turn exists.
const std::string* dealtBoard(const Game& game) {
    return game.turns().size() > 1 && game.turns()[1] ? &game.turns()[1]->boardState() : nullptr;
}
}  // namespace

bool BoardController::askBeforeLeaving(int number) {
    auto current = game();
    // A finished game (won, or lost on time) has been counted: it is left without a question.
    if (!current || gameFinished())
        return false;
    if (isHoldEmTable(*current)) {
        // Between hands, or once the user's hand is counted (a fold), the table is left at once.
        // A hand cannot be dealt again, so the question offers no restart.
        if (!holdEmHandUnderWay())
            return false;
        menuSceneShowNewGameDialog("banner_15.png", kAbandonGameTag, kCancelNewGameTag);
        pendingGameNumber_ = number;
        return true;
    }
    // A game still at its first turn has not been counted started: it is replaced without asking
    // and counts nothing, a dead deal too.
    if (current->currentTurnNo() < 2)
        return false;
    if (!canIMove_) {
        if (isPortrait_) {
            menuSceneShowNewOrRedealDialog("banner_15.png", kAbandonGameTag, kRestartDealTag,
                                           kCancelNewGameTag);
            pendingGameNumber_ = number;
            return true;
        }
        countGameLeft();
        return false;
    }
    if (inChallengeGame_)
        menuSceneShowNewGameDialog("banner_18.png", kAbandonGameTag, kCancelNewGameTag);
    else if (isPortrait_)
        menuSceneShowNewOrRedealDialog("banner_15.png", kAbandonGameTag, kRestartDealTag, kCancelNewGameTag);
    else
        menuSceneShowNewGameDialog("banner_15.png", kAbandonGameTag, kCancelNewGameTag);
    pendingGameNumber_ = number;
    return true;
}

void BoardController::countGameLeft() {
    auto current = game();
    if (current && isHoldEmTable(*current)) {
        if (holdEmHandUnderWay())
            countHandResult(StatTracking::kGamesLost);
        return;
    }
    // A game that ended while the question was up (a timed game's clock ran out) has been counted.
    if (statTracker_ && current && !gameFinished())
        statTracker_->incStat(StatTracking::kGamesLost);
}

// ---- Seeded deals --------------------------------------------------------------------------------

void BoardController::requestSeededDeal(std::optional<SeededDeal> deal) {
    requestedDeal() = deal;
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
