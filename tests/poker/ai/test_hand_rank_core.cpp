#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "poker/ai/hand_rank_core.h"
#include "poker/ai/tth_card.h"
#include "poker/ai/tth_card_mask.h"

namespace {

using namespace mapoker;

// The AI's values and the shared classes order every class the same way: a better class (a
// smaller number) is a greater value, and each class's category is the value's hand type.
TEST(HandRankCore, ClassesAndAiValuesOrderAlike) {
    HandValue previous = 0xffffffffu;
    for (int c = 1; c <= handrank::kClassCount; ++c) {
        const handrank::FiveCards five = handrank::representativeOfClass(c);
        CardMask mask = 0;
        for (std::size_t i = 0; i < 5; ++i)
            mask |= cardMask(five.rank[i] + 13 * five.suit[i]);
        ASSERT_EQ(countCards(mask), 5) << "class " << c;
        ASSERT_EQ(handrank::classOfMask<5>(handrank::tables(), mask), c);
        const HandValue value = evalN(mask, 5);
        ASSERT_LT(value, previous) << "class " << c;
        ASSERT_EQ(handType(value), handrank::categoryOfClass(c)) << "class " << c;
        previous = value;
    }
}

// Table ids and AI masks of the same cards get the same class, on hands dealt from two suits
// only so that flushes (five, six and seven of a suit) and straight flushes are common.
TEST(HandRankCore, IdsAndMasksAgreeOnFlushRichHands) {
    std::mt19937 rng(29);
    std::vector<int> deck;
    for (int rank = 0; rank < 13; ++rank)
        for (int suit : {1, 3})
            deck.push_back(rank * 4 + suit);  // table id: rank x 4 + suit
    const auto& t = handrank::tables();
    int flushes = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::shuffle(deck.begin(), deck.end(), rng);
        const int* d = deck.data();
        CardMask mask = 0;
        for (int i = 0; i < 7; ++i)
            mask |= CardMask{1} << (16 * (d[i] % 4) + d[i] / 4);
        const int seven = handrank::classOfIds(t, d[0], d[1], d[2], d[3], d[4], d[5], d[6]);
        ASSERT_EQ(handrank::classOfMask<7>(t, mask), seven) << "trial " << trial;
        const CardMask six = mask & ~(CardMask{1} << (16 * (d[6] % 4) + d[6] / 4));
        ASSERT_EQ(handrank::classOfMask<6>(t, six),
                  handrank::classOfIds(t, d[0], d[1], d[2], d[3], d[4], d[5]));
        flushes += handrank::categoryOfClass(seven) == 5 || handrank::categoryOfClass(seven) == 8;
    }
    EXPECT_GT(flushes, 1000);  // the sample really exercises the flush path
}

}  // namespace
