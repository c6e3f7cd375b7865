// What the deals of the later rule families promise of their own: the shapes within the
// Forty Thieves, Castle and Gaps families, and the level game's wild card (the deal table of
// every game is in test_deals.cpp).

#include "tests/rules/ShippedLevelsFixture.h"

namespace {

class LaterFamiliesDealTest : public ShippedLevelsTest {};

}  // namespace

TEST_F(LaterFamiliesDealTest, DealShapesWithinTheFamilies) {
    // Thieves of Egypt: 1, 3, 5, 7, 9, 10, 8, 6, 4, 2 cards, only the top card face up.
    start("ThievesOfEgypt");
    const int egypt[10] = {1, 3, 5, 7, 9, 10, 8, 6, 4, 2};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(count(10 + k), egypt[k]);
        EXPECT_TRUE(cardAt(10 + k, -1)->faceUp());
    }
    // Number Ten: the third and fourth cards face up.
    start("NumberTen");
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(std::vector<bool>({cardAt(10 + k, 0)->faceUp(), cardAt(10 + k, 1)->faceUp(),
                                     cardAt(10 + k, 2)->faceUp(), cardAt(10 + k, 3)->faceUp()}),
                  std::vector<bool>({false, false, true, true}));
    // Castle: an ace on every foundation and six cards per row, whatever the shuffle.
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        start("Castle", seed);
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(RankOfSerial(topSerial(f)), 1);
        for (int r = 5; r < 13; ++r)
            EXPECT_EQ(count(r), 6);
    }
    // Fortress: the two outer first rows hold six cards.
    start("Fortress");
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(count(5 + r), r % 5 == 0 ? 6 : 5) << r;
    // Gaps: the four aces are gone, column 0 shows the two-felt.
    auto gaps = start("Gaps");
    EXPECT_EQ(gaps->imageNameOf(holder(2).get()), "felt_2.png");
    EXPECT_EQ(gaps->imageNameOf(holder(3).get()), "");
}

TEST_F(LaterFamiliesDealTest, LevelGameAboveFourteenDealsTheWildCardAndFourPiles) {
    levels.level = 15;
    auto game = start<SolitaireMinute>("SolitaireMinuteProgression");
    ASSERT_TRUE(game->levelLoaded());
    EXPECT_EQ(game->onLevel(), 15);
    EXPECT_EQ(holder(5)->tag(), HolderTagReserve);
    EXPECT_EQ(topSerial(5), Card::kWildSerial);
    EXPECT_EQ(count(1) + count(2) + count(3) + count(4), 1);
    EXPECT_EQ(serialCounts().at(Card::kWildSerial), 1);
    EXPECT_EQ(game->numCards(), 26);
    // Three key cards (a level above 4), drawn from the low list (a level above 9).
    int keys = 0;
    for (int i = 0; i < game->numCards(); ++i) {
        auto card = std::dynamic_pointer_cast<PlayingCard>(game->piece(i)->topCard());
        if (card && card->keyCard()) {
            ++keys;
            EXPECT_NE(std::find(game->keyDowns().begin(), game->keyDowns().end(), i), game->keyDowns().end());
        }
    }
    EXPECT_EQ(keys, 3);
    auto state = game->stateString();
    game->setStateString(state);
    EXPECT_EQ(game->stateString(), state) << "key marks come back with the board";
}
