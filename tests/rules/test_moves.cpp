// Pick-up and drop rules of the first rule families, as tables of cases on boards written as
// board-state strings. Holder numbers are the registry order of each game.
#include "rules/Freecell.h"
#include "tests/rules/RulesFixture.h"

namespace {

// One row of a rule table. The position counts from the bottom of the holder, face-down cards
// included, and -1 means the top card. On a pile with one face-down card under three face-up ones,
// position 0 is therefore the hidden card and 1 the lowest visible one.
struct MoveCase {
    const char* what;
    int from, position, to;
    // The two answers are kept apart because a refusal can come at either stage: true with false
    // means the card lifts but the destination rejects it, while false with false means it cannot
    // be lifted at all.
    bool pickUp, drop;
};

// Runs a table of cases against one game and one position, so that a test body is only a board and
// its expected answers.
class MoveRulesTest : public RulesTest {
  protected:
    // The game is started and the board set once, before the loop, so the rows share one position
    // and rely on a probe asking about a move without leaving it carried out. In the Klondike
    // table, for example, the king is allowed to leave pile 6, and a later row still expects to
    // find it there.
    void check(const char* className, const Board& board, const std::vector<MoveCase>& cases) {
        start(className);
        setBoard(board);
        for (const auto& c : cases) {
            auto result = probe(c.from, c.position, c.to);
            // Non-fatal expectations let the remaining rows run after a mismatch; the message
            // carries the class name because several tests pass the same cases or board to two
            // games.
            EXPECT_EQ(result.pickUp, c.pickUp) << className << ": pick up, " << c.what;
            EXPECT_EQ(result.drop, c.drop) << className << ": drop, " << c.what;
        }
    }
};

// Klondike: stock 0, waste 1, foundations 2-5, piles 6-12.
Board klondikeBoard() {
    // Cards listed with down lie beneath those put on the same holder afterwards, so on pile 8 the
    // eight of diamonds is position 0, the nine of clubs 1 and the seven of clubs 3. Pile 7 and
    // foundations 3 to 5 get no cards, which the empty-destination cases need.
    return Board(-1)
        .down(0, {S(12, 'h')})
        .put(1, {S(11, 's')})
        .put(2, {S(1, 'c')})
        .put(6, {S(13, 's')})
        .down(8, {S(8, 'd')})
        .put(8, {S(9, 'c'), S(8, 'h'), S(7, 'c')})
        .put(9, {S(10, 'h')})
        .put(10, {S(1, 'd')})
        .put(11, {S(2, 'c'), S(1, 'h')})
        .put(12, {S(12, 'd')});
}

}  // namespace

// Rows that expect a refusal mostly break one rule at a time. The ten of hearts has the right
// colour for the black king and fails on rank alone; the covered two of clubs would fit the ace on
// foundation 2 and fails only because the ace of hearts lies on it.
TEST_F(MoveRulesTest, KlondikeBuildsDownInAlternateColoursAndUpInSuit) {
    std::vector<MoveCase> cases = {
        {"king to an empty pile", 6, -1, 7, true, true},
        {"queen to an empty pile", 12, -1, 7, true, false},
        {"red queen on black king", 12, -1, 6, true, true},
        {"a red ten not on the black king: one rank down only", 9, -1, 6, true, false},
        {"ace to an empty foundation", 10, -1, 3, true, true},
        {"covered two is not a single card", 11, 0, 2, true, false},
        {"ace on top goes up", 11, -1, 4, true, true},
        {"the seven of clubs does not follow its ace", 8, -1, 2, true, false},
        {"run onto a ten of the other colour", 8, 1, 9, true, true},
        {"face-down card is not picked up", 8, 0, 9, false, false},
        {"the stock deals by taps only", 0, -1, 6, true, false},
        {"waste jack on the red queen", 1, -1, 12, true, true},
        {"nothing goes onto the waste", 12, -1, 1, true, false},
        {"nothing goes onto the stock", 12, -1, 0, true, false},
    };
    check("KlondikeGame", klondikeBoard(), cases);
    // Both queens are one rank below the king of spades, so colour is the only thing that can
    // separate the two answers.
    check("KlondikeGame", Board(-1).put(6, {S(13, 's')}).put(7, {S(12, 'c')}).put(8, {S(12, 'h')}),
          {
              {"a black queen not on the black king", 7, -1, 6, true, false},
              {"a red queen on it", 8, -1, 6, true, true},
          });
    // A foundation builds in its ace's suit alone: a two of any other suit, of either colour,
    // stays off the ace of clubs.
    check("KlondikeGame",
          Board(-1).put(2, {S(1, 'c')}).put(6, {S(2, 'd')}).put(7, {S(2, 's')}).put(8, {S(2, 'c')}),
          {
              {"a two of diamonds not on the ace of clubs", 6, -1, 2, true, false},
              {"nor a two of spades", 7, -1, 2, true, false},
              {"the two of clubs on it", 8, -1, 2, true, true},
          });
    // The ace of diamonds is on the board twice, once on foundation 2 and once on pile 12, which
    // only a game with two decks can hold. The second ace must open foundation 3, since an ace
    // does not follow an ace.
    check("DoubleKlondikeGame",
          Board(-1).put(10, {S(13, 's')}).put(11, {S(12, 'h')}).put(12, {S(1, 'd')}).put(2, {S(1, 'd')}),
          {
              {"a second ace of the same suit starts another foundation", 12, -1, 3, true, true},
              {"or builds nowhere on the first", 12, -1, 2, true, false},
              {"queen on king", 11, -1, 10, true, true},
          });
}

