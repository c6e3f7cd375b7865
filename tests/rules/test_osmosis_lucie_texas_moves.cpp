// Drop rules of the Osmosis family, Chinese Solitaire and Australian Patience, Miss Milligan,
// Demons and Thieves, the La Belle Lucie family, Lady Jane, Zerline and the Texas games, as
// tables of cases on boards written as board-state strings, and the targets of taps.
#include "tests/rules/RulesFixture.h"

namespace {

// One attempted move in the tables given to checkDrops. The two answers are separate: pickUp says
// whether the card at position, with whatever lies on it, may leave from, and fits says whether to
// accepts it. Positions count from the bottom of the holder, so position 0 of {6h, 2c, 9d} lifts
// all three cards with the 6 as the lowest. A case that expects pickUp to be false expects fits to
// be false as well.
struct PickUpDropCase {
    const char* what;
    Board board;
    int from;
    int position;  // -1 the top card; lower positions make a run
    int to;
    bool pickUp;
    bool fits;
};

// Shared base of the tests below. Holder numbers mean different things in each game, so each test
// defines its own index constants and hands its tables to checkDrops together with the class name
// of the game.
class Rules4Moves : public RulesTest {
  protected:
    // Plays each case on a newly started game, so cases do not depend on their order or on what an
    // earlier one moved. The checks are EXPECTs, so a failing case does not stop the rest, and the
    // trace names the game and the case.
    void checkDrops(const char* className, const std::vector<PickUpDropCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(className) + ": " + c.what);
            // Cleared before each case so that a mark left by an earlier board does not carry over
            // into this one.
            setRestoredBoardInvalid(false);
            start(className);
            // The board has to be laid after start, which deals the game; the probe must see the
            // cards of the case and not those of the deal.
            setBoard(c.board);
            auto result = probe(c.from, c.position, c.to);
            EXPECT_EQ(result.pickUp, c.pickUp);
            EXPECT_EQ(result.drop, c.fits);
        }
    }
};

