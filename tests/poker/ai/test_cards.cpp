/*
 * Pins down how cards, hole cards and behaviour codes are numbered and read from text. Card text
 * becomes an index from 0 to 51, the index selects one bit of a 64-bit mask, and two such bits
 * form a hole record with its own catalogue position. Incomplete hole records and malformed codes
 * raise CheckFailure.
 */
#include <gtest/gtest.h>

#include "poker/ai/tth_card.h"
#include "poker/ai/tth_hole.h"
#include "poker/ai/tth_misc.h"

using namespace mapoker;

namespace {
int cardOf(const char* text) {
    return parseCardText(text);
}
}  // namespace

// Suits sit 16 bits apart with the deuce lowest: spades from bit 0, clubs 16, diamonds 32, hearts
// 48, so Ac lands on 16 + 12 = 28.
TEST(PokerAiCards, MaskLayoutPutsSpadesLowAndHeartsHigh) {
    EXPECT_EQ(cardMask(cardOf("2s")), 1ULL << 0);
    EXPECT_EQ(cardMask(cardOf("Ac")), 1ULL << 28);
    EXPECT_EQ(cardMask(cardOf("2d")), 1ULL << 32);
    EXPECT_EQ(cardMask(cardOf("Ah")), 1ULL << 60);
    CardMask all = 0;
    for (CardMask m : cardMasks())
        all |= m;
    EXPECT_EQ(all, kFullDeck);
    EXPECT_EQ(countCards(kFullDeck), 52);
}

TEST(PokerAiCards, CardOfMaskFindsLowestAndHighestIndex) {
    // An empty mask gives 0, which is also the index of 2h, so the result alone can't tell them
    // apart.
    EXPECT_EQ(cardOfMask(0, false), 0);
    EXPECT_EQ(cardOfMask(0, true), 0);
    CardMask set = cardMask(cardOf("Ks")) | cardMask(cardOf("3d")) | cardMask(cardOf("9h"));
    EXPECT_EQ(cardOfMask(set, false), cardOf("9h"));  // hearts come first in index order
    EXPECT_EQ(cardOfMask(set, true), cardOf("Ks"));
}

TEST(PokerAiCards, CardTextReader) {
    struct Case {
        const char* text;
        int index;
    } cases[] = {
        {"2h", 0},  {"  as", 51}, {"Td", 8 + 13}, {"qC", 10 + 26}, {"Xs", 39},  // unknown rank reads as deuce
        {"Kx", 11}, {"?", -1},    {"", -1},       {"   ", -1},     {"Ahh", 12}};
    // An unknown suit reads as hearts (Kx is 11 + 0) and a third character is ignored.
    for (const Case& c : cases)
        EXPECT_EQ(parseCardText(c.text), c.index) << '"' << c.text << '"';
}

TEST(PokerAiCards, TwoCardLookupPositions) {
    struct Case {
        const char* a;
        const char* b;
        int position;
    } cases[] = {{"2h", "3h", 0}, {"Ks", "As", 1325}, {"2h", "2d", 12}, {"3h", "2h", 0}};
    // Pairs are ordered by their lower card index: 2h with 3h to Ah takes 0 to 11, so 2h 2d comes
    // at 12.
    for (const Case& c : cases) {
        HoleRecord h{cardMask(cardOf(c.a)) | cardMask(cardOf(c.b)), true};
        EXPECT_EQ(holeClassIndex(h), c.position) << c.a << c.b;
    }
    // Every catalogue record maps back to its own position.
    const auto& catalogue = holeCatalogue();
    for (int k = 0; k < kHoleClassCount; ++k)
        ASSERT_EQ(holeClassIndex(catalogue[k]), k);
    EXPECT_THROW(holeClassIndex(HoleRecord{}), CheckFailure);
    // cardMask(0) is the single card 2h, not an empty mask; being marked known doesn't replace the
    // second card.
    EXPECT_THROW(holeClassIndex(HoleRecord{cardMask(0), true}), CheckFailure);
}

TEST(PokerAiCards, HoleAttributes) {
    const auto& a = holeAttributes(holeClassOfCards(cardOf("Ah"), cardOf("9h")));
    EXPECT_EQ(a.suited, 1);
    EXPECT_EQ(a.pair, 0);
    // The gap counts ranks strictly between: 12 - 7 - 1 = 4. The same sum gives -1 for a pair.
    EXPECT_EQ(a.gap, 4);
    EXPECT_EQ(a.lowRank, 7);
    EXPECT_EQ(a.highRank, 12);
    EXPECT_EQ(holeAttributes(holeClassOfCards(cardOf("7c"), cardOf("7d"))).gap, -1);
}

TEST(PokerAiCards, HoleCardTexts) {
    HoleRecord known = parseHoleCards("Ah Kd");
    EXPECT_TRUE(known.known);
    EXPECT_EQ(known.mask, cardMask(cardOf("Ah")) | cardMask(cardOf("Kd")));
    EXPECT_TRUE(parseHoleCards("  AhKd").known);  // tokens are at most two characters
    for (const char* unknown : {"Ah ?", "? Kd", "Ah", "", "   ", "Ah ah"}) {
        EXPECT_FALSE(parseHoleCards(unknown).known) << '"' << unknown << '"';
    }
}

TEST(PokerAiCards, BehaviourCodes) {
    struct Case {
        const char* text;
        int kind;
        int number;
    } cases[] = {{"A3", 8, 3},  {"P3", 0, 3}, {"X2", 11, 0}, {"-x", 255, 0}, {"x1", 10, 0},
                 {"rn", 23, 0}, {"b0", 1, 0}, {"S2", 6, 2},  {"DR", 17, 0}};
    // After X the digit selects the kind (x1 is 10, X2 is 11) and number stays 0; A3 and P3 keep
    // the digit as number.
    for (const Case& c : cases) {
        BehaviourCode code = parse_bv(c.text);
        EXPECT_EQ(code.kind, c.kind) << c.text;
        EXPECT_EQ(code.number, c.number) << c.text;
    }
    // Malformed codes are refused, never an abort.
    for (const char* bad : {"A", "A33", "Az", "Q1", "", "P-"}) {
        EXPECT_FALSE(tryParseBv(bad).has_value()) << '"' << bad << '"';
        EXPECT_THROW(parse_bv(bad), CheckFailure) << '"' << bad << '"';
    }
}
