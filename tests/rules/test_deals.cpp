// The deal of every solitaire game of the game table, as one table, at two seeds: holder tags
// in registry order, cards and face-up cards per holder, every serial the right number of
// times, the card size, the stock's picture, the board-state header and length, a board-state
// round trip, no winner, a move search that answers, and no assertion. Then what single deals
// promise of their own.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "platform/foundation/Assert.h"
#include "rules/Canfield.h"
#include "rules/Freecell.h"
#include "rules/KlondikeGame.h"
#include "rules/Yukon.h"
#include "tests/rules/ShippedLevelsFixture.h"

namespace {

// "24 0*5 1 u" -> 24, 0, 0, 0, 0, 0, 1, HolderTagUntracked
std::vector<std::int64_t> expand(const std::string& text) {
    // Parses blank-separated tokens left to right. In "0*5" the star is at index 1, so the head is
    // "0" and the count 5; a token without a star keeps its whole text as the head and counts
    // once. The output has one entry per holder, so it compares directly with the vectors gathered
    // from the registry.
    std::vector<std::int64_t> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        auto star = token.find('*');
        std::string head = token.substr(0, star);
        // Only the exact token "u" maps to the tag constant. Other heads go through std::stoll,
        // which throws when the text does not start with a number, so a typo in a row ends the
        // test instead of passing as zero.
        std::int64_t value = head == "u" ? HolderTagUntracked : std::stoll(head);
        int times = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
        out.insert(out.end(), static_cast<size_t>(times), value);
    }
    return out;
}

// Per-holder values summed by tag, tags in order of first appearance: "0:0 u:0 1:48".
std::string byTag(const std::vector<std::int64_t>& tags, const std::vector<std::int64_t>& values) {
    // A vector of pairs searched linearly keeps the tags in order of first appearance, which a
    // std::map would lose by sorting them. The expected strings in the table depend on that order.
    std::vector<std::pair<std::int64_t, std::int64_t>> sums;
    // Both vectors run by holder index, so values must hold at least as many entries as tags. For
    // Gaps the 52 holders tagged 1 add up to the single entry "1:48", wherever the shuffle left
    // the four empty places.
    for (size_t i = 0; i < tags.size(); ++i) {
        auto it = std::find_if(sums.begin(), sums.end(), [&](auto& s) { return s.first == tags[i]; });
        if (it == sums.end())
            sums.push_back({tags[i], values[i]});
        else
            it->second += values[i];
    }
    std::string out;
    // The separator goes in front of each entry but the first, so the text has no blank at either
    // end and can be compared as a whole string.
    for (auto& [tag, sum] : sums)
        out += (out.empty() ? "" : " ") +
               (tag == HolderTagUntracked ? std::string("u") : std::to_string(tag)) + ":" +
               std::to_string(sum);
    return out;
}

// "2-13 15-26" -> each serial of the ranges `copies` times.
std::map<int, int> serialsOf(const std::string& ranges, int copies) {
    // The ranges are inclusive at both ends, and a serial named twice would still be expected only
    // `copies` times, because the value is assigned and not added. "40-52" with 8 copies gives 13
    // serials and 104 cards; "2-13 15-26 28-39 41-52" leaves out 1, 14, 27 and 40, the rank 1 card
    // of each suit, and gives 48.
    std::map<int, int> out;
    std::istringstream in(ranges);
    std::string range;
    while (in >> range) {
        // A lone number would work as a range of one: without a dash, find returns npos, the first
        // substr takes the whole text, and npos + 1 wraps to 0, so the second does too.
        auto dash = range.find('-');
        for (int s = std::stoi(range.substr(0, dash)); s <= std::stoi(range.substr(dash + 1)); ++s)
            out[s] = copies;
    }
    return out;
}

