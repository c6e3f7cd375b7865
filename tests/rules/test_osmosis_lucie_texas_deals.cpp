// What the deals of the Osmosis family, the La Belle Lucie family, Demons and Thieves and
// Zerline promise of their own: the cards fixed on the foundations, and right-handed play
// (the deal table of every game is in test_deals.cpp).
#include <string>
#include <utility>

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

TEST_F(Rules4Deals, UprightPhoneTablesKeepEveryPileAndCardOnTheTable) {
    // The phone's and the notched phone's upright tables, left- and right-handed: after the deal
    // and a tap on the stock, every holder and every card shown lies on the table, and Osmosis'
    // waste lies clear of the reserves. (Osmosis' cards would be wider than a column there, La
    // Belle Lucie's five fans a row wider than the table, Texas's top row a card too wide.)
    struct Services : RecordingBank {
        bool rightHanded() const override { return true; }
    };
    Services righty;
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    for (auto [W, H] : {std::pair{375.0, 623.0}, std::pair{390.0, 745.0}}) {
        for (bool right : {false, true}) {
            for (const char* name :
                 {"Osmosis", "OsmosisByTheBook", "LaBelleLucie", "CruelSolitaire", "TexasPatience"}) {
                SCOPED_TRACE(std::string(name) + (right ? " right-handed on " : " on ") +
                             std::to_string(static_cast<int>(W)));
                TableServices::install(right ? &righty : &services);
                SetBoardHeight(H);
                auto game = start(name, 5, W, H);
                ASSERT_TRUE(game);
                if (auto stock = std::dynamic_pointer_cast<Deck>(holder(0)); stock && stock->topCard())
                    game->clickedBit(stock->topCard());
                land();
                auto onTable = [&, W = W, H = H](const platform::Layer& layer) {
                    const auto r = table->convertRectFromLayer(layer.bounds(), &layer);
                    return r.minX() >= -0.5 && r.maxX() <= W + 0.5 && r.minY() >= -0.5 && r.maxY() <= H + 0.5;
                };
                for (int i = 0; i < BitHolder::getNumberBits(); ++i) {
                    // A fan's frame is the room its cards may take.
                    EXPECT_TRUE(onTable(*holder(i))) << "holder " << i;
                    for (auto& card : cardsIn(i))
                        EXPECT_TRUE(!card->superlayer() || onTable(*card)) << "a card of holder " << i;
                }
                if (auto osmosis = std::dynamic_pointer_cast<Osmosis>(game)) {
                    const auto waste = osmosis->waste()->frame();
                    for (auto& reserve : osmosis->reserves())
                        EXPECT_TRUE(waste.intersection(reserve->frame()).isEmpty());
                }
            }
        }
    }
    TableServices::install(&services);
}

}  // namespace
