// Pyramid and the Golf family: the pairing and covering rules, Golf's neighbour rule with and
// without wrapping, the covering tables of Tri Peaks and Pyramid Golf, the streak score,
// redeals, and wins played out with real drags and taps.
#include "rules/Golf.h"
#include "rules/Pyramid.h"
#include "tests/rules/ShippedLevelsFixture.h"

namespace {

// Pyramid holders: 0 stock, 1 waste, 2 pile, 3 + s the slot s.
constexpr int kStock = 0, kWaste = 1, kPile = 2;
// Turns a pyramid slot number into a holder index, so slot(15) is holder 18. Slots count row by
// row from the apex: 0 at the top, 15 to 20 in the bottom row.
int slot(int s) {
    return 3 + s;
}

// Deals a fresh Pyramid before each test. A test then replaces the dealt cards through setBoard,
// so its outcome rests on the cards it lists and not on the shuffle.
class PyramidTest : public ShippedLevelsTest {
  protected:
    std::shared_ptr<Pyramid> game;
    void SetUp() override {
        ShippedLevelsTest::SetUp();
        game = start<Pyramid>("Pyramid");
    }
};

}  // namespace

// Rows in which the ranks do sum to 13 but the drop is refused isolate the covering rule; the two
// rows with sums of 12 and 14 isolate the sum.
TEST_F(PyramidTest, PairsMustSumToThirteenAndBeUncovered) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> slots;  // slot, serial
        // Zero means that the holder stays empty. Serials start at 1, so zero cannot be mistaken
        // for a card.
        int stockTop, wasteTop;
        int from, to;  // holders
        bool allowed;
    };
    // A slot is covered by two neighbours in the row below: 0 by 1 and 2, 10 by 15 and 16. One of
    // them is enough to block it. In "partner still covered" the moving seven at 15 is itself the
    // card that covers the six at 10, so the pair is refused although 6 + 7 = 13.
    const Case cases[] = {
        {"six and seven in the bottom row",
         {{15, S(6, 'c')}, {16, S(7, 'h')}},
         0,
         0,
         slot(15),
         slot(16),
         true},
        {"queen and ace", {{15, S(12, 'c')}, {20, S(1, 's')}}, 0, 0, slot(20), slot(15), true},
        {"jack and two", {{17, S(11, 'd')}, {18, S(2, 'd')}}, 0, 0, slot(17), slot(18), true},
        {"two sixes", {{15, S(6, 'c')}, {16, S(6, 'h')}}, 0, 0, slot(15), slot(16), false},
        {"queen and two: fourteen is not thirteen",
         {{15, S(12, 'c')}, {16, S(2, 'h')}},
         0,
         0,
         slot(15),
         slot(16),
         false},
        {"partner still covered", {{10, S(6, 'c')}, {15, S(7, 'h')}}, 0, 0, slot(15), slot(10), false},
        {"moving card covered",
         {{10, S(6, 'c')}, {16, S(5, 'h')}, {17, S(7, 'h')}},
         0,
         0,
         slot(10),
         slot(17),
         false},
        {"apex freed once both below are gone",
         {{0, S(6, 'c')}, {19, S(7, 'h')}},
         0,
         0,
         slot(19),
         slot(0),
         true},
        {"apex covered by slot 2",
         {{0, S(6, 'c')}, {2, S(4, 'h')}, {19, S(7, 'h')}},
         0,
         0,
         slot(19),
         slot(0),
         false},
        {"stock top with waste top", {}, S(6, 'c'), S(7, 'h'), kStock, kWaste, true},
        {"stock top with a free slot", {{20, S(3, 's')}}, S(10, 'c'), 0, kStock, slot(20), true},
        {"king onto the pile", {{20, S(13, 's')}}, 0, 0, slot(20), kPile, true},
        {"a queen onto the pile", {{20, S(12, 's')}}, 0, 0, slot(20), kPile, false},
        {"king onto the empty waste", {{20, S(13, 's')}}, 0, 0, slot(20), kWaste, false},
        {"king onto the empty stock", {{20, S(13, 's')}}, 0, S(13, 'h'), kWaste, kStock, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board board(2);
        // The test for zero keeps serial 0 from being put on the board as a card.
        if (c.stockTop)
            board.put(kStock, {c.stockTop});
        if (c.wasteTop)
            board.put(kWaste, {c.wasteTop});
        for (auto [s, serial] : c.slots)
            board.put(slot(s), {serial});
        // A new game for every case keeps hidden slots and other state of the previous case out of
        // this one. The board has to be set after the start, because the start deals its own
        // cards.
        game = start<Pyramid>("Pyramid");
        setBoard(board);
        EXPECT_EQ(probe(c.from, -1, c.to).drop, c.allowed);
    }
}

