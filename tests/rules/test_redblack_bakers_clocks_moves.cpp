// Drop rules of Royal Parade, Eagle Wing, Captive Queens, German Clock, Red and Black, the
// Baker's Dozen family, Bisley and Grandfather's Clock, as tables of cases on boards written
// as board-state strings, and the tap targets.
#include "rules/BakersDozen.h"
#include "rules/ClockGame.h"
#include "rules/EagleWing.h"
#include "tests/rules/RulesFixture.h"

namespace {

// One attempted drop on a prepared board. The from and to fields are holder indices, whose meaning
// differs from game to game and is listed above each test.
struct DropCase {
    const char* what;
    Board board;
    int from;
    int position;  // -1 the top card; lower positions make a run
    int to;
    bool fits;
};

// Holds the loop that the rule tables share. The tests differ in their boards and expected
// answers, so a new rule usually needs just another row.
class Rules3Moves : public RulesTest {
  protected:
    void checkDrops(const char* className, const std::vector<DropCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(className) + ": " + c.what);
            // The flag is cleared and the game started anew for each row, so that a row does not
            // depend on the ones before it. The board comes last because it replaces the cards
            // dealt by the start.
            setRestoredBoardInvalid(false);
            start(className);
            setBoard(c.board);
            EXPECT_EQ(probe(c.from, c.position, c.to).drop, c.fits);
        }
    }
};

// Royal Parade: 0 stock, 1 ace pile, 2-9 first row (2, 5, 8, J), 10-17 second row (3, 6, 9,
// Q), 18-25 third row (4, 7, 10, K), 26-33 reserve piles.
TEST_F(Rules3Moves, RoyalParadeBuildsByThreesFromTheRowBase) {
    // First holder of each group; adding an offset picks a neighbour, so R1 + 3 is the fourth
    // position of the first row.
    const int ACES = 1, R1 = 2, R2 = 10, R3 = 18, RES = 26;
    // A position starts with its row's base rank and climbs by three, regardless of suit: 2, 5, 8,
    // jack in the first row, 3 to queen in the second, 4 to king in the third. Four cards fill it.
    // An eight on a two is refused although it belongs to that row, because the five is skipped.
    std::vector<DropCase> cases = {
        {"empty first-row position takes a 2", Board().put(RES, {S(2, 'd')}), RES, -1, R1 + 1, true},
        {"... and nothing else", Board().put(RES, {S(5, 'd')}), RES, -1, R1 + 1, false},
        {"empty second-row position takes a 3", Board().put(RES, {S(3, 's')}), RES, -1, R2, true},
        {"empty third-row position takes a 4", Board().put(RES, {S(4, 's')}), RES, -1, R3 + 7, true},
        {"a 2 does not open the second row", Board().put(RES, {S(2, 's')}), RES, -1, R2, false},
        {"2 then 5", Board().put(R1, {S(2, 'c')}).put(RES, {S(5, 'c')}), RES, -1, R1, true},
        {"2 then 5 of another suit", Board().put(R1, {S(2, 'c')}).put(RES, {S(5, 'h')}), RES, -1, R1, true},
        {"2 then 4 refused", Board().put(R1, {S(2, 'c')}).put(RES, {S(4, 'c')}), RES, -1, R1, false},
        {"2 then 8 refused", Board().put(R1, {S(2, 'c')}).put(RES, {S(8, 'c')}), RES, -1, R1, false},
        {"2, 5 then 8", Board().put(R1, {S(2, 'c'), S(5, 'c')}).put(RES, {S(8, 'c')}), RES, -1, R1, true},
        {"2, 5, 8 then J", Board().put(R1, {S(2, 'c'), S(5, 'c'), S(8, 'c')}).put(RES, {S(11, 'c')}), RES, -1,
         R1, true},
        {"a full position takes nothing",
         Board().put(R1, {S(2, 'c'), S(5, 'c'), S(8, 'c'), S(11, 'c')}).put(RES, {S(1, 'c')}), RES, -1, R1,
         false},
        {"3, 6, 9 then Q", Board().put(R2, {S(3, 'h'), S(6, 'h'), S(9, 'h')}).put(RES, {S(12, 'h')}), RES, -1,
         R2, true},
        {"4, 7, 10 then K", Board().put(R3, {S(4, 'h'), S(7, 'h'), S(10, 'h')}).put(RES, {S(13, 'd')}), RES,
         -1, R3, true},
        {"the ace pile takes an ace", Board().put(RES, {S(1, 'h')}), RES, -1, ACES, true},
        {"the ace pile takes nothing else", Board().put(RES, {S(2, 'h')}), RES, -1, ACES, false},
        {"reserve piles take nothing", Board().put(RES, {S(6, 'h')}).put(RES + 1, {S(7, 'h')}), RES, -1,
         RES + 1, false},
        {"a position card moves to an empty position of its row", Board().put(R1 + 3, {S(2, 'h')}), R1 + 3,
         -1, R1 + 4, true},
        {"nothing goes onto the stock", Board().put(RES, {S(2, 'h')}), RES, -1, 0, false},
        {"nothing comes from the stock", Board().put(0, {S(2, 'h')}), 0, -1, R1, false},
    };
    checkDrops("RoyalParade", cases);

    // The suited game adds one condition to the same steps: a card must match the suit already on
    // the position. An empty position has no suit yet, so the base card is free to be of another.
    std::vector<DropCase> suited = {
        {"suited: 5 of clubs on a 2 of hearts refused", Board().put(R1, {S(2, 'h')}).put(RES, {S(5, 'c')}),
         RES, -1, R1, false},
        {"suited: 5 of hearts on a 2 of hearts", Board().put(R1, {S(2, 'h')}).put(RES, {S(5, 'h')}), RES, -1,
         R1, true},
        {"suited: empty positions take any suit", Board().put(RES, {S(2, 'c')}), RES, -1, R1, true},
    };
    checkDrops("RoyalParadeSuit", suited);
}

