// Play of the part-four games: Miss Milligan's reserve opening with the stock's last row, the
// Lucie redeals (reshuffle, Cruel's regroup), the dead-deck test of Lady Jane and Osmosis By
// The Book, Texas's row deals, scoring, the mended faults, and wins by scripted real moves.
#include "rules/LaBelleLucie.h"
#include "rules/MissMilligan.h"
#include "rules/Osmosis.h"
#include "tests/rules/RulesFixture.h"

namespace {

class Rules4Play : public RulesTest {
  protected:
    // The serials of holders first..last, read holder by holder from bottom to top.
    std::vector<int> serials(int first, int last) const {
        std::vector<int> out;
        for (int h = first; h <= last; ++h)
            for (auto& c : cardsIn(h))
                out.push_back(c->serialNumber());
        return out;
    }
    std::vector<int> counts(int first, int last) const {
        std::vector<int> out;
        for (int h = first; h <= last; ++h)
            out.push_back(count(h));
        return out;
    }
};

// Miss Milligan: 0 stock, 1-8 foundations, 9 the reserve, 10-17 piles.
TEST_F(Rules4Play, MissMilliganReserveOpensOnTheTwelfthStockTap) {
    auto game = start<MissMilligan>("MissMilligan", 96);
    EXPECT_TRUE(holder(9)->isHidden());
    EXPECT_TRUE(game->reserveMarker()->isHidden());
    for (int tapNo = 1; tapNo <= 11; ++tapNo)
        ASSERT_TRUE(tap(0)) << tapNo;
    EXPECT_EQ(count(0), 8);
    EXPECT_TRUE(holder(9)->isHidden());
    unsigned beforeLast = game->currentTurnNo();
    ASSERT_TRUE(tap(0));
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(10), 13);
    EXPECT_FALSE(holder(9)->isHidden());
    EXPECT_FALSE(game->reserveMarker()->isHidden());
    // A tap on the empty stock does nothing.
    EXPECT_FALSE(tapEmpty(0));

    // Undo before the last row: the reserve hides again and still takes nothing.
    ASSERT_TRUE(game->setCurrentTurnNo(beforeLast));
    game->undoActionFinished();
    EXPECT_EQ(count(0), 8);
    EXPECT_TRUE(holder(9)->isHidden());
    EXPECT_TRUE(game->reserveMarker()->isHidden());
    EXPECT_FALSE(probe(10, -1, 9).drop);
}

// La Belle Lucie: 0 stock, 1-4 foundations, 5-22 fans.
TEST_F(Rules4Play, LucieRedealsReshuffleIntoFansOfThreeUntilNoneAreLeft) {
    auto game = start<LaBelleLucie>("LaBelleLucie", 44);
    // 45 cards home; the seven spades left lie in three fans.
    Board board(2);
    board.suit(1, 'c', 1, 13).suit(2, 'd', 1, 13).suit(3, 'h', 1, 13).suit(4, 's', 1, 6);
    board.put(5, {S(13, 's'), S(12, 's'), S(11, 's')}).put(9, {S(10, 's'), S(9, 's'), S(8, 's')});
    board.put(20, {S(7, 's')});
    setBoard(board);
    auto before = serials(5, 22);
    std::sort(before.begin(), before.end());

    ASSERT_TRUE(tapEmpty(0));
    EXPECT_EQ(game->redeals(), 1);
    EXPECT_EQ(game->stockFelt(), "felt_1.png");
    EXPECT_EQ(count(0), 0);
    std::vector<int> expected = {3, 3, 1};
    expected.resize(18, 0);
    EXPECT_EQ(counts(5, 22), expected);
    auto after = serials(5, 22);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    for (auto& c : cardsIn(6))
        EXPECT_TRUE(c->faceUp());

    // The last redeal comes from the toolbar's restart button (tag 5) while one is left.
    auto restart = std::make_shared<MenuBit>();
    restart->setTag(4);
    EXPECT_FALSE(game->fromMenuClick(restart));
    restart->setTag(5);
    EXPECT_TRUE(game->fromMenuClick(restart));
    EXPECT_EQ(game->stockFelt(), "felt_0.png");
    EXPECT_FALSE(game->canStillRedeal());
    EXPECT_FALSE(game->fromMenuClick(restart));
    EXPECT_FALSE(tapEmpty(0));

    // The Fan never redeals.
    start("TheFan", 46);
    EXPECT_FALSE(tapEmpty(0));
    EXPECT_EQ(count(5), 3);
}