// One expected deal. The tags, cards and faceUp strings describe the same holders in the same
// order, so they must expand to equal lengths unless a count is given by tag. For KlondikeGame, "0
// 4 2*4 1*7" and "24 0*5 1 2 3 4 5 6 7" both give 13 holders, and the cards add up to 24 + 28 =
// 52.
struct DealRow {
    int number;
    const char* className;
    // The position in this list is also the index that holder(i), cardsIn(i) and topSerial(i)
    // take, so the fixed indexes used in the single-deal tests below can be read off the game's
    // row.
    const char* tags;  // holder tags in registry order ("u": untracked)
    // Cards and face-up cards per holder; "tag:count" sums by tag where the shuffle decides
    // which holders stay empty (the gaps of Gaps and Montana).
    const char* cards;
    // Same notation as cards, counting only the cards that lie face up, so no entry may exceed the
    // one at the same place in cards.
    const char* faceUp;
    const char* serials;  // the serials dealt, each `copies` times
    int copies;
    double cardWidth, cardHeight;  // on a 1024 x 768 portrait table
    const char* felt;              // the stock's picture
    // Compared with the first two characters of the state string, the dash included. Board::str()
    // in the fixture writes the same kind of head, with 9 standing for a negative redeal count.
    const char* header;            // the board-state string's redeal digit
};

