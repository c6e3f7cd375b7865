// The deals of the Osmosis family, Chinese Solitaire and Australian Patience, Miss Milligan,
// Demons and Thieves, the La Belle Lucie family, Lady Jane, Zerline and the Texas games: one
// table of cards and face-up cards per holder (registry order) over every game number with
// fixed seeds. Then every solitaire game of the game table starts by name and deals.
#include <sstream>

#include "platform/foundation/Assert.h"
#include "rules/Osmosis.h"
#include "tests/rules/RulesFixture.h"

namespace {

// "24 0*5 1" -> 24, 0, 0, 0, 0, 0, 1
std::vector<int> expand(const std::string& text) {
    std::vector<int> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        auto star = token.find('*');
        int value = std::stoi(token.substr(0, star));
        int times = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
        out.insert(out.end(), static_cast<size_t>(times), value);
    }
    return out;
}

struct DealRow {
    int number;
    const char* className;
    std::uint64_t seed;
    const char* cards;   // cards per holder, registry order
    const char* faceUp;  // face-up cards per holder
    const char* felt;    // the stock's picture
};

const DealRow kDeals[] = {
    {32, "Osmosis", 3, "35 0 4*4 0*3 1", "0 0 1*4 0*3 1", "felt_0.png"},
    {33, "OsmosisByTheBook", 4, "35 0 4*4 0*3 1", "0 0 1*4 0*3 1", "felt_03.png"},
    {36, "ChineseSolitaire", 5, "3 0 0*4 7*7", "0 0 0*4 7*3 4 3 2 1", "felt_03.png"},
    {37, "AustralianPatience", 6, "24 0 0*4 4*7", "0 0 0*4 4*7", "felt_0.png"},
    {42, "MissMilligan", 7, "96 0*8 0 1*8", "0 0*8 0 1*8", "felt_0.png"},
    {43, "DemonsAndThieves", 8, "62 0 0*8 13 1*4 5*5", "0 0 0*8 1 1*4 5*5", "felt_2.png"},
    {44, "LaBelleLucie", 9, "0 0*4 3*17 1", "0 0*4 3*17 1", "felt_2.png"},
    {45, "Trefoil", 10, "0 1*4 3*16", "0 1*4 3*16", "felt_2.png"},
    {46, "TheFan", 11, "0 0*4 3*17 1", "0 0*4 3*17 1", "felt_0.png"},
    {47, "QuickBelle", 12, "0 0*4 3*17 1", "0 0*4 3*17 1", "felt_2.png"},
    {49, "CruelSolitaire", 13, "0 1*4 4*12", "0 1*4 4*12", "felt_03.png"},
    {61, "LadyJane", 14, "49 0 0*8 1 2 3 4 5 6 7 8 9 10", "0 0 0*8 1*10", "felt_1.png"},
    {62, "Zerline", 15, "56 0*4 0 1*8 5*8", "0 0*4 0 1*8 5*8", "felt_0.png"},
    {65, "TexasPatience", 16, "43 6 0*8 1 3 5 7 9 10 8 6 4 2", "0 6 0*8 1*10", "felt_03.png"},
    {66, "TexasFury", 17, "43 6 0*8 1 3 5 7 9 10 8 6 4 2", "0 6 0*8 1*10", "felt_03.png"},
};

class Rules4Deals : public RulesTest {};

TEST_F(Rules4Deals, EveryGameDealsItsTableAndRoundTripsItsBoard) {
    for (const auto& row : kDeals) {
        SCOPED_TRACE(row.className);
        auto info = solitaireGameNumbered(row.number);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->className, row.className);
        auto game = start(row.className, row.seed);
        ASSERT_TRUE(game);
        auto cards = expand(row.cards);
        auto up = expand(row.faceUp);
        ASSERT_EQ(BitHolder::getNumberBits(), static_cast<int>(cards.size()));
        int total = 0;
        for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
            auto list = cardsIn(i);
            EXPECT_EQ(static_cast<int>(list.size()), cards[static_cast<size_t>(i)]) << "holder " << i;
            int faceUp = 0;
            for (auto& c : list)
                faceUp += c->faceUp() ? 1 : 0;
            EXPECT_EQ(faceUp, up[static_cast<size_t>(i)]) << "holder " << i;
            total += static_cast<int>(list.size());
        }
        EXPECT_EQ(game->stockFelt(), row.felt);

        std::string state = game->stateString();
        EXPECT_EQ(static_cast<int>(state.size()), 2 + 9 * total);
        game->setStateString(state);
        game->undoActionFinished();
        EXPECT_FALSE(restoredBoardInvalid());
        EXPECT_EQ(game->stateString(), state);
    }
}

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