// Cruel: 0 stock, 1-4 foundations (the aces), 5-16 fans.
TEST_F(Rules4Play, CruelRegroupsTheFansInFoursKeepingTheirOrder) {
    struct Case {
        const char* what;
        int clubsHome;               // clubs from the ace up on foundation 1
        int diamondsHome;            // diamonds from the ace up on foundation 2
        std::vector<int> fanCounts;  // how the remaining cards lie before the regroup
        std::vector<int> expected;   // fan counts after it
    };
    const Case cases[] = {
        {"all 48 cards", 1, 1, {2, 6, 0, 4, 3, 5, 4, 4, 4, 4, 4, 8}, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {"27 cards leave a remainder",
         13,
         10,
         {1, 0, 9, 2, 0, 6, 3, 0, 0, 0, 6, 0},
         {4, 4, 4, 4, 4, 4, 3, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto game = start<LaBelleLucie>("CruelSolitaire", 49);
        // Every card not home, in serial order, cut by the counts.
        Board board(-1);
        board.suit(1, 'c', 1, c.clubsHome)
            .suit(2, 'd', 1, c.diamondsHome)
            .put(3, {S(1, 'h')})
            .put(4, {S(1, 's')});
        std::vector<int> rest;
        for (int serial = 1; serial <= 52; ++serial) {
            bool home = serial == S(1, 'h') || serial == S(1, 's') ||
                        (SuitOfSerial(serial) == 0 && RankOfSerial(serial) <= c.clubsHome) ||
                        (SuitOfSerial(serial) == 1 && RankOfSerial(serial) <= c.diamondsHome);
            if (!home)
                rest.push_back(serial);
        }
        size_t next = 0;
        for (size_t f = 0; f < c.fanCounts.size(); ++f)
            for (int k = 0; k < c.fanCounts[f]; ++k)
                board.put(5 + static_cast<int>(f), {rest[next++]});
        ASSERT_EQ(next, rest.size());
        setBoard(board);
        EXPECT_TRUE(game->canStillRedeal());

        ASSERT_TRUE(tapEmpty(0));
        EXPECT_EQ(counts(5, 16), c.expected);
        EXPECT_EQ(serials(5, 16), rest);
        EXPECT_EQ(game->redeals(), -1);
        EXPECT_EQ(game->stockFelt(), "felt_03.png");
    }
}

TEST_F(Rules4Play, CruelAsksForMovesWithoutRecursingThroughTheSearch) {
    // Twelve fans of four; the tops (kings, jacks, nines of each suit) fit nowhere.
    auto fansInFours = [](bool withMove) {
        Board board(-1);
        board.put(1, {S(1, 'c')}).put(2, {S(1, 'd')}).put(3, {S(1, 'h')}).put(4, {S(1, 's')});
        const int tops[3] = {13, 11, 9};
        const int fillers[9] = {2, 3, 4, 5, 6, 7, 8, 10, 12};
        const char suits[4] = {'c', 'd', 'h', 's'};
        int fan = 0, filler = 0;
        for (int t : tops) {
            for (char suit : suits) {
                int top = t;
                // One queen of clubs on top makes a move onto the king of clubs.
                if (withMove && t == 9 && suit == 'c')
                    top = 12;
                for (int k = 0; k < 3; ++k) {
                    int rank = fillers[filler / 4];
                    char fillSuit = suits[filler % 4];
                    if (withMove && rank == 12 && fillSuit == 'c')
                        rank = 9;
                    board.put(5 + fan, {S(rank, fillSuit)});
                    ++filler;
                }
                board.put(5 + fan, {S(top, suit)});
                ++fan;
            }
        }
        return board;
    };
    auto game = start<LaBelleLucie>("CruelSolitaire", 50);
    setBoard(fansInFours(false));
    EXPECT_FALSE(game->canStillRedeal());
    EXPECT_EQ(searchCode(), kNoMove);

    setBoard(fansInFours(true));
    EXPECT_TRUE(game->canStillRedeal());
    EXPECT_EQ(searchCode(), kRealMove);
    // The regroup then leaves the fans as they were.
    auto before = game->stateString();
    ASSERT_TRUE(tapEmpty(0));
    EXPECT_EQ(game->stateString(), before);
}

// Lady Jane: 0 stock, 1 waste, 2-9 foundations, 10-19 piles. The piles hold eight kings and two
// fives, so only a queen or a four from the waste fits anywhere.
TEST_F(Rules4Play, LadyJaneDeadDeckLooksAtEveryThirdWasteCard) {
    struct Case {
        const char* what;
        std::vector<int> waste;  // bottom (first turned) to top
        bool dead;
    };
    const int Q = S(12, 'h');
    const Case cases[] = {
        {"fewer than three cards", {Q, Q}, true},
        {"the third card fits", {S(7, 'c'), S(8, 'c'), Q}, false},
        {"only the second card fits", {S(7, 'c'), Q, S(8, 'c')}, true},
        {"the sixth card fits", {S(7, 'c'), S(8, 'c'), S(9, 'c'), S(7, 'd'), S(8, 'd'), S(4, 'h')}, false},
        {"a fourth card without a group", {S(7, 'c'), S(8, 'c'), S(9, 'c'), Q}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto game = start("LadyJane", 61);
        Board board(1);
        for (int p = 0; p < 8; ++p)
            board.put(10 + p, {S(13, "cdhs"[p % 4])});
        board.put(18, {S(5, 'c')}).put(19, {S(5, 'd')}).put(1, c.waste);
        setBoard(board);
        EXPECT_TRUE(game->canStillRedeal());
        ASSERT_TRUE(tapEmpty(0));
        EXPECT_EQ(game->deckIsDead(), c.dead);
        EXPECT_EQ(count(0), static_cast<int>(c.waste.size()));
        EXPECT_EQ(topSerial(0), c.waste.front());
        EXPECT_EQ(game->stockFelt(), "felt_0.png");
        // A dead deck leaves the search without a move; a live one offers the stock.
        EXPECT_EQ(searchCode(), c.dead ? kNoMove : kWeakMove);
    }
    // With stock and waste both empty no redeal is offered, used or not.
    auto game = start("LadyJane", 62);
    setBoard(Board(1).put(10, {S(13, 'c')}));
    EXPECT_FALSE(game->canStillRedeal());
}

TEST_F(Rules4Play, OsmosisByTheBookRedealsADeadDeckAndThenReportsNoMove) {
    auto game = start<Osmosis>("OsmosisByTheBook", 33);
    // Top row 7 of hearts; the waste's group tops are clubs that no row takes.
    Board board(-1);
    board.put(9, {S(7, 'h')}).put(2, {S(2, 'c')}, false).put(1, {S(3, 'c'), S(4, 'c'), S(5, 'c')});
    setBoard(board);
    ASSERT_TRUE(tapEmpty(0));
    EXPECT_TRUE(game->deckIsDead());
    EXPECT_EQ(count(0), 3);
    EXPECT_EQ(game->stockFelt(), "felt_03.png");
    EXPECT_EQ(searchCode(), kNoMove);
    // Three cards per tap, shown fanned.
    ASSERT_TRUE(tap(0));
    EXPECT_EQ(count(1), 3);
    EXPECT_TRUE(game->waste()->showMultiple());
}

TEST_F(Rules4Play, OsmosisScoresATapAndADragAlike) {
    auto game = start<Osmosis>("Osmosis", 32);
    setBoard(Board().put(9, {S(7, 'h')}).put(2, {S(2, 'h')}).put(3, {S(3, 'h')}));
    int expected = PointsForMove(HolderTagTableau, HolderTagFoundation) + 100;
    int before = game->score();
    ASSERT_TRUE(drag(2, -1, 9));
    EXPECT_EQ(game->score() - before, expected);
    before = game->score();
    ASSERT_TRUE(tap(3));
    EXPECT_EQ(topSerial(9), S(3, 'h'));
    EXPECT_EQ(game->score() - before, expected);
    // Osmosis never redeals.
    EXPECT_FALSE(game->redeal());
}

TEST_F(Rules4Play, OsmosisRestoreWithAnEmptyTopRowIsRefused) {
    auto game = start<Osmosis>("Osmosis", 32);
    int suit = game->baseSuit(), rank = game->firstRank();
    game->setStateString(Board().put(6, {S(7, 'c')}).str());
    game->undoActionFinished();
    EXPECT_TRUE(restoredBoardInvalid());
    EXPECT_EQ(game->baseSuit(), suit);
    EXPECT_EQ(game->firstRank(), rank);
}

// Texas: 0 stock, 1 waste row, 2-9 foundations, 10-19 piles.
TEST_F(Rules4Play, TexasStockDealsFourRowsOfTenAndOneOfThree) {
    auto game = start("TexasPatience", 65);
    auto before = counts(10, 19);
    for (int row = 0; row < 4; ++row)
        ASSERT_TRUE(tap(0));
    EXPECT_EQ(count(0), 3);
    ASSERT_TRUE(tap(0));
    EXPECT_EQ(count(0), 0);
    auto after = counts(10, 19);
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ(after[static_cast<size_t>(p)], before[static_cast<size_t>(p)] + 4 + (p < 3 ? 1 : 0));
    EXPECT_FALSE(tapEmpty(0));
    EXPECT_TRUE(game->canStillRedeal());
}

TEST_F(Rules4Play, DemonsAndThievesRedealsTwiceEvenWithAnEmptyWaste) {
    auto game = start("DemonsAndThieves", 43);
    setBoard(Board(2).put(11, {S(5, 'h')}).put(1, {S(9, 'c')}));
    ASSERT_TRUE(tapEmpty(0));
    EXPECT_EQ(topSerial(0), S(9, 'c'));
    EXPECT_EQ(game->stockFelt(), "felt_1.png");
    ASSERT_TRUE(tap(0));
    EXPECT_EQ(topSerial(1), S(9, 'c'));
    ASSERT_TRUE(drag(1, -1, 12));
    // An empty stock over an empty waste still uses up the last redeal.
    EXPECT_FALSE(game->canStillRedeal());
    EXPECT_TRUE(tapEmpty(0));
    EXPECT_EQ(game->stockFelt(), "felt_0.png");
    EXPECT_FALSE(tapEmpty(0));
}

TEST_F(Rules4Play, LaBelleLucieWonByScriptedMoves) {
    auto game = start("LaBelleLucie", 144);
    Board board(2);
    board.suit(1, 'c', 1, 12).suit(2, 'd', 1, 13).suit(3, 'h', 1, 13).suit(4, 's', 1, 11);
    board.put(5, {S(12, 's')}).put(6, {S(13, 's'), S(13, 'c')});
    setBoard(board);
    ASSERT_TRUE(tap(6));  // king of clubs home
    EXPECT_FALSE(game->winner());
    ASSERT_TRUE(drag(5, -1, 4));
    EXPECT_FALSE(game->winner());
    ASSERT_TRUE(tap(6));
    EXPECT_TRUE(game->winner());
    EXPECT_EQ(count(4), 13);
}

TEST_F(Rules4Play, AustralianPatienceWonByScriptedMoves) {
    auto game = start("AustralianPatience", 137);
    Board board;
    board.suit(2, 'c', 1, 11).suit(3, 'd', 1, 12).suit(4, 'h', 1, 11).suit(5, 's', 1, 11);
    board.put(1, {S(13, 'd')}).put(6, {S(13, 'c'), S(12, 'c')}).put(7, {S(13, 'h')}).put(8, {S(12, 'h')});
    board.put(9, {S(13, 's'), S(12, 's')});
    setBoard(board);
    ASSERT_TRUE(drag(8, -1, 7));  // queen of hearts onto its king
    ASSERT_TRUE(tap(6));
    ASSERT_TRUE(tap(6));
    ASSERT_TRUE(drag(1, -1, 3));
    ASSERT_TRUE(tap(7));
    ASSERT_TRUE(tap(7));
    ASSERT_TRUE(tap(9));
    EXPECT_FALSE(game->winner());
    ASSERT_TRUE(tap(9));
    EXPECT_TRUE(game->winner());
}

}  // namespace