// clang-format off
const DealRow kDeals[] = {
    {0, "KlondikeGame", "0 4 2*4 1*7", "24 0*5 1 2 3 4 5 6 7", "0*6 1*7", "1-52", 1, 131, 197, "felt_03.png", "-9"},
    {1, "KlondikeOneCard", "0 4 2*4 1*7", "24 0*5 1 2 3 4 5 6 7", "0*6 1*7", "1-52", 1, 131, 197, "felt_03.png", "-9"},
    {2, "VegasSolitaire", "0 4 2*4 1*7", "24 0*5 1 2 3 4 5 6 7", "0*6 1*7", "1-52", 1, 131, 197, "felt_0.png", "-0"},
    {3, "Freecell", "0 6*4 2*4 1*8", "0*9 7*4 6*4", "0*9 7*4 6*4", "1-52", 1, 102, 153, "", "-0"},
    {4, "ThievesOfEgypt", "0 3 2*8 1*10", "49 0*9 1 3 5 7 9 10 8 6 4 2", "0*10 1*10", "1-52", 2, 92, 138, "felt_1.png", "-1"},
    {5, "FortyThieves", "0 3 2*8 1*10", "64 0*9 4*10", "0*10 4*10", "1-52", 2, 92, 138, "felt_0.png", "-0"},
    {6, "RedAndBlack", "0 3 2*8 1*8", "87 1*17", "0 1*17", "1-52", 2, 102, 153, "felt_0.png", "-0"},
    {7, "RoyalParade", "0 3 2*24 5*8", "72 0 1*32", "0*2 1*32", "1-52", 2, 77, 116, "felt_0.png", "-0"},
    {8, "Demon", "0 3 2*4 5 1*4", "34 0 1 0*3 13 1*4", "0*2 1 0*3 1*5", "1-52", 1, 131, 197, "felt_03.png", "-9"},
    {9, "Canfield", "0 3 2*4 5 1*4", "37 0 1 0*3 10 1*4", "0*2 1 0*3 1*5", "1-52", 1, 131, 197, "felt_03.png", "-9"},
    {10, "CanfieldOneCard", "0 3 2*4 5 1*4", "37 0 1 0*3 10 1*4", "0*2 1 0*3 1*5", "1-52", 1, 131, 197, "felt_03.png", "-9"},
    {11, "DoubleCanfield", "0 3 2*8 5 1*4", "89 0 1 0*7 10 1*4", "0*2 1 0*7 1*5", "1-52", 2, 102, 153, "felt_03.png", "-9"},
    {12, "Spider", "0 2*8 1*10", "50 0*8 6*4 5*6", "0*9 1*10", "1-52", 2, 92, 138, "", "-0"},
    {13, "SpiderOneSuite", "0 2*8 1*10", "50 0*8 6*4 5*6", "0*9 1*10", "40-52", 8, 92, 138, "", "-0"},
    {14, "SpiderTwoSuite", "0 2*8 1*10", "50 0*8 6*4 5*6", "0*9 1*10", "27-52", 4, 92, 138, "", "-0"},
    {15, "Pyramid", "0 4 2 1*21", "30 1 0 1*21", "30 1 0 1*21", "1-52", 1, 131, 197, "felt_2.png", "-2"},
    {16, "TriPeaks", "0 3 1*28", "23 1*29", "0 1*29", "1-52", 1, 92, 138, "", "-0"},
    {17, "Golf", "0 3 1*7", "16 1 5*7", "0 1 5*7", "1-52", 1, 131, 197, "", "-0"},
    {18, "GolfAround", "0 3 1*7", "16 1 5*7", "0 1 5*7", "1-52", 1, 131, 197, "", "-0"},
    {19, "Gaps", "0 u 1*52", "0:0 u:0 1:48", "0:0 u:0 1:48", "2-13 15-26 28-39 41-52", 1, 70, 105, "felt_2.png", "-2"},
    {20, "Montana", "0 u 1*52", "0:0 u:0 1:48", "0:0 u:0 1:48", "2-13 15-26 28-39 41-52", 1, 70, 105, "felt_2.png", "-2"},
    {21, "Castle", "2*4 0 1*8", "1*4 0 6*8", "1*4 0 6*8", "1-52", 1, 92, 138, "", "-0"},
    {22, "Bisley", "0 2*8 1*13", "0 1*4 0*4 3*4 4*9", "0 1*4 0*4 3*4 4*9", "1-52", 1, 70, 105, "", "-9"},
    {23, "MrsMop", "0 2*8 1*13", "0*9 8*13", "0*9 8*13", "1-52", 2, 70, 105, "", "-0"},
    {24, "ClockGame", "0 2*2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1", "4 0*2 4 0 4 0 4 0 4 0 4 0 4 0 4 0 4 0 4 0 4 0 4 0 4", "1 0*25", "1-52", 1, 77, 116, "", "-0"},
    {25, "GrandfatherClock", "0 2*12 0 1*8", "0 1*12 0 5*8", "0 1*12 0 5*8", "1-52", 1, 64, 96, "", "-0"},
    {26, "GermanClock", "0 3 2*13", "52 0*14", "0*15", "1-52", 1, 92, 138, "felt_2.png", "-2"},
    {27, "CaptiveQueens", "0 13 2*8 1*4", "52 0*13", "0*14", "1-52", 1, 92, 138, "felt_2.png", "-2"},
    {28, "Scorpion", "0 2*4 1*7", "3 0*4 7*7", "0*5 3*4 7*3", "1-52", 1, 92, 138, "", "-0"},
    {29, "Scorpion2", "0 2*4 1*7", "3 0*4 7*7", "0*5 3*3 7*4", "1-52", 1, 92, 138, "", "-0"},
    {30, "Wasp", "0 2*4 1*7", "3 0*4 7*7", "0*5 3*4 7*3", "1-52", 1, 92, 138, "", "-0"},
    {31, "ThreeBlindMice", "0 2*4 1*10", "2 0*4 5*10", "0*5 2*3 5*7", "1-52", 1, 92, 138, "", "-0"},
    {32, "Osmosis", "0 4 1*4 2*4", "35 0 4*4 0*3 1", "0*2 1*4 0*3 1", "1-52", 1, 61, 92, "felt_0.png", "-0"},
    {33, "OsmosisByTheBook", "0 4 1*4 2*4", "35 0 4*4 0*3 1", "0*2 1*4 0*3 1", "1-52", 1, 61, 92, "felt_03.png", "-9"},
    {34, "Yukon", "0 2*4 1*7", "0*5 1 6 7 8 9 10 11", "0*5 1 5*6", "1-52", 1, 115, 173, "felt_03.png", "-9"},
    {35, "RussianSolitaire", "0 2*4 1*7", "0*5 1 6 7 8 9 10 11", "0*5 1 5*6", "1-52", 1, 115, 173, "felt_03.png", "-9"},
    {36, "ChineseSolitaire", "0 4 2*4 1*7", "3 0*5 7*7", "0*6 7*3 4 3 2 1", "1-52", 1, 102, 153, "felt_03.png", "-9"},
    {37, "AustralianPatience", "0 4 2*4 1*7", "24 0*5 4*7", "0*6 4*7", "1-52", 1, 102, 153, "felt_0.png", "-0"},
    {38, "Fortress", "2*4 0 1*10", "0*5 6 5*4 6 5*4", "0*5 6 5*4 6 5*4", "1-52", 1, 61, 92, "", "-0"},
    {39, "PyramidGolf", "0 3 1*28", "23 1*29", "0 1*29", "1-52", 1, 115, 173, "", "-0"},
    {40, "RoyalParadeSuit", "0 3 2*24 5*8", "72 0 1*32", "0*2 1*32", "1-52", 2, 77, 116, "felt_0.png", "-0"},
    {41, "AcesUp", "0 2 1*4", "48 0 1*4", "0*2 1*4", "1-52", 1, 131, 197, "felt_03.png", "-9"},
    {42, "MissMilligan", "0 2*8 1*9", "96 0*9 1*8", "0*10 1*8", "1-52", 2, 89, 134, "felt_0.png", "-0"},
    {43, "DemonsAndThieves", "0 4 2*8 5 1*9", "62 0*9 13 1*4 5*5", "0*10 1*5 5*5", "1-52", 2, 89, 134, "felt_2.png", "-2"},
    {44, "LaBelleLucie", "0 2*4 1*18", "0*5 3*17 1", "0*5 3*17 1", "1-52", 1, 77, 116, "felt_2.png", "-2"},
    {45, "Trefoil", "0 2*4 1*16", "0 1*4 3*16", "0 1*4 3*16", "1-52", 1, 77, 116, "felt_2.png", "-2"},
    {46, "TheFan", "0 2*4 1*18", "0*5 3*17 1", "0*5 3*17 1", "1-52", 1, 77, 116, "felt_0.png", "-0"},
    {47, "QuickBelle", "0 2*4 1*18", "0*5 3*17 1", "0*5 3*17 1", "1-52", 1, 77, 116, "felt_2.png", "-2"},
    {48, "StoreHouse", "0 3 2*4 5 1*4", "31 0 1*4 13 1*4", "0*2 1*9", "1-52", 1, 131, 197, "felt_2.png", "-2"},
    {49, "CruelSolitaire", "0 2*4 1*12", "0 1*4 4*12", "0 1*4 4*12", "1-52", 1, 77, 116, "felt_03.png", "-9"},
    {50, "BakersDozen", "0 2*4 1*13", "0*5 4*13", "0*5 4*13", "1-52", 1, 70, 105, "", "-9"},
    {51, "SpanishPatience", "0 2*4 1*13", "0*5 4*13", "0*5 4*13", "1-52", 1, 70, 105, "", "-9"},
    {52, "CastlesInSpain", "0 2*4 1*13", "0*5 4*13", "0*5 1*13", "1-52", 1, 70, 105, "", "-9"},
    {53, "PortugueseSolitaire", "0 2*4 1*13", "0*5 4*13", "0*5 4*13", "1-52", 1, 70, 105, "", "-9"},
    {54, "GoodMeasure", "0 2*4 1*10", "0 1*2 0*2 5*10", "0 1*2 0*2 5*10", "1-52", 1, 70, 105, "", "-9"},
    {55, "BakersGame", "0 6*4 2*4 1*8", "0*9 7*4 6*4", "0*9 7*4 6*4", "1-52", 1, 102, 153, "", "-0"},
    {56, "EightOff", "0 6*8 2*4 1*8", "0 1*4 0*8 6*8", "0 1*4 0*8 6*8", "1-52", 1, 77, 116, "", "-0"},
    {57, "PenguinSolitaire", "0 6*7 2*4 1*7", "0*9 1*3 7*7", "0*9 1*3 7*7", "1-52", 1, 84, 126, "", "-0"},
    {58, "SeahavenTowers", "0 6*4 2*4 1*10", "0 1*2 0*6 5*10", "0 1*2 0*6 5*10", "1-52", 1, 92, 138, "", "-0"},
    {59, "RankAndFile", "0 3 2*8 1*10", "64 0*9 4*10", "0*10 1*10", "1-52", 2, 92, 138, "felt_0.png", "-0"},
    {60, "NumberTen", "0 3 2*8 1*10", "64 0*9 4*10", "0*10 2*10", "1-52", 2, 92, 138, "felt_0.png", "-0"},
    {61, "LadyJane", "0 4 2*8 1*10", "49 0*9 1 2 3 4 5 6 7 8 9 10", "0*10 1*10", "1-52", 2, 87, 131, "felt_1.png", "-1"},
    {62, "Zerline", "0 6*4 4 2*8 1*8", "56 0*5 1*8 5*8", "0*6 1*8 5*8", "1-52", 2, 87, 131, "felt_0.png", "-0"},
    {63, "DoubleKlondikeGame", "0 4 2*8 1*10", "49 0*9 1 2 3 4 5 6 7 8 9 10", "0*10 1*10", "1-52", 2, 87, 131, "felt_03.png", "-9"},
    {64, "DoubleKlondikeOneCard", "0 4 2*8 1*10", "49 0*9 1 2 3 4 5 6 7 8 9 10", "0*10 1*10", "1-52", 2, 87, 131, "felt_03.png", "-9"},
    {65, "TexasPatience", "0 4 2*8 1*10", "43 6 0*8 1 3 5 7 9 10 8 6 4 2", "0 6 0*8 1*10", "1-52", 2, 70, 105, "felt_03.png", "-9"},
    {66, "TexasFury", "0 4 2*8 1*10", "43 6 0*8 1 3 5 7 9 10 8 6 4 2", "0 6 0*8 1*10", "1-52", 2, 70, 105, "felt_03.png", "-9"},
    {67, "SpiderThreeSuite", "0 2*9 1*10", "63 0*9 6*4 5*6", "0*10 1*10", "14-52", 3, 92, 138, "", "-0"},
    {68, "ThirtyThieves", "0 3 2*4 1*10", "22 0*5 3*10", "0*6 3*10", "1-52", 1, 92, 138, "felt_0.png", "-0"},
    {69, "Memory", "0 1*52", "0 1*52", "0*53", "14-26", 4, 70, 105, "", "-0"},
    {70, "Accordian", "0 u 1*52", "0*2 1*52", "0*2 1*52", "1-52", 1, 70, 105, "", "-0"},
    {73, "EagleWing", "0 3 2*4 5 1*8", "30 0 1 0*3 13 1*8", "0*2 1 0*3 1*9", "1-52", 1, 92, 138, "felt_2.png", "-2"},
    {80, "SolitaireMinute", "0 3*3 1*14", "37 1 0*2 1*14", "0 1 0*2 1*14", "1-52", 1, 92, 138, "", "-0"},
    {81, "SolitaireMinuteTwo", "0 3*3 1*14", "37 1 0*2 1*14", "0 1 0*2 1*14", "1-52", 1, 92, 138, "", "-0"},
    {82, "SolitaireMinuteProgression", "0 3*3 1*14", "37 1 0*2 1*14", "0 1 0*2 1*14", "1-52", 1, 92, 138, "", "-0"},
};
// clang-format on

