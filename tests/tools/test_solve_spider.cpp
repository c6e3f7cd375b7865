// The solver's copy of the Spider table: from a proven four-suit deal played part of the way, the
// copy finds the rest of a win (stock deals included) and its moves replay on the real game to a
// win the game detects.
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
#include "rules/Spider.h"
#include "table/CardGame.h"
#include "tests/tools/DealTableTest.h"

namespace spider_solve_test {

class SpiderSolveTest : public DealTableTest {
  protected:
    static WonDeal provenDeal() {
        auto deals = readPool(std::filesystem::path(VELMORA_POOL_DIR) / "winnable12.txt");
        if (!deals || deals->empty())
            return {};
        return deals->front();
    }

    // Deals the proven game, plays its first `count` stored moves, lets the solver finish and
    // replays the whole from the dealt board. `check` looks at the table before the solver runs.
    template <typename Check>
    void finishFrom(const WonDeal& deal, size_t count, const SolveLimits& limits, Check check) {
        auto dealt = dealTable("Spider", deal.seed);
        ASSERT_TRUE(dealt);
        ASSERT_EQ(dealt->game->stateString(), deal.board);
        std::vector<std::string> moves(deal.moves.begin(), deal.moves.begin() + static_cast<long>(count));
        for (const auto& move : moves) {
            ASSERT_TRUE(performMove(*dealt->game, move)) << move;
            settleTable(dealt->game.get());
        }
        auto spider = std::dynamic_pointer_cast<Spider>(dealt->game);
        ASSERT_TRUE(spider);
        check(*spider);
        auto found = solveDeal(dealt->game, limits);
        clearTable(*dealt);
        ASSERT_TRUE(found) << "seed " << deal.seed << " not finished";
        EXPECT_TRUE(std::any_of(found->begin(), found->end(), [](const std::string& m) {
            return m.rfind("stock:", 0) == 0;
        })) << "the rest of the game deals from the stock";
        moves.insert(moves.end(), found->begin(), found->end());
        auto replay = replayWin("Spider", deal.seed, deal.board, moves);
        EXPECT_TRUE(replay.won) << "seed " << deal.seed << ": " << replay.error;
    }

    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

size_t lastDeal(const WonDeal& deal) {
    for (size_t i = deal.moves.size(); i-- > 0;)
        if (deal.moves[i].rfind("stock:", 0) == 0)
            return i;
    return 0;
}

TEST_F(SpiderSolveTest, FourSuitsAreFinishedThroughTheLastStockDeal) {
    const WonDeal deal = provenDeal();
    const size_t last = lastDeal(deal);
    ASSERT_GT(last, 12u);
    finishFrom(deal, last - 12, {20000, 60}, [](Spider& game) {
        EXPECT_EQ(SolitaireGame::cardCount(game.stock()), 10) << "one deal left";
    });
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

TEST_F(SpiderSolveTest, AnEmptyColumnIsFilledBeforeTheStockDeals) {
    // The stock deals only when every column holds a card: from a board with an empty column and
    // cards in the stock, the copy must fill the column first or its deal is refused on replay.
    const WonDeal deal = provenDeal();
    const size_t last = lastDeal(deal);
    auto dealt = dealTable("Spider", deal.seed);
    ASSERT_TRUE(dealt);
    size_t at = 0;
    for (size_t i = 0; i < last; ++i) {
        ASSERT_TRUE(performMove(*dealt->game, deal.moves[i]));
        settleTable(dealt->game.get());
        auto spider = std::dynamic_pointer_cast<Spider>(dealt->game);
        const auto& columns = spider->tableau();
        if (std::any_of(columns.begin(), columns.end(),
                        [](const auto& column) { return cardsInHolder(column).empty(); }))
            at = i + 1;
    }
    clearTable(*dealt);
    ASSERT_GT(at, 0u) << "the proven game empties a column before its last deal";
    finishFrom(deal, at, {20000, 60}, [](Spider& game) {
        const auto& columns = game.tableau();
        EXPECT_TRUE(std::any_of(columns.begin(), columns.end(),
                                [](const auto& column) { return cardsInHolder(column).empty(); }));
        EXPECT_GT(SolitaireGame::cardCount(game.stock()), 0);
    });
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

}  // namespace spider_solve_test
