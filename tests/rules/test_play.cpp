// Taps, redeals and the dead-deck test, scoring, undo hooks, the mended faults, and wins
// reached by real drags and taps, for the first rule families.
#include "rules/AcesUp.h"
#include "rules/Canfield.h"
#include "rules/Freecell.h"
#include "rules/KlondikeGame.h"
#include "rules/Scorpion.h"
#include "rules/Spider.h"
#include "tests/rules/RulesFixture.h"

namespace {
// The tests here build an exact table with Board, install it through setBoard, then play with tap
// and drag and compare piles, score and felt. Tests of restored games instead call setStateString
// followed by undoActionFinished, the same pair that undo() ends with. Holder numbers differ from
// game to game, so a number means something only within the layout of the game last started.
class PlayTest : public RulesTest {
  protected:
    // Position 0 is the bottom card and -1 the top one. The result is dereferenced at once, so the
    // holder must have a card at that position.
    bool faceUp(int holderIndex, int position) { return cardAt(holderIndex, position)->faceUp(); }
    // Undoes the last turn as the undo button does.
    void undo() {
        // Going back a turn brings the old board back; undoActionFinished then lets the game
        // rebuild what it derives from the board, such as felts and base ranks. A failed ASSERT
        // here leaves this helper but not the test that called it.
        ASSERT_TRUE(game_->setCurrentTurnNo(game_->currentTurnNo() - 1));
        game_->undoActionFinished();
    }
};
}  // namespace

// ---- Klondike family ----------------------------------------------------------------------------

TEST_F(PlayTest, KlondikeStockTapsTurnCardsOntoTheWaste) {
    start("KlondikeGame");
    // The Board argument is the number of redeals left: 0 refuses one, 2 drops to 1 after one, and
    // -1 stays -1 however often the stock is redealt. Cards are listed from bottom to top, so the
    // six is turned first and the five ends on top of the waste.
    setBoard(Board(-1).down(0, {S(5, 'c'), S(6, 'c')}));
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(count(0), 0);
    ASSERT_EQ(count(1), 2) << "with two cards left a three-card tap moves both";
    EXPECT_TRUE(faceUp(1, 0) && faceUp(1, 1));
    EXPECT_EQ(topSerial(1), S(5, 'c'));
    EXPECT_EQ(game_->realNumberOfMoves(), 1);
    EXPECT_EQ(game_->score(), 0) << "stock taps score nothing";
}

TEST_F(PlayTest, KlondikeTapToPlay) {
    start("KlondikeGame");
    // Foundations 2-5, piles 6-12.
    setBoard(Board(-1)
                 .put(6, {S(1, 'h')})
                 .put(2, {S(1, 'c'), S(2, 'c')})
                 .put(7, {S(3, 'h')})
                 .put(8, {S(9, 'c'), S(8, 'h')})
                 .put(9, {S(10, 'd')})
                 .down(10, {S(4, 's')})
                 .put(10, {S(12, 's')})
                 .put(11, {S(13, 'd')}));
    // Clubs already occupy foundation 2, leaving 3 to 5 empty, so the ace lands on 5 and not on
    // the first free one.
    EXPECT_TRUE(tap(6));
    EXPECT_EQ(topSerial(5), S(1, 'h')) << "a tapped ace goes to the rightmost empty foundation";
    // A known score makes the price of the next move readable: taking a card back from a
    // foundation costs 750, so 1000 becomes 250.
    game_->setScore(1000);
    EXPECT_TRUE(tap(2));
    EXPECT_EQ(topSerial(7), S(2, 'c')) << "a foundation card may come back to the tableau";
    EXPECT_EQ(game_->score(), 250);
    // Position 0 picks up the nine of clubs together with the eight of hearts, and the ten of
    // diamonds on pile 9 takes both.
    EXPECT_TRUE(tap(8, 0));
    EXPECT_EQ(count(9), 3) << "a tapped run goes to the first pile that takes it";
    EXPECT_TRUE(tap(10));
    EXPECT_EQ(topSerial(11), S(12, 's'));
    EXPECT_TRUE(faceUp(10, -1)) << "the uncovered card turns face up";
    // The top card here is now the eight of hearts. No pile shows a black nine and the hearts
    // foundation is only at the ace.
    EXPECT_FALSE(tap(9)) << "a card that fits nowhere stays";
}