class DealTest : public ShippedLevelsTest {
  protected:
    // The counts of one deal against the row: per holder, or by tag.
    void expectCounts(const char* what, const std::vector<std::int64_t>& tags,
                      const std::vector<std::int64_t>& values, const std::string& expected) {
        // A colon occurs only in the summed form, so it tells the two notations apart. The text is
        // compared as a string in one case and expanded to numbers in the other; feeding "1:48" to
        // expand would silently read it as 1.
        if (expected.find(':') != std::string::npos)
            EXPECT_EQ(byTag(tags, values), expected) << what;
        else
            EXPECT_EQ(values, expand(expected)) << what;
    }
};

}  // namespace

// Each row is dealt at both seeds, 150 deals within one test, so the fixture's SetUp runs only
// once for the lot. What one deal leaves behind must therefore be cleared inside the loop before
// the next one starts.
TEST_F(DealTest, EveryGameDealsItsLayout) {
    std::set<int> numbers;
    for (const auto& row : kDeals)
        numbers.insert(row.number);
    std::set<int> gameTable;
    for (const auto& info : solitaireGames())
        gameTable.insert(info.number);
    // The size check pins the game table itself, and the set comparison then reports a game
    // without a row as well as a row without a game. A number used by two rows would collapse in
    // the set and be missed as a duplicate, though the total would then fall short of the game
    // table.
    EXPECT_EQ(gameTable.size(), 75u);
    EXPECT_EQ(numbers, gameTable) << "one row per solitaire game of the game table";

    // Lives across the whole loop, so its count is cumulative: once a deal has raised an
    // assertion, the later deals report it too. The first trace that shows the failure names the
    // deal that caused it.
    platform::ScopedAssertionRecorder asserts;
    for (const auto& row : kDeals) {
        for (std::uint64_t seed : {3u, 11u}) {
            SCOPED_TRACE(std::string(row.className) + " seed " + std::to_string(seed));
            auto info = solitaireGameNumbered(row.number);
            // An ASSERT and not an EXPECT, because the next line dereferences info. It leaves the
            // whole test, so the remaining rows are not tried after such a failure.
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->className, row.className);
            // The flag outlives a single game, and SetUp cleared it only before the first deal.
            // Clearing it here keeps a bad round trip in one row from failing the rows after it.
            setRestoredBoardInvalid(false);
            auto game = start(row.className, seed);
            ASSERT_TRUE(game);

            std::vector<std::int64_t> tags, cards, up;
            // Builds three vectors of the same length by walking the registry, one entry per
            // holder. Comparing whole vectors afterwards also catches an extra or missing holder,
            // not just a wrong value.
            for (int i = 0; i < BitHolder::getNumberBits(); ++i) {
                tags.push_back(holder(i)->tag());
                int faceUp = 0;
                for (auto& card : cardsIn(i))
                    faceUp += card->faceUp() ? 1 : 0;
                cards.push_back(count(i));
                up.push_back(faceUp);
            }
            EXPECT_EQ(tags, expand(row.tags));
            expectCounts("cards", tags, cards, row.cards);
            expectCounts("face-up cards", tags, up, row.faceUp);
            // The counts per holder would still agree if one card were dealt twice and another not
            // at all. Counting by serial over the registered holders catches that.
            auto serials = serialCounts();
            EXPECT_EQ(serials, serialsOf(row.serials, row.copies));
            EXPECT_EQ(game->layoutCardSize().width, row.cardWidth);
            EXPECT_EQ(game->layoutCardSize().height, row.cardHeight);
            EXPECT_EQ(game->stockFelt(), row.felt);
            EXPECT_EQ(game->checkForWinner(), nullptr);

            std::string state = game->stateString();
            // The header is two characters and each card adds nine: a dash and two digits for the
            // holder, a dash and three for the serial, a dash and one for the facing. A deck of 52
            // gives 2 + 468 = 470 characters, two decks 938.
            EXPECT_EQ(state.substr(0, 2), row.header);
            int total = 0;
            for (auto& [serial, n] : serials)
                total += n;
            EXPECT_EQ(state.size(), 2 + 9 * static_cast<size_t>(total)) << "nine characters a card";
            // The game is rebuilt from its own string, then given the same undoActionFinished()
            // call that setBoard() and undo() make after changing the board. Only after that is
            // the string taken again, so a change made by either step shows as a difference.
            game->setStateString(state);
            EXPECT_FALSE(restoredBoardInvalid());
            game->undoActionFinished();
            EXPECT_EQ(game->stateString(), state);

            // Starts from a definite value, so a search that never wrote its answer would be
            // judged on -1 and not on an uninitialized variable. Which of the three codes comes
            // back depends on the shuffle, so any of them is accepted.
            int code = -1;
            game->isThereAMove(&code);
            EXPECT_TRUE(code == kNoMove || code == kRealMove || code == kWeakMove) << code;
            // The order matters: the game is stopped and card flights cancelled first, then land()
            // advances the virtual clock so that work still due runs now. Reading the assertion
            // count only afterwards charges late assertions to this deal and not to the next.
            game->stopGame();
            CancelCardFlight();
            land();
            EXPECT_EQ(asserts.count(), 0) << (asserts.count() ? asserts.last() : "");
            // Drops the fixture's reference; the local pointer lets go at the end of the loop
            // body. start() hangs a new table under root each time, so without the removal below
            // the tables of earlier deals would pile up there.
            game_.reset();
            table->removeFromSuperlayer();
        }
    }
}

