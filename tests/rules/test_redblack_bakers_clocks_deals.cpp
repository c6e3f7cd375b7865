// What the deals of Red and Black, Royal Parade, Eagle Wing, the Baker's Dozen family, Bisley,
// the clock games and Captive Queens promise of their own (the deal table of every game is in
// test_deals.cpp).
#include <set>

#include "rules/BakersDozen.h"
#include "rules/Bisley.h"
#include "rules/CaptiveQueens.h"
#include "rules/ClockGame.h"
#include "rules/EagleWing.h"
#include "rules/GrandfatherClock.h"
#include "rules/RedAndBlack.h"
#include "rules/RoyalParade.h"
#include "tests/rules/RulesFixture.h"

namespace {

class Rules3Deals : public RulesTest {};

TEST_F(Rules3Deals, RedAndBlackAcesStartTheFoundations) {
    auto game = start<RedAndBlack>("RedAndBlack", 5);
    // The front card is the bottom one, the card that the foundation was opened with.
    for (auto& f : game->foundations())
        EXPECT_EQ(RankOfSerial(f->cards().front()->serialNumber()), 1);
    EXPECT_EQ(game->stockFelt(), "felt_0.png");
    EXPECT_FALSE(game->canStillRedeal());
}

// The 24 positions are stored row by row, eight to a row, so entries 0, 8 and 16 open the rows.
// Their tags 102, 103 and 104 are 100 plus the base rank 2, 3 or 4 that the row starts from.
TEST_F(Rules3Deals, RoyalParadeBaseCardsOpenTheirRows) {
    auto game = start<RoyalParade>("RoyalParade", 9);
    const auto& positions = game->positions();
    for (int row = 0; row < 3; ++row) {
        auto first = positions[static_cast<size_t>(row * 8)];
        EXPECT_EQ(first->gameTag(), 102 + row);
        EXPECT_EQ(RankOfSerial(first->cards().front()->serialNumber()), 2 + row) << "row " << row;
        EXPECT_EQ(game->imageNameOf(first.get()), RankFeltImages[2 + row]);
    }
    EXPECT_EQ(game->imageNameOf(game->acePile().get()), "felt_a.png");
}

// The base rank depends on the deal, so it is read from the first foundation's bottom card instead
// of being written down. The felt of every foundation has to show that same rank.
TEST_F(Rules3Deals, EagleWingBaseRankComesFromTheFirstCard) {
    auto game = start<EagleWing>("EagleWing", 4);
    int base = RankOfSerial(game->foundations()[0]->cards().front()->serialNumber());
    EXPECT_EQ(game->baseRank(), base);
    for (auto& f : game->foundations())
        EXPECT_EQ(game->imageNameOf(f.get()), RankFeltImages[base]);
    EXPECT_EQ(game->stockFelt(), "felt_2.png");
    EXPECT_FALSE(game->deckIsDead());
}

TEST_F(Rules3Deals, BakersDozenKingsLieBeneathTheirPiles) {
    for (const char* name : {"BakersDozen", "SpanishPatience", "PortugueseSolitaire", "GoodMeasure"}) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
            auto game = start<BakersDozen>(name, seed);
            // Walks each pile from the bottom up and remembers whether a card other than a king
            // has been passed. King, king, five is accepted; five, king fails, because the king
            // would block the five beneath it.
            for (auto& pile : game->piles()) {
                bool otherSeen = false;
                for (auto& bit : pile->bits()) {
                    bool king = RankOfSerial(std::dynamic_pointer_cast<Card>(bit)->serialNumber()) == 13;
                    EXPECT_FALSE(king && otherSeen) << "a king above another card";
                    otherSeen = otherSeen || !king;
                }
            }
        }
    }
    // Castles in Spain keeps the order drawn and shows empty piles' slot.
    auto castles = start<BakersDozen>("CastlesInSpain", 2);
    // One marker for each of the 13 piles. Games whose empty piles take no card, such as Baker's
    // Dozen, have no markers at all.
    EXPECT_EQ(castles->emptyMarkers().size(), 13u);
    EXPECT_EQ(castles->imageNameOf(castles->emptyMarkers()[0].get()), "felt_02.png");
    auto portuguese = start<BakersDozen>("PortugueseSolitaire", 2);
    EXPECT_EQ(portuguese->imageNameOf(portuguese->emptyMarkers()[0].get()), "felt_k.png");
    EXPECT_TRUE(start<BakersDozen>("BakersDozen", 2)->emptyMarkers().empty());
}

