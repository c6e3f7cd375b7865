// The solver's copy of the Royal Parade table: a deal of each form is won from the knowledge of the
// stock's order, and from a game already under way, and its moves replay to a win on the real rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "autoplay/DealMoves.h"
#include "autoplay/Solver.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/RoyalParade.h"
#include "rules/SolitaireRules.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "tests/tools/DealTableTest.h"

namespace {

class ParadeSolverTest : public DealTableTest {
  protected:
    // Solves `className` dealt with `seed` after playing the first `opening` moves of an earlier
    // win of the same deal, and replays all of it from the dealt board; the moves found.
    std::vector<std::string> solveAndReplay(const std::string& className, std::uint64_t seed,
                                            const SolveLimits& limits,
                                            const std::vector<std::string>& opening = {}) {
        auto dealt = dealTable(className, seed);
        EXPECT_TRUE(dealt) << className;
        if (!dealt)
            return {};
        const std::string board = dealt->game->stateString();
        for (const auto& move : opening) {
            EXPECT_TRUE(performMove(*dealt->game, move)) << move;
            settleTable(dealt->game.get());
        }
        auto found = solveDeal(dealt->game, limits);
        clearTable(*dealt);
        EXPECT_TRUE(found) << className << " seed " << seed << " not solved";
        if (!found)
            return {};
        auto moves = opening;
        moves.insert(moves.end(), found->begin(), found->end());
        auto replay = replayWin(className, seed, board, moves);
        EXPECT_TRUE(replay.won) << className << " seed " << seed << ": " << replay.error;
        return moves;
    }

    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

TEST_F(ParadeSolverTest, BothFormsAreWonThroughTheStockAndTheirOwnDropRule) {
    // The suited form builds each position in its base card's suit only: a move off suit would
    // be refused on the replay.
    auto moves = solveAndReplay("RoyalParade", 90000, {1000, 60});
    EXPECT_TRUE(std::count_if(moves.begin(), moves.end(), [](auto& m) { return m.rfind("stock:", 0) == 0; }) >
                0);
    solveAndReplay("RoyalParadeSuit", 90005, {50000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(ParadeSolverTest, AGameUnderWayIsTakenUpFromItsBoard) {
    // Half of a win played first: positions already built, cards gone from the reserve, aces
    // thrown out and part of the stock dealt.
    auto dealt = dealTable("RoyalParade", 90001);
    ASSERT_TRUE(dealt);
    auto first = solveDeal(dealt->game, {1000, 60});
    clearTable(*dealt);
    ASSERT_TRUE(first);
    std::vector<std::string> opening(first->begin(), first->begin() + static_cast<long>(first->size() / 2));
    solveAndReplay("RoyalParade", 90001, {1000, 60}, opening);
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(ParadeSolverTest, AReservePileTooTallForTheStockStillToComeIsRefused) {
    // Twelve stock cards moved onto the first pile by hand: with the taps still to come it would
    // outgrow any pile the deal can make, so the copy answers nothing instead of guessing.
    auto dealt = dealTable("RoyalParade", 90002);
    ASSERT_TRUE(dealt);
    auto parade = std::dynamic_pointer_cast<RoyalParade>(dealt->game);
    ASSERT_TRUE(parade);
    for (int i = 0; i < 12; ++i) {
        auto card = parade->stock()->removeTopCard();
        ASSERT_TRUE(card);
        card->setFaceUp(true);
        parade->reserve()[0]->addBit(card);
    }
    EXPECT_FALSE(solveDeal(dealt->game, {1000, 60}));
    clearTable(*dealt);
}

}  // namespace