TEST_F(DealTest, SameSeedSameDealOtherSeedOtherDeal) {
    // start() seeds the shared shuffle just before dealing, so the result does not depend on how
    // many numbers earlier deals drew. The state string covers holder, serial and facing of each
    // card, which makes it a full comparison of two deals.
    auto first = start("KlondikeGame", 11)->stateString();
    EXPECT_EQ(start("KlondikeGame", 11)->stateString(), first);
    EXPECT_NE(start("KlondikeGame", 12)->stateString(), first);
}

TEST_F(DealTest, PenguinBeakIsTheFirstCardDealt) {
    for (std::uint64_t seed : {1, 2, 3, 4, 5}) {
        auto game = start<Freecell>("PenguinSolitaire", seed);
        // Going by the game's row, index 0 is followed by seven cells (1 to 7), four foundations
        // (8 to 11) and seven piles from 12 on. Position 0 is the bottom card of the first pile.
        int beak = RankOfSerial(cardAt(12, 0)->serialNumber());
        EXPECT_EQ(game->beak(), beak);
        // Ranks wrap around: a beak of 7 gives 6, and a beak of 1 gives 13 instead of 0.
        EXPECT_EQ(game->beakMinusOne(), beak == 1 ? 13 : beak - 1);
        // The other three cards of the beak's rank start on foundations 9 to 11. The fourth is the
        // beak itself, still at the bottom of its pile, which is why foundation 8 is empty and
        // shows the picture for that rank.
        for (int f = 9; f <= 11; ++f)
            EXPECT_EQ(RankOfSerial(topSerial(f)), beak);
        EXPECT_EQ(count(8), 0) << "the first foundation stays empty";
        EXPECT_EQ(game->imageNameOf(holder(8).get()), RankFeltImages[beak]);
    }
}