// Eagle Wing: 0 stock, 1 waste, 2-5 foundations, 6 reserve, 7-14 wings. Foundation 2's bottom
// card fixes the base rank (5 here).
TEST_F(Rules3Moves, EagleWingBaseRankAndThreeCardWings) {
    // Builds a new board on each call, so cases cannot add cards to one another's. The five of
    // hearts fixes the base rank, and the nine in the reserve keeps empty wings closed.
    auto base = [] { return Board(2).put(2, {S(5, 'h')}).put(6, {S(9, 'c')}); };
    // Both directions wrap between king and ace: a foundation goes on from king to ace, and a wing
    // takes a king on its ace. A wing holds at most three cards, counted after the move: 1 + 2 = 3
    // fits, 2 + 2 = 4 does not. An empty wing opens once reserve and waste are both empty, even
    // while the stock still holds cards.
    std::vector<DropCase> cases = {
        {"empty foundation takes the base rank", base().put(7, {S(5, 's')}), 7, -1, 3, true},
        {"... and no other", base().put(7, {S(6, 's')}), 7, -1, 3, false},
        {"foundation up in suit", base().put(7, {S(6, 'h')}), 7, -1, 2, true},
        {"foundation refuses another suit", base().put(7, {S(6, 'd')}), 7, -1, 2, false},
        {"foundation refuses a rank skipped", base().put(7, {S(8, 'h')}), 7, -1, 2, false},
        {"king then ace on a foundation", base().suit(4, 'd', 5, 13).put(7, {S(1, 'd')}), 7, -1, 4, true},
        {"wing down in suit", base().put(8, {S(7, 'c')}).put(7, {S(6, 'c')}), 7, -1, 8, true},
        {"wing refuses another suit", base().put(8, {S(7, 'c')}).put(7, {S(6, 'h')}), 7, -1, 8, false},
        {"wing refuses a rank skipped", base().put(8, {S(7, 'c')}).put(7, {S(5, 'c')}), 7, -1, 8, false},
        {"an ace on a wing takes the king", base().put(8, {S(1, 'c')}).put(7, {S(13, 'c')}), 7, -1, 8, true},
        {"a three-card wing takes nothing",
         base().put(8, {S(9, 's'), S(8, 's'), S(7, 's')}).put(7, {S(6, 's')}), 7, -1, 8, false},
        {"a two-card run onto a one-card wing", base().put(8, {S(8, 'd')}).put(7, {S(7, 'd'), S(6, 'd')}), 7,
         0, 8, true},
        {"a two-card run onto a two-card wing overflows",
         base().put(8, {S(9, 'd'), S(8, 'd')}).put(7, {S(7, 'd'), S(6, 'd')}), 7, 0, 8, false},
        {"runs never go to a foundation", base().put(7, {S(5, 'd'), S(4, 'd')}), 7, 0, 3, false},
        {"an empty wing waits while the reserve has cards", base().put(7, {S(6, 'd')}), 7, -1, 9, false},
        {"an empty wing waits while the waste has cards",
         Board(2).put(2, {S(5, 'h')}).put(1, {S(9, 'c')}).put(7, {S(6, 'd')}), 7, -1, 9, false},
        {"then it takes any card",
         Board(2).put(2, {S(5, 'h')}).put(0, {S(9, 'c')}, false).put(7, {S(6, 'd')}), 7, -1, 9, true},
        {"the reserve takes nothing", base().put(7, {S(8, 'c')}), 7, -1, 6, false},
        {"the waste takes nothing", base().put(7, {S(8, 'c')}), 7, -1, 1, false},
    };
    checkDrops("EagleWing", cases);
}

