/*
 * Drives the card game base class through a fixture game: scoring, the move search, automatic
 * moves, hints, card flights, tapped moves and the countdown clock. A typical test empties the
 * table, puts chosen cards into named piles, replaces the game's canMove and canMoveTo rules with
 * lambdas, runs a search or a move, and reads back the result code, the score or the place where a
 * card lies. Flights and countdowns are stepped with the fixture's clock, so the checks on either
 * side of an advance bracket the moment something lands or runs out. The flag that says a card is
 * in the air, the holder registry and the time bonus are shared beyond a single game object, which
 * is why several tests check or clear them at their end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Paths.h"
#include "platform/ui/Touch.h"
#include "tests/table/TableFixture.h"

namespace {

// Call emptyGame() before put(), because put() draws from the pool that emptyGame() fills. Serials
// run suit by suit in thirteens, clubs, diamonds, hearts, spades, so 1, 14 and 27 are aces and 20
// is the seven of diamonds.
class CardGameTest : public TableTest {
  protected:
    // Takes every card off the table except those a test places.
    std::shared_ptr<FixtureGame> emptyGame() {
        auto game = makeGame();
        game->setStateString("-0");
        pool = Deck::makeWithCards(PlayingCard::cardClass(), 1);
        // A deck takes a number in the holder registry when it is made. The searches below report
        // holders by such numbers, so the pool must not stay among them.
        BitHolder::removeFromUndo(pool.get());  // not part of the table
        return game;
    }
    // The card leaves the pool for good, so a serial can be put once per emptyGame(). A second
    // request finds nothing, and the face-up call would then go through a null pointer. A holder
    // that is neither a Stack nor a Deck gets no card, though the card is still returned.
    std::shared_ptr<PlayingCard> put(int serial, const std::shared_ptr<BitHolder>& to, bool faceUp = true) {
        auto card = std::dynamic_pointer_cast<PlayingCard>(pool->removeCardWithSerialNumber(serial));
        card->setFaceUp(faceUp);
        if (auto stack = std::dynamic_pointer_cast<Stack>(to))
            stack->addBit(card);
        else if (auto deck = std::dynamic_pointer_cast<Deck>(to))
            deck->addCard(card);
        return card;
    }
    // One pack of 52 less the cards already put. It keeps the remaining cards alive and is
    // replaced whenever emptyGame() runs again.
    std::shared_ptr<Deck> pool;
};

// The bit has to be a Card, since the result of the cast is used unchecked. Serial 14 gives rank
// 1, as 1 does.
int rankOf(const std::shared_ptr<Bit>& bit) {
    return RankOfSerial(std::dynamic_pointer_cast<Card>(bit)->serialNumber());
}

}  // namespace

// Checks the points table by itself first, then how a game applies it: clamped at zero,
// multiplied, and frozen once there is a winner.
TEST_F(CardGameTest, ScoringByHolderTags) {
    struct Row {
        std::int64_t src, dst;
        int points;
    };
    // Points belong to the pair of tags, not to the destination alone: a foundation is worth 500
    // from the waste, the stock or the tableau but 1000 from a reserve, and bringing a card back
    // from it costs 750.
    const Row rows[] = {
        {HolderTagStock, HolderTagWaste, 250},         {HolderTagStock, HolderTagTurnedWaste, 250},
        {HolderTagWaste, HolderTagTableau, 250},       {HolderTagWaste, HolderTagFoundation, 500},
        {HolderTagTurnedWaste, HolderTagTableau, 250}, {HolderTagTurnedWaste, HolderTagFoundation, 500},
        {HolderTagStock, HolderTagFoundation, 500},    {HolderTagTableau, HolderTagFoundation, 500},
        {HolderTagReserve, HolderTagTableau, 1500},    {HolderTagReserve, HolderTagFoundation, 1000},
        {HolderTagFoundation, HolderTagTableau, -750}, {HolderTagTableau, HolderTagWaste, 250},
        {HolderTagTableau, HolderTagTableau, 0},       {HolderTagFreeCell, HolderTagTableau, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PointsForMove(row.src, row.dst), row.points) << row.src << "->" << row.dst;

    auto game = makeGame();
    // Foundation to tableau is worth -750, and the new game has nothing to lose, so the score has
    // to stop at 0.
    game->scoreMovedFromTo(nullptr, game->foundation1, game->pile1);
    EXPECT_EQ(game->score(), 0) << "never below zero";
    // Reserve to tableau is worth 1500, and the multiplier makes it 1500 * 3 = 4500. pile1 is
    // retagged below because the tag, not the pile, decides the points.
    game->moveMultiplier = 3;
    game->pile1->setTag(HolderTagReserve);
    game->scoreMovedFromTo(nullptr, game->pile1, game->pile2);
    EXPECT_EQ(game->score(), 4500);
    // The same move would add another 4500 if the winner were not checked first.
    game->setWinner(game->players().front());
    game->scoreMovedFromTo(nullptr, game->pile1, game->pile2);
    EXPECT_EQ(game->score(), 4500) << "no score after a win";
}

// With cash scoring a move pays into the services' bank and leaves the game's own score at 0. A
// card to the foundation brings 5, taking it back costs 5, and a move between piles is still
// reported, with an amount of 0.
TEST_F(CardGameTest, CashScoringGoesThroughTheBank) {
    auto game = makeGame();
    game->fixedScoreType = kScoreTypeCash;
    game->scoreMovedFromTo(nullptr, game->pile1, game->foundation1);
    game->scoreMovedFromTo(nullptr, game->foundation1, game->pile1);
    game->scoreMovedFromTo(nullptr, game->pile1, game->pile2);
    EXPECT_EQ(services.bank, (std::vector<std::int64_t>{5, -5, 0}));
    EXPECT_EQ(services.lastId, "localPlayer");
    EXPECT_TRUE(services.lastGainXP);
    EXPECT_EQ(game->score(), 0);
}

// isThereAMove returns the cards that can move and writes how good the best find is through the
// pointer. The steps change one condition at a time, so the order of the flag changes matters.
TEST_F(CardGameTest, MoveSearchResultCodes) {
    auto game = emptyGame();
    int code = -1;
    // Nothing anywhere: only a redeal could help.
    EXPECT_TRUE(game->isThereAMove(&code).empty());
    EXPECT_EQ(code, kNoMove);
    game->redealPossible = true;
    game->isThereAMove(&code);
    EXPECT_EQ(code, kWeakMove);
    // redealPossible is still true here, so this shows that a dead deck outweighs the chance of a
    // redeal.
    game->setDeckIsDead(true);
    game->isThereAMove(&code);
    EXPECT_EQ(code, kNoMove);
    game->setDeckIsDead(false);
    game->redealPossible = false;

    // No legal move but a stock to deal: weak, listing the stock's top card.
    game->canMoveTo = [](auto&, auto&, auto&) { return false; };
    // The stock's card is listed although it lies face down and the rule above refuses every move.
    auto stockTop = put(20, game->stock, false);
    auto moves = game->isThereAMove(&code);
    EXPECT_EQ(code, kWeakMove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], stockTop);
}

// Grades moves to an empty place. pile2 stays empty and is the sole legal target throughout, so
// the code changes only with the card on top of pile1, the tag of pile2 and the number of cards
// left behind.
TEST_F(CardGameTest, MovesToEmptyPlaces) {
    auto game = emptyGame();
    int code = -1;
    game->canMoveTo = [&](auto&, auto&, const std::shared_ptr<BitHolder>& dst) { return dst == game->pile2; };
    game->pile1->setDragAsStacks(false);  // top cards only
    put(1, game->pile1);
    // The ace beneath matters: with the king alone in the pile, the move would shift a whole pile
    // to an empty place and not count.
    auto king = put(13, game->pile1);
    auto moves = game->isThereAMove(&code);
    EXPECT_EQ(code, kRealMove) << "a king to an empty tableau pile is a real move";
    EXPECT_EQ(moves, std::vector<std::shared_ptr<Bit>>{king});

    game->pile1->removeBit(king);
    put(12, game->pile1);  // a queen over the ace
    // Now neither half of the real move is left: the card is a queen, and the empty place is
    // tagged as a reserve instead of a tableau pile.
    game->pile2->setTag(HolderTagReserve);
    game->isThereAMove(&code);
    EXPECT_EQ(code, kWeakMove) << "any other card to an empty place is weak";

    // Cutting the pile to one bit drops the queen from the top and leaves the ace.
    game->pile1->setNumberOfBits(1);  // only the ace: moving the whole pile is never counted
    game->isThereAMove(&code);
    EXPECT_EQ(code, kNoMove);
}

// Moving a card from one parent to an equal one gains nothing, so the search has to compare the
// card it would uncover with the card it would cover. Serial 8 is the eight of clubs and 47 = 39 +
// 8 the eight of spades, both black, so the seven's move is dropped. 21 = 13 + 8 is a red eight,
// so the same move counts.
TEST_F(CardGameTest, RedundantMovesAreNotCounted) {
    auto game = emptyGame();
    int code = -1;
    game->canMoveTo = [&](auto&, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) {
        // Limiting the rule to one direction keeps the eight in pile2 from offering a move of its
        // own.
        return src == game->pile1 && dst == game->pile2;
    };
    game->pile1->setDragAsStacks(false);
    put(8, game->pile1);   // eight of clubs under the moving card
    put(20, game->pile1);  // seven of diamonds
    put(47, game->pile2);  // eight of spades: same rank and colour as the card uncovered
    game->isThereAMove(&code);
    EXPECT_EQ(code, kNoMove);
    // The black eight has to go first, or it would stay in the pile under the red one.
    game->pile2->setNumberOfBits(0);
    put(21, game->pile2);  // eight of diamonds: a different colour, a real move
    game->isThereAMove(&code);
    EXPECT_EQ(code, kRealMove);
}

// Both foundations accept any ace under this rule, so legality cannot decide between them and the
// preference tag has to. The larger tag wins: 1 beats 0 at first, then 5 beats 1.
TEST_F(CardGameTest, AutomaticMovePrefersTheHigherPreferenceTag) {
    auto game = emptyGame();
    game->canMoveTo = [](const std::shared_ptr<Bit>& bit, auto&, const std::shared_ptr<BitHolder>& dst) {
        return dst->tag() == HolderTagFoundation && rankOf(bit) == 1;
    };
    game->foundation1->setPreferenceTag(0);
    game->foundation2->setPreferenceTag(1);
    put(1, game->pile1);
    // The code pointer may be null when just the side results are wanted, here the stored
    // automatic move.
    game->isThereAMove(nullptr);
    EXPECT_TRUE(game->canAutoMove());
    // Source and destination are kept as holder numbers. The ace lies in pile1, so that is 6,
    // while 3 stands for foundation2 and 2 for foundation1.
    EXPECT_EQ(game->autoMoveSrc(), 6);
    EXPECT_EQ(game->autoMoveDst(), 3);
    game->foundation1->setPreferenceTag(5);
    game->isThereAMove(nullptr);
    EXPECT_EQ(game->autoMoveDst(), 2);

    // Onto non-empty foundations the last found in registry order wins.
    put(14, game->foundation1);
    put(27, game->foundation2);
    game->isThereAMove(nullptr);
    // The tags are still 5 and 1, so if they counted here the answer would remain 2.
    EXPECT_EQ(game->autoMoveDst(), 3);
}

// The rows fit a charge of 100 for each shown card, taken while the score is above 100. Three
// cards bring 350 to 250, 150 and 50. With two cards 101 drops to 1 and the second is free, and
// 100 is not charged at all.
TEST_F(CardGameTest, HintChargesEachShownCard) {
    struct Row {
        int before, after;
    };
    for (const Row& row : {Row{350, 50}, Row{100, 100}, Row{101, 1}}) {
        auto game = emptyGame();
        game->canMoveTo = [&](auto&, auto&, const std::shared_ptr<BitHolder>& dst) {
            return dst == game->waste;
        };
        // The waste needs a card of its own. Each pile holds a single card, and moving a whole
        // pile to an empty place would not count as a move.
        put(1, game->waste);
        put(2, game->pile1);
        put(3, game->pile2);
        put(4, game->foundation1);  // foundations are never a source
        put(5, game->stock);
        game->setScore(row.before);
        if (row.before == 350) {
            // three movable cards: both piles and the stock's face-up top
            ASSERT_TRUE(game->playerHint());
        } else {
            // Without the stock's card two movable cards are left, the tops of pile1 and pile2.
            game->stock->removeAllCards();
            ASSERT_TRUE(game->playerHint());
        }
        EXPECT_EQ(game->score(), row.after) << row.before;
        EXPECT_NE(game->pile1->topBit()->animationForKey("wiggle"), nullptr);
        // Clears the registry so that the next round's holders are numbered from 0 again and do
        // not line up behind those of this game.
        BitHolder::resetForNewUndos();
    }
    // With an empty stock and no legal move there is nothing to show, and the hint says so by
    // returning false.
    auto game = emptyGame();
    game->canMoveTo = [](auto&, auto&, auto&) { return false; };
    EXPECT_FALSE(game->playerHint());
}

// pile1 holds 1 and 2 face down with 3 and 4 face up on top. Runs starting at 1 or 2 contain a
// hidden card and are refused; those starting at 3 or 4 pass. The run from 3 already includes 4,
// so 3 alone gets the mark.
TEST_F(CardGameTest, RevealedMarksTheLowestCardOfEachPickableRun) {
    services.reveals = true;
    auto game = emptyGame();
    // The search asks about a run by passing a DraggedStackTest, and about a single card by
    // passing the card itself, so the rule has to handle both.
    game->canMove = [](const std::shared_ptr<Bit>& bit, auto&) {
        auto run = std::dynamic_pointer_cast<DraggedStackTest>(bit);
        if (!run)
            return true;
        for (auto& b : run->bits())
            if (!std::dynamic_pointer_cast<Card>(b)->faceUp())
                return false;
        return true;
    };
    // No destination is allowed, which shows that the mark depends on what can be picked up and
    // not on where it could go.
    game->canMoveTo = [](auto&, auto&, auto&) { return false; };
    put(1, game->pile1, false);
    put(2, game->pile1, false);
    auto lowest = put(3, game->pile1);
    put(4, game->pile1);
    game->isThereAMove(nullptr);
    const auto& bits = game->pile1->bits();
    EXPECT_EQ(std::count_if(bits.begin(), bits.end(), [](auto& b) { return b->revealed(); }), 1);
    EXPECT_TRUE(lowest->revealed());
    // The search also takes old marks away, so switching the service off shows at the next search
    // and not before.
    services.reveals = false;
    game->isThereAMove(nullptr);
    EXPECT_FALSE(lowest->revealed());
}

// A refused flight calls back with false before animateAndPlace returns, while an accepted one
// calls back with true on landing. That is why the later request's false comes first in the
// results.
TEST_F(CardGameTest, FlightsLandThenReportAndOneFliesAtATime) {
    auto game = emptyGame();
    auto ace = put(1, game->pile1);
    auto two = put(2, game->pile2);
    std::vector<bool> results;
    game->animateAndPlace(ace, game->pile1, game->foundation1,
                          [&](bool finished) { results.push_back(finished); });
    EXPECT_TRUE(cardMoveAnimating());
    EXPECT_TRUE(game->foundation1->highlighted());
    // A second flight while one is in the air is refused at once and moves nothing.
    game->animateAndPlace(two, game->pile2, game->foundation2,
                          [&](bool finished) { results.push_back(finished); });
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(game->pile2->topBit(), two);
    // A quarter of a second is enough for the flight. Landing has to put the card into the deck,
    // drop the highlight and the picked-up state, and clear the shared flight flag, or the next
    // request would be refused.
    clock.advance(0.25);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_FALSE(cardMoveAnimating());
    EXPECT_EQ(game->foundation1->topCard(), ace);
    EXPECT_FALSE(game->foundation1->highlighted());
    EXPECT_FALSE(ace->pickedUp());

    // A card that is not in the named source does not fly.
    game->animateAndPlace(two, game->pile1, game->foundation2,
                          [&](bool finished) { results.push_back(finished); });
    EXPECT_EQ(results.back(), false);
    EXPECT_FALSE(cardMoveAnimating());
}

// One card may fly at a time, so the three aces have to go one after another, each landing making
// way for the next. The single call to autoMove must carry the chain to its end.
TEST_F(CardGameTest, AutoMovePlaysEveryAceOneFlightAfterAnother) {
    auto game = emptyGame();
    game->canMoveTo = [](const std::shared_ptr<Bit>& bit, auto&, const std::shared_ptr<BitHolder>& dst) {
        return dst->tag() == HolderTagFoundation && rankOf(bit) == 1;
    };
    put(1, game->pile1);
    put(14, game->pile2);
    put(27, game->waste);
    game->turns()[1]->captureBoardState();
    game->autoMove(true);
    clock.advance(2);
    // The rule lets any ace go to either foundation, even onto another ace, so the sum is checked
    // and not which deck got which card.
    EXPECT_EQ(game->foundation1->cards().size() + game->foundation2->cards().size(), 3u);
    EXPECT_EQ(game->realNumberOfMoves(), 3);
    EXPECT_FALSE(game->canAutoMove());
    EXPECT_FALSE(cardMoveAnimating());
}

// The first tap selects the ace, the second on the foundation starts its flight, and the view then
// starts the game anew before the card lands. The landing must not be counted as a move by the
// game that launched it.
TEST_F(CardGameTest, TwoTapMoveReportsToTheGameThatStartedIt) {
    auto view = BoardUIView::make({0, 0, 1024, 768});
    services.view = view.get();
    // The view creates games by name, so the class has to be registered before startGameNamed asks
    // for it.
    GameRegistry::registerClass<FixtureGame>("FixtureGame");
    view->startGameNamed("FixtureGame");
    auto game = std::dynamic_pointer_cast<FixtureGame>(view->game());
    game->setStateString("-0-06-001-1");
    game->turns()[1]->captureBoardState();
    clock.advance(1);  // the dealt cards land before a finger looks for them
    auto ace = game->pile1->topBit();
    game->onClick = [](auto&) { return false; };

    platform::TouchFeeder touches(view);
    touches.setStepInterval(0.01);
    // The card's position is relative to its pile, while taps are given in the view's coordinates.
    platform::Point acePoint = view->layer()->convertPointFromLayer(ace->position(), game->pile1.get());
    touches.tap(acePoint.x, acePoint.y);
    // Without a selection the second tap would have no card to send, so the test stops here if the
    // first one failed.
    ASSERT_EQ(view->selectedBit(), ace);
    platform::Point target =
        view->layer()->convertPointFromLayer(game->foundation1->position(), game->table()->superlayer());
    touches.tap(target.x, target.y);
    EXPECT_TRUE(cardMoveAnimating());

    // The table is rebuilt mid-flight: the flight is stopped and no move is reported.
    view->startGameNamed("FixtureGame");
    EXPECT_FALSE(cardMoveAnimating());
    // Runs past the time the flight would have landed, to catch a late report. The local pointer
    // keeps the first game alive, so its move count can still be read.
    clock.advance(1);
    EXPECT_EQ(game->realNumberOfMoves(), 0);
    EXPECT_FALSE(cardMoveAnimating());
    // services keeps a plain pointer, and the view goes away with this test.
    services.view = nullptr;
}

// ---- Countdown clock ------------------------------------------------------------------------------

class ClockTest : public CardGameTest {
  protected:
    // Builds a throwaway bundle with four 2 by 2 pictures of one colour each, so the clock and
    // pause faces differ in content. The cache is emptied last, or faces loaded earlier under the
    // same names would be used instead of the new files.
    void SetUp() override {
        CardGameTest::SetUp();
        // Distinct tiny faces so the test can tell them apart.
        char pattern[] = "/tmp/velmora-table-XXXXXX";
        // mkdtemp writes the final name into its argument, so the pattern has to be a writable
        // array and not a string literal.
        bundle = mkdtemp(pattern);
        platform::Paths::shared().setBundleDir(bundle);
        unsigned colour = 0xff000010;
        for (const char* name : {"ip_timer0.png", "ip_timer1.png", "ip_pause0.png", "ip_pause1.png"}) {
            // The colour goes up by one for each file, so no two faces have the same pixels.
            std::vector<std::uint32_t> pixels(4, colour++);
            platform::Image::fromARGB32(2, 2, pixels.data())->writePNG(bundle + "/" + name);
        }
        ClearImageCache();
    }
    // Undoes SetUp and leaves the base class for last. The cache is cleared again so that these
    // tiny faces do not reach later tests.
    void TearDown() override {
        std::filesystem::remove_all(bundle);
        platform::Paths::reset();
        ClearImageCache();
        CardGameTest::TearDown();
    }
    // Compares pictures by content, so the same face gives the same value even on another layer.
    std::uint64_t face(const std::shared_ptr<VUZLayer>& layer) { return layer->contents().contentHash(); }
    std::string bundle;
};

// Layer 2 shows for a two-digit time and layer 4 for a three-digit one, so 60 seconds shows the
// first and hides the second. After 61 seconds the finish has been reported once, and more time
// must not report it again.
TEST_F(ClockTest, CountsDownAndFinishesOnce) {
    auto game = emptyGame();
    game->startTimer(60, {200, 200}, 1);
    EXPECT_EQ(CardGame::timeBonus(), 60);
    EXPECT_FALSE(game->timerLayer(2)->isHidden());
    EXPECT_TRUE(game->timerLayer(4)->isHidden());
    clock.advance(30);
    // The tolerance of one second allows for the advance ending on either side of a tick.
    EXPECT_NEAR(CardGame::timeBonus(), 30, 1);
    clock.advance(31);
    EXPECT_EQ(game->timerFinishedCount, 1);
    EXPECT_EQ(CardGame::timeBonus(), 0);
    clock.advance(5);
    EXPECT_EQ(game->timerFinishedCount, 1);
    game->stopTimer();
    EXPECT_EQ(game->timerLayer(0), nullptr);
}

// From 120 seconds, 19.9 leave 100.1, still three digits. Two more leave 98.1, and the layers have
// to swap.
TEST_F(ClockTest, ThreeDigitsAboveNinetyNineAndAddedTime) {
    auto game = emptyGame();
    game->startTimer(120, {200, 200}, 1);
    EXPECT_FALSE(game->timerLayer(4)->isHidden());
    EXPECT_TRUE(game->timerLayer(2)->isHidden());
    clock.advance(19.9);
    EXPECT_FALSE(game->timerLayer(4)->isHidden()) << "100 s left";
    clock.advance(2);
    EXPECT_TRUE(game->timerLayer(4)->isHidden());
    EXPECT_FALSE(game->timerLayer(2)->isHidden());

    game->stopTimer();
    game->startTimer(30, {200, 200}, 1);
    clock.advance(10);
    EXPECT_NEAR(CardGame::timeBonus(), 20, 1);
    // Read just before addTime with no clock step between, so the sum can be checked exactly.
    int before = CardGame::timeBonus();
    game->addTime(10);
    EXPECT_EQ(CardGame::timeBonus(), before + 10);
}

// Pausing swaps the face when less than 60 seconds are left: at 30 the picture changes and comes
// back on resuming, at 90 it stays the same.
TEST_F(ClockTest, PauseFacesDependOnTheTimeLeft) {
    auto game = emptyGame();
    game->startTimer(30, {200, 200}, 1);
    auto clockFace = face(game->timerLayer(0));
    game->toggleTimer();
    EXPECT_TRUE(game->paused());
    EXPECT_NE(face(game->timerLayer(0)), clockFace);
    clock.advance(10);
    EXPECT_EQ(CardGame::timeBonus(), 30) << "a paused clock does not count";
    game->toggleTimer();
    EXPECT_EQ(face(game->timerLayer(0)), clockFace);
    game->stopTimer();

    game->startTimer(90, {200, 200}, 1);
    game->toggleTimer();
    EXPECT_EQ(face(game->timerLayer(0)), clockFace) << "with 60 s or more the clock faces stay";
}

// The finish is reported inside startTimer, before the clock moves. Neither passing time nor
// adding zero seconds may report it a second time.
TEST_F(ClockTest, ZeroSecondsFinishAtOnceWithoutDividingByZero) {
    auto game = emptyGame();
    game->startTimer(0, {200, 200}, 1);
    EXPECT_EQ(game->timerFinishedCount, 1);
    EXPECT_EQ(CardGame::timeBonus(), 0);
    clock.advance(1);
    EXPECT_EQ(game->timerFinishedCount, 1);
    game->addTime(0);
    EXPECT_EQ(game->timerFinishedCount, 1);
}

TEST_F(CardGameTest, EmptySlotLiesBeneathEverything) {
    auto game = emptyGame();
    auto slot = game->addEmptySlot({300, 300}, "felt_k.png");
    ASSERT_TRUE(slot);
    // Sublayers are drawn from the front of the list, so the first one lies under the rest.
    EXPECT_EQ(game->table()->sublayers().front(), slot);
    EXPECT_EQ(slot->tag(), -1);
    EXPECT_EQ(slot->bounds().size, Card::cardSize());
    EXPECT_DOUBLE_EQ(slot->cornerRadius(), 12);
}

// pile1 holds a face-down king with 9, 8, 7 on it, and pile2 a ten. The run of three flies as one
// piece and is then taken apart, so pile2 ends as 10, 9, 8, 7 with each card a direct child of the
// pile. The rest of the test picks up 8 and 7 again to try refusals and a cancelled flight.
TEST_F(CardGameTest, TappedRunFliesAsOneAndLandsInPlace) {
    auto game = emptyGame();
    put(13, game->pile1, false);
    auto nine = put(9, game->pile1);
    put(8, game->pile1);
    auto seven = put(7, game->pile1);
    put(10, game->pile2);
    // A run as the touch view leaves a tapped one: off its pile, hanging under it.
    auto run = std::dynamic_pointer_cast<DraggedStack>(game->pile1->canDragBit(nine));
    ASSERT_TRUE(run);
    ASSERT_EQ(run->superlayer(), game->pile1.get());
    std::vector<bool> results;
    game->animateAndPlace(run, game->pile1, game->pile2, [&](bool finished) { results.push_back(finished); });
    EXPECT_TRUE(cardMoveAnimating());
    EXPECT_TRUE(game->pile2->highlighted());
    clock.advance(0.1);
    EXPECT_TRUE(results.empty()) << "still in the air";
    EXPECT_EQ(game->pile2->numberOfBits(), 1u);
    // Makes 0.25 seconds in all, the point at which the run has landed.
    clock.advance(0.15);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(cardMoveAnimating());
    EXPECT_FALSE(game->pile2->highlighted());
    ASSERT_EQ(game->pile2->numberOfBits(), 4u);
    EXPECT_EQ(game->pile2->topBit(), seven);
    EXPECT_EQ(game->pile1->numberOfBits(), 1u);
    EXPECT_EQ(run->superlayer(), nullptr);
    for (unsigned i = 0; i < 4; ++i) {
        const auto& bit = game->pile2->bits()[i];
        EXPECT_EQ(bit->superlayer(), game->pile2.get());
        // The cards must lie where the pile itself would lay them, not where the run happened to
        // hold them.
        EXPECT_EQ(bit->position(),
                  game->pile2->positionForIndex(static_cast<int>(i), game->pile2->stackMul()));
    }

    // Refused while another piece flies, or when the run is not under the named pile: nothing
    // moves and the run stays where it hangs.
    auto eight = game->pile2->bits()[2];
    auto second = std::dynamic_pointer_cast<DraggedStack>(game->pile2->canDragBit(eight));
    ASSERT_TRUE(second);
    // Wrong source: this run hangs under pile2.
    game->animateAndPlace(second, game->pile1, game->foundation1, [&](bool f) { results.push_back(f); });
    // Raises the shared flag by hand to stand for another piece in the air. It has to come down
    // again before the last flight below.
    setCardMoveAnimating(true);
    game->animateAndPlace(second, game->pile2, game->foundation1, [&](bool f) { results.push_back(f); });
    setCardMoveAnimating(false);
    EXPECT_EQ(results, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(second->superlayer(), game->pile2.get());

    // A flight cut short still lands the run but reports no move.
    game->animateAndPlace(second, game->pile2, game->foundation1, [&](bool f) { results.push_back(f); });
    CancelCardFlight();
    clock.advance(0.5);
    EXPECT_EQ(results.back(), false);
    EXPECT_EQ(game->foundation1->cards().size(), 2u) << "both cards of the run land on the deck";
    EXPECT_EQ(game->pile2->numberOfBits(), 2u);
}

// The rule itself starts a second search while the first waits for its answer, and reads the run
// only afterwards. The inner search must not disturb the run the outer one handed over, or the
// size and front card checked here would be wrong.
TEST_F(CardGameTest, SearchRunFromInsideARuleAnswerLeavesTheOuterSearchIntact) {
    auto game = emptyGame();
    put(13, game->pile1, false);
    auto nine = put(9, game->pile1);
    put(8, game->pile1);
    put(7, game->pile1);
    put(10, game->pile2);
    bool nest = false;
    int nested = 0;
    // Only the run from the nine may leave; the answer looks at the run after a nested search.
    game->canMove = [&](const std::shared_ptr<Bit>& bit, auto&) {
        auto run = std::dynamic_pointer_cast<DraggedStackTest>(bit);
        if (!run)
            return false;
        // The count goes up before the inner search, which calls this same rule again; without
        // that the searches would nest without end.
        if (nest && nested == 0) {
            ++nested;
            game->isThereAMove(nullptr);
        }
        auto bits = run->bits();
        // The run from the king has four cards and the one from the eight two, so just 9, 8, 7
        // passes.
        return bits.size() == 3 && bits.front() == nine;
    };
    game->canMoveTo = [&](const std::shared_ptr<Bit>& bit, auto&, const std::shared_ptr<BitHolder>& dst) {
        // For a run, the destination rule is asked about its lowest card, so it can compare with
        // the nine directly.
        return dst == game->pile2 && bit == nine;
    };
    // The pass without nesting shows the expected answer, and the second must give the same one.
    for (bool withNesting : {false, true}) {
        SCOPED_TRACE(withNesting);
        nest = withNesting;
        nested = 0;
        int code = kNoMove;
        auto found = game->isThereAMove(&code);
        EXPECT_EQ(code, kRealMove);
        EXPECT_EQ(found, std::vector<std::shared_ptr<Bit>>{nine});
    }
    EXPECT_EQ(nested, 1);
}
