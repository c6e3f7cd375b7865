// The Forty Thieves family and Beleaguered Castle / Fortress: building rules by member as
// tables of cases, taps (foundation first, empty columns, the highest preference tag),
// redeals and the win.
#include "rules/Castle.h"
#include "rules/ThievesOfEgypt.h"
#include "tests/rules/ShippedLevelsFixture.h"

namespace {

// Forty Thieves holders: 0 stock, 1 waste, then the foundations, then ten columns.
int column(const std::string& game, int k) {
    // ThirtyThieves has four foundations, at holders 2 to 5, so its columns start at 6. The other
    // members used here have eight, at 2 to 9, and start at 10. Any name but ThirtyThieves gets
    // the second layout, which is why tests of the eight-foundation members can pass "x".
    return (game == "ThirtyThieves" ? 6 : 10) + k;
}
int foundation(int i) {
    // i runs from 0 to 3 in ThirtyThieves and from 0 to 7 in the others; a larger i would land on
    // a column.
    return 2 + i;
}

class ThievesTest : public ShippedLevelsTest {};

}  // namespace

TEST_F(ThievesTest, ColumnsBuildDownByMember) {
    struct Case {
        const char* game;
        int top;     // 0: empty column
        int moving;  // a single card
        bool allowed;
    };
    // A red six on a black seven passes in ThievesOfEgypt, RankAndFile and NumberTen but fails in
    // FortyThieves, which wants the same suit. So does ThirtyThieves: its seven of hearts refuses
    // the six of diamonds although both are red, and its eight of diamonds refuses it for skipping
    // a rank. On an empty column ThievesOfEgypt wants a king, while FortyThieves and RankAndFile
    // take a four.
    const Case cases[] = {
        {"ThievesOfEgypt", S(7, 's'), S(6, 'h'), true}, {"ThievesOfEgypt", S(7, 'd'), S(6, 'h'), false},
        {"ThievesOfEgypt", 0, S(13, 'h'), true},        {"ThievesOfEgypt", 0, S(12, 'h'), false},
        {"FortyThieves", S(7, 'h'), S(6, 'h'), true},   {"FortyThieves", S(7, 's'), S(6, 'h'), false},
        {"FortyThieves", 0, S(4, 'c'), true},           {"RankAndFile", S(7, 's'), S(6, 'h'), true},
        {"RankAndFile", S(7, 'h'), S(6, 'h'), false},   {"RankAndFile", 0, S(4, 'c'), true},
        {"NumberTen", S(7, 'c'), S(6, 'd'), true},      {"ThirtyThieves", S(7, 'd'), S(6, 'd'), true},
        {"ThirtyThieves", S(7, 'h'), S(6, 'd'), false}, {"ThirtyThieves", S(8, 'd'), S(6, 'd'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.top) + " <- " + std::to_string(c.moving));
        start(c.game);
        Board board;
        // A top of 0 leaves column 0 bare, so the same probe then tests the empty-column rule.
        if (c.top)
            board.put(column(c.game, 0), {c.top});
        // The moving card lies on an ace of clubs; index -1 picks the top card, so the ace takes
        // no part in the answer.
        board.put(column(c.game, 1), {S(1, 'c'), c.moving});
        setBoard(board);
        EXPECT_EQ(probe(column(c.game, 1), -1, column(c.game, 0)).drop, c.allowed);
        EXPECT_FALSE(probe(column(c.game, 1), -1, 1).drop) << "nothing goes to the waste";
    }
}

TEST_F(ThievesTest, RunsMoveOnlyInTheAlternateColourMembers) {
    for (const char* name : {"FortyThieves", "RankAndFile"}) {
        SCOPED_TRACE(name);
        start(name);
        // Index 0 of the second column lifts the seven of hearts with the six of spades on it.
        // Black eight, red seven, black six alternate all the way down, which is what RankAndFile
        // asks of a run.
        setBoard(Board().put(column(name, 0), {S(8, 's')}).put(column(name, 1), {S(7, 'h'), S(6, 's')}));
        bool alternate = std::string(name) == "RankAndFile";
        EXPECT_EQ(probe(column(name, 1), 0, column(name, 0)).drop, alternate);
    }
}