TEST_F(PlayTest, KlondikeRedealAndTheDeadDeck) {
    // Ranks 2 to 7 of every suit: no card of the next pass fits anywhere on an empty table.
    std::vector<int> waste;
    // Six ranks in four suits give 24 cards. Without aces the empty foundations take nothing, and
    // without kings neither do the empty piles.
    for (char suit : {'c', 'd', 'h', 's'})
        for (int rank = 2; rank <= 7; ++rank)
            waste.push_back(S(rank, suit));
    auto game = start<KlondikeRules>("KlondikeGame");
    setBoard(Board(-1).put(1, waste));
    EXPECT_TRUE(tapEmpty(0));
    // The redeal itself decides whether the deck is dead, so the flag can be read straight after
    // the tap, before another card is turned.
    EXPECT_TRUE(game->deckIsDead());
    ASSERT_EQ(count(0), 24);
    // Turning the waste over puts its bottom card, the first one dealt, on top of the stock.
    EXPECT_EQ(topSerial(0), waste.front()) << "the stock deals again in the same order";
    EXPECT_FALSE(faceUp(0, -1));
    EXPECT_EQ(searchCode(), kNoMove);

    // An ace at index 2 (the first card the next three-card pass shows) keeps the deck alive.
    waste[2] = S(1, 'c');
    // A fresh game keeps the dead-deck result of the first half out of this one. The local game
    // still points at the earlier game, which is why the checks below go through game_.
    start("KlondikeGame");
    setBoard(Board(-1).put(1, waste));
    EXPECT_TRUE(tapEmpty(0));
    EXPECT_FALSE(game_->deckIsDead());
    // The ace cannot be played while it lies in the stock, so the search offers the stock as a
    // weak move instead of a real one.
    EXPECT_EQ(searchCode(), kWeakMove);
    EXPECT_FALSE(tapEmpty(0)) << "no redeal while the stock holds cards";
}

TEST_F(PlayTest, VegasHasNoRedealAndPaysInCash) {
    auto game = start<KlondikeRules>("VegasSolitaire");
    EXPECT_EQ(game->chipsIn(), -52);
    // The bank list records each payment and not a running balance: the stake enters as -52, and
    // the ace going home later adds an entry of 5, not -47.
    EXPECT_EQ(services.bank, (std::vector<std::int64_t>{-52}));
    setBoard(Board(0).put(1, {S(1, 'h')}).put(6, {S(2, 'c')}));
    // The waste holds a card that could be turned over, so the refusal comes from the redeal count
    // of 0 alone.
    EXPECT_FALSE(tapEmpty(0));
    EXPECT_EQ(game->stockFelt(), "felt_0.png");
    EXPECT_FALSE(game->canStillRedeal());
    EXPECT_TRUE(drag(1, -1, 2));
    EXPECT_EQ(services.bank.back(), 5);
    EXPECT_TRUE(drag(2, -1, 6)) << "an ace back onto the two of clubs";
    EXPECT_EQ(services.bank.back(), -5);
}

TEST_F(PlayTest, KlondikePointScoring) {
    start("KlondikeOneCard");
    setBoard(Board(-1)
                 .put(1, {S(1, 'd'), S(12, 'h')})
                 .put(6, {S(13, 's')})
                 .put(7, {S(2, 'd')})
                 .put(8, {S(3, 'c')})
                 .put(9, {S(11, 'c')}));
    // The score is cumulative, so each check below tests a difference: 250 here, then 500, 500,
    // -750 and finally 0 for a move between piles.
    EXPECT_TRUE(drag(1, -1, 6));
    EXPECT_EQ(game_->score(), 250) << "waste to tableau";
    EXPECT_TRUE(drag(1, -1, 2));
    EXPECT_EQ(game_->score(), 750) << "waste to foundation";
    EXPECT_TRUE(drag(7, -1, 2));
    EXPECT_EQ(game_->score(), 1250) << "tableau to foundation";
    // The two of diamonds goes back onto the black three, which takes the score from 1250 down to
    // 500.
    EXPECT_TRUE(drag(2, -1, 8));
    EXPECT_EQ(game_->score(), 500) << "foundation back to tableau";
    EXPECT_TRUE(drag(9, -1, 6));
    EXPECT_EQ(game_->score(), 500) << "tableau to tableau";
}

