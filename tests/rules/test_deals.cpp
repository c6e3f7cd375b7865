// The deal of every game of the first rule families, as one table: holders in registry order
// (by tag), cards and face-up cards per holder, every serial the right number of times, the
// card size, the board-state header and a board-state round trip.
#include <map>
#include <sstream>

#include "rules/Canfield.h"
#include "rules/Freecell.h"
#include "rules/KlondikeGame.h"
#include "rules/Yukon.h"
#include "tests/rules/RulesFixture.h"

namespace {

// "24 0*5 1 2" -> 24, 0, 0, 0, 0, 0, 1, 2
std::vector<int> counts(const std::string& text) {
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
    const char* tags;    // holder tags in registry order, one digit each
    const char* cards;   // cards per holder
    const char* faceUp;  // face-up cards per holder
    int firstSerial, lastSerial, copies;
    double cardWidth, cardHeight;  // on a 1024 x 768 portrait table
    const char* header;
};

const DealRow kDeals[] = {
    {0, "KlondikeGame", "0422221111111", "24 0*5 1 2 3 4 5 6 7", "0*6 1*7", 1, 52, 1, 131, 197, "-9"},
    {1, "KlondikeOneCard", "0422221111111", "24 0*5 1 2 3 4 5 6 7", "0*6 1*7", 1, 52, 1, 131, 197, "-9"},
    {2, "VegasSolitaire", "0422221111111", "24 0*5 1 2 3 4 5 6 7", "0*6 1*7", 1, 52, 1, 131, 197, "-0"},
    {63, "DoubleKlondikeGame", "04222222221111111111", "49 0*9 1 2 3 4 5 6 7 8 9 10", "0*10 1*10", 1, 52, 2,
     92, 138, "-9"},
    {64, "DoubleKlondikeOneCard", "04222222221111111111", "49 0*9 1 2 3 4 5 6 7 8 9 10", "0*10 1*10", 1, 52,
     2, 92, 138, "-9"},
    {34, "Yukon", "022221111111", "0*5 1 6 7 8 9 10 11", "0*5 1 5*6", 1, 52, 1, 115, 173, "-9"},
    {35, "RussianSolitaire", "022221111111", "0*5 1 6 7 8 9 10 11", "0*5 1 5*6", 1, 52, 1, 115, 173, "-9"},
    {3, "Freecell", "06666222211111111", "0*9 7*4 6*4", "0*9 7*4 6*4", 1, 52, 1, 102, 153, "-0"},
    {55, "BakersGame", "06666222211111111", "0*9 7*4 6*4", "0*9 7*4 6*4", 1, 52, 1, 102, 153, "-0"},
    {56, "EightOff", "066666666222211111111", "0 1*4 0*8 6*8", "0 1*4 0*8 6*8", 1, 52, 1, 77, 116, "-0"},
    {57, "PenguinSolitaire", "0666666622221111111", "0*9 1*3 7*7", "0*9 1*3 7*7", 1, 52, 1, 84, 126, "-0"},
    {58, "SeahavenTowers", "0666622221111111111", "0 1*2 0*6 5*10", "0 1*2 0*6 5*10", 1, 52, 1, 92, 138,
     "-0"},
    {12, "Spider", "0222222221111111111", "50 0*8 6*4 5*6", "0*9 1*10", 1, 52, 2, 92, 138, "-0"},
    {13, "SpiderOneSuite", "0222222221111111111", "50 0*8 6*4 5*6", "0*9 1*10", 40, 52, 8, 92, 138, "-0"},
    {14, "SpiderTwoSuite", "0222222221111111111", "50 0*8 6*4 5*6", "0*9 1*10", 27, 52, 4, 92, 138, "-0"},
    {67, "SpiderThreeSuite", "02222222221111111111", "63 0*9 6*4 5*6", "0*10 1*10", 14, 52, 3, 92, 138, "-0"},
    {23, "MrsMop", "0222222221111111111111", "0*9 8*13", "0*9 8*13", 1, 52, 2, 70, 105, "-0"},
    {28, "Scorpion", "022221111111", "3 0*4 7*7", "0*5 3*4 7*3", 1, 52, 1, 92, 138, "-0"},
    {29, "Scorpion2", "022221111111", "3 0*4 7*7", "0*5 3*3 7*4", 1, 52, 1, 92, 138, "-0"},
    {30, "Wasp", "022221111111", "3 0*4 7*7", "0*5 3*4 7*3", 1, 52, 1, 92, 138, "-0"},
    {31, "ThreeBlindMice", "022221111111111", "2 0*4 5*10", "0*5 2*3 5*7", 1, 52, 1, 92, 138, "-0"},
    {9, "Canfield", "03222251111", "37 0 1 0*3 10 1*4", "0 0 1 0*3 1 1*4", 1, 52, 1, 131, 197, "-9"},
    {10, "CanfieldOneCard", "03222251111", "37 0 1 0*3 10 1*4", "0 0 1 0*3 1 1*4", 1, 52, 1, 131, 197, "-9"},
    {11, "DoubleCanfield", "032222222251111", "89 0 1 0*7 10 1*4", "0 0 1 0*7 1 1*4", 1, 52, 2, 102, 153,
     "-9"},
    {8, "Demon", "03222251111", "34 0 1 0*3 13 1*4", "0 0 1 0*3 1 1*4", 1, 52, 1, 131, 197, "-9"},
    {48, "StoreHouse", "03222251111", "31 0 1*4 13 1*4", "0 0 1*4 1 1*4", 1, 52, 1, 131, 197, "-2"},
    {41, "AcesUp", "021111", "48 0 1*4", "0 0 1*4", 1, 52, 1, 131, 197, "-9"},
};

class DealTest : public RulesTest {};

}  // namespace