TEST_F(ThievesTest, TapsPreferFoundationsAndRespectEmptyColumns) {
    // A tapped card that fits a foundation and a column goes to the foundation.
    start("ThievesOfEgypt");
    // The two of hearts has two legal goals: the ace of its suit on foundation 0 and the black
    // three in column 0.
    setBoard(Board(1)
                 .put(foundation(0), {S(1, 'h')})
                 .put(column("x", 0), {S(3, 's')})
                 .put(column("x", 1), {S(2, 'h')}));
    EXPECT_TRUE(tap(column("x", 1)));
    EXPECT_EQ(topSerial(foundation(0)), S(2, 'h'));
    // A tapped ace goes to the empty foundation with the highest preference tag.
    start("ThievesOfEgypt");
    // Foundation 0 is taken and 1 to 7 are empty, so seven places would accept the ace of clubs;
    // the tag decides between them and picks the last.
    setBoard(Board(1).put(foundation(0), {S(1, 'h')}).put(column("x", 2), {S(1, 'c')}));
    EXPECT_TRUE(tap(column("x", 2)));
    EXPECT_EQ(topSerial(foundation(7)), S(1, 'c'));

    // Forty Thieves never fills an empty column by a tap; Rank and File only with a king.
    struct Case {
        const char* game;
        int card;
        bool moves;
    };
    // The king of clubs in FortyThieves shows that taps are stricter than drags: the drop table
    // above lets any card tried there onto an empty column, yet the tap must stay put.
    const Case cases[] = {{"FortyThieves", S(13, 'c'), false},
                          {"RankAndFile", S(13, 'c'), true},
                          {"RankAndFile", S(9, 'd'), false},
                          {"ThievesOfEgypt", S(13, 'c'), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.card));
        start(c.game);
        Board board(c.game == std::string("ThievesOfEgypt") ? 1 : 0);
        // Columns 1 to 9 get the two to the ten of diamonds and column 0 stays empty. The tapped
        // card goes on top of the six in column 5. No foundation is started and no column top
        // accepts it, so column 0 is the one place it could go.
        for (int k = 1; k < 10; ++k)
            board.put(column(c.game, k), {S(k + 1, 'd')});
        board.put(column(c.game, 5), {c.card});
        setBoard(board);
        EXPECT_EQ(tap(column(c.game, 5)), c.moves);
        EXPECT_EQ(count(column(c.game, 0)), c.moves ? 1 : 0);
    }
}

TEST_F(ThievesTest, EgyptRedealsOnceOthersNever) {
    auto egypt = start<ThievesOfEgypt>("ThievesOfEgypt");
    // The stock starts empty with two cards on the waste, so a tap on the bare stock has to turn
    // the waste over: stock 0 to 2 cards, waste 2 to 0.
    setBoard(Board(1).put(1, {S(4, 'c'), S(5, 'c')}).put(column("x", 0), {S(9, 'c')}));
    EXPECT_TRUE(egypt->canStillRedeal());
    EXPECT_TRUE(tapEmpty(0));
    EXPECT_EQ(count(0), 2);
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(egypt->stockFelt(), "felt_0.png");
    // Two taps deal both cards out again. The stock is then as empty as at the start, and the
    // refusal that follows can come only from the spent redeal.
    EXPECT_TRUE(tap(0));
    EXPECT_TRUE(tap(0));
    EXPECT_FALSE(tapEmpty(0));
    EXPECT_FALSE(egypt->canStillRedeal());

    // FortyThieves is played by the same rule class; the name given to start selects the member's
    // rules.
    auto forty = start<ThievesOfEgypt>("FortyThieves");
    setBoard(Board(0).put(1, {S(4, 'c')}));
    EXPECT_FALSE(tapEmpty(0));
    EXPECT_FALSE(forty->canStillRedeal());
}