TEST_F(PlayTest, KlondikeFeltFollowsTheRestoredRedeals) {
    auto game = start<KlondikeRules>("VegasSolitaire");
    game->setStateString(Board(0).down(0, {S(3, 'c')}).str());
    // The count has to be set before undoActionFinished, because that is the call expected to
    // choose the felt from it.
    game->setRedeals(0);
    game->undoActionFinished();
    EXPECT_EQ(game->stockFelt(), "felt_0.png");
    auto storehouse = start<Canfield>("StoreHouse");
    storehouse->setStateString(Board(1).put(2, {S(2, 'c')}).str());
    storehouse->undoActionFinished();
    EXPECT_EQ(storehouse->stockFelt(), "felt_1.png");
}

// ---- Freecell family ------------------------------------------------------------------------------

TEST_F(PlayTest, FreecellTaps) {
    start("Freecell");
    // Cells 1-4, foundations 5-8, columns 9-16.
    setBoard(Board()
                 .put(9, {S(7, 'c'), S(1, 'h')})
                 .put(10, {S(9, 'c')})
                 .put(11, {S(3, 'd')})
                 .put(12, {S(2, 's')})
                 .put(13, {S(4, 'c')})
                 .put(14, {S(6, 'c')})
                 .put(15, {S(8, 'd')})
                 .put(16, {S(10, 'd')})
                 .put(5, {S(1, 's')})
                 .put(1, {S(12, 'c')}));
    // All eight columns hold a card and none shows a red king, so the queen has neither an empty
    // column nor a fitting one and falls back to cell 2.
    EXPECT_TRUE(tap(1));
    EXPECT_EQ(topSerial(2), S(12, 'c')) << "a card in a cell that fits nowhere moves to the first empty cell";
    EXPECT_TRUE(tap(9));
    EXPECT_EQ(topSerial(8), S(1, 'h')) << "the rightmost foundation";
    EXPECT_TRUE(tap(12));
    EXPECT_EQ(topSerial(5), S(2, 's'));
    // The two of spades has just gone up; the red three on column 11 is the one column top that
    // can take it back.
    EXPECT_TRUE(tap(5));
    EXPECT_EQ(topSerial(11), S(2, 's')) << "a foundation card goes to the first column that takes it";

    start("Freecell");
    setBoard(Board()
                 .put(1, {S(12, 'c')})
                 .put(2, {S(12, 'd')})
                 .put(3, {S(12, 'h')})
                 .put(4, {S(12, 's')})
                 .put(9, {S(5, 'd')})
                 .put(10, {S(5, 'c')})
                 .put(11, {S(5, 'h')})
                 .put(12, {S(5, 's')})
                 .put(13, {S(7, 'd')})
                 .put(14, {S(7, 'c')})
                 .put(15, {S(7, 'h')})
                 .put(16, {S(7, 's')}));
    // The queens in the cells need kings and the columns show fives and sevens, so no card fits on
    // another and no ace can start a foundation. The saved text proves that the refused tap
    // changed nothing.
    std::string before = game_->stateString();
    EXPECT_FALSE(tap(9)) << "fits nowhere, every cell full";
    EXPECT_EQ(game_->stateString(), before);
    EXPECT_EQ(searchCode(), kNoMove);
    ASSERT_TRUE(drag(1, -1, 9) == false);
    // Keeping one queen of the four leaves cells free, so the same kind of position changes from
    // no move to a weak one.
    game_->setStateString(Board().put(2, {S(12, 'd')}).put(9, {S(5, 'd')}).put(10, {S(5, 'c')}).str());
    EXPECT_EQ(searchCode(), kWeakMove) << "an empty free cell is a weak move";
}

TEST_F(PlayTest, PenguinBeakComesBackAfterARestore) {
    auto game = start<Freecell>("PenguinSolitaire");
    game->setStateString(Board().put(9, {S(9, 'c')}).str());
    game->undoActionFinished();
    // The beak is not set by the test but recovered from the nine lying on holder 9. The empty
    // foundation then shows that rank and the marker at index 3 the rank below it.
    EXPECT_EQ(game->beak(), 9);
    EXPECT_EQ(game->beakMinusOne(), 8);
    EXPECT_EQ(game->imageNameOf(holder(8).get()), "felt_9.png");
    EXPECT_EQ(game->imageNameOf(game->emptyMarkers()[3].get()), "felt_8.png");
    // Holder 9 is empty in this state, so there is nothing to read the beak from. The nine found
    // by the previous restore must survive, and the ace on holder 10 must not replace it.
    game->setStateString(Board().put(10, {S(1, 'c')}).str());
    game->undoActionFinished();
    EXPECT_EQ(game->beak(), 9) << "an empty second foundation leaves the beak alone";
}