// The solitaire games of the game table, by number and class name.
struct TableRow {
    int number;
    const char* className;
};
const TableRow kGameTable[] = {
    {0, "KlondikeGame"},
    {1, "KlondikeOneCard"},
    {2, "VegasSolitaire"},
    {3, "Freecell"},
    {4, "ThievesOfEgypt"},
    {5, "FortyThieves"},
    {6, "RedAndBlack"},
    {7, "RoyalParade"},
    {8, "Demon"},
    {9, "Canfield"},
    {10, "CanfieldOneCard"},
    {11, "DoubleCanfield"},
    {12, "Spider"},
    {13, "SpiderOneSuite"},
    {14, "SpiderTwoSuite"},
    {15, "Pyramid"},
    {16, "TriPeaks"},
    {17, "Golf"},
    {18, "GolfAround"},
    {19, "Gaps"},
    {20, "Montana"},
    {21, "Castle"},
    {22, "Bisley"},
    {23, "MrsMop"},
    {24, "ClockGame"},
    {25, "GrandfatherClock"},
    {26, "GermanClock"},
    {27, "CaptiveQueens"},
    {28, "Scorpion"},
    {29, "Scorpion2"},
    {30, "Wasp"},
    {31, "ThreeBlindMice"},
    {32, "Osmosis"},
    {33, "OsmosisByTheBook"},
    {34, "Yukon"},
    {35, "RussianSolitaire"},
    {36, "ChineseSolitaire"},
    {37, "AustralianPatience"},
    {38, "Fortress"},
    {39, "PyramidGolf"},
    {40, "RoyalParadeSuit"},
    {41, "AcesUp"},
    {42, "MissMilligan"},
    {43, "DemonsAndThieves"},
    {44, "LaBelleLucie"},
    {45, "Trefoil"},
    {46, "TheFan"},
    {47, "QuickBelle"},
    {48, "StoreHouse"},
    {49, "CruelSolitaire"},
    {50, "BakersDozen"},
    {51, "SpanishPatience"},
    {52, "CastlesInSpain"},
    {53, "PortugueseSolitaire"},
    {54, "GoodMeasure"},
    {55, "BakersGame"},
    {56, "EightOff"},
    {57, "PenguinSolitaire"},
    {58, "SeahavenTowers"},
    {59, "RankAndFile"},
    {60, "NumberTen"},
    {61, "LadyJane"},
    {62, "Zerline"},
    {63, "DoubleKlondikeGame"},
    {64, "DoubleKlondikeOneCard"},
    {65, "TexasPatience"},
    {66, "TexasFury"},
    {67, "SpiderThreeSuite"},
    {68, "ThirtyThieves"},
    {69, "Memory"},
    {70, "Accordian"},
    {73, "EagleWing"},
    {80, "SolitaireMinute"},
    {81, "SolitaireMinuteTwo"},
    {82, "SolitaireMinuteProgression"},
};

TEST_F(Rules4Deals, EverySolitaireGameOfTheGameTableStartsDealsAndAnswersTheSearch) {
    EXPECT_EQ(std::size(kGameTable), 75u);
    EXPECT_EQ(solitaireGames().size(), 75u);
    platform::ScopedAssertionRecorder asserts;
    for (const auto& row : kGameTable) {
        SCOPED_TRACE(row.className);
        auto info = solitaireGameNumbered(row.number);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->className, row.className);
        setRestoredBoardInvalid(false);
        auto game = start(row.className, 100 + static_cast<std::uint64_t>(row.number));
        ASSERT_TRUE(game);
        std::string state = game->stateString();
        EXPECT_GT(state.size(), 2u);
        game->setStateString(state);
        game->undoActionFinished();
        EXPECT_FALSE(restoredBoardInvalid());
        EXPECT_EQ(game->stateString(), state);
        int code = -1;
        game->isThereAMove(&code);
        EXPECT_TRUE(code == kNoMove || code == kRealMove || code == kWeakMove);
        game->stopGame();
        CancelCardFlight();
        land();
        EXPECT_EQ(asserts.count(), 0) << (asserts.count() ? asserts.last() : "");
    }
}

}  // namespace