// Osmosis: 0 stock, 1 waste, 2-5 reserves, 6-9 rows (9 the top row, holding the base card).
TEST_F(Rules4Moves, OsmosisRowsTakeRanksShownInTheDecidingRow) {
    // Rows are numbered from the bottom up: the row directly above ROW0 (6) is ROW1 (7), and the
    // top row has the highest index.
    const int R = 2, ROW0 = 6, ROW1 = 7, ROW2 = 8, TOP = 9;
    // Returns a new Board on each call, so every case can add cards without touching the others.
    // With the 7 of hearts as base card, the top row collects hearts and every lower row has to
    // start with a 7.
    auto base = [] { return Board().put(TOP, {S(7, 'h')}); };
    // Here the top row shows 7, jack and 3, the ranks a lower row may be allowed to follow.
    auto shown = [] { return Board().put(TOP, {S(7, 'h'), S(11, 'h'), S(3, 'h')}); };
    // Cases on which both variants agree. Several are built so that a single rule decides: the
    // jack of diamonds has a rank the top row shows, so only its suit keeps it out of the clubs
    // row, while the 6 of clubs has the right suit but meets a top row showing just a 7. The stock
    // card can be picked up in the probe; it is the drop that is refused.
    std::vector<PickUpDropCase> common = {
        {"the top row takes any heart", base().put(R, {S(2, 'h')}), R, -1, TOP, true, true},
        {"... from the waste too", base().put(1, {S(13, 'h')}), 1, -1, TOP, true, true},
        {"the top row refuses a club", base().put(R, {S(7, 'c')}), R, -1, TOP, true, false},
        {"the top row refuses a jack of clubs even with a jack in it", shown().put(R, {S(11, 'c')}), R, -1,
         TOP, true, false},
        {"nothing comes from the stock", base().put(0, {S(2, 'h')}), 0, -1, TOP, true, false},
        {"rows hand out nothing", base(), TOP, -1, ROW0, false, false},
        {"reserves take nothing", base().put(R, {S(2, 'h')}).put(R + 1, {S(3, 'h')}), R, -1, R + 1, true,
         false},
        {"an empty row two down takes the 7 of clubs", base().put(R, {S(7, 'c')}), R, -1, ROW2, true, true},
        {"... not the 8 of clubs", base().put(R, {S(8, 'c')}), R, -1, ROW2, true, false},
        {"a clubs row refuses the 6 of clubs while no 6 shows above",
         base().put(ROW2, {S(7, 'c')}).put(R, {S(6, 'c')}), R, -1, ROW2, true, false},
        {"a clubs row refuses a diamond", shown().put(ROW2, {S(7, 'c')}).put(R, {S(11, 'd')}), R, -1, ROW2,
         true, false},
    };
    checkDrops("Osmosis", common);
    checkDrops("OsmosisByTheBook", common);

    // In this variant the top row decides for every row below it. Rows 1 and 2 are empty, yet row
    // 0 takes the jack because the top row shows one; the queen (12) is not among 7, 11 and 3.
    std::vector<PickUpDropCase> osmosis = {
        {"the jack of clubs joins the clubs row far below",
         shown().put(ROW0, {S(7, 'c')}).put(R, {S(11, 'c')}), R, -1, ROW0, true, true},
        {"the queen of clubs does not", shown().put(ROW0, {S(7, 'c')}).put(R, {S(12, 'c')}), R, -1, ROW0,
         true, false},
    };
    checkDrops("Osmosis", osmosis);

    // In this variant the row directly above decides. The top row shows a jack in all three cases,
    // but row 1 refuses its jack while row 2 holds only a 7 and accepts it once row 2 has the jack
    // of diamonds too. In the last case row 1 is empty, so nothing is shown to row 0.
    std::vector<PickUpDropCase> byTheBook = {
        {"row 1 waits for a jack in row 2",
         shown().put(ROW2, {S(7, 'd')}).put(ROW1, {S(7, 'c')}).put(R, {S(11, 'c')}), R, -1, ROW1, true,
         false},
        {"... and takes the jack once row 2 shows one",
         shown().put(ROW2, {S(7, 'd'), S(11, 'd')}).put(ROW1, {S(7, 'c')}).put(R, {S(11, 'c')}), R, -1, ROW1,
         true, true},
        {"the top row alone does not decide row 0", shown().put(ROW0, {S(7, 'c')}).put(R, {S(11, 'c')}), R,
         -1, ROW0, true, false},
    };
    checkDrops("OsmosisByTheBook", byTheBook);
}

// Chinese Solitaire / Australian Patience: 0 stock, 1 waste, 2-5 foundations, 6-12 columns.
TEST_F(Rules4Moves, ChineseAndAustralianColumns) {
    const int F = 2, C = 6;
    // Rules the two games share. The face-down case expects the refusal already at the pick-up. In
    // the foundation case the 2 of hearts would fit on the ace by itself; the 5 of clubs lying on
    // it makes it a run, and that is what is refused.
    std::vector<PickUpDropCase> both = {
        {"an empty column takes a king", Board().put(C + 1, {S(13, 'h')}), C + 1, -1, C, true, true},
        {"... not a queen", Board().put(C + 1, {S(12, 'h')}), C + 1, -1, C, true, false},
        {"a run headed by a face-down card stays", Board().down(C + 1, {S(6, 'h')}).put(C + 1, {S(5, 'c')}),
         C + 1, 0, C, false, false},
        {"an empty foundation takes an ace", Board().put(C, {S(1, 'h')}), C, -1, F, true, true},
        {"... not a two", Board().put(C, {S(2, 'h')}), C, -1, F, true, false},
        {"a run never goes to a foundation", Board().put(F, {S(1, 'h')}).put(C, {S(2, 'h'), S(5, 'c')}), C, 0,
         F, true, false},
        {"a waste card goes home", Board().put(F, {S(1, 'h')}).put(1, {S(2, 'h')}), 1, -1, F, true, true},
        {"nothing goes onto the waste", Board().put(C, {S(2, 'h')}).put(1, {S(3, 'h')}), C, -1, 1, true,
         false},
    };
    checkDrops("ChineseSolitaire", both);
    checkDrops("AustralianPatience", both);

    // Columns build down in alternate colours: the red 7 fails on colour alone and the red 5 on
    // rank alone. In the last case only the 6 of hearts has to fit the 7 of spades; the 2 and the
    // 9 on it are in no order and come along.
    std::vector<PickUpDropCase> chinese = {
        {"a red 6 on a black 7", Board().put(C, {S(7, 's')}).put(C + 1, {S(6, 'h')}), C + 1, -1, C, true,
         true},
        {"not on a red 7", Board().put(C, {S(7, 'd')}).put(C + 1, {S(6, 'h')}), C + 1, -1, C, true, false},
        {"a red 5 not on a black 7", Board().put(C, {S(7, 's')}).put(C + 1, {S(5, 'h')}), C + 1, -1, C, true,
         false},
        {"a face-up card moves with whatever lies on it",
         Board().put(C, {S(7, 's')}).put(C + 1, {S(6, 'h'), S(2, 'c'), S(9, 'd')}), C + 1, 0, C, true, true},
    };
    checkDrops("ChineseSolitaire", chinese);

    // Columns build down in suit. The 6 of diamonds has the colour of the 7 of hearts and the
    // right rank, so its refusal shows that matching colour is not enough.
    std::vector<PickUpDropCase> australian = {
        {"the 6 of hearts on the 7 of hearts", Board().put(C, {S(7, 'h')}).put(C + 1, {S(6, 'h')}), C + 1, -1,
         C, true, true},
        {"not the 6 of diamonds", Board().put(C, {S(7, 'h')}).put(C + 1, {S(6, 'd')}), C + 1, -1, C, true,
         false},
        {"not a black 6", Board().put(C, {S(7, 'h')}).put(C + 1, {S(6, 's')}), C + 1, -1, C, true, false},
    };
    checkDrops("AustralianPatience", australian);
}