// ---- Spider family ----------------------------------------------------------------------------

namespace {
// Ten columns with one face-up card each (no two of them fit on one another).
Board spiderColumns(Board board) {
    // The ranks are 13, 3 and 6, and no two of them are one apart, so no move between columns is
    // possible before a deal.
    const int tops[] = {S(13, 'c'), S(13, 'd'), S(13, 'h'), S(13, 's'), S(3, 'c'),
                        S(3, 'd'),  S(3, 'h'),  S(3, 's'),  S(6, 'c'),  S(6, 'd')};
    for (int i = 0; i < 10; ++i)
        board.put(9 + i, {tops[i]});
    return board;
}
}  // namespace

TEST_F(PlayTest, SpiderStockDealsOnlyOntoFullColumns) {
    start("Spider");
    setBoard(spiderColumns(Board().down(0, {S(1, 'c'), S(2, 'c'), S(4, 'c'), S(5, 'c'), S(7, 'c'), S(8, 'c'),
                                            S(9, 'c'), S(10, 'c'), S(11, 'c'), S(12, 'c'), S(1, 'd')})));
    // Eleven stock cards give one to each of the ten columns and leave one behind.
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(count(0), 1);
    for (int c = 9; c <= 18; ++c) {
        EXPECT_EQ(count(c), 2);
        EXPECT_TRUE(faceUp(c, -1));
    }
    EXPECT_TRUE(drag(9, -1, 10) == false);
    start("Spider");
    setBoard(Board().down(0, {S(1, 'c')}).put(9, {S(5, 'h')}));
    // Column 9 is filled but the other nine are empty; the stock must keep its card rather than
    // deal a partial row.
    EXPECT_FALSE(tap(0)) << "an empty column stops the deal";
    EXPECT_EQ(count(0), 1);

    start("SpiderThreeSuite");
    Board three;
    three.down(0, {S(1, 'd'), S(2, 'd'), S(4, 'd')});
    const int kings[] = {S(13, 'd'), S(13, 'd'), S(13, 'd'), S(13, 'h'), S(13, 'h'),
                         S(13, 'h'), S(13, 's'), S(13, 's'), S(13, 's'), S(12, 'd')};
    // In this variant the columns are holders 10 to 19, one further along than in Spider. All ten
    // need a card, since an empty one would block the deal before its short last row could be
    // tested.
    for (int c = 10; c <= 19; ++c)
        three.put(c, {kings[c - 10]});
    setBoard(three);
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(count(10), 2);
    EXPECT_EQ(count(12), 2);
    EXPECT_EQ(count(13), 1) << "the last deal of three cards reaches the first three columns";
}

TEST_F(PlayTest, SpiderTapChoosesTheLongestRunOfTheSuit) {
    start<Spider>("Spider");
    setBoard(Board()
                 .put(9, {S(8, 'h')})
                 .put(10, {S(10, 's'), S(9, 's'), S(8, 's')})
                 .put(11, {S(8, 's')})
                 .put(12, {S(7, 's')}));
    auto spider = std::dynamic_pointer_cast<Spider>(game_);
    // The length counts cards of one suit in sequence from the top down: ten, nine and eight of
    // spades give 3, a lone eight gives 1 and an empty column 0.
    EXPECT_EQ(spider->stackLength(std::dynamic_pointer_cast<Stack>(holder(10))), 3);
    EXPECT_EQ(spider->stackLength(std::dynamic_pointer_cast<Stack>(holder(11))), 1);
    EXPECT_EQ(spider->stackLength(std::dynamic_pointer_cast<Stack>(holder(13))), 0);
    // Three columns show an eight that takes the seven, and the eight of hearts comes first.
    // Choosing by run length must pass over it and also over the lone eight of spades.
    EXPECT_TRUE(tap(12));
    EXPECT_EQ(count(10), 4) << "onto the eight of spades with the longer run";
    EXPECT_EQ(count(9), 1);
}