// Both games get the same board, so their differing answers come from the packing rule alone. The
// seven of hearts is at position 1, above a face-down king and below the two of spades, and pile 8
// is left empty for the king.
TEST_F(MoveRulesTest, YukonAgainstRussianSolitaire) {
    // Yukon: pack 0, foundations 1-4, piles 5-11.
    Board board = Board(-1)
                      .put(5, {S(8, 'c')})
                      .put(6, {S(8, 'h')})
                      .down(7, {S(13, 's')})
                      .put(7, {S(7, 'h'), S(2, 's')})
                      .put(9, {S(1, 'c'), S(5, 'd')})
                      .put(10, {S(13, 'd'), S(4, 's')})
                      .put(2, {S(1, 'h')})
                      .put(11, {S(2, 'h'), S(1, 's')});
    // The covered cards are chosen to fit their foundations otherwise: the two of hearts matches
    // the ace of hearts on foundation 2, and the ace of clubs has an empty foundation to go to.
    // What stops them is the card lying on top.
    check("Yukon", board,
          {
              {"a pile's top ace dragged to an empty foundation", 11, -1, 1, true, true},
              {"a covered two never goes up, even onto its ace", 11, 0, 2, true, false},
              {"seven of hearts with any cards above onto the eight of clubs", 7, 1, 5, true, true},
              {"not onto the eight of hearts", 7, 1, 6, true, false},
              {"a five of diamonds not onto the eight of clubs: one rank down only", 9, -1, 5, true, false},
              {"a covered ace never goes up", 9, 0, 1, true, false},
              {"a king with whatever lies on it to an empty pile", 10, 0, 8, true, true},
              {"a face-down card is not picked up", 7, 0, 8, false, false},
          });
    // The answers for the seven of hearts are the reverse of those for Yukon, because here the
    // suit must match. The two of hearts shares the suit of the eight, so only its rank rules it
    // out.
    check("RussianSolitaire", board,
          {
              {"seven of hearts only onto the eight of hearts", 7, 1, 6, true, true},
              {"not onto the eight of clubs", 7, 1, 5, true, false},
              {"a two of hearts not onto the eight of hearts: one rank down only", 11, 0, 6, true, false},
              {"a pile's top ace dragged to an empty foundation", 11, -1, 3, true, true},
          });
}