// Miss Milligan: 0 stock, 1-8 foundations, 9 the reserve, 10-17 piles.
TEST_F(Rules4Moves, MissMilliganReserveOpensWithTheEmptyStock) {
    const int RES = 9, P = 10;
    // A board that puts nothing in holder 0 has an empty stock, which is what opens the reserve;
    // the first case puts the 5 of clubs there to keep it closed. In the last case the target is
    // an empty pile, which takes a king from another pile, so the refusal comes from the stock as
    // source.
    std::vector<PickUpDropCase> cases = {
        {"the reserve is closed while the stock holds cards", Board().put(0, {S(5, 'c')}).put(P, {S(7, 'h')}),
         P, -1, RES, true, false},
        {"an empty reserve takes any card", Board().put(P, {S(7, 'h')}), P, -1, RES, true, true},
        {"... or a run of any length", Board().put(P, {S(7, 'h'), S(3, 'c'), S(9, 'd')}), P, 0, RES, true,
         true},
        {"an empty pile takes a king", Board().put(P, {S(13, 'h')}), P, -1, P + 1, true, true},
        {"... not a queen", Board().put(P, {S(12, 'h')}), P, -1, P + 1, true, false},
        {"a red 6 on a black 7", Board().put(P, {S(7, 's')}).put(P + 1, {S(6, 'h')}), P + 1, -1, P, true,
         true},
        {"only the run's bottom card is compared",
         Board().put(P, {S(7, 's')}).put(P + 1, {S(6, 'h'), S(10, 'h')}), P + 1, 0, P, true, true},
        {"not on a red 7", Board().put(P, {S(7, 'd')}).put(P + 1, {S(6, 'h')}), P + 1, -1, P, true, false},
        {"a red 5 not on a black 7", Board().put(P, {S(7, 's')}).put(P + 1, {S(5, 'h')}), P + 1, -1, P, true,
         false},
        {"an ace goes home", Board().put(P, {S(1, 'd')}), P, -1, 1, true, true},
        {"nothing comes from the stock", Board().put(0, {S(13, 'd')}), 0, -1, P, true, false},
    };
    checkDrops("MissMilligan", cases);
}

