// The copy of the Forty Thieves family's table in the solver: it plays by the games' own rules,
// so every win it finds replays through the real rule classes to a detected win.
#include <gtest/gtest.h>

#include <filesystem>

#include "autoplay/DealMoves.h"
#include "autoplay/Solver.h"
#include "autoplay/WinnablePool.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/SolitaireRules.h"
#include "rules/ThievesOfEgypt.h"
#include "table/BoardStateFormat.h"
#include "table/Card.h"
#include "tests/tools/DealTableTest.h"

namespace {

class SolveThievesTest : public DealTableTest {
  protected:
    // Deals `className` with `seed`, lays `board` (when given) over the deal, solves it and
    // replays the solver's moves from that board.
    // (`opening` moves, when given, are played first and replayed with the solver's.)
    void solveAndReplay(const std::string& className, std::uint64_t seed, const SolveLimits& limits,
                        const std::function<std::string(ThievesOfEgypt&)>& board = {},
                        const std::vector<std::string>& opening = {}) {
        auto dealt = dealTable(className, seed);
        ASSERT_TRUE(dealt) << className;
        auto& game = dynamic_cast<ThievesOfEgypt&>(*dealt->game);
        if (board) {
            game.setStateString(board(game));
            ASSERT_FALSE(restoredBoardInvalid());
        }
        const std::string laid = game.stateString();
        for (const auto& move : opening) {
            ASSERT_TRUE(performMove(game, move)) << move;
            settleTable(&game);
        }
        auto found = solveDeal(dealt->game, limits);
        clearTable(*dealt);
        ASSERT_TRUE(found) << className << " seed " << seed << " not solved";
        auto moves = opening;
        moves.insert(moves.end(), found->begin(), found->end());
        auto replay = replayWin(className, seed, laid, moves);
        EXPECT_TRUE(replay.won) << className << " seed " << seed << ": " << replay.error;
    }

    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

// Serials of one suit, ace first.
std::vector<int> suit(int s) {
    std::vector<int> out;
    for (int rank = 1; rank <= 13; ++rank)
        out.push_back(s * 13 + rank);
    return out;
}

TEST_F(SolveThievesTest, ASuitsSecondAceStartsAnEmptyFoundationNotTheWholeOne) {
    // Seven foundations are whole, the first of them the suit still to play; its other ace lies
    // on the waste and the rest of it down a column. The rules lay that ace on the empty
    // foundation only: a king does not take an ace.
    for (const char* className : {"FortyThieves", "NumberTen"}) {
        solveAndReplay(className, 1, {1000, 10}, [](ThievesOfEgypt& game) {
            std::string out = *boardstate::header(0);
            auto add = [&](const std::shared_ptr<BitHolder>& holder, int serial) {
                EXPECT_TRUE(boardstate::appendEntry(out, static_cast<int>(holder->undotag()), serial,
                                                    boardstate::kFlagFaceUp));
            };
            const auto& homes = game.foundations();
            const int order[7] = {3, 0, 0, 1, 1, 2, 2};
            for (size_t f = 0; f < 7; ++f)
                for (int serial : suit(order[f]))
                    add(homes[f], serial);
            auto last = suit(3);
            add(game.waste(), last.front());
            for (size_t i = last.size() - 1; i > 0; --i)
                add(game.columns().front(), last[i]);
            return out;
        });
    }
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolveThievesTest, ARunCrossesEmptyColumnsOneCardAtATime) {
    // Forty Thieves moves single cards only: the king, queen and jack lying on the seven the
    // foundation waits for reach an empty column through the other empty ones, one drop each.
    solveAndReplay("FortyThieves", 1, {1000, 10}, [](ThievesOfEgypt& game) {
        std::string out = *boardstate::header(0);
        auto add = [&](const std::shared_ptr<BitHolder>& holder, int serial) {
            EXPECT_TRUE(boardstate::appendEntry(out, static_cast<int>(holder->undotag()), serial,
                                                boardstate::kFlagFaceUp));
        };
        const auto& homes = game.foundations();
        for (size_t f = 0; f < 8; ++f)
            for (int serial : suit(static_cast<int>(f % 4)))
                if (f < 7 || RankOfSerial(serial) <= 6)
                    add(homes[f], serial);
        const auto& columns = game.columns();
        for (int rank : {7, 13, 12, 11})
            add(columns[0], 3 * 13 + rank);
        for (int rank : {10, 9, 8})
            add(columns[1], 3 * 13 + rank);
        return out;
    });
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolveThievesTest, RoundsOverTheStockPositionsWinADealTheDeepestBranchLoses) {
    // A search that always expands its best board spends over a million boards on this deal
    // without a win; going round the stock positions wins it in fewer than forty thousand.
    solveAndReplay("FortyThieves", 80029, {2000, 30});
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SolveThievesTest, FindsTheEndOfAProvenDealOverItsOwnMoves) {
    // A stored Forty Thieves win played to eighty moves before its end: the search finds the
    // rest over its own moves (runs carried whole, safe cards sent home at once).
    auto deals = readPool(std::filesystem::path(VELMORA_POOL_DIR) / "winnable05.txt");
    ASSERT_TRUE(deals && !deals->empty());
    const auto& deal = deals->front();
    ASSERT_GT(deal.moves.size(), 80u);
    std::vector<std::string> opening(deal.moves.begin(), deal.moves.end() - 80);
    solveAndReplay(
        "FortyThieves", deal.seed, {2000, 20}, [&](ThievesOfEgypt&) { return deal.board; }, opening);
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

}  // namespace