// The run under test is the nine of hearts and eight of spades, going to the ten of clubs in
// column 10. The destination always accepts it by rank and colour, which leaves the room for
// moving two cards as the only variable.
TEST_F(MoveRulesTest, FreecellRunsAreLimitedByFreeCellsAndEmptyColumns) {
    // Freecell: deck 0, cells 1-4, foundations 5-8, columns 9-16.
    auto board = [](int fullCells, int emptyColumns, bool wholeColumn) {
        Board b;
        // Four cards that appear nowhere else on this board, so filling the cells does not
        // duplicate a card of the columns.
        const int cellCards[] = {S(11, 'h'), S(12, 'h'), S(13, 'h'), S(11, 'c')};
        for (int i = 0; i < fullCells; ++i)
            b.put(1 + i, {cellCards[i]});
        // With the two of hearts beneath it the run starts at position 1 and leaves a card behind;
        // without it the run starts at position 0 and its column becomes empty when it goes.
        if (wholeColumn)
            b.put(9, {S(9, 'h'), S(8, 's')});
        else
            b.put(9, {S(2, 'h'), S(9, 'h'), S(8, 's')});
        b.put(10, {S(10, 'c')});
        const int fillers[] = {S(2, 'd'), S(3, 'd'), S(4, 'd'), S(5, 'd'), S(6, 'd'), S(7, 'd')};
        // Fills from column 11 upwards and leaves the last columns empty: with emptyColumns at 2
        // the loop stops at 14, so 15 and 16 stay free. At 0 it reaches 16 and uses the sixth and
        // last filler, so emptyColumns must not be negative.
        for (int c = 11; c <= 16 - emptyColumns; ++c)
            b.put(c, {fillers[c - 11]});
        return b;
    };
    struct Row {
        const char* what;
        int cells, emptyColumns;
        bool whole, allowed;
    };
    // With all cells full, one empty column is too little for two cards and two are enough. The
    // last row has one empty column as well, but the run vacates column 9, which makes the second.
    const Row rows[] = {
        {"no free cell, no empty column", 4, 0, false, false},
        {"one empty column does not count", 4, 1, false, false},
        {"two empty columns allow a run of two", 4, 2, false, true},
        {"one empty free cell allows a run of two", 3, 0, false, true},
        {"a whole column counts itself as emptied", 4, 1, true, true},
    };
    for (const auto& row : rows) {
        // Each row needs its own board, since the cells and columns in use are what varies, so the
        // game is started again here instead of going through the shared table check.
        start("Freecell");
        setBoard(board(row.cells, row.emptyColumns, row.whole));
        // The start of the run depends on whether the two of hearts lies under it: position 0 for
        // the whole column, 1 otherwise.
        auto result = probe(9, row.whole ? 0 : 1, 10);
        // Pick-up and drop are both expected to equal the allowed flag, because a run too long for
        // the free room is already refused when it is lifted, before a destination matters.
        EXPECT_EQ(result.pickUp, row.allowed) << row.what;
        EXPECT_EQ(result.drop, row.allowed) << row.what;
    }
    // Three full cells leave cell 4 open, so the run of two may be lifted here and its refusal
    // comes from the cell, which takes one card. Column 16 holds the seven of diamonds, the last
    // filler, red on a black ten and wrong only by rank.
    check("Freecell", board(3, 0, false).put(5, {S(1, 's')}),
          {
              {"a run never goes to a free cell", 9, 1, 4, true, false},
              {"a single card goes to an empty free cell", 9, -1, 4, true, true},
              {"but not to a full one", 9, -1, 1, true, false},
              {"two of spades on its ace", 11, -1, 5, true, false},
              {"eight of spades not onto a foundation", 9, -1, 5, true, false},
              {"a seven of diamonds not on the ten of clubs: one rank down only", 16, -1, 10, true, false},
          });
    // Both eights are one rank below the nine of spades, so the suit alone decides, and the red
    // eight that alternate colours would allow is refused.
    check("BakersGame", Board().put(9, {S(9, 's')}).put(10, {S(8, 'h')}).put(11, {S(8, 's')}),
          {
              {"in suit: eight of spades on nine of spades", 11, -1, 9, true, true},
              {"not the eight of hearts", 10, -1, 9, true, false},
          });
    // Seahaven Towers: cells 1-4, foundations 5-8, columns 9-18.
    check("SeahavenTowers", Board().put(9, {S(12, 's')}).put(10, {S(13, 'h')}),
          {
              {"a queen never starts an empty column", 9, -1, 11, true, false},
              {"a king does", 10, -1, 11, true, true},
          });
}