TEST_F(DealTest, LayoutLandmarks) {
    // Klondike on 1024 wide: pitch 146, gap 15; stock, waste and first foundation in the top row.
    auto klondike = start<KlondikeRules>("KlondikeGame");
    EXPECT_EQ(klondike->stockFelt(), "felt_03.png");
    EXPECT_TRUE(klondike->waste()->showMultiple());
    EXPECT_FALSE(start<KlondikeRules>("KlondikeOneCard")->waste()->showMultiple());
    EXPECT_EQ(start<KlondikeRules>("VegasSolitaire")->stockFelt(), "felt_0.png");
    auto wasp = start("Wasp");
    // Stops the test on a wrong count, since the next line indexes the first marker.
    ASSERT_EQ(wasp->emptyMarkers().size(), 7u);
    EXPECT_EQ(wasp->imageNameOf(wasp->emptyMarkers()[0].get()), "felt_03.png");
    auto seahaven = start("SeahavenTowers");
    EXPECT_EQ(seahaven->imageNameOf(seahaven->emptyMarkers()[0].get()), "felt_k.png");
    auto canfield = start<Canfield>("Canfield");
    // In Canfield's row the foundations are holders 2 to 5, and only holder 2 is dealt a card.
    // That card sets the base rank, and the empty foundation at 3 must show the picture for it.
    // The holder() calls refer to the game started last, so these checks have to come before the
    // next start().
    EXPECT_EQ(canfield->imageNameOf(holder(3).get()), RankFeltImages[canfield->baseRank()]);
    EXPECT_EQ(canfield->baseRank(), RankOfSerial(topSerial(2)));

    // Right-handed play mirrors the stock but not the tableau (which the centring of the whole
    // board may shift: the cards leave spare columns on this short table).
    auto lefty = start<KlondikeRules>("KlondikeGame");
    // The stock's and the piles' places are copied as plain numbers before the redeal, because the
    // same game object is laid out again on the same table and the old positions are gone after
    // that.
    double stockX = lefty->stock()->position().x;
    const auto& piles = lefty->tableau();
    double pileX = piles.front()->position().x, spread = piles.back()->position().x - pileX;
    lefty->setRighty(true);
    lefty->initNewGameWithTable(table);
    EXPECT_GT(lefty->stock()->position().x, stockX + 500);
    EXPECT_EQ(piles.back()->position().x - piles.front()->position().x, spread)
        << "the piles keep their order";
    // Half a card is the tolerance: with the 131-point cards of this table, the first pile may
    // move by up to 65.5 points. A mirrored tableau would also be caught by the spread above,
    // which would change sign.
    EXPECT_NEAR(piles.front()->position().x, pileX, lefty->layoutCardSize().width / 2)
        << "only the centring shifts the tableau";
}