// The score counts removals, not cards: the pair brings 500 for two cards and the king 500 for
// one, which makes 1000 with three cards on the pile.
TEST_F(PyramidTest, RemovalsScoreFiveHundredAndHideTheSlots) {
    // The nine at the apex stays to the end, so these removals do not clear the pyramid. The two
    // of diamonds on the waste has no jack to pair with.
    setBoard(Board(2)
                 .put(kStock, {S(6, 'd')})
                 .put(kWaste, {S(2, 'd')})
                 .put(slot(15), {S(6, 'c')})
                 .put(slot(16), {S(7, 'h')})
                 .put(slot(20), {S(13, 's')})
                 .put(slot(0), {S(9, 'h')}));
    ASSERT_TRUE(drag(slot(15), -1, slot(16)));
    EXPECT_EQ(game->score(), 500) << "one removal of two cards";
    EXPECT_EQ(count(kPile), 2);
    // A cleared slot keeps its holder and its index and is merely hidden, so the numbering of the
    // other slots does not shift.
    EXPECT_TRUE(holder(slot(15))->isHidden());
    EXPECT_TRUE(holder(slot(16))->isHidden());

    EXPECT_TRUE(tap(slot(20))) << "a free king leaves alone";
    EXPECT_EQ(game->score(), 1000);
    EXPECT_EQ(count(kPile), 3);

    // A tap on the waste while the stock has cards moves nothing.
    EXPECT_FALSE(tap(kWaste));
    EXPECT_EQ(count(kWaste), 1);
}

TEST_F(PyramidTest, WasteTurnsBackTwiceThenNoMore) {
    // The last card of a list is the top one. After the four is dealt the waste reads 5, 6, 4 from
    // the bottom, and turning it over brings the five to the top of the stock.
    setBoard(Board(2).put(kStock, {S(4, 'c')}).put(kWaste, {S(5, 'c'), S(6, 'c')}).put(slot(0), {S(9, 'h')}));
    EXPECT_TRUE(tap(kStock));
    EXPECT_EQ(count(kStock), 0);
    EXPECT_EQ(topSerial(kWaste), S(4, 'c'));
    EXPECT_TRUE(game->canStillRedeal());
    // With the stock empty, a tap on the waste turns it back. The four on top and the free nine at
    // the apex would sum to 13, but the tap does not pair them.
    EXPECT_TRUE(tap(kWaste));
    EXPECT_EQ(game->stockFelt(), "felt_1.png");
    EXPECT_EQ(count(kStock), 3);
    EXPECT_EQ(topSerial(kStock), S(5, 'c')) << "the stock deals again in its first order";
    // Three taps deal the three cards one by one and leave the stock empty again, which the next
    // turn needs.
    for (int i = 0; i < 3; ++i)
        tap(kStock);
    // The second turn starts from the empty stock instead of the waste. Both ways draw on the same
    // count of redeals, so the felt goes from 1 to 0.
    EXPECT_TRUE(tapEmpty(kStock));
    EXPECT_EQ(game->stockFelt(), "felt_0.png");
    for (int i = 0; i < 3; ++i)
        tap(kStock);
    EXPECT_FALSE(tapEmpty(kStock));
    EXPECT_FALSE(tap(kWaste));
    EXPECT_FALSE(game->canStillRedeal());
    EXPECT_EQ(game->redeals(), 0);
}