// Foundations begin at the beak's rank and run past the king: foundation 10 holds the hearts from
// seven to king, so the ace of hearts is its next card. Column 18 is the only empty column, and a
// six, one rank below the beak, is what may start it.
TEST_F(MoveRulesTest, PenguinBeakAndKingToAceWrap) {
    // Penguin: cells 1-7, foundations 8-11, columns 12-18; the beak is a seven.
    Board board = Board()
                      .put(1, {S(3, 'c')})
                      .put(2, {S(4, 'c')})
                      .put(3, {S(5, 'c')})
                      .put(4, {S(6, 'c')})
                      .put(5, {S(9, 'c')})
                      .put(6, {S(5, 'd')})
                      .put(7, {S(13, 's')})
                      .put(9, {S(7, 'c')})
                      .suit(10, 'h', 7, 13)
                      .put(11, {S(7, 's')})
                      .put(12, {S(7, 'd')})
                      .put(13, {S(8, 'c')})
                      .put(14, {S(2, 'd'), S(1, 'd'), S(13, 'd'), S(12, 'd')})
                      .put(15, {S(6, 's')})
                      .put(16, {S(1, 'h')})
                      .put(17, {S(1, 's')});
    // The last row lifts two, ace, king, queen of diamonds although all seven cells are occupied,
    // so the pick-up is not limited by free cells and accepts the step from ace down to king. The
    // drop then fails because its bottom card is a two, not a six.
    check("PenguinSolitaire", board,
          {
              {"any seven starts an empty foundation", 12, -1, 8, true, true},
              {"the eight of its suit follows the seven", 13, -1, 9, true, true},
              {"an ace follows the king", 16, -1, 10, true, true},
              {"only a six starts an empty column", 15, -1, 18, true, true},
              {"a five does not", 6, -1, 18, true, false},
              {"a king goes on the ace of its suit", 7, -1, 17, true, true},
              {"a wrapped run of any length with every cell full", 14, 0, 18, true, false},
          });
}

// Column 10 is left empty for the king and for the run of spades. Column 15 holds only a face-down
// nine, which the eight of diamonds would fit by rank, so its refusal shows that a hidden card
// takes nothing.
TEST_F(MoveRulesTest, SpiderRunsOfOneSuitAndKingsOnEmptyColumns) {
    // Spider: stock 0, foundations 1-8, columns 9-18.
    Board board = Board()
                      .down(0, {S(4, 'c')})
                      .put(1, {S(13, 'c'), S(12, 'c')})
                      .put(9, {S(13, 'h')})
                      .put(11, {S(13, 's')})
                      .put(12, {S(12, 'd')})
                      .put(13, {S(8, 's'), S(7, 'h')})
                      .put(14, {S(8, 'c')})
                      .down(15, {S(9, 'c')})
                      .put(16, {S(8, 'd')})
                      .put(17, {S(9, 's'), S(8, 's'), S(7, 's')});
    // Building ignores suit but lifting a run does not: the eight of spades with the seven of
    // hearts on it cannot be lifted together, while that seven alone goes onto the eight of clubs.
    // A foundation card is refused at pick-up, the stock card only at the drop.
    check("Spider", board,
          {
              {"a king to an empty column", 11, -1, 10, true, true},
              {"a queen on a king of any suit", 12, -1, 9, true, true},
              {"a run of two suits is not picked up", 13, 0, 14, false, false},
              {"its top card alone may go on any eight", 13, -1, 14, true, true},
              {"a face-down top card refuses everything", 16, -1, 15, true, false},
              {"nothing leaves a foundation", 1, -1, 10, false, false},
              {"the stock is no source", 0, -1, 10, true, false},
              {"a run of one suit onto the ten", 17, 0, 9, true, false},
              {"a run of one suit to an empty column", 17, 0, 10, true, true},
          });
}

// The group in column 5 is a five of clubs with a king and a two on it, in no sequence. Only its
// bottom card is compared with the destination, and it fits the six of clubs by suit and rank.
TEST_F(MoveRulesTest, ScorpionGroupsAndEmptyColumns) {
    // Scorpion: stock 0, foundations 1-4, columns 5-11.
    Board board = Board()
                      .down(0, {S(10, 'd')})
                      .put(5, {S(5, 'c'), S(13, 'd'), S(2, 'h')})
                      .put(6, {S(6, 'c')})
                      .put(7, {S(12, 's')})
                      .put(8, {S(13, 'h')})
                      .down(9, {S(4, 'd')})
                      .put(9, {S(3, 'h')});
    // Cases on which Scorpion and Wasp agree. The three of hearts matches the king's suit, so it
    // is refused for rank alone, and column 9 has its face-down card at position 0, which blocks
    // lifting from there.
    std::vector<MoveCase> common = {
        {"a group with a face-up bottom, in any order, where its bottom fits", 5, 0, 6, true, true},
        {"a king to an empty column", 8, -1, 11, true, true},
        {"a group with a face-down bottom", 9, 0, 11, false, false},
        {"the stock is no source", 0, -1, 6, true, false},
        {"no card goes to a foundation by hand", 8, -1, 1, true, false},
        {"a three of hearts not on the king of hearts: one rank down only", 9, -1, 8, true, false},
    };
    // The shared cases are copied before the extra row is added, so each game is tested with its
    // own answer for a queen on an empty column: Scorpion refuses it and Wasp accepts it.
    auto scorpion = common;
    scorpion.push_back({"a queen to an empty column", 7, -1, 11, true, false});
    check("Scorpion", board, scorpion);
    auto wasp = common;
    wasp.push_back({"a queen to an empty column", 7, -1, 11, true, true});
    check("Wasp", board, wasp);
}

