// The solver behind the winnable pools: for each way it plays (the best-first search over a game's
// legal moves; Golf's stock, Accordion's line, Spider's and Scorpion's runs and stock, open tables of
// columns, cells and foundations through small copies of the table; Memory's taps on face-down
// cards) a deal is solved and its moves are
// replayed from the dealt board to a win the game detects. A search that runs out of boards answers nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "autoplay/DealMoves.h"
#include "autoplay/Solver.h"
#include "autoplay/WinnablePool.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/SolitaireRules.h"
#include "table/CardGame.h"
#include "tests/tools/DealTableTest.h"

namespace {

class SolverTest : public DealTableTest {
  protected:
    // Deals `className` with `seed`, plays `opening` on it, lets the solver finish, and replays
    // the opening and the solver's moves from the dealt board.
    void solveAndReplay(const std::string& className, std::uint64_t seed, const SolveLimits& limits,
                        const std::vector<std::string>& opening = {}) {
        auto dealt = dealTable(className, seed);
        ASSERT_TRUE(dealt) << className;
        const std::string board = dealt->game->stateString();
        for (const auto& move : opening) {
            ASSERT_TRUE(performMove(*dealt->game, move)) << move;
            settleTable(dealt->game.get());
        }
        auto found = solveDeal(dealt->game, limits);
        clearTable(*dealt);
        ASSERT_TRUE(found) << className << " seed " << seed << " not solved";
        auto moves = opening;
        moves.insert(moves.end(), found->begin(), found->end());
        auto replay = replayWin(className, seed, board, moves);
        EXPECT_TRUE(replay.won) << className << " seed " << seed << ": " << replay.error;
    }

    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

TEST_F(SolverTest, MemoryIsWonByTappingFaceDownCardsInPairs) {
    solveAndReplay("Memory", 7, {});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, GolfPlaysItsStockToAWin) {
    // Seed 50000 needs several hundred thousand boards in a plain depth-first search.
    solveAndReplay("Golf", 50000, {50000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, SpiderDealsItsStockTurnsUpCardsAndClearsSuits) {
    solveAndReplay("SpiderOneSuite", 60002, {50000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, SpiderOfTwoSuitsAndMrsMopBuildRunsInSuit) {
    // Runs move only in suit here, and Mrs. Mop has no stock and thirteen open columns.
    solveAndReplay("SpiderTwoSuite", 90000, {500, 60});
    solveAndReplay("MrsMop", 90001, {500, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, ScorpionMovesAnyFaceUpCardWithWhatLiesOnItInSuit) {
    solveAndReplay("Scorpion", 90024, {2000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, AccordionClosesItsLineToOnePile) {
    solveAndReplay("Accordian", 2, {50000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, TheSearchFindsTheEndOfAProvenGameOverTheGamesOwnMoves) {
    // A proven Yukon deal played to thirty moves before its win: the search has to find the rest
    // over every legal move (not the stored ones), within a small budget.
    auto deals = readPool(std::filesystem::path(VELMORA_POOL_DIR) / "winnable34.txt");
    ASSERT_TRUE(deals && !deals->empty());
    const auto& deal = deals->front();
    ASSERT_GT(deal.moves.size(), 30u);
    std::vector<std::string> opening(deal.moves.begin(), deal.moves.end() - 30);
    solveAndReplay("Yukon", deal.seed, {400, 60}, opening);
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, OpenTablesAreWonByTheirOwnColumnRules) {
    // Same suits (Baker's Game), a beak rank (Penguin), kings only in empty columns (Seahaven),
    // no cells (Castle, Fortress), no card into an empty pile (Baker's Dozen) and a stock turned
    // onto a waste (Thirty Thieves).
    for (const char* className : {"BakersGame", "PenguinSolitaire", "SeahavenTowers", "Castle", "Fortress",
                                  "BakersDozen", "ThirtyThieves"})
        solveAndReplay(className, 60002, {2000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, TheFanBuildsItsFansInSuitAndFillsAnEmptyFanWithAKing) {
    solveAndReplay("TheFan", 90010, {50000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, NumberTenMovesFaceUpStacksAndTurnsUpTheCardsUnderThem) {
    solveAndReplay("NumberTen", 80001, {2000, 60});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, TrefoilWinsThroughARedealReplay) {
    // The redeal shuffles the fans: the search draws each board's shuffle as a replay of its path
    // from the deal does, so a win it found through a redeal plays again (a search too long for a
    // test; the stored wins show it).
    auto deals = readPool(std::filesystem::path(VELMORA_POOL_DIR) / "winnable45.txt");
    ASSERT_TRUE(deals);
    int redealt = 0;
    for (const auto& deal : *deals) {
        if (std::none_of(deal.moves.begin(), deal.moves.end(),
                         [](const std::string& move) { return move.rfind("redeal:", 0) == 0; }))
            continue;
        ++redealt;
        auto replay = replayWin("Trefoil", deal.seed, deal.board, deal.moves);
        EXPECT_TRUE(replay.won) << "seed " << deal.seed << ": " << replay.error;
    }
    EXPECT_GE(redealt, 3);
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolverTest, ASearchOutOfBoardsAnswersNothing) {
    auto dealt = dealTable("Yukon", 1);
    ASSERT_TRUE(dealt);
    EXPECT_FALSE(solveDeal(dealt->game, {3, 60}));
    clearTable(*dealt);
}

}  // namespace