TEST_F(PlayTest, SpiderClearsACompleteSuitWorth13Times500) {
    start("Spider");
    Board board;
    board.down(9, {S(5, 'h')});
    // King down to two makes twelve cards. The ace is kept on another column because the clearing
    // has to be set off by a real move landing here.
    for (int rank = 13; rank >= 2; --rank)
        board.put(9, {S(rank, 's')});
    board.put(10, {S(9, 'd'), S(1, 's')});
    setBoard(board);
    EXPECT_TRUE(drag(10, -1, 9));
    EXPECT_EQ(count(1), 13) << "the suit leaves for the first empty foundation";
    EXPECT_EQ(topSerial(1), S(1, 's')) << "ace on top, king at the bottom";
    EXPECT_EQ(cardAt(1, 0)->serialNumber(), S(13, 's'));
    EXPECT_EQ(count(9), 1);
    EXPECT_TRUE(faceUp(9, -1)) << "the card under the suit turns up";
    // The thirteen cards bring 6500 in total, so the drag that completed the suit adds no points
    // of its own.
    EXPECT_EQ(game_->score(), 13 * 500);
}

TEST_F(PlayTest, SpiderAndScorpionRecordATapThatTurnsACardUp) {
    for (const char* name : {"Spider", "Scorpion"}) {
        SCOPED_TRACE(name);
        start(name);
        // Column 9 (Spider) or 5 (Scorpion) shows a face-down top card.
        int column = std::string(name) == "Spider" ? 9 : 5;
        game_->setStateString(Board().down(column, {S(4, 'd')}).put(column + 1, {S(9, 'c')}).str());
        // The board was put in place without a move, so it is recorded in the current turn by
        // hand. That gives undo() this position to return to after the tap.
        game_->currentTurn()->captureBoardState();
        int moves = game_->realNumberOfMoves();
        EXPECT_TRUE(tap(column));
        EXPECT_TRUE(faceUp(column, -1));
        EXPECT_EQ(game_->realNumberOfMoves(), moves + 1) << "the turn-up is a turn of its own";
        char entry[16];
        // For column 9 the text is -09-017-1, where 017 is the serial of the four of diamonds:
        // thirteen clubs, then four. Finding it in the current turn shows that the turned card
        // reached the saved state and not just the screen.
        std::snprintf(entry, sizeof entry, "-%02d-017-1", column);
        EXPECT_NE(game_->currentTurn()->boardState().find(entry), std::string::npos);
        undo();
        EXPECT_FALSE(faceUp(column, -1)) << "undo turns it back down";
    }
}

TEST_F(PlayTest, MrsMopHasNoStock) {
    auto game = start<Spider>("MrsMop");
    // Code that works with the stock has to allow for a null one in this variant. Holder 9 is an
    // ordinary column here, and its eight cards must stay as they are.
    EXPECT_EQ(game->stock(), nullptr);
    EXPECT_FALSE(tap(9, 0)) << "tapping a card never deals";
    EXPECT_EQ(count(9), 8);
}

// ---- Scorpion family ------------------------------------------------------------------------------

TEST_F(PlayTest, ScorpionStockAndTaps) {
    start("Scorpion");
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(5), 8);
    EXPECT_EQ(count(7), 8);
    EXPECT_EQ(count(8), 7) << "three cards reach the first three columns";
    start("ThreeBlindMice");
    EXPECT_TRUE(tap(0));
    // Column 6 ends with one card more than column 7, so this deal stops a column earlier than
    // Scorpion's.
    EXPECT_EQ(count(6), 6);
    EXPECT_EQ(count(7), 5);

    start("Scorpion");
    setBoard(
        Board().put(5, {S(13, 'h')}).put(6, {S(5, 'c'), S(13, 's')}).put(7, {S(3, 'd')}).put(8, {S(4, 'd')}));
    EXPECT_FALSE(tap(5)) << "a tap never moves a card onto an empty column, not even a king";
    EXPECT_TRUE(drag(5, -1, 9)) << "a drag does";
    // Scorpion builds in suit, so the three of diamonds moves onto the four of diamonds on column
    // 8.
    EXPECT_TRUE(tap(7));
    EXPECT_EQ(count(8), 2);
}