// Sequences wrap on the columns as well as the foundations: the king of spades on the waste goes
// onto the ace of hearts, and that ace also follows the king on foundation 4. Column 10 is empty,
// yet closed to the eight of clubs because the reserve still has cards.
TEST_F(MoveRulesTest, CanfieldWrapsFromTheBaseRank) {
    // Canfield: stock 0, waste 1, foundations 2-5, reserve 6, columns 7-10; the base is a seven.
    Board board = Board(-1)
                      .down(0, {S(2, 'd')})
                      .put(1, {S(13, 's')})
                      .put(2, {S(7, 'c')})
                      .suit(4, 'h', 7, 13)
                      .down(6, {S(3, 'd')})
                      .put(6, {S(4, 'd')})
                      .put(7, {S(7, 'd')})
                      .put(8, {S(8, 'c')})
                      .put(9, {S(1, 'h')});
    check("Canfield", board,
          {
              {"any seven starts an empty foundation", 7, -1, 3, true, true},
              {"the eight of clubs follows the seven", 8, -1, 2, true, true},
              {"an ace follows the king", 9, -1, 4, true, true},
              {"a black king on a red ace", 1, -1, 9, true, true},
              {"a red ace not on the black eight: one rank down only", 9, -1, 8, true, false},
              {"no empty column while the reserve holds cards", 8, -1, 10, true, false},
              {"nothing goes onto the reserve", 8, -1, 6, true, false},
              {"nothing onto the waste", 8, -1, 1, true, false},
          });
    // Suit and direction are right here, and only the missing eight between seven and nine stops
    // the move.
    check("Canfield", Board(-1).down(6, {S(3, 'd')}).put(2, {S(7, 'c')}).put(7, {S(9, 'c')}),
          {
              {"the nine of clubs does not skip the eight", 7, -1, 2, true, false},
          });
    // Both kings would wrap onto the ace of hearts by rank, so the suit decides between them. The
    // reserve gets no cards on this board, which leaves the king of spades on the waste as the
    // reason column 9 stays closed.
    check("StoreHouse",
          Board(2).put(2, {S(2, 'c')}).put(1, {S(13, 's')}).put(7, {S(1, 'h')}).put(8, {S(13, 'h')}),
          {
              {"Storehouse: a king on an ace of its own suit only", 8, -1, 7, true, true},
              {"not of another suit", 1, -1, 7, true, false},
              {"no empty column while the waste holds cards", 8, -1, 9, true, false},
          });
}

// A card may be discarded when a higher card of its suit tops another column: the seven of hearts
// goes because of the queen in column 3, while the queen has no higher heart on the columns.
TEST_F(MoveRulesTest, AcesUpDiscardsAndTheStockIsNoDragSource) {
    // Aces Up: stock 0, discard 1, columns 2-5.
    Board board = Board(-1)
                      .down(0, {S(9, 'h')})
                      .put(1, {S(5, 'd')})
                      .put(2, {S(7, 'h')})
                      .put(3, {S(12, 'h')})
                      .put(4, {S(6, 's'), S(1, 's')});
    // The last row uses a nine of hearts, lower than the queen in column 3, so its rank would
    // permit the discard; it is refused because it comes from the stock. Column 5 is the empty
    // one.
    check("AcesUp", board,
          {
              {"a seven under a higher heart elsewhere is discarded", 2, -1, 1, true, true},
              {"the queen is not", 3, -1, 1, true, false},
              {"an ace never is", 4, -1, 1, true, false},
              {"onto a column with cards: never", 2, -1, 3, true, false},
              {"onto an empty column: any card", 3, -1, 5, true, true},
              {"the discard pile is no source", 1, -1, 5, false, false},
              {"the stock is no drag source", 0, -1, 5, true, false},
              {"not even to the discard pile", 0, -1, 1, true, false},
          });
    // The ace is written as rank 1 and the king as 13, so a plain comparison of the numbers would
    // keep the king. This pair holds only if the ace is ranked above the king.
    check("AcesUp", Board(-1).put(2, {S(13, 'h')}).put(3, {S(1, 'h')}),
          {
              {"a king under the ace of its suit is discarded: aces rank high", 2, -1, 1, true, true},
          });
}
