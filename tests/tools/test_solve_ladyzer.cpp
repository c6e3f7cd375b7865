// The table copies of Lady Jane and Zerline: a deal each copy wins is replayed from the dealt
// board to a win the real game detects, so every move the copy made (a stock turned three or one
// at a time, Lady Jane's redeal, runs in suit into empty piles, Zerline's cells and queens) is one
// the game's own rules allow.
#include <gtest/gtest.h>

#include <algorithm>

#include "autoplay/DealMoves.h"
#include "autoplay/Solver.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/LadyJane.h"
#include "rules/SolitaireRules.h"
#include "rules/Zerline.h"
#include "tests/tools/DealTableTest.h"

namespace ladyzer_tests {

class LadyZerlineSolverTest : public DealTableTest {
  protected:
    // Solves the deal of `className` with `seed` and replays the moves from the dealt board;
    // `look` sees the dealt game and the moves first.
    template <class Look>
    void solveAndReplay(const std::string& className, std::uint64_t seed, int expansions, Look look) {
        auto dealt = dealTable(className, seed);
        ASSERT_TRUE(dealt) << className;
        const std::string board = dealt->game->stateString();
        auto found = solveDeal(dealt->game, {expansions, 60});
        ASSERT_TRUE(found) << className << " seed " << seed << " not solved";
        look(*dealt->game, *found);
        clearTable(*dealt);
        auto replay = replayWin(className, seed, board, *found);
        EXPECT_TRUE(replay.won) << className << " seed " << seed << ": " << replay.error;
    }

    static int countStarting(const std::vector<std::string>& moves, const std::string& prefix) {
        return static_cast<int>(std::count_if(moves.begin(), moves.end(),
                                              [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
    }

    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

TEST_F(LadyZerlineSolverTest, ZerlineTurnsItsStockOnceAndParksPileCardsInCells) {
    solveAndReplay("Zerline", 100, 1000, [&](CardGame& game, const std::vector<std::string>& moves) {
        auto& zerline = dynamic_cast<Zerline&>(game);
        EXPECT_EQ(countStarting(moves, "stock:"), 56);
        int parked = 0;
        for (auto& cell : zerline.cells())
            parked += static_cast<int>(std::count_if(moves.begin(), moves.end(), [&](const std::string& m) {
                return m.size() > 3 && m.substr(m.size() - 2) == ">" + std::to_string(cell->undotag());
            }));
        EXPECT_GT(parked, 0);
    });
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(LadyZerlineSolverTest, LadyJaneTurnsThreeAtATimeAndRedealsOnce) {
    // This deal is won on the second pass through the stock (seventeen taps turn the 49 cards).
    solveAndReplay("LadyJane", 100, 1000, [&](CardGame&, const std::vector<std::string>& moves) {
        EXPECT_EQ(countStarting(moves, "redeal:"), 1);
        EXPECT_GT(countStarting(moves, "stock:"), 17);
    });
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(LadyZerlineSolverTest, ACopyOutOfBoardsAnswersNothing) {
    for (const char* className : {"LadyJane", "Zerline"}) {
        auto dealt = dealTable(className, 102);
        ASSERT_TRUE(dealt);
        EXPECT_FALSE(solveDeal(dealt->game, {1, 60})) << className;
        clearTable(*dealt);
    }
}

}  // namespace ladyzer_tests