TEST_F(PlayTest, ScorpionClearsSuitsLandingOnAColumn) {
    start("Scorpion");
    Board board;
    board.down(5, {S(2, 'c')});
    for (int rank = 13; rank >= 4; --rank)
        board.put(5, {S(rank, 'h')});
    board.put(6, {S(3, 'h'), S(2, 'h'), S(1, 'h')});
    setBoard(board);
    // Position 0 lifts the three, two and ace together. They join the ten hearts from king to
    // four, and the thirteen leave at once, exposing the two of clubs.
    EXPECT_TRUE(drag(6, 0, 5));
    EXPECT_EQ(count(1), 13);
    EXPECT_EQ(count(5), 1);
    EXPECT_TRUE(faceUp(5, -1));
}

// ---- Canfield family -------------------------------------------------------------------------------

TEST_F(PlayTest, CanfieldRefillsEmptiedColumns) {
    auto game = start<Canfield>("Canfield");
    // Stock 0, waste 1, foundations 2-5, reserve 6, columns 7-10; base seven.
    setBoard(Board(-1)
                 .down(0, {S(2, 'd'), S(3, 'd')})
                 .put(1, {S(9, 'h')})
                 .put(2, {S(7, 'c')})
                 .down(6, {S(10, 's')})
                 .put(6, {S(11, 's')})
                 .put(7, {S(8, 'c')})
                 .put(8, {S(4, 'h')})
                 .put(9, {S(5, 's')})
                 .put(10, {S(12, 'd')}));
    // The eight of clubs goes onto the seven and empties column 7. The refill belongs to the same
    // turn, so the move count below is 1 and not 2.
    EXPECT_TRUE(drag(7, -1, 2));
    EXPECT_EQ(topSerial(7), S(11, 's')) << "the reserve fills the emptied column";
    EXPECT_TRUE(faceUp(6, -1)) << "and shows its next card";
    EXPECT_EQ(game->realNumberOfMoves(), 1);
    // The jack that has just filled the column goes onto the queen of diamonds, which empties the
    // column again and draws the last reserve card.
    EXPECT_TRUE(drag(7, -1, 10));
    EXPECT_EQ(topSerial(7), S(10, 's'));
    EXPECT_EQ(count(6), 0);
    // Two refills follow from this one drag: the nine of hearts leaves the waste for column 8, and
    // the waste, now empty, receives the three of diamonds from the top of the stock.
    EXPECT_TRUE(drag(8, -1, 9));
    EXPECT_EQ(topSerial(8), S(9, 'h')) << "with the reserve empty the waste fills it";
    EXPECT_EQ(count(1), 1) << "and an emptied waste gets the next stock card";
    EXPECT_TRUE(faceUp(1, -1));
}

TEST_F(PlayTest, CanfieldRefillCountsTheMoveEvenWhenItsFlightIsCut) {
    start<Canfield>("Canfield");
    setBoard(Board(-1).put(2, {S(7, 'c')}).down(6, {S(10, 's')}).put(6, {S(11, 's')}).put(7, {S(8, 'c')}));
    int moves = game_->realNumberOfMoves();
    auto src = holder(7);
    auto card = cardAt(7, -1);
    // The drag is carried out by its single steps: lift the piece, drop it, then tell the game.
    // This leaves the test in control while the refill card is still in the air.
    auto piece = src->canDragBit(card);
    holder(2)->dropBitAtPoint(piece, {});
    game_->bitMovedFromTo(piece, src, holder(2));
    EXPECT_TRUE(cardMoveAnimating()) << "the reserve card is flying";
    // Cutting the flight must not lose the work waiting on its end. After the clock moves on, the
    // jack has to be on the column, the next reserve card face up and the turn counted once.
    CancelCardFlight();
    clock.advance(1);
    EXPECT_EQ(game_->realNumberOfMoves(), moves + 1) << "the move that emptied the column counts";
    EXPECT_EQ(topSerial(7), S(11, 's'));
    EXPECT_TRUE(faceUp(6, -1));
}

