// What the deals of the Osmosis family, the La Belle Lucie family, Demons and Thieves and
// Zerline promise of their own: the cards fixed on the foundations, and right-handed play
// (the deal table of every game is in test_deals.cpp).
#include "rules/Osmosis.h"
#include "tests/rules/RulesFixture.h"

namespace {

class Rules4Deals : public RulesTest {};

TEST_F(Rules4Deals, FixedCardsStartTheFoundations) {
    // Trefoil and Cruel: the aces, clubs to spades, on foundations 1 to 4; none in the fans.
    for (const char* name : {"Trefoil", "CruelSolitaire"}) {
        SCOPED_TRACE(name);
        start(name, 21);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(topSerial(1 + i), 1 + 13 * i);
        for (int h = 5; h < BitHolder::getNumberBits(); ++h)
            for (auto& c : cardsIn(h))
                EXPECT_NE(RankOfSerial(c->serialNumber()), 1);
    }
    // Zerline: the kings of both packs on foundations 6 to 13.
    start("Zerline", 22);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(topSerial(6 + i), 13 * (i % 4 + 1));
    // Osmosis: the base card fixes the base suit and first rank.
    auto osmosis = start<Osmosis>("Osmosis", 23);
    int base = topSerial(9);
    EXPECT_EQ(osmosis->baseSuit(), SuitOfSerial(base));
    EXPECT_EQ(osmosis->firstRank(), RankOfSerial(base));
}

TEST_F(Rules4Deals, RightHandedPlayMirrorsTheTopRowOnly) {
    struct Services : RecordingBank {
        bool rightHanded() const override { return true; }
    };
    Services righty;
    // The reserve hangs below the stock; right-handed play moves the stock (and the top row)
    // to the other side and leaves the reserve and the piles where they were.
    start("DemonsAndThieves", 30);
    EXPECT_DOUBLE_EQ(holder(0)->position().x, holder(10)->position().x);
    double reserveToPile = holder(11)->frame().x() - holder(10)->position().x;
    TableServices::install(&righty);
    start("DemonsAndThieves", 30);
    EXPECT_GT(holder(0)->position().x, holder(19)->frame().x());
    EXPECT_DOUBLE_EQ(holder(11)->frame().x() - holder(10)->position().x, reserveToPile);
    TableServices::install(&services);
}

}  // namespace