TEST_F(Rules3Deals, GoodMeasureStartsWithTwoDifferentAces) {
    // Collects ordered pairs, so the same two aces the other way round count as another pair. Four
    // aces allow 4 * 3 = 12 of them.
    std::set<std::pair<int, int>> pairs;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        // The shared random source is seeded as well as the deal, which makes each round, and so
        // the number of different pairs, repeatable.
        platform::RandomSource::shared().seed(seed);
        auto game = start<BakersDozen>("GoodMeasure", seed);
        int a = game->foundations()[0]->cards().at(0)->serialNumber();
        int b = game->foundations()[1]->cards().at(0)->serialNumber();
        EXPECT_EQ(RankOfSerial(a), 1);
        EXPECT_EQ(RankOfSerial(b), 1);
        EXPECT_NE(a, b);
        pairs.insert({a, b});
    }
    EXPECT_GT(pairs.size(), 2u) << "the two aces are chosen at random";
}

TEST_F(Rules3Deals, BisleyAcesInSuitOrder) {
    auto game = start<Bisley>("Bisley", 8);
    for (int i = 0; i < 4; ++i) {
        // Serials run through 13 ranks per suit, so the aces are 1, 14, 27 and 40: clubs,
        // diamonds, hearts, spades.
        EXPECT_EQ(game->acePiles()[static_cast<size_t>(i)]->cards().at(0)->serialNumber(), i * 13 + 1);
        // A tag of -1 names no suit, while each king pile carries its suit's index. This agrees
        // with the drop rules, where an empty ace pile takes an ace of another suit but a king
        // must go to its own pile.
        EXPECT_EQ(game->acePiles()[static_cast<size_t>(i)]->gameTag(), -1);
        EXPECT_EQ(game->kingPiles()[static_cast<size_t>(i)]->gameTag(), i);
        EXPECT_EQ(game->imageNameOf(game->kingPiles()[static_cast<size_t>(i)].get()), "felt_k.png");
    }
}

TEST_F(Rules3Deals, GrandfatherClockStartCardsStandAtTheirHours) {
    // Entry i belongs to hour i + 1 and holder 1 + i. The ranks run 10 to king and then 2 to 9,
    // leaving out the ace, while the suits repeat hearts, clubs, diamonds, spades.
    const int expected[12] = {S(10, 'h'), S(11, 'c'), S(12, 'd'), S(13, 's'), S(2, 'h'), S(3, 'c'),
                              S(4, 'd'),  S(5, 's'),  S(6, 'h'),  S(7, 'c'),  S(8, 'd'), S(9, 's')};
    // Two different shuffles must give the same twelve start cards.
    for (std::uint64_t seed : {1u, 2u}) {
        auto game = start<GrandfatherClock>("GrandfatherClock", seed);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(topSerial(1 + i), expected[i]) << "hour " << i + 1;
            EXPECT_EQ(holder(1 + i)->gameTag(), i + 1);
        }
    }
}

TEST_F(Rules3Deals, ClockFaceHoursStandWhereAClockShowsThem) {
    // One o'clock up and to the right, three o'clock level, six at the bottom, twelve at the top.
    platform::Point c{0, 0};
    auto one = ClockFacePoint(0, c, 100, 100);
    auto three = ClockFacePoint(2, c, 100, 100);
    auto six = ClockFacePoint(5, c, 100, 100);
    auto twelve = ClockFacePoint(11, c, 100, 100);
    EXPECT_NEAR(one.x, 50, 1e-4);
    EXPECT_NEAR(one.y, -86.6025, 1e-3);
    EXPECT_NEAR(three.x, 100, 1e-4);
    EXPECT_NEAR(three.y, 0, 1e-4);
    EXPECT_NEAR(six.y, 100, 1e-4);
    EXPECT_NEAR(twelve.y, -100, 1e-4);
}

// The number in the image name is the count of redeals left. The games are started through their
// common base type, which is enough to ask for the stock felt.
TEST_F(Rules3Deals, StockImagesShowRedealsLeft) {
    EXPECT_EQ(start<SolitaireGame>("GermanClock")->stockFelt(), "felt_2.png");
    EXPECT_EQ(start<SolitaireGame>("CaptiveQueens")->stockFelt(), "felt_2.png");
    EXPECT_EQ(start<SolitaireGame>("RoyalParade")->stockFelt(), "felt_0.png");
}

}  // namespace
