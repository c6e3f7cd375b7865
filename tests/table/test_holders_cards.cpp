/*
 * Checks the pieces a table is built from: the registry that numbers holders, the slots, stacks,
 * decks and dispensers that hold bits, and the cards with their ranks, faces and copies. Holders
 * and cards are layers, so many checks read a card's superlayer to tell who has it. A deck keeps
 * its list of cards apart from the card it shows, and the two may differ for a while. Slides and
 * delayed removals are stepped with the fixture's clock. Card size, card style and the device
 * profile are static settings that a test changes before making the objects it looks at.
 */
#include <gtest/gtest.h>

#include "tests/table/TableFixture.h"

class HoldersTest : public TableTest {};

// Numbers are given from 0 in order of creation and serve as keys for getUndoBitFor. Any number
// outside the used range gives null, whether negative, one past the end or far beyond the table.
TEST_F(HoldersTest, RegistryHandsOutUndoTagsInCreationOrder) {
    auto a = Deck::make();
    auto b = Stack::make({0, 0}, {0, 20});
    auto c = CardHolder::make();
    EXPECT_EQ(BitHolder::getNumberBits(), 3);
    EXPECT_EQ(a->undotag(), 0);
    EXPECT_EQ(c->undotag(), 2);
    EXPECT_EQ(BitHolder::getUndoBitFor(1), b);
    EXPECT_EQ(BitHolder::getUndoBitFor(3), nullptr);
    EXPECT_EQ(BitHolder::getUndoBitFor(-1), nullptr);
    EXPECT_EQ(BitHolder::getUndoBitFor(4000), nullptr);

    // Leaves a hole at 0. Closing it would renumber b and c, whose numbers may already be in use
    // as keys.
    BitHolder::removeFromUndo(a.get());
    EXPECT_EQ(BitHolder::getNumberBits(), 3) << "earlier slots are not reclaimed";
    EXPECT_EQ(BitHolder::getUndoBitFor(0), nullptr);
    // c holds the last number, so the count does shrink, from 3 to 2. The hole at 0 is still
    // counted.
    BitHolder::removeFromUndo(c.get());
    EXPECT_EQ(BitHolder::getNumberBits(), 2);

    BitHolder::resetForNewUndos();
    EXPECT_EQ(BitHolder::getNumberBits(), 0);
    EXPECT_EQ(Deck::make()->undotag(), 0);
}

// The table has 512 slots. The assertion already fires as the last slot is filled, although that
// holder still gets number 511; the one after it gets -1 and is not stored, so the count stays at
// 512.
TEST_F(HoldersTest, RegistryOverflowAssertsAndNeverWritesPastTheEnd) {
    // Records assertions instead of letting them end the test, so the calls after a failed one can
    // be checked too.
    platform::ScopedAssertionRecorder asserts;
    // The loop keeps none of these holders, yet their numbers stay used up: the next one gets 511.
    for (int i = 0; i < 511; ++i)
        CardHolder::make();
    EXPECT_EQ(asserts.count(), 0);
    auto last = CardHolder::make();  // the 512th
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_EQ(asserts.last(), "too many BitHolders");
    EXPECT_EQ(last->undotag(), 511) << "the 512th still fits its slot";
    auto beyond = CardHolder::make();
    EXPECT_EQ(asserts.count(), 2);
    EXPECT_EQ(beyond->undotag(), -1);
    EXPECT_EQ(BitHolder::getNumberBits(), 512);
    EXPECT_EQ(BitHolder::getUndoBitFor(511), last);
}

namespace {
// Gives access to the base class's own setBit, which CardHolder and Deck answer with an assertion.
class PlainHolder : public BitHolder {
  public:
    PlainHolder() = default;
};
}  // namespace