// Captive Queens: 0 stock, 1 waste, 2-9 foundations, 10-13 queen piles.
TEST_F(Rules3Moves, CaptiveQueensFivesSixesAndQueens) {
    // The first card sets the direction of a foundation. A five goes down through 4, 3, 2 and ace
    // to the king; a six goes up to the jack. Each way takes six ranks in one suit, which together
    // are the whole suit except its queen, and the queens have piles of their own.
    std::vector<DropCase> cases = {
        {"empty foundation takes a 5", Board(2).put(1, {S(5, 'h')}), 1, -1, 2, true},
        {"empty foundation takes a 6", Board(2).put(1, {S(6, 's')}), 1, -1, 5, true},
        {"empty foundation refuses a 7", Board(2).put(1, {S(7, 's')}), 1, -1, 2, false},
        {"4 of hearts on the 5 of hearts", Board(2).put(2, {S(5, 'h')}).put(1, {S(4, 'h')}), 1, -1, 2, true},
        {"4 of spades on the 5 of hearts", Board(2).put(2, {S(5, 'h')}).put(1, {S(4, 's')}), 1, -1, 2, false},
        {"3 of hearts on the 5 of hearts", Board(2).put(2, {S(5, 'h')}).put(1, {S(3, 'h')}), 1, -1, 2, false},
        {"6 of hearts on the 5 of hearts", Board(2).put(2, {S(5, 'h')}).put(1, {S(6, 'h')}), 1, -1, 2, false},
        {"7 of hearts on the 6 of hearts", Board(2).put(2, {S(6, 'h')}).put(1, {S(7, 'h')}), 1, -1, 2, true},
        {"5 of hearts on the 6 of hearts", Board(2).put(2, {S(6, 'h')}).put(1, {S(5, 'h')}), 1, -1, 2, false},
        {"king after the ace",
         Board(2).put(2, {S(5, 'c'), S(4, 'c'), S(3, 'c'), S(2, 'c'), S(1, 'c')}).put(1, {S(13, 'c')}), 1, -1,
         2, true},
        {"nothing after the king",
         Board(2)
             .put(2, {S(5, 'c'), S(4, 'c'), S(3, 'c'), S(2, 'c'), S(1, 'c'), S(13, 'c')})
             .put(1, {S(12, 'c')}),
         1, -1, 2, false},
        {"nothing after the jack", Board(2).suit(2, 'd', 6, 11).put(1, {S(12, 'd')}), 1, -1, 2, false},
        {"a queen on an empty queen pile", Board(2).put(1, {S(12, 'd')}), 1, -1, 10, true},
        {"a queen pile holds one queen", Board(2).put(10, {S(12, 'c')}).put(1, {S(12, 'd')}), 1, -1, 10,
         false},
        {"a queen never on a foundation", Board(2).put(1, {S(12, 'd')}), 1, -1, 2, false},
        {"a face-down stock card goes nowhere", Board(2).down(0, {S(5, 'd')}), 0, -1, 2, false},
    };
    checkDrops("CaptiveQueens", cases);
}