TEST_F(PyramidTest, ScriptedWin) {
    // Pairs row by row from the bottom, and a king at slots 14, 5 and 0.
    const std::pair<int, int> layout[21] = {
        {0, S(13, 'c')}, {1, S(1, 'c')},   {2, S(12, 'c')}, {3, S(2, 'c')},   {4, S(11, 'c')},
        {5, S(13, 'd')}, {6, S(3, 'c')},   {7, S(10, 'c')}, {8, S(4, 'c')},   {9, S(9, 'c')},
        {10, S(5, 'c')}, {11, S(8, 'c')},  {12, S(6, 'c')}, {13, S(7, 'c')},  {14, S(13, 'h')},
        {15, S(1, 'd')}, {16, S(12, 'd')}, {17, S(2, 'd')}, {18, S(11, 'd')}, {19, S(3, 'd')},
        {20, S(10, 'd')}};
    Board board(2);
    // Indexed directly by serial, 1 to 52, which is why it has 53 entries.
    std::vector<bool> used(53);
    for (auto [s, serial] : layout)
        used[static_cast<size_t>(serial)] = true;
    // The 31 cards outside the layout go into the stock and stay there, so the win shows that
    // clearing the 21 slots is enough.
    for (int serial = 1; serial <= 52; ++serial)
        if (!used[static_cast<size_t>(serial)])
            board.put(kStock, {serial});
    for (auto [s, serial] : layout)
        board.put(slot(s), {serial});
    setBoard(board);

    // A pair with a positive first number is a drag between two slots. A first number of zero or
    // less with a second of 0 is a tap on the king at the negated slot: {-14, 0} taps slot 14, and
    // {-0, 0} taps the apex.
    const std::pair<int, int> pairs[] = {{15, 16}, {17, 18}, {19, 20}, {10, 11}, {12, 13}, {-14, 0},
                                         {6, 7},   {8, 9},   {3, 4},   {-5, 0},  {1, 2},   {-0, 0}};
    for (auto [a, b] : pairs) {
        // Checked before every removal, so the win may not appear until the apex king has gone.
        EXPECT_FALSE(game->winner());
        if (a <= 0 && b == 0)
            EXPECT_TRUE(tap(slot(-a))) << "king at " << -a;
        else
            EXPECT_TRUE(drag(slot(a), -1, slot(b))) << a << " onto " << b;
    }
    EXPECT_TRUE(game->winner());
    // Nine pairs and three kings are 12 removals and 9 * 2 + 3 = 21 cards.
    EXPECT_EQ(game->score(), 12 * 500);
    EXPECT_EQ(count(kPile), 21);
}

// ---- Golf family ----------------------------------------------------------------------------