// Demons and Thieves: 0 stock, 1 waste, 2-9 foundations, 10 reserve, 11-14 alternate-colour
// piles, 15-19 same-suit piles.
TEST_F(Rules4Moves, DemonsAndThievesTwoPileGroups) {
    const int RES = 10, A = 11, S5 = 15;
    // A pile accepts two steps, one rank down or an ace on a king, with the colour or suit rule of
    // its own group. Lifting is a different matter: a same-suit pile releases 6, 5, 4 of spades as
    // a run but not king, ace, although the ace may be laid there. Both of those go to an empty
    // pile that takes anything, so the source decides. Alternate-colour piles release any face-up
    // run, such as 6s, 2d, 9c.
    std::vector<PickUpDropCase> cases = {
        {"an ace of the other colour on a king", Board().put(A, {S(13, 's')}).put(A + 1, {S(1, 'h')}), A + 1,
         -1, A, true, true},
        {"not of the same colour", Board().put(A, {S(13, 's')}).put(A + 1, {S(1, 'c')}), A + 1, -1, A, true,
         false},
        {"an ace of the same suit on a king", Board().put(S5, {S(13, 's')}).put(S5 + 1, {S(1, 's')}), S5 + 1,
         -1, S5, true, true},
        {"not of another suit", Board().put(S5, {S(13, 's')}).put(S5 + 1, {S(1, 'c')}), S5 + 1, -1, S5, true,
         false},
        {"5 of spades on 6 of spades", Board().put(S5, {S(6, 's')}).put(A, {S(5, 's')}), A, -1, S5, true,
         true},
        {"4 of spades not on 6 of spades", Board().put(S5, {S(6, 's')}).put(A, {S(4, 's')}), A, -1, S5, true,
         false},
        {"5 of hearts on 6 of spades only in the first group",
         Board().put(S5, {S(6, 's')}).put(A, {S(5, 'h')}), A, -1, S5, true, false},
        {"a falling same-suit run leaves a same-suit pile",
         Board().put(S5, {S(6, 's'), S(5, 's'), S(4, 's')}), S5, 0, A, true, true},
        {"an ace on a king breaks a run", Board().put(S5, {S(13, 's'), S(1, 's')}), S5, 0, A, false, false},
        {"any face-up run leaves an alternate-colour pile", Board().put(A, {S(6, 's'), S(2, 'd'), S(9, 'c')}),
         A, 0, A + 1, true, true},
        {"an empty pile takes anything", Board().put(RES, {S(5, 'h')}), RES, -1, S5, true, true},
        {"nothing goes onto the reserve", Board().put(A, {S(5, 'h')}), A, -1, RES, true, false},
        {"nothing goes onto the waste", Board().put(A, {S(5, 'h')}), A, -1, 1, true, false},
    };
    checkDrops("DemonsAndThieves", cases);
}

// The La Belle Lucie family: 0 stock, 1-4 foundations, 5 onwards fans.
TEST_F(Rules4Moves, LucieFansBuildDownByVariant) {
    const int F = 1, FAN = 5;
    // Puts the 6 of hearts on the first fan and the card under test on the next one, so that the
    // cases differ only in that card.
    auto on6h = [](int rank, char suit) {
        return Board(2).put(FAN, {S(6, 'h')}).put(FAN + 1, {S(rank, suit)});
    };
    // The flags are the expected answers of the variant, each used as fits in one case below: 5 of
    // hearts for sameSuit, 5 of spades for otherColour, 5 of diamonds for anySuit and a king on an
    // empty fan for emptyKing. A further variant needs only a new row.
    struct Row {
        const char* className;
        bool sameSuit, otherColour, anySuit, emptyKing;
    };
    const Row rows[] = {
        {"LaBelleLucie", true, false, false, false},   {"Trefoil", false, true, false, false},
        {"TheFan", true, false, false, true},          {"QuickBelle", true, true, true, false},
        {"CruelSolitaire", true, false, false, false},
    };
    for (const auto& r : rows) {
        // Built inside the loop because four of the answers come from r; the literal ones have to
        // hold for all five games. The 5 of diamonds shares the colour of the 6 of hearts but not
        // its suit, so Trefoil refuses it as well as the in-suit games. Every card can be picked
        // up, so the variants differ here only in what a holder accepts.
        std::vector<PickUpDropCase> cases = {
            {"5 of hearts on 6 of hearts", on6h(5, 'h'), FAN + 1, -1, FAN, true, r.sameSuit},
            {"5 of spades on 6 of hearts", on6h(5, 's'), FAN + 1, -1, FAN, true, r.otherColour},
            {"5 of diamonds on 6 of hearts", on6h(5, 'd'), FAN + 1, -1, FAN, true, r.anySuit},
            {"4 of hearts on 6 of hearts", on6h(4, 'h'), FAN + 1, -1, FAN, true, false},
            {"a king into an empty fan", Board(2).put(FAN + 1, {S(13, 'c')}), FAN + 1, -1, FAN, true,
             r.emptyKing},
            {"a queen into an empty fan", Board(2).put(FAN + 1, {S(12, 'c')}), FAN + 1, -1, FAN, true, false},
            {"an ace goes home", Board(2).put(FAN, {S(1, 'c')}), FAN, -1, F, true, true},
            {"a two on its ace", Board(2).put(F, {S(1, 'c')}).put(FAN, {S(2, 'c')}), FAN, -1, F, true, true},
            {"not a three", Board(2).put(F, {S(1, 'c')}).put(FAN, {S(3, 'c')}), FAN, -1, F, true, false},
            {"nothing goes onto the stock", Board(2).put(FAN, {S(2, 'c')}), FAN, -1, 0, true, false},
        };
        checkDrops(r.className, cases);
    }
}