// German Clock: 0 stock, 1 waste, rank pile of rank r at 1 + r (king in the middle at 14).
TEST_F(Rules3Moves, GermanClockColoursAndCurrentSuit) {
    // Gives the holder for a rank, so the five's pile is 6 and the king's is 14.
    auto pile = [](int rank) { return 1 + rank; };
    // Cards are played in rounds of one suit. While a round is unfinished, just its suit may be
    // played; after all 13 cards another suit may start, provided that its card differs in colour
    // from the one it covers.
    std::vector<DropCase> cases = {
        {"an empty pile takes its rank", Board(2).put(1, {S(5, 'h')}), 1, -1, pile(5), true},
        {"and no other rank", Board(2).put(1, {S(6, 'h')}), 1, -1, pile(5), false},
        {"kings go to the middle", Board(2).put(1, {S(13, 'h')}), 1, -1, pile(13), true},
        {"a red 5 waits while the clubs are under way",
         Board(2).put(pile(5), {S(5, 'c')}).put(pile(1), {S(1, 'c')}).put(1, {S(5, 'h')}), 1, -1, pile(5),
         false},
        {"a full round lets any suit follow, in the other colour",
         [&] {
             // Lays a complete round of clubs, one card on each rank pile. No suit is then under
             // way, and the five of hearts may start its own because it is red on a black five.
             Board b(2);
             for (int r = 1; r <= 13; ++r)
                 b.put(pile(r), {S(r, 'c')});
             return b.put(1, {S(5, 'h')});
         }(),
         1, -1, pile(5), true},
        {"but never the same colour",
         [&] {
             // The same complete round, but the five of spades is black on black, so colour alone
             // refuses it.
             Board b(2);
             for (int r = 1; r <= 13; ++r)
                 b.put(pile(r), {S(r, 'c')});
             return b.put(1, {S(5, 's')});
         }(),
         1, -1, pile(5), false},
        {"during a round only its suit", Board(2).put(pile(1), {S(1, 'h')}).put(1, {S(5, 'c')}), 1, -1,
         pile(5), false},
        {"... which goes on", Board(2).put(pile(1), {S(1, 'h')}).put(1, {S(5, 'h')}), 1, -1, pile(5), true},
        {"the waste takes nothing", Board(2).put(0, {S(5, 'h')}), 0, -1, 1, false},
    };
    checkDrops("GermanClock", cases);
}

