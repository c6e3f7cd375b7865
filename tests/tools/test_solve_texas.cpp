// The solver's copy of the Texas Patience and Texas Fury table: a dealt Texas Fury game is won
// through its piles, waste and row deals and the moves replay to a detected win; on a laid end
// game, Texas Fury's waste cards go only home while Texas Patience may lay one on a pile.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "autoplay/DealMoves.h"
#include "autoplay/Solver.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/SolitaireRules.h"
#include "rules/TexasPatience.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "tests/tools/DealTableTest.h"

namespace {

class SolveTexasTest : public DealTableTest {
  protected:
    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

TEST_F(SolveTexasTest, TexasFuryIsWonThroughItsRowDealsAndReplays) {
    auto dealt = dealTable("TexasFury", 90008);
    ASSERT_TRUE(dealt);
    const std::string board = dealt->game->stateString();
    auto found = solveDeal(dealt->game, {2000, 60});
    clearTable(*dealt);
    ASSERT_TRUE(found) << "not solved";
    EXPECT_GE(std::count(found->begin(), found->end(), "stock:0"), 5) << "every row of the stock is dealt";
    auto replay = replayWin("TexasFury", 90008, board, *found);
    EXPECT_TRUE(replay.won) << replay.error;
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

// Lays an end game on a dealt table: six foundations complete, the two of one red suit up to
// the jack, both queens of that suit under a king in the waste and its other king alone on the
// first pile. Only laying the waste's king on an empty pile frees the queens.
std::string layKingOverQueens(TexasPatience& game) {
    std::map<int, std::vector<std::shared_ptr<Card>>> bySerial;
    auto take = [&](const std::shared_ptr<Card>& card) {
        card->setFaceUp(true);
        bySerial[card->serialNumber()].push_back(card);
    };
    while (auto card = game.stock()->removeTopCard())
        take(card);
    for (auto& home : game.foundations())
        while (auto card = home->removeTopCard())
            take(card);
    std::vector<std::shared_ptr<Stack>> stacks = game.piles();
    stacks.push_back(game.waste());
    for (auto& stack : stacks)
        while (auto bit = stack->topBit()) {
            stack->removeBit(bit);
            take(cardOf(bit));
        }
    auto next = [&](int serial) {
        auto card = bySerial[serial].back();
        bySerial[serial].pop_back();
        return card;
    };
    const int hearts = 2 * 13;  // serials 27 to 39: a red suit
    for (int f = 0; f < 8; ++f) {
        const int suit = f / 2;
        const int ranks = suit == 2 ? 11 : 13;
        for (int rank = 1; rank <= ranks; ++rank)
            game.foundations()[static_cast<size_t>(f)]->addCard(next(suit * 13 + rank));
    }
    for (int rank : {12, 12, 13})
        game.waste()->addBit(next(hearts + rank));
    game.piles().front()->addBit(next(hearts + 13));
    return game.stateString();
}

TEST_F(SolveTexasTest, OnlyTexasPatienceLaysAWasteCardOnAPile) {
    for (const char* className : {"TexasFury", "TexasPatience"}) {
        SCOPED_TRACE(className);
        auto dealt = dealTable(className, 1);
        ASSERT_TRUE(dealt);
        auto game = std::dynamic_pointer_cast<TexasPatience>(dealt->game);
        ASSERT_TRUE(game);
        const std::string board = layKingOverQueens(*game);
        auto found = solveDeal(dealt->game, {2000, 60});
        clearTable(*dealt);
        if (game->isFury()) {
            EXPECT_FALSE(found) << "the waste's king went somewhere but home";
            continue;
        }
        ASSERT_TRUE(found) << "not solved";
        auto replay = replayWin(className, 1, board, *found);
        EXPECT_TRUE(replay.won) << replay.error;
    }
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

}  // namespace