// Lady Jane: 0 stock, 1 waste, 2-9 foundations, 10-19 piles.
TEST_F(Rules4Moves, LadyJaneBuildsRegardlessOfSuitButMovesRunsInSuit) {
    const int P = 10;
    // Building is looser than moving: any nine goes on any ten, but a run lifts only in suit. In
    // the 9 of spades, 8 of hearts case the 10 of diamonds would take the nine, so the pick-up
    // rule alone stops the move. A pile may therefore be built that cannot be moved as a whole.
    std::vector<PickUpDropCase> cases = {
        {"a nine on any ten", Board().put(P, {S(10, 's')}).put(P + 1, {S(9, 'h')}), P + 1, -1, P, true, true},
        {"not an eight", Board().put(P, {S(10, 's')}).put(P + 1, {S(8, 'h')}), P + 1, -1, P, true, false},
        {"9 of spades, 8 of hearts is no run",
         Board().put(P, {S(10, 'd')}).put(P + 1, {S(9, 's'), S(8, 'h')}), P + 1, 0, P, false, false},
        {"9, 8 of spades is", Board().put(P, {S(10, 'd')}).put(P + 1, {S(9, 's'), S(8, 's')}), P + 1, 0, P,
         true, true},
        {"an empty pile takes any card", Board().put(P + 1, {S(4, 'h')}), P + 1, -1, P, true, true},
        {"... or any in-suit run", Board().put(P + 1, {S(4, 'h'), S(3, 'h')}), P + 1, 0, P, true, true},
        {"nothing goes onto the waste", Board().put(P, {S(4, 'h')}), P, -1, 1, true, false},
        {"waste cards go to piles", Board().put(P, {S(5, 'c')}).put(1, {S(4, 'h')}), 1, -1, P, true, true},
    };
    checkDrops("LadyJane", cases);
}