TEST_F(HoldersTest, HolderForgetsABitThatMovedAway) {
    auto holder = BitHolder::create<PlainHolder>();
    auto bit = std::make_shared<MenuBit>();
    holder->setBit(bit);
    EXPECT_EQ(holder->bit(), bit);
    EXPECT_FALSE(holder->isEmpty());
    auto elsewhere = platform::Layer::make();
    // Nothing is called on the holder. Adding the bit to another layer is enough, because a bit
    // counts as held only while it is still the holder's child.
    elsewhere->addSublayer(bit);
    EXPECT_EQ(holder->bit(), nullptr);
    EXPECT_TRUE(holder->isEmpty());
}

// Follows one card through a slot: dropped, dragged out, put back and removed. A bit that is not a
// card is refused both by the question and by the add itself.
TEST_F(HoldersTest, CardHolderTakesCardsOnly) {
    auto slot = CardHolder::make();
    auto card = PlayingCard::make(5);
    auto menu = std::make_shared<MenuBit>();
    EXPECT_FALSE(slot->canDropBitAtPoint(menu, {}));
    EXPECT_FALSE(slot->addBit(menu));
    EXPECT_TRUE(slot->canDropBitAtPoint(card, {}));
    EXPECT_TRUE(slot->dropBitAtPoint(card, {}));
    EXPECT_EQ(slot->topCard(), card);
    // The card goes to the centre of the 100 by 150 slot, whatever point it was dropped at.
    EXPECT_EQ(card->position(), (platform::Point{50, 75}));

    // Dragging takes the card out at once, so the slot is empty during the drag. cancelDragBit has
    // to put it back and centre it again.
    EXPECT_EQ(slot->canDragBit(card), card);
    EXPECT_EQ(slot->topCard(), nullptr);
    slot->cancelDragBit(card);
    EXPECT_EQ(slot->topCard(), card);
    EXPECT_EQ(card->position(), (platform::Point{50, 75}));

    platform::ScopedAssertionRecorder asserts;
    slot->setBit(card);
    EXPECT_EQ(asserts.last(), "Don't call -setBit");
    EXPECT_EQ(slot->removeCard(), card);
    EXPECT_EQ(card->superlayer(), nullptr);
}

// Picking up stores the resting height and transform, raises the bit to 20 and enlarges it;
// putting down restores them. A second pick-up must not store the lifted values, or the bit would
// stay large and high.
TEST_F(HoldersTest, BitPickUpLiftsAndRestores) {
    auto card = PlayingCard::make(1);
    card->setZPosition(2.7);
    card->setPickedUp(true);
    EXPECT_DOUBLE_EQ(card->zPosition(), 20);
    EXPECT_NEAR(card->transform().m11, 1.4, 1e-6);
    EXPECT_FALSE(card->containsPoint({50, 50})) << "a lifted bit lets hit tests through";
    card->setPickedUp(true);  // again: the resting values stay those of the first lift
    card->setPickedUp(false);
    // 2.7 comes back as 2, because the resting height is kept as a whole number.
    EXPECT_DOUBLE_EQ(card->zPosition(), 2);
    EXPECT_TRUE(card->transform().isIdentity());
    EXPECT_TRUE(card->containsPoint({50, 50}));

    // Tablets lift small cards to at least 120 points; phones always by 1.4.
    Card::setCardSize({60, 90});
    // At 60 points wide the factor is 120 / 60 = 2. A card 100 wide would need just 1.2, so the
    // usual 1.4 above applies there.
    auto small = PlayingCard::make(2);
    small->setPickedUp(true);
    EXPECT_NEAR(small->transform().m11, 2.0, 1e-6);
    // The profile is changed before the next card is made. The card size is still 60 by 90, so the
    // smaller factor comes from the device alone.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    auto onPhone = PlayingCard::make(3);
    onPhone->setPickedUp(true);
    EXPECT_NEAR(onPhone->transform().m11, 1.4, 1e-6);
}