TEST_F(PlayTest, CanfieldTapsAndStorehouseRedeals) {
    start("Canfield");
    setBoard(Board(-1)
                 .put(2, {S(7, 'c')})
                 .put(1, {S(8, 'c')})
                 .put(7, {S(9, 'h')})
                 .down(6, {S(2, 'h')})
                 .put(6, {S(3, 'h')}));
    // The eight of clubs fits both the seven on the foundation and the nine of hearts on column 7,
    // so the tap has to choose.
    EXPECT_TRUE(tap(1));
    EXPECT_EQ(topSerial(2), S(8, 'c')) << "the foundation before the column";

    auto storehouse = start<Canfield>("StoreHouse");
    setBoard(Board(2)
                 .put(2, {S(2, 'c')})
                 .put(1, {S(5, 'h'), S(6, 'h')})
                 .down(6, {S(9, 'd')})
                 .put(6, {S(10, 'd')}));
    const char* felts[] = {"felt_1.png", "felt_0.png"};
    for (const char* felt : felts) {
        EXPECT_TRUE(tapEmpty(0));
        EXPECT_EQ(storehouse->stockFelt(), felt);
        // A redeal needs an empty stock, so every card is turned back onto the waste before the
        // next attempt. The felt then counts down from 1 to 0 over the two rounds.
        while (count(0) > 0)
            tap(0);
    }
    EXPECT_FALSE(tapEmpty(0)) << "no third redeal";
    EXPECT_EQ(count(1), 2);
}

TEST_F(PlayTest, CanfieldRestoresItsBaseFromAnyFoundation) {
    auto game = start<Canfield>("Canfield");
    // Foundation 1 emptied by legal moves, foundation 2 holds a nine and a ten.
    game->setStateString(Board(-1).put(3, {S(9, 'd'), S(10, 'd')}).put(7, {S(9, 'c')}).str());
    game->undoActionFinished();
    EXPECT_FALSE(restoredBoardInvalid());
    // The base comes from the bottom card of a foundation, the nine, and not from the ten on top
    // of it. The empty foundation on holder 2 shows the same rank.
    EXPECT_EQ(game->baseRank(), 9);
    EXPECT_EQ(game->imageNameOf(holder(2).get()), "felt_9.png");

    // Two foundations that disagree about the base are a broken layout.
    game->setStateString(Board(-1).put(3, {S(9, 'd')}).put(4, {S(4, 'c')}).str());
    game->undoActionFinished();
    EXPECT_TRUE(restoredBoardInvalid());
}

// ---- Aces Up ------------------------------------------------------------------------------------

TEST_F(PlayTest, AcesUpTapsDiscardAndDeal) {
    auto game = start<AcesUp>("AcesUp");
    // Stock 0, discard 1, columns 2-5.
    setBoard(Board(-1)
                 .down(0, {S(2, 'c'), S(3, 'c'), S(4, 'c'), S(5, 'c')})
                 .put(2, {S(7, 'h')})
                 .put(3, {S(12, 'h')})
                 .put(4, {S(1, 's')}));
    EXPECT_FALSE(tap(3)) << "the queen has no higher heart to beat it";
    // The queen of hearts on the next column is higher in the same suit, which allows the seven to
    // be discarded.
    EXPECT_TRUE(tap(2));
    EXPECT_EQ(topSerial(1), S(7, 'h'));
    EXPECT_EQ(game->score(), 500);
    // Four stock cards go to four columns: the one just emptied, the one that was empty from the
    // start and the two still holding cards.
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(2), 1) << "the emptied column is dealt to as well";
    EXPECT_EQ(count(5), 1);
    // The board was built with -1, which allows redeals in the Klondike tests, so here the refusal
    // comes from the rules of the game and not from the count.
    EXPECT_FALSE(tapEmpty(0)) << "no redeal";
    EXPECT_FALSE(game->canStillRedeal());
}

// ---- Wins by real moves ------------------------------------------------------------------------------