// Zerline: 0 stock, 1-4 cells, 5 waste, 6-13 foundations, 14-21 piles.
TEST_F(Rules4Moves, ZerlineFoundationsRunFromKingToQueen) {
    const int CELL = 1, W = 5, F = 6, P = 14;
    Board full;
    // King first, then ace to queen: thirteen cards with the queen on top. The case that uses it
    // copies the board before adding a second king of clubs, which is refused because the
    // foundation does not start over after its queen.
    full.put(F, {S(13, 'c')}).suit(F, 'c', 1, 12);
    // Cells depend on where the card comes from: a pile card enters an empty cell, but a waste
    // card or a card from another cell does not, though the cell tried is just as empty. Piles
    // build down regardless of suit, and an empty one takes a queen but not a king.
    std::vector<PickUpDropCase> cases = {
        {"an ace on its king", Board().put(F, {S(13, 'c')}).put(P, {S(1, 'c')}), P, -1, F, true, true},
        {"not on another suit's king", Board().put(F, {S(13, 'c')}).put(P, {S(1, 'd')}), P, -1, F, true,
         false},
        {"a two on the ace", Board().put(F, {S(13, 'c'), S(1, 'c')}).put(P, {S(2, 'c')}), P, -1, F, true,
         true},
        {"an empty foundation takes a king", Board().put(P, {S(13, 'd')}), P, -1, F, true, true},
        {"a queen closes the foundation", Board(full).put(P, {S(13, 'c')}), P, -1, F, true, false},
        {"a pile card goes into an empty cell", Board().put(P, {S(5, 'h')}), P, -1, CELL, true, true},
        {"... not into a full one", Board().put(P, {S(5, 'h')}).put(CELL, {S(6, 'h')}), P, -1, CELL, true,
         false},
        {"a waste card never goes into a cell", Board().put(W, {S(5, 'h')}), W, -1, CELL, true, false},
        {"nor a cell card", Board().put(CELL + 1, {S(5, 'h')}), CELL + 1, -1, CELL, true, false},
        {"a five on any six", Board().put(P, {S(6, 's')}).put(W, {S(5, 's')}), W, -1, P, true, true},
        {"not a four", Board().put(P, {S(6, 's')}).put(W, {S(4, 's')}), W, -1, P, true, false},
        {"an empty pile takes a queen", Board().put(W, {S(12, 's')}), W, -1, P, true, true},
        {"... not a king", Board().put(W, {S(13, 's')}), W, -1, P, true, false},
        {"nothing goes onto the waste", Board().put(P, {S(5, 's')}), P, -1, W, true, false},
    };
    checkDrops("Zerline", cases);
}

// Texas Patience / Texas Fury: 0 stock, 1 waste row, 2-9 foundations, 10-19 piles.
TEST_F(Rules4Moves, TexasFuryIsStricterAboutRunsAndTheWaste) {
    const int W = 1, F = 2, P = 10;
    // These three boards are built once for both games, so a different answer can come only from
    // the rules of the game.
    auto wasteOnPile = [] { return Board().put(P, {S(7, 's')}).put(W, {S(6, 'h')}); };
    // The 7 of hearts at the bottom fits the 8 of spades; only the 2 and the jack on it are out of
    // order, which leaves the run itself as the point in question.
    auto mixedRun = [] { return Board().put(P, {S(8, 's')}).put(P + 1, {S(7, 'h'), S(2, 'c'), S(11, 'd')}); };
    auto fallingRun = [] {
        return Board().put(P, {S(8, 's')}).put(P + 1, {S(7, 'h'), S(6, 's'), S(5, 'd')});
    };
    std::vector<PickUpDropCase> both = {
        {"a waste card goes home", Board().put(F, {S(1, 'h')}).put(W, {S(2, 'h')}), W, -1, F, true, true},
        {"a falling alternate run moves", fallingRun(), P + 1, 0, P, true, true},
        {"an empty pile takes a king", Board().put(P + 1, {S(13, 'h')}), P + 1, -1, P, true, true},
        {"... not a queen", Board().put(P + 1, {S(12, 'h')}), P + 1, -1, P, true, false},
        {"a red 6 on a red 7 is refused", Board().put(P, {S(7, 'd')}).put(P + 1, {S(6, 'h')}), P + 1, -1, P,
         true, false},
        {"a red 5 on a black 7 is refused", Board().put(P, {S(7, 's')}).put(P + 1, {S(5, 'h')}), P + 1, -1, P,
         true, false},
        {"nothing goes onto the waste", Board().put(P, {S(7, 'd')}).put(W, {S(6, 'h')}), P, -1, W, true,
         false},
    };
    checkDrops("TexasPatience", both);
    checkDrops("TexasFury", both);
    checkDrops("TexasPatience", {{"a waste card onto a pile", wasteOnPile(), W, -1, P, true, true},
                                 {"a run in any order", mixedRun(), P + 1, 0, P, true, true}});
    // The same two boards as for TexasPatience with the answers reversed, but at different stages:
    // the waste card can still be picked up and is refused by the pile, while the run out of order
    // cannot be picked up at all.
    checkDrops("TexasFury", {{"no waste card onto a pile", wasteOnPile(), W, -1, P, true, false},
                             {"no run out of order", mixedRun(), P + 1, 0, P, false, false}});
}