// holder() looks at what the card hangs under. Once the card is part of a dragged run that is the
// run, which is not a holder, so callers must expect null during a drag.
TEST_F(HoldersTest, HolderOfACardInADraggedRunIsNull) {
    auto stack = Stack::make({0, 0}, {0, 20});
    auto a = PlayingCard::make(1);
    auto b = PlayingCard::make(2);
    stack->addBit(a);
    stack->addBit(b);
    EXPECT_EQ(a->holder(), stack);
    // Needed for canDragBit to return a run with the cards above, instead of a single card.
    stack->setDragAsStacks(true);
    auto run = stack->canDragBit(a);
    ASSERT_TRUE(std::dynamic_pointer_cast<DraggedStack>(run));
    EXPECT_EQ(a->holder(), nullptr);
}

// ---- Cards --------------------------------------------------------------------------------------

class CardsTest : public TableTest {};

// Rounds down to a multiple of two, not to the nearest: 73.9 gives 72 and 111.2 gives 110. Half of
// an even size is a whole number, so a centred card lies on whole points.
TEST_F(CardsTest, CardSizeIsTruncatedToEvenPoints) {
    Card::setCardSize({73.9, 111.2});
    EXPECT_EQ(Card::cardSize(), (platform::Size{72, 110}));
    Card::setCardSize({101, 151});
    EXPECT_EQ(Card::cardSize(), (platform::Size{100, 150}));
}

// Suit is (serial - 1) / 13 and rank (serial - 1) % 13 + 1. For 36 that is 35 / 13 = 2, hearts,
// and 9 + 1 = 10. Colour is 1 for clubs and spades and 0 for the red suits.
TEST_F(CardsTest, SerialNumbersGiveRankSuitAndColour) {
    struct Row {
        int serial, rank, suit, color;
        const char* eval;
    };
    const Row rows[] = {{1, 1, 0, 1, "Ac"},  {13, 13, 0, 1, "Kc"}, {14, 1, 1, 0, "Ad"},
                        {40, 1, 3, 1, "As"}, {52, 13, 3, 1, "Ks"}, {36, 10, 2, 0, "Th"}};
    for (const auto& row : rows) {
        auto card = PlayingCard::make(row.serial);
        EXPECT_EQ(card->rank(), row.rank) << row.serial;
        EXPECT_EQ(card->suit(), row.suit) << row.serial;
        EXPECT_EQ(card->color(), row.color) << row.serial;
        EXPECT_EQ(card->pokerEvalDescription(), row.eval) << row.serial;
    }
    // The wild card follows the suit formula, 52 / 13 = 4, but keeps its serial as its rank. The
    // formula would have made it an ace.
    auto wild = PlayingCard::make(53);
    EXPECT_EQ(wild->rank(), 53);
    EXPECT_EQ(wild->suit(), 4);
    EXPECT_EQ(wild->color(), 1);
    // An ace is high for poker, 14, although rank() gives 1.
    EXPECT_EQ(PlayingCard::make(1)->pokerRank(), 14);
    // The description writes the ten as 10, while the evaluation text above uses the single letter
    // T.
    EXPECT_EQ(PlayingCard::make(36)->description(), "PlayingCard[10\u2665]");
}

// The style picks the prefix of the file name, and styles 0 and 2 have none. The wild card has one
// picture for the styles tried here, so it must be caught before a prefix is added.
TEST_F(CardsTest, FaceImageNamesFollowTheStyle) {
    struct Row {
        int style, serial;
        const char* name;
    };
    const Row rows[] = {{1, 7, "c7.png"},  {2, 7, "7.png"},  {0, 52, "52.png"},   {3, 1, "i1.png"},
                        {4, 9, "ii9.png"}, {5, 2, "e2.png"}, {1, 53, "wild.png"}, {4, 53, "wild.png"}};
    for (const auto& row : rows) {
        PlayingCard::setCardChoice(row.style);
        EXPECT_EQ(PlayingCard::cardPngForSerialNumber(row.serial), row.name);
    }
    // The style is static and would otherwise carry over into later tests.
    PlayingCard::setCardChoice(0);
}