TEST_F(DealTest, EightOffAndPenguinTopRowsFitAPortraitTable) {
    // Without a landscape allowance the gap column between cells and foundations would push
    // the row a pitch past the table; in portrait the row closes up instead.
    for (const char* name : {"EightOff", "PenguinSolitaire"}) {
        start(name, 7, 768, 1024);
        // Start values far outside the table, so the first holder replaces both. The loop then
        // widens the span, and one comparison per side covers the holders visited. Holder 0 is
        // left out; these two games deal no cards to it.
        double left = 1e9, right = -1e9;
        for (int i = 1; i < BitHolder::getNumberBits(); ++i) {
            auto f = holder(i)->frame();
            left = std::min(left, f.minX());
            right = std::max(right, f.maxX());
        }
        EXPECT_GE(left, 0) << name;
        EXPECT_LE(right, 768) << name;
    }
}

TEST_F(DealTest, TenColumnTopRowsFitUprightScreensInEitherHand) {
    // A stock and eight foundations stand wider than ten columns of piles: on the upright
    // phones and the tablet the cards shrink until the row fits, also when right-handed play
    // mirrors the row but not the piles.
    for (const char* name : {"LadyJane", "Zerline", "DemonsAndThieves", "MissMilligan"}) {
        // Only the first pair spells out its type, which fixes the element type for the other two.
        // With four games, three tables and two hands, the body runs 24 times.
        for (auto [W, H] : {std::pair{375.0, 667.0}, {390.0, 844.0}, {768.0, 1024.0}}) {
            for (bool righty : {false, true}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(W) + (righty ? " righty" : ""));
                auto game = start(name, 7, W, H);
                // start() has already dealt and laid out the table, so setting the hand is
                // followed by a second deal on the same table; the frames are read only after
                // that.
                if (righty) {
                    game->setRighty(true);
                    game->initNewGameWithTable(table);
                }
                for (int i = 1; i < BitHolder::getNumberBits(); ++i) {
                    auto f = holder(i)->frame();
                    // Half a point for the centring's rounding of half-point centres.
                    EXPECT_GE(f.minX(), -0.5) << "holder " << i;
                    EXPECT_LE(f.maxX(), W + 0.5) << "holder " << i;
                }
            }
        }
    }
}