TEST_F(PlayTest, KlondikeWonByTapsAndDrags) {
    start("KlondikeGame");
    // Every suit up to the queen at home; the four kings in the stock, waste and tableau.
    setBoard(Board(-1)
                 .suit(2, 'c', 1, 12)
                 .suit(3, 'd', 1, 12)
                 .suit(4, 'h', 1, 12)
                 .suit(5, 's', 1, 12)
                 .down(0, {S(13, 'h')})
                 .put(1, {S(13, 'c')})
                 .put(6, {S(13, 'd')})
                 .put(7, {S(13, 's')}));
    // The king of hearts lands on the king of clubs in the waste, so it has to go home first. The
    // winner is checked after three kings and again after the fourth.
    EXPECT_TRUE(tap(0));
    EXPECT_TRUE(drag(1, -1, 4));
    EXPECT_TRUE(tap(1));
    EXPECT_TRUE(drag(6, -1, 3));
    EXPECT_FALSE(game_->winner());
    EXPECT_TRUE(tap(7));
    EXPECT_EQ(game_->winner(), game_->players().front());
}

TEST_F(PlayTest, FreecellWonByTapsAndARun) {
    start("Freecell");
    setBoard(Board()
                 .suit(5, 'c', 1, 11)
                 .suit(6, 'd', 1, 12)
                 .suit(7, 'h', 1, 12)
                 .suit(8, 's', 1, 12)
                 .put(1, {S(13, 'd')})
                 .put(9, {S(13, 'h'), S(12, 'c')})
                 .put(10, {S(13, 'c')})
                 .put(11, {S(13, 's')}));
    // The queen of clubs has to leave first: it covers the king of hearts, and the king of clubs
    // cannot go home before it.
    EXPECT_TRUE(tap(9));
    EXPECT_EQ(topSerial(5), S(12, 'c'));
    EXPECT_TRUE(drag(10, -1, 5));
    EXPECT_TRUE(tap(1));
    EXPECT_TRUE(tap(9));
    EXPECT_FALSE(game_->winner());
    EXPECT_TRUE(tap(11));
    EXPECT_EQ(game_->winner(), game_->players().front());
}

TEST_F(PlayTest, SpiderWonByARunThatCompletesTheLastSuit) {
    start("Spider");
    Board board;
    // Two decks hold each suit twice. These seven use both sets of clubs, diamonds and hearts and
    // one of spades, leaving the second spades to be completed in play.
    const char suits[] = {'c', 'd', 'h', 's', 'c', 'd', 'h'};
    for (int f = 0; f < 7; ++f)
        for (int rank = 13; rank >= 1; --rank)
            board.put(1 + f, {S(rank, suits[f])});
    for (int rank = 13; rank >= 4; --rank)
        board.put(9, {S(rank, 's')});
    board.put(10, {S(3, 's'), S(2, 's'), S(1, 's')});
    setBoard(board);
    // The three cards complete king to ace on column 9. Seven foundations are full, so the suit
    // goes to holder 8, and filling that one ends the game.
    EXPECT_TRUE(tap(10, 0)) << "the run goes onto the four of spades";
    EXPECT_EQ(count(8), 13);
    EXPECT_EQ(game_->winner(), game_->players().front());
}

TEST_F(PlayTest, CanfieldDeadDeckShowsNoMove) {
    // Base seven on foundation 1; the waste's third card (the first the next pass shows) fits
    // nowhere, so the redeal marks the deck dead and the search reports no move.
    start("Canfield");
    setBoard(Board(-1)
                 .put(2, {S(7, 'c')})
                 .put(1, {S(8, 'c'), S(2, 'd'), S(3, 'd')})
                 .down(6, {S(10, 'h')})
                 .put(6, {S(4, 's')})
                 .put(7, {S(12, 'h')})
                 .put(8, {S(12, 'd')})
                 .put(9, {S(5, 'c')})
                 .put(10, {S(9, 'h')}));
    // After the redeal the eight of clubs is on top of the stock, but a three-card pass buries it
    // under the two and three of diamonds. The three needs a black four on a column, and the four
    // of spades lies in the reserve.
    EXPECT_TRUE(tapEmpty(0));
    EXPECT_TRUE(game_->deckIsDead());
    EXPECT_EQ(searchCode(), kNoMove);
    EXPECT_EQ(count(0), 3);

    start("Canfield");
    // The same three waste cards in another order: with the eight of clubs third, it is the card
    // the pass leaves on top.
    setBoard(Board(-1).put(2, {S(7, 'c')}).put(1, {S(2, 'd'), S(3, 'd'), S(8, 'c')}).down(6, {S(10, 'h')}));
    EXPECT_TRUE(tapEmpty(0));
    EXPECT_FALSE(game_->deckIsDead()) << "the eight of clubs will show and fits the seven";
}