// A new card lies face down. Front and back have opposite transforms, so turning the card has to
// change both. resetFrontImage drops the key mark but leaves the side alone; resetCard turns the
// card down again.
TEST_F(CardsTest, TurningOverAndResetting) {
    auto card = PlayingCard::make(5);
    EXPECT_FALSE(card->faceUp());
    EXPECT_EQ(card->front()->transform(), Card::faceDownTransform());
    card->setFaceUp(true);
    EXPECT_TRUE(card->faceUp());
    EXPECT_EQ(card->front()->transform(), Card::faceUpTransform());
    EXPECT_EQ(card->back()->transform(), Card::faceDownTransform());
    card->makeKeyCard();
    EXPECT_TRUE(card->keyCard());
    card->resetFrontImage();
    EXPECT_FALSE(card->keyCard());
    card->resetCard();
    EXPECT_FALSE(card->faceUp());
    EXPECT_EQ(card->front()->transform(), Card::faceDownTransform());
}

// ---- Decks --------------------------------------------------------------------------------------

class DecksTest : public TableTest {
  protected:
    // Lists the cards from the bottom up, so the last number belongs to the top card.
    std::vector<int> serials(const Deck& deck) {
        std::vector<int> out;
        for (auto& c : deck.cards())
            out.push_back(c->serialNumber());
        return out;
    }
};

// A second pack starts again at serial 1, so index 52 holds a 1 and the top card is 52. One-suit
// packs have 13 cards, and eight of them make 8 * 13 = 104.
TEST_F(DecksTest, DecksOfCardClasses) {
    auto two = Deck::makeWithCards(PlayingCard::cardClass(), 2);
    ASSERT_EQ(two->cards().size(), 104u);
    EXPECT_EQ(two->cards()[52]->serialNumber(), 1);
    EXPECT_EQ(two->topCard()->serialNumber(), 52);
    EXPECT_FALSE(two->topCard()->faceUp());
    auto spades = Deck::makeWithCards(PlayingCardOneSuit::cardClass(), 8);
    ASSERT_EQ(spades->cards().size(), 104u);
    for (auto& c : spades->cards())
        ASSERT_EQ(SuitOfSerial(c->serialNumber()), 3);
    EXPECT_EQ(Deck::makeWithCards(PlayingCardTwoSuit::cardClass(), 1)->cards().size(), 26u);
    EXPECT_EQ(Deck::makeWithCards(PlayingCardThreeSuit::cardClass(), 1)->cards().size(), 39u);
}

TEST_F(DecksTest, ShuffleIsSeededAndKeepsEveryCard) {
    auto a = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    platform::ShuffleSource::shared().seed(7);
    a->shuffle();
    auto b = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    // Seeded again because the first shuffle has used up part of the sequence. Without this the
    // two orders would differ.
    platform::ShuffleSource::shared().seed(7);
    b->shuffle();
    EXPECT_EQ(serials(*a), serials(*b));
    // After sorting, the numbers have to be exactly 1 to 52, which rules out lost and doubled
    // cards alike.
    auto sorted = serials(*a);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 52; ++i)
        ASSERT_EQ(sorted[static_cast<size_t>(i)], i + 1);
    // Shuffling changes the list, so the shown card has to be updated to match its new end.
    EXPECT_EQ(a->topCard(), a->cards().back());

    auto one = Deck::make();
    one->addCard(PlayingCard::make(9));
    one->shuffle();
    EXPECT_EQ(serials(*one), std::vector<int>{9});
}

