// Gaps and Montana (the gap rule, the move and completion scores, redeals and the menu
// button), Accordion (the one-or-three rule and closing up) and Memory on the virtual clock.
#include <cmath>

#include "rules/Accordian.h"
#include "rules/Gaps.h"
#include "rules/Memory.h"
#include "tests/rules/ShippedLevelsFixture.h"

namespace {

// Gaps holders: 0 stock, 1 untracked, 2 + r * 13 + c the place in row r, column c.
int place(int row, int column) {
    return 2 + row * 13 + column;
}

class GapsTest : public ShippedLevelsTest {};

// Four complete rows (two to king in columns 0..11) except that the last king of row 3
// waits in column 12 of that row, next to its gap.
Board almostComplete(int redeals) {
    Board board(redeals);
    const char suits[] = {'c', 'd', 'h', 's'};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 12; ++c)
            if (!(r == 3 && c == 11))
                board.put(place(r, c), {S(c + 2, suits[r])});
    board.put(place(3, 12), {S(13, 's')});
    return board;
}

}  // namespace

TEST_F(GapsTest, CardsFollowTheCardLeftOfTheGap) {
    struct Case {
        const char* what;
        int leftSerial;  // card left of the gap at column 5 of row 1 (0: another gap)
        int moving;
        bool allowed;
    };
    const Case cases[] = {
        {"next of the same suit", S(6, 'h'), S(7, 'h'), true},
        {"same rank step, other suit", S(6, 's'), S(7, 'h'), false},
        {"two steps up", S(5, 'h'), S(7, 'h'), false},
        {"right of a king", S(13, 'h'), S(2, 'h'), false},
        {"right of another gap", 0, S(7, 'h'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("Gaps");
        Board board(2);
        if (c.leftSerial)
            board.put(place(1, 4), {c.leftSerial});
        board.put(place(2, 7), {c.moving});
        setBoard(board);
        EXPECT_EQ(probe(place(2, 7), -1, place(1, 5)).drop, c.allowed);
    }
    // Column 0 takes any two and nothing else.
    start("Gaps");
    setBoard(Board(2).put(place(2, 7), {S(2, 'd')}).put(place(2, 8), {S(3, 'd')}));
    EXPECT_TRUE(probe(place(2, 7), -1, place(0, 0)).drop);
    EXPECT_FALSE(probe(place(2, 8), -1, place(0, 0)).drop);
    EXPECT_FALSE(probe(place(2, 7), -1, place(2, 9)).drop) << "a gap right of a three takes a four only";
}

TEST_F(GapsTest, TapsScoreAndTheCompletionBonusIsRecorded) {
    auto game = start<Gaps>("Gaps");
    setBoard(Board(2).put(place(2, 7), {S(2, 'd')}).put(place(3, 3), {S(9, 'c')}));
    EXPECT_TRUE(tap(place(2, 7)));
    EXPECT_EQ(topSerial(place(0, 0)), S(2, 'd')) << "the topmost gap of column 0";
    EXPECT_EQ(game->score(), 250);
    EXPECT_FALSE(tap(place(3, 3))) << "a nine with no eight before a gap stays";

    for (int redeals : {2, 1, 0}) {
        SCOPED_TRACE(redeals);
        auto g = start<Gaps>("Gaps");
        setBoard(almostComplete(redeals));
        EXPECT_EQ(g->canStillRedeal(), redeals > 0);
        EXPECT_TRUE(drag(place(3, 12), -1, place(3, 11)));
        EXPECT_TRUE(g->winner());
        EXPECT_EQ(g->score(), 250 + redeals * 10000);
        // The turn the move ended records the bonus with it.
        EXPECT_EQ(g->latestTurn()->score(), g->score());
        EXPECT_FALSE(g->canStillRedeal());
    }
}

TEST_F(GapsTest, RedealsKeepRunsAndDealInGatheringOrder) {
    for (const char* name : {"Gaps", "Montana"}) {
        SCOPED_TRACE(name);
        auto game = start<Gaps>(name, 5);
        int runs[4];
        std::vector<int> gathered;
        for (int r = 0; r < 4; ++r) {
            runs[r] = game->runLength(r);
            for (int c = runs[r]; c < 13; ++c)
                if (int s = topSerial(place(r, c)))
                    gathered.push_back(s);
        }
        EXPECT_TRUE(tapEmpty(0));
        EXPECT_EQ(game->stockFelt(), "felt_1.png");
        EXPECT_EQ(count(0), 0) << "the stock is exactly emptied";
        std::vector<int> dealt;
        for (int r = 0; r < 4; ++r) {
            EXPECT_GE(game->runLength(r), runs[r]);
            EXPECT_EQ(count(place(r, runs[r])), 0) << "one gap right after the run";
            for (int c = runs[r] + 1; c < 13; ++c)
                dealt.push_back(topSerial(place(r, c)));
        }
        if (std::string(name) == "Gaps")
            EXPECT_EQ(dealt, gathered);
        else
            EXPECT_NE(dealt, gathered);
        EXPECT_TRUE(tapEmpty(0));
        EXPECT_EQ(game->stockFelt(), "felt_0.png");
        EXPECT_FALSE(tapEmpty(0)) << "a third tap only plays the deal sound";
        EXPECT_FALSE(game->canStillRedeal());
    }
}

TEST_F(GapsTest, RedealButtonAnswersWhetherItRedealt) {
    auto game = start<Gaps>("Gaps");
    auto button =
        MenuBit::menuBitInSuperlayer(nullptr, "redeal.png", Gaps::kRedealMenuTag, {0, 0, 10, 10}, {});
    auto other = MenuBit::menuBitInSuperlayer(nullptr, "x.png", 4, {0, 0, 10, 10}, {});
    EXPECT_FALSE(game->fromMenuClick(other));
    EXPECT_TRUE(game->fromMenuClick(button));
    EXPECT_TRUE(game->fromMenuClick(button)) << "the last redeal still happened";
    EXPECT_EQ(game->redeals(), 0);
    EXPECT_FALSE(game->fromMenuClick(button));
}

// ---- Accordion ------------------------------------------------------------------------------

namespace {
// Accordion holders: 0 dealing deck, 1 untracked, 2 + i pile i.
int pile(int i) {
    return 2 + i;
}
class AccordionTest : public ShippedLevelsTest {};
}  // namespace

// Upright the board's foot lies under the menu bar: the stock stands in a fifth row, under the
// first column a row's pitch below the bottom row, and stays shown. (Gaps: stock 0, row 3 starts
// at holder 41; Memory: stock 0, row 3 starts at holder 40.)
TEST_F(GapsTest, UprightTheStockStandsInAFifthRowBelowTheGrid) {
    struct Case {
        const char* game;
        int bottomRowFirst;
    } cases[] = {{"Gaps", place(3, 0)}, {"Memory", 1 + 39}};
    SetBoardHeight(1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        start(c.game, 5, 768, 1024);
        const auto stock = holder(0), first = holder(c.bottomRowFirst), above = holder(c.bottomRowFirst - 13);
        EXPECT_FALSE(stock->isHidden());
        EXPECT_LT(std::abs(stock->position().x - first->position().x), stock->bounds().width() / 2);
        EXPECT_EQ(stock->position().y - first->position().y, first->position().y - above->position().y);
    }
}

TEST_F(AccordionTest, OneOrThreeBackWithRankOrSuit) {
    struct Case {
        const char* what;
        int to;
        int destination;  // serial on the destination pile
        bool allowed;
    };
    // The moving card is the five of hearts on pile 5.
    const Case cases[] = {
        {"one back, same suit", 4, S(9, 'h'), true}, {"three back, same rank", 2, S(5, 's'), true},
        {"two back", 3, S(5, 's'), false},           {"forward", 6, S(5, 's'), false},
        {"colour alone", 4, S(9, 'd'), false},       {"four back", 1, S(5, 's'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("Accordian");
        Board board;
        for (int i = 0; i < 8; ++i)
            if (i != c.to && i != 5)
                board.put(pile(i), {S(i + 1, 'c') == S(5, 'h') ? S(12, 'c') : S(i + 1, 'c')});
        board.put(pile(c.to), {c.destination}).put(pile(5), {S(5, 'h')});
        setBoard(board);
        EXPECT_EQ(probe(pile(5), -1, pile(c.to)).drop, c.allowed);
    }
    // Across a row end, like any other move.
    start("Accordian");
    setBoard(Board()
                 .put(pile(10), {S(3, 'd')})
                 .put(pile(11), {S(4, 'c')})
                 .put(pile(12), {S(3, 's')})
                 .put(pile(13), {S(3, 'h')}));
    EXPECT_TRUE(probe(pile(13), -1, pile(12)).drop);
    EXPECT_TRUE(probe(pile(13), -1, pile(10)).drop);
}

TEST_F(AccordionTest, MovesCloseUpTheLineAndTheLastPileWins) {
    auto game = start<Accordian>("Accordian");
    setBoard(Board()
                 .put(pile(0), {S(1, 'c')})
                 .put(pile(1), {S(2, 'd')})
                 .put(pile(2), {S(9, 'h')})
                 .put(pile(3), {S(4, 's')})
                 .put(pile(4), {S(5, 's')})
                 .put(pile(5), {S(5, 'h')})
                 .put(pile(6), {S(7, 'c')})
                 .put(pile(7), {S(8, 'c')}));
    ASSERT_TRUE(drag(pile(5), -1, pile(2)));
    EXPECT_EQ(game->score(), 250);
    EXPECT_EQ(topSerial(pile(2)), S(5, 'h'));
    EXPECT_EQ(count(pile(0)), 2) << "the covered nine went under pile 0";
    EXPECT_EQ(cardAt(pile(0), 0)->serialNumber(), S(9, 'h'));
    EXPECT_EQ(topSerial(pile(5)), S(7, 'c')) << "the piles after the gap shifted";
    EXPECT_EQ(topSerial(pile(6)), S(8, 'c'));
    EXPECT_EQ(count(pile(7)), 0);

    // 51 cards under the first pile's top and one matching card after it: one move wins.
    start<Accordian>("Accordian");
    Board full;
    for (int serial = 1; serial <= 51; ++serial)
        full.put(pile(0), {serial});
    full.put(pile(1), {S(13, 's')});  // onto the queen of spades
    setBoard(full);
    ASSERT_TRUE(drag(pile(1), -1, pile(0)));
    EXPECT_EQ(count(pile(0)), 52);
    EXPECT_TRUE(game_->winner());
}

// ---- Memory ---------------------------------------------------------------------------------

namespace {

class MemoryTest : public ShippedLevelsTest {
  protected:
    std::shared_ptr<Memory> game;
    void SetUp() override {
        ShippedLevelsTest::SetUp();
        game = start<Memory>("Memory");
    }
    // Holder numbers of places (1 + i) showing the rank, in place order.
    std::vector<int> placesOfRank(int rank) {
        std::vector<int> out;
        for (int i = 0; i < 52; ++i)
            if (RankOfSerial(topSerial(1 + i)) == rank)
                out.push_back(1 + i);
        return out;
    }
    void tapQuick(int holderNumber) {
        auto card = cardAt(holderNumber, -1);
        ASSERT_TRUE(card);
        EXPECT_FALSE(game->clickedBit(card)) << "a tap only selects";
    }
};

}  // namespace

TEST_F(MemoryTest, MatchFliesBothCardsOneAfterTheOther) {
    auto sevens = placesOfRank(7);
    ASSERT_EQ(sevens.size(), 4u);
    EXPECT_EQ(topSerial(sevens[0]), topSerial(sevens[1])) << "every card shows the diamond of its rank";
    tapQuick(sevens[0]);
    tapQuick(sevens[1]);
    EXPECT_TRUE(cardAt(sevens[0], -1)->faceUp());
    clock.advance(0.45);
    EXPECT_EQ(count(0), 0) << "the check waits half a second";
    clock.advance(0.15);  // the first card is on its way
    EXPECT_EQ(game->score(), 0);
    clock.advance(0.2);
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(game->score(), 0) << "the points come when the second card lands";
    clock.advance(0.3);
    EXPECT_EQ(count(0), 2);
    EXPECT_EQ(game->score(), 500);
    EXPECT_EQ(game->checkedTaps(), 2);
}

TEST_F(MemoryTest, MismatchAndSameCardTwiceTurnBackForTenPoints) {
    auto twos = placesOfRank(2), kings = placesOfRank(13);
    tapQuick(twos[0]);
    tapQuick(kings[0]);
    clock.advance(0.4);
    EXPECT_TRUE(cardAt(kings[0], -1)->faceUp());
    clock.advance(0.2);
    EXPECT_FALSE(cardAt(kings[0], -1)->faceUp());
    EXPECT_FALSE(cardAt(twos[0], -1)->faceUp());
    EXPECT_EQ(game->score(), -10) << "the score may fall below zero";

    tapQuick(twos[1]);
    tapQuick(twos[1]);
    clock.advance(0.6);
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(game->score(), -20);
    EXPECT_EQ(game->checkedTaps(), 4);

    // The higher card first makes no pair either.
    tapQuick(kings[1]);
    tapQuick(twos[0]);
    clock.advance(1.5);
    EXPECT_EQ(count(0), 0) << "a king and a two are no pair";
    EXPECT_EQ(game->score(), -30);
}

TEST_F(MemoryTest, FourQuickTapsAreTwoChecksOneAfterTheOther) {
    auto fives = placesOfRank(5), nines = placesOfRank(9);
    tapQuick(fives[0]);
    tapQuick(fives[1]);
    clock.advance(0.1);
    tapQuick(nines[0]);
    tapQuick(nines[1]);
    // The second check comes due while the first pair is still flying; it waits for it.
    for (int step = 0; step < 30; ++step) {
        clock.advance(0.05);
        EXPECT_LE(count(0) - game->checkedTaps(), 1) << "at most one card in the stock ahead of its check";
    }
    EXPECT_EQ(count(0), 4);
    EXPECT_EQ(game->score(), 1000);
    EXPECT_EQ(game->checkedTaps(), 4);
    EXPECT_FALSE(game->checking());
    EXPECT_TRUE(game->winner() == nullptr);
    int code = -1;
    EXPECT_TRUE(game->isThereAMove(&code).empty());
    EXPECT_EQ(code, 1);
}

TEST_F(MemoryTest, DragsAlwaysReturnTheCard) {
    EXPECT_FALSE(probe(1, -1, 2).drop);
    EXPECT_FALSE(probe(1, -1, 0).drop);
    EXPECT_EQ(count(1), 1);
}
