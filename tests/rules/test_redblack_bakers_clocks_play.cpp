// Play of Red and Black, Royal Parade, Eagle Wing, Bisley, the clock games and Captive Queens:
// the chains after a move (refills, turned-up piles, automatic deals), redeals and their
// stock images, the scores, wins by real moves, and the recorded boards around card flights.
#include <algorithm>
#include <functional>

#include "platform/foundation/Archive.h"
#include "rules/Bisley.h"
#include "rules/CaptiveQueens.h"
#include "rules/ClockGame.h"
#include "rules/EagleWing.h"
#include "rules/RoyalParade.h"
#include "tests/rules/RulesFixture.h"

namespace {

// Adds turn and card counting to the shared fixture. Both helpers read game_, so they are of use
// after start() has dealt a game.
class Rules3Play : public RulesTest {
  protected:
    // Tests read this after setBoard() and again after the move: a difference of one shows that
    // the whole chain, refill or deal included, went into a single turn.
    size_t turnCount() const { return game_->turns().size(); }
    // Cards written in the board recorded by the current (latest) turn.
    static int entries(const std::string& board) { return static_cast<int>((board.size() - 2) / 9); }
    // A board string is a two-character head plus nine characters per card, such as "-01-007-1". A
    // full deck therefore takes 2 + 52 * 9 = 470 characters, and (470 - 2) / 9 gives 52 back. A
    // card missing from the count was in no holder when the board was recorded.
    int recordedCards() const { return entries(game_->currentTurn()->boardState()); }
};

// Red and Black: 0 stock, 1 waste, 2-9 foundations, 10-17 piles.
TEST_F(Rules3Play, RedAndBlackRefillsEmptiedPilesAndScoresTheRefill) {
    struct Case {
        const char* what;
        Board board;
        // Holder numbers of the drag; the index -1 passed with them picks the top card of the
        // holder.
        int from, to;
        // Expected state after the move has settled: tops of pile 10 and of the waste, cards left
        // in the stock, and the total score.
        int pileTop, wasteTop, stockCount, score;
    };
    // A card sent home earns 500, and a refill taken from the waste adds 250; a refill from the
    // stock adds nothing. In the second case the nine of spades fills pile 10, which empties the
    // waste, so the stock turns up the three of clubs and keeps one card. In the last case the
    // move starts at the waste, so pile 10 keeps its nine.
    const Case cases[] = {
        {"from the waste",
         Board()
             .put(2, {S(1, 'h')})
             .put(10, {S(2, 's')})
             .put(1, {S(4, 'd'), S(9, 's')})
             .down(0, {S(2, 'h'), S(3, 'c')}),
         10, 2, S(9, 's'), S(4, 'd'), 2, 500 + 250},
        {"the waste's last card, then the stock turns one",
         Board().put(2, {S(1, 'h')}).put(10, {S(2, 's')}).put(1, {S(9, 's')}).down(0, {S(2, 'h'), S(3, 'c')}),
         10, 2, S(9, 's'), S(3, 'c'), 1, 500 + 250},
        {"from the stock, which turns one more",
         Board().put(2, {S(1, 'h')}).put(10, {S(2, 's')}).down(0, {S(2, 'h'), S(3, 'c')}), 10, 2, S(3, 'c'),
         S(2, 'h'), 0, 500},
        {"an emptied waste takes the stock's next card",
         Board().put(2, {S(1, 'h')}).put(1, {S(2, 's')}).down(0, {S(5, 'h')}).put(10, {S(9, 'd')}), 1, 2,
         S(9, 'd'), S(5, 'h'), 0, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("RedAndBlack");
        setBoard(c.board);
        size_t turns = turnCount();
        ASSERT_TRUE(drag(c.from, -1, c.to));
        EXPECT_EQ(topSerial(10), c.pileTop);
        EXPECT_TRUE(cardAt(10, -1)->faceUp());
        EXPECT_EQ(topSerial(1), c.wasteTop);
        EXPECT_TRUE(cardAt(1, -1)->faceUp());
        EXPECT_EQ(count(0), c.stockCount);
        EXPECT_EQ(game_->score(), c.score);
        EXPECT_EQ(turnCount(), turns + 1) << "the refill belongs to the move's turn";
    }
    // Nothing left to refill from: the pile stays empty, and a tap on the empty stock does nothing.
    start("RedAndBlack");
    // With both stock and waste empty there is no source for a refill and no card to redeal, so
    // the chain must stop by itself.
    setBoard(Board().put(2, {S(1, 'h')}).put(10, {S(2, 's')}));
    ASSERT_TRUE(drag(10, -1, 2));
    EXPECT_EQ(count(10), 0);
    EXPECT_FALSE(tapEmpty(0));
    EXPECT_FALSE(game_->canStillRedeal());
}

// Eagle Wing: 0 stock, 1 waste, 2-5 foundations, 6 reserve, 7-14 wings.
TEST_F(Rules3Play, EagleWingRefillsFromReserveThenWasteThenStock) {
    struct Case {
        const char* what;
        Board board;
        // Expected state after the six of hearts leaves: top of wing 7, top of the waste, then the
        // cards left in the reserve and in the stock.
        int wingTop, wasteTop, reserveCount, stockCount;
    };
    // The wing holds one card that fits on the foundation, so the same drag empties it in each
    // case and only the refill source differs.
    auto base = [] { return Board(2).put(2, {S(5, 'h')}).put(7, {S(6, 'h')}); };
    // Each case takes away the source used before it. The first also has a waste card and the
    // second also a stock card, so they prove the order of preference and not merely that some
    // card arrives.
    const Case cases[] = {
        {"the reserve's top card flies in",
         base().put(6, {S(2, 'c')}, false).put(6, {S(3, 'd')}).put(1, {S(9, 'c')}), S(3, 'd'), S(9, 'c'), 1,
         0},
        {"the waste next", base().put(1, {S(8, 'c'), S(9, 'c')}).down(0, {S(11, 'd')}), S(9, 'c'), S(8, 'c'),
         0, 1},
        {"the waste's last card, then the stock turns one", base().put(1, {S(9, 'c')}).down(0, {S(11, 'd')}),
         S(9, 'c'), S(11, 'd'), 0, 0},
        {"the stock last, turning one more", base().down(0, {S(12, 'd'), S(11, 'd')}), S(11, 'd'), S(12, 'd'),
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("EagleWing");
        setBoard(c.board);
        size_t turns = turnCount();
        ASSERT_TRUE(drag(7, -1, 2));
        EXPECT_EQ(topSerial(7), c.wingTop);
        EXPECT_TRUE(cardAt(7, -1)->faceUp());
        EXPECT_EQ(topSerial(1), c.wasteTop);
        EXPECT_EQ(count(6), c.reserveCount);
        // Only the first case leaves a reserve card. It was put there face down, so the check
        // fails if the refill does not turn it.
        if (c.reserveCount) {
            EXPECT_TRUE(cardAt(6, -1)->faceUp()) << "the reserve's new top is turned up";
        }
        EXPECT_EQ(count(0), c.stockCount);
        EXPECT_EQ(game_->score(), 500) << "the refill is not scored";
        EXPECT_EQ(turnCount(), turns + 1);
        // Compares the latest turn with the starting board. Had the turn been recorded while the
        // refill card was between holders, it would hold one card less, for example 4 instead of 5
        // in the first case.
        EXPECT_EQ(recordedCards(), entries(c.board.str()));
    }
}

// Covers the path where the refill cannot be animated. Recording normally waits for the flight to
// land, so a refused flight must still lead to both the fill and the turn.
TEST_F(Rules3Play, EagleWingRecordsTheMoveWhenTheRefillFlightIsRefused) {
    auto game = start<EagleWing>("EagleWing");
    // The last card a wing needs goes home while the reserve still has a card to send.
    setBoard(Board(2)
                 .suit(2, 'h', 5, 13)
                 .put(2, {S(1, 'h'), S(2, 'h'), S(3, 'h')})
                 .put(7, {S(4, 'h')})
                 .put(6, {S(9, 'c')}));
    // The four of hearts is moved by hand, out of the wing and onto the foundation, so that
    // bitMovedFromTo() can be called while the animating flag is up.
    auto wing = game->wings()[0];
    auto home = game->foundations()[0];
    auto card = std::dynamic_pointer_cast<Card>(wing->topBit());
    wing->removeBit(card);
    home->addCard(card);
    size_t turns = turnCount();
    setCardMoveAnimating(true);  // another flight is under way: the refill's flight is refused
    game->bitMovedFromTo(card, wing, home);
    setCardMoveAnimating(false);
    EXPECT_EQ(topSerial(7), S(9, 'c')) << "the wing is filled anyway";
    EXPECT_EQ(turnCount(), turns + 1) << "the move that emptied the wing is recorded";
    // The foundation holds 9 cards from five to king, then ace, two, three and the four just
    // added, 13 in all; the nine of clubs in the wing makes 14.
    EXPECT_EQ(recordedCards(), 14);
}

// A flight cut short by cleaning the table or dealing anew (both cancel the card in the air)
// is no move: the chains that record a move when their flight lands must not record it.
TEST_F(Rules3Play, CancelledFlightsReportNoMove) {
    struct Case {
        const char* what;
        const char* className;
        Board board;
        // Starts the flight and returns with the card still in the air. An ASSERT inside the
        // lambda leaves only the lambda, so the loop checks again that a flight is running.
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Eagle Wing's reserve refill", "EagleWing",
         Board(2)
             .suit(2, 'h', 5, 13)
             .put(2, {S(1, 'h'), S(2, 'h'), S(3, 'h')})
             .put(7, {S(4, 'h')})
             .put(6, {S(9, 'c')}),
         [this] {
             // The steps of a drag are written out in order: pick up, ask the game, drop on the
             // target, tell the source, tell the game. The last call starts the reserve's flight,
             // and nothing here waits for it to land.
             auto wing = holder(7);
             auto piece = wing->canDragBit(cardAt(7, -1));
             ASSERT_TRUE(piece && game_->canBitMoveFromTo(piece, wing, holder(2)));
             holder(2)->dropBitAtPoint(piece, {});
             wing->draggedBitTo(piece, holder(2));
             game_->bitMovedFromTo(piece, wing, holder(2));
         }},
        {"German Clock's deal from the stock", "GermanClock", Board(2).down(0, {S(4, 'c'), S(5, 'h')}),
         [this] { ASSERT_TRUE(game_->clickedBit(cardAt(0, -1))); }},
        {"Royal Parade's thrown ace", "RoyalParade", Board().put(28, {S(1, 'h')}),
         [this] { ASSERT_TRUE(game_->clickedBit(cardAt(28, -1))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.className);
        setBoard(c.board);
        // Both counters are read, since a cancelled flight could leave the turn list alone and
        // still raise the number of moves.
        size_t turns = turnCount();
        int moves = game_->realNumberOfMoves();
        c.act();
        // Without a flight in progress the cancel below would have nothing to act on, and the
        // unchanged counts would prove nothing.
        ASSERT_TRUE(cardMoveAnimating()) << "a card is in the air";
        CancelCardFlight();
        land();
        EXPECT_EQ(turnCount(), turns) << "no turn for a cancelled flight";
        EXPECT_EQ(game_->realNumberOfMoves(), moves);
    }
}

TEST_F(Rules3Play, EagleWingRedealsTwiceThenTheStockIsDead) {
    auto game = start<EagleWing>("EagleWing");
    // The number given to Board is the count of redeals left, here two. The nine of spades is the
    // top of the waste, so after a redeal the seven, lowest in the waste, must be the top of the
    // stock.
    setBoard(Board(2).put(2, {S(5, 'h')}).put(6, {S(2, 'c')}).put(1, {S(7, 's'), S(8, 's'), S(9, 's')}));
    EXPECT_TRUE(tapEmpty(0));
    EXPECT_EQ(game->redeals(), 1);
    EXPECT_EQ(game->stockFelt(), "felt_1.png");
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(topSerial(0), S(7, 's')) << "the stock turns the waste's cards in their first order";
    EXPECT_FALSE(cardAt(0, -1)->faceUp());
    EXPECT_TRUE(game->deckIsDead()) << "no waste card can go anywhere";
    // The stock has to be empty before it can be redealt, so its three cards are turned back onto
    // the waste first.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tap(0));
    EXPECT_TRUE(tapEmpty(0));
    EXPECT_EQ(game->stockFelt(), "felt_0.png");
    // The head of the state string carries the redeals left, so an undone or saved game keeps the
    // count.
    EXPECT_EQ(game->stateString().substr(0, 2), "-0");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tap(0));
    EXPECT_TRUE(game->deckIsDead()) << "the last card turned with no redeal left";
    EXPECT_FALSE(tapEmpty(0));
    EXPECT_EQ(searchCode(), kNoMove);
}

TEST_F(Rules3Play, EagleWingRestoresBaseRankFromAnyFoundation) {
    auto game = start<EagleWing>("EagleWing");
    // Foundation cards may go back to a wing, so the first foundation can be empty.
    setBoard(Board(2).put(3, {S(9, 'c')}).put(7, {S(9, 'h')}));
    // The first foundation is empty, so the rank has to come from the nine of clubs on the second;
    // the empty one then shows that rank as its picture.
    EXPECT_EQ(game->baseRank(), 9);
    EXPECT_EQ(game->imageNameOf(game->foundations()[0].get()), "felt_9.png");
    // A five and a nine as lowest foundation cards cannot both be the base. The conflict is
    // reported through the invalid-board flag once undoActionFinished() has run.
    game->setStateString(Board(2).put(2, {S(5, 'h')}).put(3, {S(9, 'c')}).str());
    game->undoActionFinished();
    EXPECT_TRUE(restoredBoardInvalid()) << "foundations that disagree on the base rank";
}

// The base card may go back to a wing, leaving every foundation empty: the saved game must
// still come back at the next launch, with the base rank it was played with.
TEST_F(Rules3Play, EagleWingSavedWithEveryFoundationEmptyComesBack) {
    auto game = start<EagleWing>("EagleWing", 3);
    // The rest of the deck in the stock: a saved board holds every card of the table.
    const std::vector<int> placed{S(9, 'c'), S(11, 'c'), S(10, 'c'), S(4, 'd')};
    std::vector<int> rest;
    // Serials run from 1 to 52; the four placed cards are left out, so the stock gets the other 48
    // and no card appears twice.
    for (int serial = 1; serial <= 52; ++serial)
        if (std::find(placed.begin(), placed.end(), serial) == placed.end())
            rest.push_back(serial);
    setBoard(Board(2).down(0, rest).put(2, {S(9, 'c')}).put(7, {S(11, 'c'), S(10, 'c')}).put(8, {S(4, 'd')}));
    // The nine makes this a wing of jack, ten, nine, which is the full three cards a wing may
    // hold.
    ASSERT_TRUE(drag(2, -1, 7)) << "the base card goes back onto the ten of clubs";
    // Makes sure that no foundation card is left from which the base rank could be read, otherwise
    // the checks on the copy would pass too easily.
    ASSERT_EQ(count(2) + count(3) + count(4) + count(5), 0);
    const std::string board = game->stateString();

    // The archive classes are registered before the round trip, which has to create an EagleWing
    // again from the archived data.
    RegisterTableArchiveClasses();
    auto copy =
        std::dynamic_pointer_cast<EagleWing>(platform::unarchiveObject(platform::archiveObject(game)));
    ASSERT_TRUE(copy);
    platform::ShuffleSource::shared().seed(11);  // the next launch deals another base card first
    auto table2 = VUZLayer::make();
    table2->setFrame({0, 0, 1024, 768});
    root->addSublayer(table2);
    // The flag lives outside the game object, so it is cleared first; a true value below can then
    // only come from restoring the copy.
    setRestoredBoardInvalid(false);
    copy->setUpOldGameWithTable(table2);
    copy->undoActionFinished();
    EXPECT_FALSE(restoredBoardInvalid()) << "the saved game is kept";
    EXPECT_EQ(copy->stateString(), board);
    // The rank must have travelled with the saved game: the foundations are empty, and the
    // reseeded shuffle would give a base of its own.
    EXPECT_EQ(copy->baseRank(), 9);
    EXPECT_EQ(copy->imageNameOf(copy->foundations()[2].get()), "felt_9.png");
}

// A run that its target wing cannot hold (three cards at most) is no move: the hint must not
// offer it, so the blocked game below is reported dead.
TEST_F(Rules3Play, EagleWingRunTooLongForTheWingIsNoMove) {
    auto game = start<EagleWing>("EagleWing");
    // The eight and seven of spades would follow the nine in suit, so length alone forbids the
    // move: two cards onto two would make a wing of four.
    setBoard(Board(0)
                 .put(2, {S(5, 'h')})
                 .down(0, {S(2, 'd')})
                 .put(7, {S(13, 'd'), S(8, 's'), S(7, 's')})
                 .put(8, {S(12, 'c'), S(9, 's')}));
    EXPECT_FALSE(probe(7, 1, 8).drop) << "two cards onto a wing of two";
    ASSERT_TRUE(tap(0)) << "the last stock card turns over with no redeal left";
    ASSERT_TRUE(game->deckIsDead());
    EXPECT_EQ(searchCode(), kNoMove);
}

// Clock Patience: 0 centre stock, 1 king pile, rank pile of slot i at 2 + 2i, outer pile at 3 + 2i.
TEST_F(Rules3Play, ClockPatienceTurnsUpThePileAtThePlayedHour) {
    start("ClockGame");
    // Slot i belongs to rank i + 1. The five has i = 4, so its rank pile is 2 + 2 * 4 = 10 and the
    // outer pile that it turns up is 11.
    setBoard(Board().down(0, {S(13, 'd')}).put(0, {S(5, 'h')}).down(11, {S(2, 'c'), S(9, 'd')}));
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(topSerial(10), S(5, 'h'));
    EXPECT_TRUE(cardAt(11, -1)->faceUp()) << "five o'clock turns up";
    EXPECT_FALSE(cardAt(11, 0)->faceUp());
    EXPECT_EQ(game_->score(), 500 + 100);
    // The nine belongs to slot 8, holder 18. Its neighbours 16 and 20 are probed to catch an index
    // that is off by one either way.
    EXPECT_FALSE(probe(11, -1, 2 + 2 * 7).drop) << "a 9 only goes to nine o'clock";
    EXPECT_FALSE(probe(11, -1, 2 + 2 * 9).drop) << "not to ten o'clock either";
    EXPECT_TRUE(drag(11, -1, 2 + 2 * 8));
    EXPECT_EQ(game_->score(), 2 * (500 + 100)) << "a drag scores as a tap";
    EXPECT_FALSE(probe(2 + 2 * 8, -1, 1).pickUp) << "a card on its rank pile stays";

    // A king turns up the centre's next card; with the centre empty, nothing.
    start("ClockGame");
    // The king of clubs covers the queen in the centre, and the king of spades lies on the outer
    // pile of one o'clock. The second king is played when the centre is already empty, which
    // covers the case with no next card to turn.
    setBoard(Board().down(0, {S(12, 'c')}).put(0, {S(13, 'c')}).put(3, {S(13, 's')}));
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(topSerial(1), S(13, 'c'));
    EXPECT_TRUE(cardAt(0, -1)->faceUp());
    EXPECT_FALSE(probe(0, -1, 2 + 2 * 10).drop) << "a queen only goes to twelve o'clock";
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(topSerial(2 + 2 * 11), S(12, 'c'));
    EXPECT_TRUE(tap(3));
    EXPECT_EQ(count(1), 2);
    EXPECT_EQ(count(0), 0);
}

TEST_F(Rules3Play, ClockPatienceWonByRealMoves) {
    // Each outer pile holds the four cards of the next hour, the centre the four aces: every
    // card played turns up the next hour, and the last king ends the game.
    start("ClockGame");
    const char suits[4] = {'c', 'd', 'h', 's'};
    // Outer pile i gets the four cards of rank i + 2, from twos at one o'clock to kings at twelve.
    // An ace thus turns up a two, the two a three, and so on to a king, which turns up the next
    // ace. Four rounds of 13 cards use up the deck.
    Board board;
    for (int s = 0; s < 3; ++s)
        board.down(0, {S(1, suits[s])});
    board.put(0, {S(1, 's')});
    for (int i = 0; i < 12; ++i)
        for (char suit : suits)
            board.down(3 + 2 * i, {S(i + 2, suit)});
    setBoard(board);
    int played = 0;
    // The limit of 60 lies above the 52 moves needed, so a game that never reports a winner ends
    // in a failed check and not in an endless loop.
    while (!game_->winner() && played < 60) {
        int from = -1;
        for (int h = 0; h < BitHolder::getNumberBits() && from < 0; ++h) {
            auto top = cardAt(h, -1);
            // A holder's game tag equals the rank it collects, so a top card that matches the tag
            // is already home and is passed over.
            if (top && top->faceUp() && holder(h)->gameTag() != RankOfSerial(top->serialNumber()))
                from = h;
        }
        ASSERT_GE(from, 0) << "no card to play after " << played;
        ASSERT_TRUE(tap(from));
        ++played;
        if (played < 52) {
            EXPECT_EQ(game_->winner(), nullptr) << "won too early, after " << played;
        }
    }
    EXPECT_EQ(played, 52);
    EXPECT_TRUE(game_->winner());
    EXPECT_EQ(count(1), 4);
}

// German Clock: 0 stock, 1 waste, rank pile of rank r at 1 + r.
TEST_F(Rules3Play, GermanClockDealsTheNextCardInsideTheMovesTurn) {
    auto game = start<GermanClock>("GermanClock", 5);
    ASSERT_TRUE(tap(0));
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(recordedCards(), 52);
    EXPECT_EQ(game->score(), 0) << "turning a card is not scored";
    // The dealt card depends on the shuffle, so its rank is read from the board and used to find
    // its pile; a seven, for example, goes to holder 8.
    int rank = RankOfSerial(topSerial(1));
    size_t turns = turnCount();
    ASSERT_TRUE(tap(1));
    EXPECT_EQ(count(1 + rank), 1);
    EXPECT_EQ(count(1), 1) << "the next stock card came to the waste by itself";
    EXPECT_TRUE(cardAt(1, -1)->faceUp());
    EXPECT_EQ(turnCount(), turns + 1);
    EXPECT_EQ(recordedCards(), 52) << "the card dealt after the move is in the recorded board";
    EXPECT_EQ(game->score(), 500 + 100);
    EXPECT_EQ(game->currentSuit(), SuitOfSerial(topSerial(1 + rank)));

    // Goes back to the turn before the move. The card dealt automatically has to return to the
    // stock along with it, leaving one card on the waste, and the current suit falls back to -1
    // because it must follow the restored board.
    ASSERT_TRUE(game->setCurrentTurnNo(game->currentTurnNo() - 1));
    game->undoActionFinished();
    EXPECT_EQ(entries(game->stateString()), 52);
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(game->currentSuit(), -1);
}

TEST_F(Rules3Play, GermanClockNothingDealtFromAnEmptyStock) {
    start("GermanClock");
    setBoard(Board(2).put(1, {S(4, 'c'), S(5, 'h')}));
    // Two redeals are left, yet the empty stock must not take the waste back by itself: a redeal
    // needs a tap.
    ASSERT_TRUE(tap(1));
    EXPECT_EQ(topSerial(1), S(4, 'c'));
    EXPECT_EQ(count(0), 0);
}

TEST_F(Rules3Play, RedealsAndTheirStockImages) {
    struct Row {
        const char* className;
        int stock, waste;
    };
    // Both games number stock and waste alike and allow two redeals, so one sequence serves for
    // both. The felt picture carries the number left, going from 2 through 1 to 0.
    for (const Row& r : {Row{"GermanClock", 0, 1}, Row{"CaptiveQueens", 0, 1}}) {
        SCOPED_TRACE(r.className);
        start(r.className);
        setBoard(Board(2).put(r.waste, {S(3, 'c'), S(9, 'd')}));
        EXPECT_EQ(game_->stockFelt(), "felt_2.png");
        EXPECT_TRUE(game_->canStillRedeal());
        EXPECT_TRUE(tapEmpty(r.stock));
        EXPECT_EQ(game_->stockFelt(), "felt_1.png");
        EXPECT_EQ(topSerial(r.stock), S(3, 'c'));
        EXPECT_FALSE(cardAt(r.stock, -1)->faceUp());
        EXPECT_FALSE(tapEmpty(r.stock)) << "the stock is not empty";
        // The board is set again with the lower count, so the step from one redeal to none starts
        // from a waste that has a card.
        setBoard(Board(1).put(r.waste, {S(3, 'c')}));
        EXPECT_EQ(game_->stockFelt(), "felt_1.png");
        EXPECT_TRUE(tapEmpty(r.stock));
        EXPECT_EQ(game_->stockFelt(), "felt_0.png");
        setBoard(Board(0).put(r.waste, {S(3, 'c')}));
        EXPECT_FALSE(game_->canStillRedeal());
        EXPECT_FALSE(tapEmpty(r.stock)) << "a third redeal";
    }
    // German Clock: nothing left to turn, nothing to redeal; Captive Queens counts redeals only.
    start("GermanClock");
    // The same empty table gives opposite answers: German Clock also asks whether there are cards
    // to redeal, while Captive Queens looks at the count alone.
    setBoard(Board(2));
    EXPECT_FALSE(game_->canStillRedeal());
    start("CaptiveQueens");
    setBoard(Board(2));
    EXPECT_TRUE(game_->canStillRedeal());
}

// Royal Parade: 0 stock, 1 ace pile, 2-25 positions, 26-33 reserve piles.
TEST_F(Rules3Play, RoyalParadeScoresAndThrownAces) {
    start("RoyalParade");
    // A position is built up by three ranks, a five on a two. The suits need not match, as the
    // five of diamonds going onto the two of hearts shows.
    setBoard(Board()
                 .put(2, {S(2, 'c')})
                 .put(26, {S(5, 'c')})
                 .put(27, {S(5, 'd')})
                 .put(28, {S(1, 'h')})
                 .put(3, {S(2, 'h')}));
    EXPECT_TRUE(tap(26));
    EXPECT_EQ(topSerial(2), S(5, 'c'));
    EXPECT_EQ(game_->score(), 1000) << "reserve to position";
    EXPECT_TRUE(drag(27, -1, 3));
    EXPECT_EQ(game_->score(), 2000) << "a drag scores as a tap";
    start("RoyalParade");
    setBoard(Board().put(2, {S(2, 'c')}).put(4, {S(2, 'd'), S(5, 'd')}));
    EXPECT_TRUE(drag(4, -1, 2));
    EXPECT_EQ(game_->score(), 250) << "position to position";

    start("RoyalParade");
    setBoard(Board().put(28, {S(1, 'h')}));
    // A thrown ace earns no points but is still a move, so it must add a turn; the refused tap on
    // the ace pile must not add another.
    size_t turns = turnCount();
    EXPECT_TRUE(tap(28));
    EXPECT_EQ(topSerial(1), S(1, 'h'));
    EXPECT_EQ(turnCount(), turns + 1);
    EXPECT_EQ(game_->score(), 0) << "a thrown ace scores nothing";
    EXPECT_FALSE(tap(1)) << "an ace already on the ace pile";
    EXPECT_EQ(turnCount(), turns + 1) << "and no empty turn for it";
}

TEST_F(Rules3Play, RoyalParadeStockDealsOneCardPerReservePile) {
    start("RoyalParade");
    // Fewer cards than reserve piles. They are dealt from the top of the stock, five of clubs
    // first, from pile 26 onwards; the five covers the nine already there, and pile 29 gets
    // nothing once the stock runs out.
    setBoard(Board().down(0, {S(3, 'c'), S(4, 'c'), S(5, 'c')}).put(26, {S(9, 'c')}));
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(topSerial(26), S(5, 'c'));
    EXPECT_EQ(topSerial(27), S(4, 'c'));
    EXPECT_EQ(topSerial(28), S(3, 'c'));
    EXPECT_EQ(count(29), 0);
    EXPECT_TRUE(cardAt(28, -1)->faceUp());
}

TEST_F(Rules3Play, CaptiveQueensScoresAndTheQueenFlight) {
    start("CaptiveQueens");
    // The five of clubs is the top of the stock and the queen of hearts lies below it, so the
    // second deal is the one that turns up a queen. Pile 10 is taken, which leaves 11 as the first
    // free one.
    setBoard(Board(2)
                 .down(0, {S(12, 'h'), S(5, 'c')})
                 .put(1, {S(11, 'd')})
                 .suit(2, 'd', 6, 10)
                 .put(10, {S(12, 's')}));
    EXPECT_TRUE(tap(1));
    EXPECT_EQ(game_->score(), 1000) << "a jack";
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(game_->score(), 1000) << "turning a card scores nothing";
    EXPECT_TRUE(tap(1));
    EXPECT_EQ(game_->score(), 1100);
    size_t turns = turnCount();
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(topSerial(11), S(12, 'h')) << "the first empty queen pile";
    EXPECT_EQ(game_->score(), 1200) << "a captive queen";
    EXPECT_EQ(turnCount(), turns + 2) << "the deal and the queen's own move";
    char queenOnWaste[16];
    std::snprintf(queenOnWaste, sizeof queenOnWaste, "-01-%03d-1", S(12, 'h'));
    // Turns count from zero, so the old count is the index of the first turn added, the deal. It
    // must show the queen on holder 01, before her flight, so that undo can stop between the two
    // moves.
    EXPECT_NE(game_->turns()[turns]->boardState().find(queenOnWaste), std::string::npos)
        << "the deal's board shows the queen on the waste";
    EXPECT_EQ(recordedCards(), 9);
}

TEST_F(Rules3Play, CaptiveQueensEveryRecordedBoardKeepsAllCards) {
    start("CaptiveQueens", 21);
    // One pass through the stock needs at most 52 taps. After each, the waste is played until a
    // tap is refused, and the card count is checked at every step, so a board recorded during a
    // queen's flight would show up as 51.
    for (int taps = 0; taps < 52; ++taps) {
        if (count(0) == 0)
            break;
        ASSERT_TRUE(tap(0));
        ASSERT_EQ(recordedCards(), 52) << "after " << taps + 1 << " stock taps";
        while (tap(1))
            ASSERT_EQ(recordedCards(), 52);
    }
    EXPECT_EQ(count(10) + count(11) + count(12) + count(13), 4) << "every queen went to its pile";
}

TEST_F(Rules3Play, GrandfatherClockScores) {
    start("GrandfatherClock");
    // The six of spades goes on holder 8 and does not finish it, giving 500 + 100. The five of
    // hearts finishes holder 5 and earns 500 + 1000, so the bonus for completing replaces the 100.
    // The eight on the nine of clubs moves between columns and earns nothing.
    setBoard(Board()
                 .put(8, {S(5, 's')})
                 .put(5, {S(2, 'h'), S(3, 'h'), S(4, 'h')})
                 .put(14, {S(13, 'c'), S(6, 's')})
                 .put(15, {S(13, 'd'), S(5, 'h')})
                 .put(16, {S(9, 'c')})
                 .put(17, {S(8, 'h')}));
    EXPECT_TRUE(tap(14));
    EXPECT_EQ(game_->score(), 500 + 100);
    EXPECT_TRUE(tap(15));
    EXPECT_EQ(game_->score(), 600 + 500 + 1000) << "the card that completes five o'clock";
    EXPECT_TRUE(tap(17));
    EXPECT_EQ(topSerial(16), S(8, 'h'));
    EXPECT_EQ(game_->score(), 2100) << "column to column";
}

// Bisley: 0 dealing deck, 1-4 ace piles, 5-8 king piles, 9-21 columns.
TEST_F(Rules3Play, BisleyWonByRealMoves) {
    start<Bisley>("Bisley");
    Board board(-1);
    // Clubs are split around the missing seven, ace to six on one pile and king to eight on the
    // other. That seven covers the king of diamonds, so column 9 needs two taps. With 48 cards
    // home, the four taps bring the total to 52, and the win must wait for the last.
    board.suit(1, 'c', 1, 6).put(5, {S(13, 'c'), S(12, 'c'), S(11, 'c'), S(10, 'c'), S(9, 'c'), S(8, 'c')});
    board.suit(2, 'd', 1, 12).suit(3, 'h', 1, 12).suit(4, 's', 1, 12);
    board.put(9, {S(13, 'd'), S(7, 'c')}).put(10, {S(13, 'h')}).put(11, {S(13, 's')});
    setBoard(board);
    EXPECT_TRUE(tap(9));
    EXPECT_EQ(topSerial(1), S(7, 'c'));
    EXPECT_EQ(game_->score(), 500);
    EXPECT_TRUE(tap(9));
    EXPECT_TRUE(tap(10));
    EXPECT_EQ(game_->winner(), nullptr);
    EXPECT_TRUE(tap(11));
    EXPECT_TRUE(game_->winner());
}

TEST_F(Rules3Play, BisleyWinCountsCardsOnTheFoundations) {
    // The clubs went down their king pile to the ace, which freed the clubs ace pile for the
    // hearts; the hearts' own piles are empty. All 52 cards are home all the same.
    start<Bisley>("Bisley");
    Board board(-1);
    // The king pile holds all 13 clubs, and 12 hearts, 13 diamonds and 13 spades bring the
    // foundations to 51. The king of hearts is the last card; a win test that expected a fixed
    // suit or length on a given pile would miss this ending.
    board.put(5, {S(13, 'c'), S(12, 'c'), S(11, 'c'), S(10, 'c'), S(9, 'c'), S(8, 'c'), S(7, 'c'), S(6, 'c'),
                  S(5, 'c'), S(4, 'c'), S(3, 'c'), S(2, 'c'), S(1, 'c')});
    board.suit(1, 'h', 1, 12).suit(2, 'd', 1, 13).suit(4, 's', 1, 13).put(9, {S(13, 'h')});
    setBoard(board);
    EXPECT_TRUE(tap(9));
    EXPECT_EQ(topSerial(1), S(13, 'h'));
    EXPECT_TRUE(game_->winner());
}

TEST_F(Rules3Play, BisleyFoundationCardBackToAColumnLosesPoints) {
    start("Bisley");
    setBoard(Board(-1).put(3, {S(1, 'h'), S(2, 'h')}).put(9, {S(9, 'c')}).put(10, {S(3, 'h')}));
    // Starting from 1000 makes the cost visible: taking the two of hearts back to a column loses
    // 750 and leaves 250.
    game_->setScore(1000);
    EXPECT_TRUE(drag(3, -1, 10));
    EXPECT_EQ(game_->score(), 250);
    EXPECT_FALSE(drag(9, -1, 1)) << "an empty ace pile takes only an ace";
}

}  // namespace