TEST_F(ThievesTest, WonWhenEveryFoundationIsFull) {
    auto game = start<ThievesOfEgypt>("ThirtyThieves");
    Board board;
    const char suits[] = {'c', 'd', 'h', 's'};
    // Clubs, diamonds and hearts are complete and spades stop at the queen, so 51 of 52 cards are
    // home and the tapped king is the last one.
    for (int f = 0; f < 4; ++f)
        board.suit(foundation(f), suits[f], 1, f == 3 ? 12 : 13);
    board.put(column("ThirtyThieves", 4), {S(13, 's')});
    setBoard(board);
    EXPECT_FALSE(game->winner());
    EXPECT_TRUE(tap(column("ThirtyThieves", 4)));
    EXPECT_TRUE(game->winner());
}

// ---- Beleaguered Castle and Fortress ------------------------------------------------------

namespace {
// Castle holders: 0..3 foundations, 4 the dealing deck, 5.. rows.
int row(int r) {
    return 5 + r;
}
class CastleTest : public ShippedLevelsTest {};
}  // namespace

TEST_F(CastleTest, RowsBuildDownAnySuitOrInSuitBothWays) {
    struct Case {
        const char* game;
        int top;  // 0: empty row
        int moving;
        bool allowed;
    };
    // Castle ignores suit but builds down only: eight of hearts takes the seven of spades, six of
    // hearts refuses the seven of hearts. Fortress accepts that same seven on a six or an eight,
    // as long as the suit matches. Both let any card tried here onto an empty row.
    const Case cases[] = {
        {"Castle", S(8, 'h'), S(7, 's'), true},    {"Castle", S(6, 'h'), S(7, 'h'), false},
        {"Castle", S(9, 'h'), S(7, 's'), false},   {"Castle", 0, S(4, 'd'), true},
        {"Fortress", S(6, 'h'), S(7, 'h'), true},  {"Fortress", S(8, 'h'), S(7, 'h'), true},
        {"Fortress", S(8, 's'), S(7, 'h'), false}, {"Fortress", 0, S(12, 'c'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + std::to_string(c.top) + " <- " + std::to_string(c.moving));
        start(c.game);
        Board board;
        if (c.top)
            board.put(row(0), {c.top});
        board.put(row(1), {c.moving});
        setBoard(board);
        EXPECT_EQ(probe(row(1), -1, row(0)).drop, c.allowed);
    }
}

TEST_F(CastleTest, TapsGoToFoundationsThenRowsAndBack) {
    auto game = start<Castle>("Castle");
    setBoard(Board().put(0, {S(1, 'h')}).put(row(0), {S(9, 'c')}).put(row(2), {S(3, 'c'), S(2, 'h')}));
    EXPECT_TRUE(tap(row(2)));
    EXPECT_EQ(topSerial(0), S(2, 'h'));
    // A foundation's top card goes back to the first row that takes it (row 1 is empty).
    EXPECT_TRUE(tap(0));
    // The three of clubs left on row 2 would take the two as well, and row 0 shows a nine that
    // does not; row 1 wins because it comes before row 2.
    EXPECT_EQ(topSerial(row(1)), S(2, 'h'));
    EXPECT_EQ(game->score(), 0) << "500 for the foundation, -750 back, never below zero";
}

TEST_F(CastleTest, LowFortressTableUsesSmallerCards) {
    // The two games differ only in the last argument, the table height, so the narrower card of
    // the second comes from the height and not from the width of 1024.
    auto tall = start<Castle>("Fortress", 3, 1024, 1400);
    EXPECT_EQ(tall->layoutCardSize().width, 77);
    auto low = start<Castle>("Fortress", 3, 1024, 500);
    EXPECT_EQ(low->layoutCardSize().width, 61);
    EXPECT_EQ(low->layoutCardSize().height, 92);
}

TEST_F(CastleTest, WonWhenAllFoundationsHoldThirteen) {
    auto game = start<Castle>("Castle");
    Board board;
    const char suits[] = {'c', 'd', 'h', 's'};
    // Hearts stop at the queen here, and their king waits alone on row 6, so one tap completes the
    // fourth foundation.
    for (int f = 0; f < 4; ++f)
        board.suit(f, suits[f], 1, f == 2 ? 12 : 13);
    board.put(row(6), {S(13, 'h')});
    setBoard(board);
    EXPECT_TRUE(tap(row(6)));
    EXPECT_TRUE(game->winner());
}