// Turning the pile over reverses the order and turns each card. Up, down, up for 1, 2, 3 becomes
// down, up, down for 3, 2, 1.
TEST_F(DecksTest, FlipTurnsThePileOver) {
    auto deck = Deck::make();
    for (int serial : {1, 2, 3})
        deck->addCard(PlayingCard::make(serial));
    deck->cards()[0]->setFaceUp(true);
    deck->cards()[2]->setFaceUp(true);
    deck->flip();
    EXPECT_EQ(serials(*deck), (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(deck->cards()[0]->faceUp());
    EXPECT_TRUE(deck->cards()[1]->faceUp());
    EXPECT_FALSE(deck->cards()[2]->faceUp());
}

// The list is sorted downwards because its end is the top.
TEST_F(DecksTest, SortPutsTheLowestOnTop) {
    auto deck = Deck::make();
    for (int serial : {5, 40, 12})
        deck->addCard(PlayingCard::make(serial));
    deck->sort();
    EXPECT_EQ(serials(*deck), (std::vector<int>{40, 12, 5}));
    EXPECT_EQ(deck->topCard()->serialNumber(), 5);
}

// The shown card is kept apart from the list and changes only through certain calls, so topCard()
// can differ from the last card in the list. isEmpty() goes by the shown card too.
TEST_F(DecksTest, ShownTopCardRules) {
    auto deck = Deck::make();
    auto a = PlayingCard::make(1);
    deck->addCard(a);
    deck->addCardAtBottom(PlayingCard::make(2));
    EXPECT_EQ(deck->topCard(), a) << "a card put at the bottom leaves the top shown";

    auto b = PlayingCard::make(3);
    // The new card goes to the end of the list, but a stays the one shown.
    deck->addCardsNoPeeking({b});
    EXPECT_EQ(deck->topCard(), a);
    // Adds nothing, yet still brings the shown card up to date with the end of the list, which is
    // now b.
    deck->addCards({});
    EXPECT_EQ(deck->topCard(), b);

    EXPECT_EQ(deck->canDragBit(a), nullptr) << "only the shown top card can be taken";
    // Removing by serial number leaves no card shown, although a was not the shown one. The deck
    // then calls itself empty with two cards still in its list, so code that needs the number of
    // cards must ask the list.
    EXPECT_EQ(deck->removeCardWithSerialNumber(1), a);
    EXPECT_EQ(deck->topCard(), nullptr);
    EXPECT_TRUE(deck->isEmpty());
    EXPECT_EQ(deck->cards().size(), 2u);
    EXPECT_EQ(deck->removeCardWithSerialNumber(44), nullptr);

    auto empty = Deck::make();
    EXPECT_EQ(empty->removeTopCard(), nullptr);
    platform::ScopedAssertionRecorder asserts;
    empty->setBit(a);
    EXPECT_EQ(asserts.last(), "Don't call -setBit");
}

// The old top stays under the new one while that slides in, or a gap would show during the slide.
// After a second it leaves the layer but not the list.
TEST_F(DecksTest, ReplacedTopCardLeavesOneSecondLater) {
    auto deck = Deck::make();
    auto a = PlayingCard::make(1);
    auto b = PlayingCard::make(2);
    deck->addCard(a);
    b->setPosition({300, 300});
    // Gives b a place on the table to slide from.
    root->addSublayer(b);
    deck->addCard(b);  // b slides in over a
    EXPECT_EQ(a->superlayer(), deck.get());
    clock.advance(0.99);
    EXPECT_EQ(a->superlayer(), deck.get());
    clock.advance(0.02);
    EXPECT_EQ(a->superlayer(), nullptr);
    EXPECT_EQ(deck->cards().size(), 2u);
}

TEST_F(DecksTest, CountBadgeShowsTheCountFromTwoCards) {
    // The profile and the badge service are set before the deck is made, because the badge already
    // exists when make returns.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    services.badges = true;
    auto deck = Deck::make();
    ASSERT_TRUE(deck->badge());
    EXPECT_TRUE(deck->badge()->isHidden());
    EXPECT_DOUBLE_EQ(deck->badge()->badgeScaleFactor(), 0.75);
    deck->addCard(PlayingCard::make(1));
    // A single card needs no number, so the badge stays hidden until the second arrives.
    EXPECT_TRUE(deck->badge()->isHidden());
    deck->addCard(PlayingCard::make(2));
    EXPECT_FALSE(deck->badge()->isHidden());
    EXPECT_EQ(deck->badge()->text(), "2");
    // Switching the count off removes the badge altogether rather than hiding it.
    deck->showCount(false);
    EXPECT_EQ(deck->badge(), nullptr);
}

// The top card lies at x 75, and each card beneath it 25 further right, at 100 and 125. Five cards
// stay on view; with seven dealt, serial 2 is the sixth from the top and goes once its second has
// passed.
TEST_F(DecksTest, MultiDeckFansTheCardsUnderItsTop) {
    auto deck = MultiDeck::make();
    EXPECT_DOUBLE_EQ(deck->bounds().width(), 150);
    deck->setShowMultiple(true);
    std::vector<std::shared_ptr<PlayingCard>> cards;
    for (int s = 1; s <= 7; ++s) {
        cards.push_back(PlayingCard::make(s));
        root->addSublayer(cards.back());  // dealt from somewhere on the table
        deck->addCard(cards.back());
    }
    EXPECT_EQ(deck->topCard(), cards[6]);
    EXPECT_DOUBLE_EQ(cards[6]->position().x, 75);
    EXPECT_DOUBLE_EQ(cards[5]->position().x, 100);
    EXPECT_DOUBLE_EQ(cards[4]->position().x, 125);
    EXPECT_NE(cards[1]->superlayer(), nullptr);
    clock.advance(1.01);
    EXPECT_EQ(cards[1]->superlayer(), nullptr) << "the card six from the top leaves the table";
}

// What a fanned pile shows is a function of its list: a pile that lost cards off its top shows
// what the same list dealt afresh shows, the cards that come back within the top five included
// (once, a card that dropped off the fan was never shown again), also when the card's tidy-up was
// still to come as its cover left.
TEST_F(DecksTest, FanShowsWhatItsListShowsWhateverItShowedBefore) {
    // Lists the cards in sublayer order with position and height, so two decks compare equal only
    // if the cards are also stacked alike. Other sublayers are skipped.
    auto shown = [](const MultiDeck& deck) {
        std::vector<std::string> lines;
        for (const auto& layer : deck.sublayers())
            if (auto* card = dynamic_cast<Card*>(layer.get()))
                lines.push_back(
                    std::to_string(card->serialNumber()) + " at " + std::to_string(card->position().x) + "," +
                    std::to_string(card->position().y) + " z " + std::to_string(card->zPosition()));
        return lines;
    };
    // Puts each card on the table before adding it, so it arrives by the same route as in play.
    auto deal = [&](int count) {
        auto deck = MultiDeck::make();
        deck->setShowMultiple(true);
        root->addSublayer(deck);
        for (int s = 1; s <= count; ++s) {
            auto card = PlayingCard::make(s);
            root->addSublayer(card);  // dealt from somewhere on the table
            deck->addCard(card);
        }
        return deck;
    };
    struct Row {
        const char* name;
        int dealt, taken;
        double wait;  // between the deal and the first card taken
    };
    // In the first row 5 to 9 are on view, and taking three leaves 2 to 6, so 2, 3 and 4 have to
    // come back. In the second nothing has been tidied yet when the top card goes. In the third,
    // two cards are left and both must show.
    const Row rows[] = {{"three taken after the tidy-ups", 9, 3, 1.01},
                        {"one taken while the sixth's tidy-up is to come", 8, 1, 0},
                        {"all but two taken", 9, 7, 1.01}};
    for (const auto& row : rows) {
        auto played = deal(row.dealt);
        clock.advance(row.wait);
        for (int i = 0; i < row.taken; ++i)
            if (auto card = played->removeTopCard())
                card->removeFromSuperlayer();
        // Lets tidy-ups that are still pending run before the comparison. One that still removed a
        // card now back in view would show here.
        clock.advance(1.01);
        auto fresh = deal(row.dealt - row.taken);
        clock.advance(1.01);
        EXPECT_EQ(shown(*played), shown(*fresh)) << row.name;
    }
}

// ---- Random functions -----------------------------------------------------------------------

TEST(RandomFunctions, RangesAndEvenFloor) {
    platform::RandomSource::resetShared();
    EXPECT_EQ(RandomIntBetween(3, 3), 3);
    for (int i = 0; i < 2000; ++i) {
        int v = RandomIntBetween(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        long l = RandomLongBetween(-5, 5);
        ASSERT_GE(l, -5);
        ASSERT_LE(l, 5);
        float f = RandomFloatBetween(0.1f, 2.0f);
        ASSERT_GE(f, 0.1f);
        ASSERT_LE(f, 2.0f);
    }
    // The function remembers its last value between calls, so this clears what an earlier caller
    // may have left.
    ResetRandomNoRepeat();
    int previous = RandomIntBetweenNoRepeat(1, 6);
    for (int i = 0; i < 200; ++i) {
        int v = RandomIntBetweenNoRepeat(1, 6);
        ASSERT_NE(v, previous);
        previous = v;
    }
    // Rounds down to an even whole number, towards minus infinity: 7.9 gives 6, and -3.5 gives -4
    // where cutting towards zero would give -2.
    EXPECT_EQ(EvenFloor(7.9), 6);
    EXPECT_EQ(EvenFloor(8.0), 8);
    EXPECT_EQ(EvenFloor(-3.5), -4);
}

// The copy takes over serial, tag, position and side but not the selection. Its faces have to be
// new layers: a layer has one parent, so sharing them would pull them off the original card.
TEST_F(HoldersTest, CopiesKeepClassFieldsAndFaces) {
    auto card = PlayingCard::make(17, {30, 40});
    card->setTag(4);
    card->setFaceUp(true);
    card->makeKeyCard();
    card->setSelected(true);
    auto twin = std::dynamic_pointer_cast<PlayingCard>(card->copy());
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->serialNumber(), 17);
    EXPECT_EQ(twin->tag(), 4);
    EXPECT_EQ(twin->position(), card->position());
    EXPECT_TRUE(twin->faceUp());
    EXPECT_FALSE(twin->selected()) << "the selection is not copied";
    ASSERT_TRUE(twin->front() && twin->back());
    EXPECT_NE(twin->front(), card->front());
    EXPECT_EQ(twin->front()->superlayer(), twin.get());
    EXPECT_EQ(twin->front()->transform(), Card::faceUpTransform());
}

// The dispenser offers a copy of the prototype and makes the next one after the last was dragged
// to another holder. Quantity goes from 2 to 1 to 0, and after that bit() is null.
TEST_F(HoldersTest, DispenserHandsOutCopiesUntilEmpty) {
    auto prototype = std::make_shared<MenuBit>();
    prototype->setBounds({0, 0, 40, 40});
    prototype->setTag(77);
    auto dispenser = Dispenser::make(prototype, 2, {0, 0, 100, 100});
    auto first = dispenser->bit();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tag(), 77);
    EXPECT_NE(first, prototype);
    clock.advance(1);
    EXPECT_EQ(first->position(), (platform::Point{50, 50})) << "the copy slides up into place";

    auto target = CardHolder::make();
    EXPECT_EQ(dispenser->canDragBit(first), first);
    dispenser->draggedBitTo(first, target);
    EXPECT_EQ(dispenser->quantity(), 1u);
    // The next copy is looked for after a short step of the clock, not straight after the drag.
    clock.advance(0.1);
    auto second = dispenser->bit();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The copy on offer may be dropped back, but one already given away may not, since it has been
    // taken off the count.
    EXPECT_TRUE(dispenser->canDropBitAtPoint(second, {}));
    EXPECT_FALSE(dispenser->canDropBitAtPoint(first, {}));

    dispenser->canDragBit(second);
    dispenser->draggedBitTo(second, target);
    clock.advance(0.1);
    EXPECT_EQ(dispenser->quantity(), 0u);
    EXPECT_EQ(dispenser->bit(), nullptr);
}