namespace {

// Golf holders: 0 stock, 1 discard pile, 2.. columns or slots.
constexpr int kDiscard = 1;

class GolfTest : public ShippedLevelsTest {};

// A full Golf table whose 35 column cards can be played in one streak: the discard pile
// starts with the ace of clubs and the play runs 2..Q, J..A, 2..Q, J, 10.
Board golfChain(std::vector<int>* playOrder) {
    // The runs hold 11 + 11 + 11 + 2 = 35 ranks, seven columns of five. No king is among them,
    // since in plain Golf a king on the discard pile takes no further card.
    std::vector<int> ranks;
    for (int r = 2; r <= 12; ++r)
        ranks.push_back(r);
    for (int r = 11; r >= 1; --r)
        ranks.push_back(r);
    for (int r = 2; r <= 12; ++r)
        ranks.push_back(r);
    ranks.push_back(11);
    ranks.push_back(10);
    // Counts the suits used so far for each rank, so a rank that returns gets its next suit: the
    // first two is clubs, the second diamonds. Jacks and tens come up four times, which uses all
    // four suits and no more.
    int nextSuit[14] = {};
    nextSuit[1] = 1;  // the ace of clubs is on the pile
    const char suits[] = {'c', 'd', 'h', 's'};
    std::vector<bool> used(53);
    used[static_cast<size_t>(S(1, 'c'))] = true;
    playOrder->clear();
    for (int r : ranks) {
        int serial = S(r, suits[nextSuit[r]++]);
        used[static_cast<size_t>(serial)] = true;
        playOrder->push_back(serial);
    }
    Board board(0);
    // What is left after 35 column cards and the ace is 52 - 36 = 16 cards, face down in the
    // stock.
    for (int serial = 1; serial <= 52; ++serial)
        if (!used[static_cast<size_t>(serial)])
            board.down(0, {serial});
    board.put(kDiscard, {S(1, 'c')});
    // Each column is filled backwards so that its next card to play lies on top: column 0 receives
    // entries 4, 3, 2, 1, 0 of the play order, column 1 entries 9 to 5.
    for (int column = 0; column < 7; ++column)
        for (int k = 4; k >= 0; --k)
            board.put(2 + column, {(*playOrder)[static_cast<size_t>(column * 5 + k)]});
    return board;
}

}  // namespace

TEST_F(GolfTest, NeighbourRanksWithAndWithoutTheCorner) {
    // The golf and around fields hold the expected answer for each game. Plain Golf is not
    // symmetric at the top: a king goes onto a queen, but a queen does not go onto a king.
    struct Case {
        int pileRank, cardRank;
        bool golf, around;
    };
    const Case cases[] = {
        {5, 4, true, true},    {5, 6, true, true},   {5, 5, false, false}, {5, 7, false, false},
        {13, 12, false, true}, {13, 1, false, true}, {1, 13, false, true}, {1, 2, true, true},
        {2, 1, true, true},    {12, 13, true, true},
    };
    for (const char* name : {"Golf", "GolfAround"}) {
        bool around = std::string(name) == "GolfAround";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.pileRank) + " <- " +
                         std::to_string(c.cardRank));
            // Suits differ on purpose: they never matter.
            start(name);
            setBoard(Board().put(kDiscard, {S(c.pileRank, 'h')}).put(2, {S(c.cardRank, 's')}));
            EXPECT_EQ(probe(2, -1, kDiscard).drop, around ? c.around : c.golf);
        }
        start(name);
        // The four and the six are both neighbours of the five on the discard pile, so the
        // refusals below come from the holders involved and not from the ranks.
        setBoard(Board().put(0, {S(4, 'c')}).put(kDiscard, {S(5, 'h')}).put(2, {S(9, 's'), S(6, 'c')}));
        EXPECT_FALSE(probe(0, -1, kDiscard).drop) << "the stock deals by taps only";
        EXPECT_FALSE(probe(2, -1, 3).drop) << "columns take nothing";
    }
}