TEST_F(Rules3Moves, GermanClockCurrentSuitAfterUndo) {
    // A complete round leaves any suit free; an unfinished one names its suit.
    struct Case {
        const char* what;
        Board board;
        // Suit index in the order clubs 0, diamonds 1, hearts 2, spades 3, or -1 when no round is
        // under way.
        int suit;
    };
    Board complete(2), partial(2), second(2);
    // Builds three boards at once. The complete one has all 13 hearts, the partial one lacks the
    // seven and so has 12, and the second has the 13 hearts with the ace and two of clubs on top,
    // 15 cards in all.
    for (int r = 1; r <= 13; ++r) {
        complete.put(1 + r, {S(r, 'h')});
        if (r != 7)
            partial.put(1 + r, {S(r, 'h')});
        second.put(1 + r, r <= 2 ? std::vector<int>{S(r, 'h'), S(r, 'c')} : std::vector<int>{S(r, 'h')});
    }
    const Case cases[] = {{"no card played", Board(2), -1},
                          {"the hearts complete", complete, -1},
                          {"hearts under way", partial, 2},
                          {"clubs under way", second, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No card is played in this test: the board is set directly, so the current suit has to be
        // worked out from the cards lying on the piles. A suit remembered from earlier moves would
        // be wrong here, as it would be after an undo.
        auto game = start<GermanClock>("GermanClock");
        setBoard(c.board);
        EXPECT_EQ(game->currentSuit(), c.suit);
    }
}

// Red and Black: 0 stock, 1 waste, 2-9 foundations, 10-17 piles.
TEST_F(Rules3Moves, RedAndBlackAlternatesColoursEverywhere) {
    // Foundations go up and piles go down, both in alternating colours. Cases with the same ranks
    // and different suits, such as the two fives on a black six, show that colour decides; the red
    // three shows that the right colour does not excuse a skipped rank.
    std::vector<DropCase> cases = {
        {"red five on a black four (foundation)",
         Board().suit(2, 'c', 1, 1).put(2, {S(2, 'h'), S(3, 's'), S(4, 'c')}).put(10, {S(5, 'h')}), 10, -1, 2,
         true},
        {"black five on a black four (foundation)",
         Board().put(2, {S(1, 'h'), S(2, 's'), S(3, 'd'), S(4, 'c')}).put(10, {S(5, 's')}), 10, -1, 2, false},
        {"red five on a black six (pile)", Board().put(11, {S(6, 'c')}).put(10, {S(5, 'd')}), 10, -1, 11,
         true},
        {"black five on a black six (pile)", Board().put(11, {S(6, 'c')}).put(10, {S(5, 's')}), 10, -1, 11,
         false},
        {"red three on a black six (pile)", Board().put(11, {S(6, 'c')}).put(10, {S(3, 'd')}), 10, -1, 11,
         false},
        {"an empty pile takes a king", Board().put(10, {S(13, 'd')}), 10, -1, 11, true},
        {"and nothing else", Board().put(10, {S(12, 'd')}), 10, -1, 11, false},
        {"a foundation card may come back to a pile",
         Board().put(2, {S(1, 'h'), S(2, 's')}).put(10, {S(3, 'd')}), 2, -1, 10, true},
        {"nothing onto the waste", Board().put(10, {S(3, 'd')}), 10, -1, 1, false},
        {"nothing from the stock", Board().put(0, {S(13, 'd')}), 0, -1, 10, false},
    };
    checkDrops("RedAndBlack", cases);
}

// Baker's Dozen family: 0 dealing deck, 1-4 foundations, 5-17 piles.
TEST_F(Rules3Moves, BakersDozenFamilyPileAndFoundationRules) {
    // The fields after the name hold the answers in which the four games differ. They are whether
    // a foundation accepts another suit, whether an empty pile takes a king, whether it takes a
    // queen too, and whether piles may be built within one colour.
    struct Row {
        const char* className;
        bool twoOnOtherAce, emptyTakesKing, emptyTakesAny, sameColourBuild;
    };
    // Castles in Spain is the one that builds in alternating colours and fills an empty pile with
    // a queen as well as a king. Portuguese Solitaire takes the king but refuses the queen, which
    // is why the two empty-pile answers are kept apart.
    const Row rows[] = {{"BakersDozen", false, false, false, true},
                        {"SpanishPatience", true, false, false, true},
                        {"CastlesInSpain", false, true, true, false},
                        {"PortugueseSolitaire", false, true, false, true}};
    for (const auto& r : rows) {
        // The table is built inside the loop because some expected answers come from the row.
        // Those written as plain true or false must hold for all four games.
        std::vector<DropCase> cases = {
            {"two of hearts on the ace of spades", Board(-1).put(1, {S(1, 's')}).put(5, {S(2, 'h')}), 5, -1,
             1, r.twoOnOtherAce},
            {"two of hearts on the ace of hearts", Board(-1).put(1, {S(1, 'h')}).put(5, {S(2, 'h')}), 5, -1,
             1, true},
            {"an empty foundation takes an ace", Board(-1).put(5, {S(1, 'd')}), 5, -1, 1, true},
            {"empty pile, king", Board(-1).put(5, {S(13, 'd')}).put(6, {S(3, 'c')}), 5, -1, 7,
             r.emptyTakesKing},
            {"empty pile, queen", Board(-1).put(5, {S(12, 'd')}), 5, -1, 7, r.emptyTakesAny},
            {"nine of clubs on the ten of spades", Board(-1).put(5, {S(9, 'c')}).put(6, {S(10, 's')}), 5, -1,
             6, r.sameColourBuild},
            {"nine of hearts on the ten of spades", Board(-1).put(5, {S(9, 'h')}).put(6, {S(10, 's')}), 5, -1,
             6, true},
            {"eight of hearts on the ten of spades", Board(-1).put(5, {S(8, 'h')}).put(6, {S(10, 's')}), 5,
             -1, 6, false},
            {"a foundation card stays", Board(-1).put(1, {S(1, 'h'), S(2, 'h')}).put(6, {S(3, 's')}), 1, -1,
             6, false},
        };
        checkDrops(r.className, cases);
    }
}

// Bisley: 0 dealing deck, 1-4 ace piles, 5-8 king piles, 9-21 columns.
TEST_F(Rules3Moves, BisleyPilesAndColumns) {
    // Puts each ace on its own pile in the order clubs, diamonds, hearts, spades. The king piles
    // follow in the same order four holders later, so hearts use 3 and 7.
    auto aces = [] {
        return Board(-1).put(1, {S(1, 'c')}).put(2, {S(1, 'd')}).put(3, {S(1, 'h')}).put(4, {S(1, 's')});
    };
    // Within a suit the ace pile climbs and the king pile descends until they meet, so a seven of
    // hearts fits on the six at holder 3 or on the eight at holder 7. Columns build in suit, up or
    // down by one. The last case moves the two across to a king pile that has come down to the
    // three.
    std::vector<DropCase> cases = {
        {"7 of hearts onto the hearts ace pile at 6", aces().suit(3, 'h', 2, 6).put(9, {S(7, 'h')}), 9, -1, 3,
         true},
        {"not the 8 of hearts", aces().suit(3, 'h', 2, 6).put(9, {S(8, 'h')}), 9, -1, 3, false},
        {"... or the hearts king pile at 8",
         aces()
             .put(7, {S(13, 'h'), S(12, 'h'), S(11, 'h'), S(10, 'h'), S(9, 'h'), S(8, 'h')})
             .put(9, {S(7, 'h')}),
         9, -1, 7, true},
        {"a king starts only its own suit's king pile", aces().put(9, {S(13, 'd')}), 9, -1, 5, false},
        {"the king of diamonds on its pile", aces().put(9, {S(13, 'd')}), 9, -1, 6, true},
        {"an empty ace pile takes any ace", Board(-1).put(9, {S(1, 'h')}), 9, -1, 1, true},
        {"a column card of the same suit one above", aces().put(9, {S(7, 'h')}).put(10, {S(8, 'h')}), 9, -1,
         10, true},
        {"... or one below", aces().put(9, {S(7, 'h')}).put(10, {S(6, 'h')}), 9, -1, 10, true},
        {"but not another suit", aces().put(9, {S(7, 'h')}).put(10, {S(8, 'd')}), 9, -1, 10, false},
        {"an empty column takes nothing, not even a king", aces().put(9, {S(13, 'h')}), 9, -1, 11, false},
        {"a foundation card back onto a column", aces().put(3, {S(2, 'h')}).put(10, {S(3, 'h')}), 3, -1, 10,
         true},
        {"from the ace pile to the king pile of the suit",
         aces()
             .put(3, {S(2, 'h')})
             .put(7, {S(13, 'h'), S(12, 'h'), S(11, 'h'), S(10, 'h'), S(9, 'h'), S(8, 'h'), S(7, 'h'),
                      S(6, 'h'), S(5, 'h'), S(4, 'h'), S(3, 'h')}),
         3, -1, 7, true},
    };
    checkDrops("Bisley", cases);
}

// Grandfather's Clock: 0 dealing deck, 1-12 clock piles, 13 holding pile, 14-21 columns.
TEST_F(Rules3Moves, GrandfatherClockPilesAndColumns) {
    // Clock piles go up in suit and wrap from king to ace, while columns go down by one in any
    // suit. In the last case the ace of spades would fit on the two of clubs by rank, so the
    // refusal shows that cards do not leave the clock.
    std::vector<DropCase> cases = {
        {"four o'clock (king of spades) takes the ace of spades",
         Board().put(4, {S(13, 's')}).put(14, {S(1, 's')}), 14, -1, 4, true},
        {"a 6 of clubs on a 5 of spades", Board().put(8, {S(5, 's')}).put(14, {S(6, 'c')}), 14, -1, 8, false},
        {"a 7 of spades on a 5 of spades", Board().put(8, {S(5, 's')}).put(14, {S(7, 's')}), 14, -1, 8,
         false},
        {"an empty column takes a king", Board().put(14, {S(13, 'c')}), 14, -1, 15, true},
        {"a column takes one rank lower, any suit", Board().put(14, {S(8, 'c')}).put(15, {S(9, 'h')}), 14, -1,
         15, true},
        {"and nothing else", Board().put(14, {S(8, 'c')}).put(15, {S(10, 'h')}), 14, -1, 15, false},
        {"clock cards stay", Board().put(4, {S(13, 's'), S(1, 's')}).put(14, {S(2, 'c')}), 4, -1, 14, false},
    };
    checkDrops("GrandfatherClock", cases);
}

// A tap names just the source, and the game picks the target. Every board below offers more than
// one plausible target, except the last, so each block pins down an order of preference and is
// independent of the others.
TEST_F(Rules3Moves, TapTargets) {
    // Red and Black: a foundation before a pile.
    start("RedAndBlack");
    // The two of hearts fits both on the black ace of the foundation and on the black three in
    // pile 11.
    setBoard(Board().put(2, {S(1, 'c')}).put(11, {S(3, 's')}).put(10, {S(2, 'h')}));
    EXPECT_TRUE(tap(10));
    EXPECT_EQ(topSerial(2), S(2, 'h'));

    // Good Measure: of two foundations that take an ace, the later one.
    start("GoodMeasure");
    // Foundations 3 and 4 are both empty and would both take the ace; it has to land on 4.
    setBoard(Board(-1).put(1, {S(1, 'c')}).put(2, {S(1, 'd')}).put(5, {S(1, 'h')}));
    EXPECT_TRUE(tap(5));
    EXPECT_EQ(count(3), 0);
    EXPECT_EQ(topSerial(4), S(1, 'h'));

    // Bisley: a card that fits both piles of its suit goes up the ace pile.
    start("Bisley");
    setBoard(Board(-1)
                 .suit(3, 'h', 1, 6)
                 .put(7, {S(13, 'h'), S(12, 'h'), S(11, 'h'), S(10, 'h'), S(9, 'h'), S(8, 'h')})
                 .put(9, {S(7, 'h')}));
    EXPECT_TRUE(tap(9));
    EXPECT_EQ(topSerial(3), S(7, 'h'));

    // Eagle Wing: a two-card run to the first wing that can take it, whatever comes before.
    start("EagleWing");
    // The run 7, 6 of diamonds needs an eight of diamonds and two free places. Wing 8 has the
    // wrong suit and just one place, wing 9 fits and ends with 1 + 2 = 3 cards, and wing 10 shows
    // a nine. The two of clubs in the reserve keeps the empty wing 7, which comes first, from
    // taking the run.
    setBoard(Board(2)
                 .put(2, {S(5, 'h')})
                 .put(6, {S(2, 'c')})
                 .put(8, {S(9, 's'), S(8, 's')})
                 .put(9, {S(8, 'd')})
                 .put(10, {S(9, 'd')})
                 .put(11, {S(7, 'd'), S(6, 'd')}));
    EXPECT_TRUE(tap(11, 0));
    EXPECT_EQ(count(9), 3);
    EXPECT_EQ(topSerial(9), S(6, 'd'));

    // Grandfather's Clock: a clock pile first, then the first other column.
    start("GrandfatherClock");
    // The six of spades fits on the five at clock pile 8, and leaving uncovers the king in column
    // 14. The eight of hearts has no place on the clock; it passes over that king and goes to the
    // nine in column 15, ahead of the empty columns.
    setBoard(Board()
                 .put(8, {S(5, 's')})
                 .put(14, {S(13, 'c'), S(6, 's')})
                 .put(15, {S(9, 'c')})
                 .put(17, {S(8, 'h')}));
    EXPECT_TRUE(tap(14));
    EXPECT_EQ(topSerial(8), S(6, 's'));
    EXPECT_TRUE(tap(17));
    EXPECT_EQ(topSerial(15), S(8, 'h'));

    // Clock Patience: a card on its own rank pile stays.
    start("ClockGame");
    setBoard(Board().put(2, {S(1, 'h')}));
    EXPECT_FALSE(tap(2));
}

}  // namespace