// Taps: foundations by preference tag (the last one that takes the card), then piles in order.
TEST_F(Rules4Moves, TapTargetsFollowThePreferenceTags) {
    // A tap on the top card of from; answer is the expected return value of tap. Unlike the drop
    // cases, the game picks the target itself.
    struct TapCase {
        const char* className;
        Board board;
        int from;
        bool answer;
        int to;  // the holder that then holds the card; -1 none
    };
    // Where several holders would do, the case pins the choice. Aces of hearts on foundations 1
    // and 3 send the Miss Milligan two to 3, the later one, while Zerline prefers 6 to 8. Lady
    // Jane's nine goes to empty pile 10 although pile 13 holds a ten. The Miss Milligan king goes
    // to 12, the first empty pile, while the stock holds a card, and to the reserve once the stock
    // is empty.
    const TapCase cases[] = {
        {"ChineseSolitaire", Board().put(6, {S(1, 'h')}), 6, true, 5},
        {"LaBelleLucie", Board(2).put(5, {S(1, 'h')}), 5, true, 4},
        {"MissMilligan", Board().put(1, {S(1, 'h')}).put(3, {S(1, 'h')}).put(10, {S(2, 'h')}), 10, true, 3},
        {"DemonsAndThieves", Board().put(4, {S(1, 'h')}).put(7, {S(1, 'h')}).put(11, {S(2, 'h')}), 11, true,
         7},
        {"LadyJane", Board().put(10, {S(1, 's')}), 10, true, 9},
        {"TexasPatience", Board().put(10, {S(1, 's')}), 10, true, 9},
        // Zerline has no preference tags: the first foundation in order.
        {"Zerline", Board().put(6, {S(13, 'h')}).put(8, {S(13, 'h')}).put(14, {S(1, 'h')}), 14, true, 6},
        // Then the piles: the first empty one in order, or the cells for a Zerline pile card.
        {"DemonsAndThieves", Board().put(15, {S(9, 'c')}), 15, true, 11},
        {"LadyJane", Board().put(15, {S(9, 'c')}).put(13, {S(10, 'd')}), 15, true, 10},
        {"Zerline", Board().put(14, {S(5, 'h')}), 14, true, 1},
        {"Zerline", Board().put(5, {S(5, 'h')}), 5, false, -1},
        {"TexasPatience", Board().put(1, {S(6, 'h')}).put(10, {S(7, 's')}), 1, true, 10},
        {"TexasFury", Board().put(1, {S(6, 'h')}).put(10, {S(7, 's')}), 1, false, -1},
        {"TheFan", Board(0).put(6, {S(13, 'h')}).put(7, {S(2, 'c')}), 6, true, 5},
        {"LaBelleLucie", Board(2).put(6, {S(13, 'h')}).put(7, {S(2, 'c')}), 6, false, -1},
        {"MissMilligan", Board().put(0, {S(4, 'c')}).put(10, {S(13, 'h')}).put(11, {S(2, 'c')}), 10, true,
         12},
        {"MissMilligan", Board().put(10, {S(13, 'h')}).put(11, {S(2, 'c')}), 10, true, 9},
        {"MissMilligan", Board().put(10, {S(12, 'h')}), 10, false, -1},
        {"OsmosisByTheBook", Board(9).put(9, {S(7, 'h')}).put(1, {S(7, 'c')}), 1, true, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " from " + std::to_string(c.from));
        start(c.className);
        setBoard(c.board);
        // Read before the tap, since afterwards this very card has to be found again, either on
        // the target or still on its source.
        int serial = topSerial(c.from);
        // A target of -1 is no holder, so it must not be passed to count.
        int before = c.to >= 0 ? count(c.to) : 0;
        EXPECT_EQ(tap(c.from), c.answer);
        if (c.to >= 0) {
            // The count shows that exactly one card arrived, and the serial below that it is the
            // one tapped.
            EXPECT_EQ(count(c.to), before + 1);
            EXPECT_EQ(topSerial(c.to), serial);
        } else {
            // After a refused tap the card must still lie on top of its source; the return value
            // alone would not show that nothing moved.
            EXPECT_EQ(topSerial(c.from), serial);
        }
    }
}

}  // namespace
