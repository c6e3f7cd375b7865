// The solver's copy of the Trefoil table: its wins go through the redeals, which shuffle the
// gathered fans with the shared shuffle source, so a win replays only when the copy gathers,
// shuffles and deals exactly as the game does, from the source as it stands when the search
// starts (after the deal, or after a redeal already made).
#include <gtest/gtest.h>

#include <algorithm>

#include "autoplay/DealMoves.h"
#include "autoplay/Solver.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/LaBelleLucie.h"
#include "rules/SolitaireRules.h"
#include "table/CardGame.h"
#include "tests/tools/DealTableTest.h"

namespace trefoil_tests {

class TrefoilSolverTest : public DealTableTest {
  protected:
    // Deals Trefoil with `seed`, plays `opening` on the table, lets the solver finish and replays
    // the opening and the moves found from the dealt board; the moves found.
    std::vector<std::string> solveAndReplay(std::uint64_t seed, const std::vector<std::string>& opening,
                                            int expansions) {
        auto dealt = dealTable("Trefoil", seed);
        EXPECT_TRUE(dealt);
        if (!dealt)
            return {};
        const std::string board = dealt->game->stateString();
        for (const auto& move : opening) {
            EXPECT_TRUE(performMove(*dealt->game, move)) << move;
            settleTable(dealt->game.get());
        }
        auto found = solveDeal(dealt->game, {expansions, 60});
        clearTable(*dealt);
        EXPECT_TRUE(found) << "seed " << seed << " not solved";
        if (!found)
            return {};
        auto moves = opening;
        moves.insert(moves.end(), found->begin(), found->end());
        auto replay = replayWin("Trefoil", seed, board, moves);
        EXPECT_TRUE(replay.won) << "seed " << seed << ": " << replay.error;
        return *found;
    }

    static int redeals(const std::vector<std::string>& moves) {
        return static_cast<int>(std::count_if(
            moves.begin(), moves.end(), [](const std::string& m) { return m.rfind("redeal:", 0) == 0; }));
    }

    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

TEST_F(TrefoilSolverTest, WinsThroughBothRedealsAndTheWinReplays) {
    auto found = solveAndReplay(90001, {}, 2000);
    EXPECT_EQ(redeals(found), 2);
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(TrefoilSolverTest, ARedealMadeBeforeTheSearchLeavesOneAndMovesTheShuffleSourceOn) {
    // The opening redeal draws from the source: the copy must shuffle on from where that left it,
    // and may redeal only once more.
    auto found = solveAndReplay(90003, {"redeal:0"}, 500);
    EXPECT_EQ(redeals(found), 1);
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

}  // namespace trefoil_tests