TEST_F(DealTest, EveryGameDealsItsLayout) {
    for (const auto& row : kDeals) {
        SCOPED_TRACE(row.className);
        auto info = solitaireGameNumbered(row.number);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->className, row.className);
        auto game = start(row.className);
        ASSERT_TRUE(game);

        std::string tags;
        std::vector<int> cards, up;
        std::map<int, int> serials;
        for (int i = 0; i < BitHolder::getNumberBits(); ++i) {
            tags += std::to_string(holder(i)->tag());
            int faceUp = 0;
            for (auto& card : cardsIn(i)) {
                ++serials[card->serialNumber()];
                faceUp += card->faceUp() ? 1 : 0;
            }
            cards.push_back(count(i));
            up.push_back(faceUp);
        }
        EXPECT_EQ(tags, row.tags);
        EXPECT_EQ(cards, counts(row.cards));
        EXPECT_EQ(up, counts(row.faceUp));
        std::map<int, int> expected;
        for (int s = row.firstSerial; s <= row.lastSerial; ++s)
            expected[s] = row.copies;
        EXPECT_EQ(serials, expected);
        EXPECT_EQ(game->layoutCardSize().width, row.cardWidth);
        EXPECT_EQ(game->layoutCardSize().height, row.cardHeight);

        std::string state = game->stateString();
        EXPECT_EQ(state.substr(0, 2), row.header);
        game->setStateString(state);
        EXPECT_FALSE(restoredBoardInvalid());
        EXPECT_EQ(game->stateString(), state);
        game_.reset();
        table->removeFromSuperlayer();
    }
}

TEST_F(DealTest, SameSeedSameDealOtherSeedOtherDeal) {
    auto first = start("KlondikeGame", 11)->stateString();
    EXPECT_EQ(start("KlondikeGame", 11)->stateString(), first);
    EXPECT_NE(start("KlondikeGame", 12)->stateString(), first);
}

TEST_F(DealTest, PenguinBeakIsTheFirstCardDealt) {
    for (std::uint64_t seed : {1, 2, 3, 4, 5}) {
        auto game = start<Freecell>("PenguinSolitaire", seed);
        int beak = RankOfSerial(cardAt(12, 0)->serialNumber());
        EXPECT_EQ(game->beak(), beak);
        EXPECT_EQ(game->beakMinusOne(), beak == 1 ? 13 : beak - 1);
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
    ASSERT_EQ(wasp->emptyMarkers().size(), 7u);
    EXPECT_EQ(wasp->imageNameOf(wasp->emptyMarkers()[0].get()), "felt_03.png");
    auto seahaven = start("SeahavenTowers");
    EXPECT_EQ(seahaven->imageNameOf(seahaven->emptyMarkers()[0].get()), "felt_k.png");
    auto canfield = start<Canfield>("Canfield");
    EXPECT_EQ(canfield->imageNameOf(holder(3).get()), RankFeltImages[canfield->baseRank()]);
    EXPECT_EQ(canfield->baseRank(), RankOfSerial(topSerial(2)));

    // Right-handed play mirrors the stock but not the tableau.
    auto lefty = start<KlondikeRules>("KlondikeGame");
    double stockX = lefty->stock()->position().x;
    double pileX = lefty->tableau()[0]->position().x;
    lefty->setRighty(true);
    lefty->initNewGameWithTable(table);
    EXPECT_GT(lefty->stock()->position().x, stockX + 500);
    EXPECT_NEAR(lefty->tableau()[0]->position().x, pileX, 2) << "only the centring shifts the tableau";
}

TEST_F(DealTest, EightOffAndPenguinTopRowsFitAPortraitTable) {
    // Without a landscape allowance the gap column between cells and foundations would push
    // the row a pitch past the table; in portrait the row closes up instead.
    for (const char* name : {"EightOff", "PenguinSolitaire"}) {
        start(name, 7, 768, 1024);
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

TEST_F(DealTest, YukonOnAWideLandscapePhone) {
    auto profile = platform::DeviceProfile::notchedPhone();
    profile.orientation = platform::Orientation::LandscapeLeft;
    platform::DeviceProfile::setCurrent(profile);
    Yukon::resetWideScreen();
    SetBoardHeight(375);
    auto game = start<Yukon>("Yukon", 7, 812, 375);
    EXPECT_TRUE(game->wideScreen());
    const auto& f = game->foundations();
    for (size_t i = 1; i < f.size(); ++i) {
        EXPECT_EQ(f[i]->position().x, f[0]->position().x) << "the foundations stand in a column";
        EXPECT_GT(f[i]->position().y, f[i - 1]->position().y);
    }
    EXPECT_GT(f[0]->position().x, game->tableau().back()->position().x) << "at the right edge";
    Yukon::resetWideScreen();
}