// A six of clubs on a five of hearts fits by rank in every case, so covering alone decides whether
// the drop is allowed.
TEST_F(GolfTest, SlotGamesFreeACardOnlyWhenBothCoveringSlotsAreEmpty) {
    struct Case {
        const char* game;
        int slot;
        std::vector<int> covering;
    };
    const Case cases[] = {
        {"TriPeaks", 4, {10, 11}}, {"TriPeaks", 0, {3, 4}},    {"TriPeaks", 17, {26, 27}},
        {"TriPeaks", 22, {}},      {"PyramidGolf", 0, {1, 2}}, {"PyramidGolf", 20, {26, 27}},
        {"PyramidGolf", 24, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " slot " + std::to_string(c.slot));
        start(c.game);
        Board board;
        board.put(kDiscard, {S(5, 'h')}).put(2 + c.slot, {S(6, 'c')});
        // Gives the covering cards different serials: covers 10 and 11 leave remainders 1 and 2
        // and become the ten and jack of diamonds.
        for (int cover : c.covering)
            board.put(2 + cover, {S(9, 'd') + cover % 3});
        setBoard(board);
        EXPECT_EQ(probe(2 + c.slot, -1, kDiscard).drop, c.covering.empty());
        // A slot without covering slots is done here; the next part reads covering[1], which an
        // empty list does not have.
        if (c.covering.empty())
            continue;
        // One covering slot emptied is not enough; both are.
        start(c.game);
        Board one;
        one.put(kDiscard, {S(5, 'h')}).put(2 + c.slot, {S(6, 'c')}).put(2 + c.covering[1], {S(9, 'd')});
        setBoard(one);
        EXPECT_FALSE(probe(2 + c.slot, -1, kDiscard).drop);
        start(c.game);
        setBoard(Board().put(kDiscard, {S(5, 'h')}).put(2 + c.slot, {S(6, 'c')}));
        EXPECT_TRUE(probe(2 + c.slot, -1, kDiscard).drop);
        EXPECT_TRUE(tap(2 + c.slot));
        EXPECT_TRUE(holder(2 + c.slot)->isHidden()) << "an emptied slot disappears";
    }
}

// The streak starts at 1 and is the factor for the next card: 250 * 1, 250 * 2, 250 * 3, after
// which it stands at 4. The undo takes back the 750 as well as resetting the streak.
TEST_F(GolfTest, StreakScoresAndStockTapRestartsIt) {
    auto game = start<Golf>("Golf");
    std::vector<int> order;
    setBoard(golfChain(&order));
    EXPECT_TRUE(tap(2));
    EXPECT_EQ(game->score(), 250);
    EXPECT_TRUE(tap(2));
    EXPECT_EQ(game->score(), 250 + 500);
    EXPECT_TRUE(tap(2));
    EXPECT_EQ(game->score(), 250 + 500 + 750);
    EXPECT_EQ(game->streak(), 4);

    // An undo in Golf restarts the streak.
    ASSERT_TRUE(undo());
    EXPECT_EQ(game->streak(), 1);

    EXPECT_TRUE(tap(0));
    EXPECT_EQ(game->streak(), 1);
    EXPECT_EQ(game->score(), 250 + 500) << "a deal scores nothing";
    EXPECT_FALSE(tap(kDiscard)) << "a tap on the discard pile moves nothing";
}

TEST_F(GolfTest, SlotGamesKeepTheStreakOverAnUndo) {
    auto game = start<Golf>("TriPeaks");
    // The five, six and seven form a chain, and with no other slots filled both cards are free.
    // Two plays raise the streak from 1 to 3.
    setBoard(Board().put(kDiscard, {S(5, 'h')}).put(2 + 20, {S(6, 'c')}).put(2 + 21, {S(7, 'c')}));
    EXPECT_TRUE(tap(2 + 20));
    EXPECT_TRUE(tap(2 + 21));
    EXPECT_EQ(game->streak(), 3);
    ASSERT_TRUE(undo());
    EXPECT_EQ(game->streak(), 3);
    EXPECT_FALSE(holder(2 + 21)->isHidden()) << "the undone slot shows its card again";
}

TEST_F(GolfTest, ScriptedWin) {
    auto game = start<Golf>("Golf");
    std::vector<int> order;
    setBoard(golfChain(&order));
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_FALSE(game->winner()) << i;
        // Five cards per column, so card 7 comes from 2 + 7 / 5 = holder 3.
        int column = 2 + static_cast<int>(i / 5);
        ASSERT_EQ(topSerial(column), order[i]);
        ASSERT_TRUE(tap(column));
        ASSERT_EQ(topSerial(kDiscard), order[i]) << "card " << i << " played";
    }
    EXPECT_TRUE(game->winner()) << "won with 16 cards still in the stock";
    EXPECT_EQ(count(0), 16);
    // The nth card scores 250 * n, and 1 + 2 + ... + 35 = 630, which gives 157500.
    EXPECT_EQ(game->score(), 250 * (35 * 36 / 2));
}
