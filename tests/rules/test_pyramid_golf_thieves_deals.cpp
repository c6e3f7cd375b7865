// The deal of every game of the later rule families, as one table: holder tags in registry
// order, cards and face-up cards by tag, every serial the right number of times, the
// board-state header and a board-state round trip.
#include <sstream>

#include "tests/rules/ShippedLevelsFixture.h"

namespace {

// "0 9 1*52" -> 0, 99999, 1 x 52 (9 stands for the untracked tag).
std::vector<std::int64_t> tagList(const std::string& text) {
    std::vector<std::int64_t> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        auto star = token.find('*');
        std::int64_t value = std::stoll(token.substr(0, star));
        if (value == 9)
            value = HolderTagUntracked;
        int times = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
        out.insert(out.end(), static_cast<size_t>(times), value);
    }
    return out;
}

struct DealRow {
    int number;
    const char* className;
    const char* tags;    // holder tags in registry order
    const char* cards;   // "tag:cards" over all holders of that tag
    const char* faceUp;  // "tag:face-up cards"
    int firstSerial, lastSerial, copies;
    const char* header;
};

const DealRow kDeals[] = {
    {15, "Pyramid", "0 4 2 1*21", "0:30 4:1 2:0 1:21", "0:30 4:1 2:0 1:21", 1, 52, 1, "-2"},
    {16, "TriPeaks", "0 3 1*28", "0:23 3:1 1:28", "0:0 3:1 1:28", 1, 52, 1, "-0"},
    {17, "Golf", "0 3 1*7", "0:16 3:1 1:35", "0:0 3:1 1:35", 1, 52, 1, "-0"},
    {18, "GolfAround", "0 3 1*7", "0:16 3:1 1:35", "0:0 3:1 1:35", 1, 52, 1, "-0"},
    {39, "PyramidGolf", "0 3 1*28", "0:23 3:1 1:28", "0:0 3:1 1:28", 1, 52, 1, "-0"},
    {19, "Gaps", "0 9 1*52", "0:0 1:48", "0:0 1:48", 1, 52, 1, "-2"},
    {20, "Montana", "0 9 1*52", "0:0 1:48", "0:0 1:48", 1, 52, 1, "-2"},
    {69, "Memory", "0 1*52", "0:0 1:52", "0:0 1:0", 14, 26, 4, "-0"},
    {70, "Accordian", "0 9 1*52", "0:0 1:52", "0:0 1:52", 1, 52, 1, "-0"},
    {4, "ThievesOfEgypt", "0 3 2*8 1*10", "0:49 3:0 2:0 1:55", "0:0 3:0 2:0 1:10", 1, 52, 2, "-1"},
    {5, "FortyThieves", "0 3 2*8 1*10", "0:64 3:0 2:0 1:40", "0:0 3:0 2:0 1:40", 1, 52, 2, "-0"},
    {59, "RankAndFile", "0 3 2*8 1*10", "0:64 3:0 2:0 1:40", "0:0 3:0 2:0 1:10", 1, 52, 2, "-0"},
    {60, "NumberTen", "0 3 2*8 1*10", "0:64 3:0 2:0 1:40", "0:0 3:0 2:0 1:20", 1, 52, 2, "-0"},
    {68, "ThirtyThieves", "0 3 2*4 1*10", "0:22 3:0 2:0 1:30", "0:0 3:0 2:0 1:30", 1, 52, 1, "-0"},
    {21, "Castle", "2*4 0 1*8", "2:4 0:0 1:48", "2:4 0:0 1:48", 1, 52, 1, "-0"},
    {38, "Fortress", "2*4 0 1*10", "2:0 0:0 1:52", "2:0 0:0 1:52", 1, 52, 1, "-0"},
    {80, "SolitaireMinute", "0 3*3 1*14", "0:37 3:1 1:14", "0:0 3:1 1:14", 1, 52, 1, "-0"},
    {81, "SolitaireMinuteTwo", "0 3*3 1*14", "0:37 3:1 1:14", "0:0 3:1 1:14", 1, 52, 1, "-0"},
    {82, "SolitaireMinuteProgression", "0 3*3 1*14", "0:37 3:1 1:14", "0:0 3:1 1:14", 1, 52, 1, "-0"},
};

std::string byTag(const std::vector<std::int64_t>& tags, const std::vector<int>& values) {
    std::vector<std::pair<std::int64_t, int>> sums;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i] == HolderTagUntracked)
            continue;
        auto it = std::find_if(sums.begin(), sums.end(), [&](auto& s) { return s.first == tags[i]; });
        if (it == sums.end())
            sums.push_back({tags[i], values[i]});
        else
            it->second += values[i];
    }
    std::string out;
    for (auto& [tag, sum] : sums)
        out += (out.empty() ? "" : " ") + std::to_string(tag) + ":" + std::to_string(sum);
    return out;
}

class LaterFamiliesDealTest : public ShippedLevelsTest {};

}  // namespace

TEST_F(LaterFamiliesDealTest, EveryGameDealsItsLayout) {
    for (const auto& row : kDeals) {
        SCOPED_TRACE(row.className);
        auto info = solitaireGameNumbered(row.number);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->className, row.className);
        auto game = start(row.className, 3);
        ASSERT_TRUE(game);

        std::vector<std::int64_t> tags;
        std::vector<int> cards, up;
        for (int i = 0; i < BitHolder::getNumberBits(); ++i) {
            tags.push_back(holder(i)->tag());
            int faceUp = 0;
            for (auto& card : cardsIn(i))
                faceUp += card->faceUp() ? 1 : 0;
            cards.push_back(count(i));
            up.push_back(faceUp);
        }
        EXPECT_EQ(tags, tagList(row.tags));
        EXPECT_EQ(byTag(tags, cards), row.cards);
        EXPECT_EQ(byTag(tags, up), row.faceUp);
        std::map<int, int> expected;
        bool acesGone = row.number == 19 || row.number == 20;  // Gaps and Montana take the aces out
        for (int s = row.firstSerial; s <= row.lastSerial; ++s)
            if (!acesGone || RankOfSerial(s) != 1)
                expected[s] = row.copies;
        EXPECT_EQ(serialCounts(), expected);

        std::string state = game->stateString();
        EXPECT_EQ(state.substr(0, 2), row.header);
        game->setStateString(state);
        EXPECT_FALSE(restoredBoardInvalid());
        game->undoActionFinished();
        EXPECT_EQ(game->stateString(), state);
        game->stopGame();
        game_.reset();
        table->removeFromSuperlayer();
    }
}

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