TEST_F(DealTest, YukonOnAWideLandscapePhone) {
    // The profile, the wide-screen state and the board height must be in place before start(),
    // because the layout is made there. Setting them afterwards would leave the foundations where
    // the tablet layout put them.
    auto profile = platform::DeviceProfile::notchedPhone();
    profile.orientation = platform::Orientation::LandscapeLeft;
    platform::DeviceProfile::setCurrent(profile);
    Yukon::resetWideScreen();
    SetBoardHeight(375);
    auto game = start<Yukon>("Yukon", 7, 812, 375);
    EXPECT_TRUE(game->wideScreen());
    const auto& f = game->foundations();
    // Each foundation is compared with the first for x, so they share one column exactly, and with
    // the one before it for y, so the order runs strictly one way and no two coincide.
    for (size_t i = 1; i < f.size(); ++i) {
        EXPECT_EQ(f[i]->position().x, f[0]->position().x) << "the foundations stand in a column";
        EXPECT_GT(f[i]->position().y, f[i - 1]->position().y);
    }
    EXPECT_GT(f[0]->position().x, game->tableau().back()->position().x) << "at the right edge";
    // This state belongs to the class and not to the game object, and the fixture's TearDown does
    // not reset it. The device profile is reset there, and the next SetUp sets the board height
    // again, so only this needs undoing by hand.
    Yukon::resetWideScreen();
}
