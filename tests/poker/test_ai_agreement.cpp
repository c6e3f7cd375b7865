// The table's evaluator and card-text reader against the poker AI's own: both must order
// hands and read card texts the same way, since the AI bridge passes texts from the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "poker/PokerGame.h"
#include "poker/PokerHandEvaluator.h"
#include "poker/ai/tth_card.h"
#include "poker/ai/tth_card_mask.h"

namespace {

// AI index: rank 0..12 + 13 x suit (hearts, diamonds, clubs, spades); table id: rank x 4 + suit
// (clubs, diamonds, hearts, spades).
int tableId(int aiIndex) {
    static const int suitOf[4] = {2, 1, 0, 3};
    return (aiIndex % 13) * 4 + suitOf[aiIndex / 13];
}

}  // namespace

TEST(PokerAiAgreement, CardTextsReadTheSame) {
    for (int card = 0; card < 52; ++card) {
        const std::string text = mapoker::cardText(card);
        EXPECT_EQ(ParseCardString(text), card) << text;
        EXPECT_EQ(mapoker::parseCardText(text), ParseCardString(text)) << text;
    }
}

TEST(PokerAiAgreement, SevenCardHandsOrderTheSame) {
    std::mt19937 rng(99);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i)
        deck[static_cast<std::size_t>(i)] = i;
    int previousClass = 0;
    mapoker::HandValue previousValue = 0;
    for (int n = 0; n < 20000; ++n) {
        std::shuffle(deck.begin(), deck.end(), rng);
        mapoker::CardMask mask = 0;
        int ids[7];
        for (int k = 0; k < 7; ++k) {
            mask |= mapoker::cardMasks()[static_cast<std::size_t>(deck[static_cast<std::size_t>(k)])];
            ids[k] = tableId(deck[static_cast<std::size_t>(k)]);
        }
        const int handClass = EvaluateCards(ids, 7);
        const mapoker::HandValue value = mapoker::evalN(mask, 7);
        const int category = std::min(CategoryOfHandClass(handClass), static_cast<int>(kStraightFlush));
        ASSERT_EQ(category, mapoker::handType(value));
        if (n > 0) {
            // A lower class is a better hand, a greater value is a better hand.
            ASSERT_EQ(handClass<previousClass, value> previousValue);
            ASSERT_EQ(handClass == previousClass, value == previousValue);
        }
        previousClass = handClass;
        previousValue = value;
    }
}
