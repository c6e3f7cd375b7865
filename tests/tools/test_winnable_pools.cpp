// Every game's winnable pool holds proven wins: a sample of each is dealt, laid from its board
// text as the board controller lays it, and played by its stored moves to a win the game itself
// detects. The backend seed in the bundle serves the same boards.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "autoplay/DealMoves.h"
#include "autoplay/WinnablePool.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "rules/SolitaireRules.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Stack.h"
#include "tests/tools/DealTableTest.h"

namespace {

std::filesystem::path poolFile(int game) {
    char name[32];
    std::snprintf(name, sizeof name, "winnable%02d.txt", game);
    return std::filesystem::path(VELMORA_POOL_DIR) / name;
}

// The game numbers that have a pool file, read when the tests are listed.
std::vector<int> pooledGames() {
    std::vector<int> out;
    for (int game = 0; game <= 82; ++game)
        if (std::filesystem::exists(poolFile(game)))
            out.push_back(game);
    return out;
}

// The gzip stream's text, or "" when it is not a whole stream. The output grows a chunk at a
// time: a board is well under a kilobyte, and a fixed large buffer per deal cost most of the test.
std::string gunzip(const platform::PlistValue::Data& data) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out;
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < 1024 * 1024) {
        const size_t used = out.size();
        out.resize(used + 1024);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = 1024;
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(used + 1024 - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

class WinnablePoolTest : public DealTableTest, public ::testing::WithParamInterface<int> {
  protected:
    platform::ScopedVirtualClock clock;
    platform::ScopedAssertionRecorder asserts;
};

TEST_P(WinnablePoolTest, ASampleReplaysToADetectedWin) {
    const int game = GetParam();
    auto info = solitaireGameNumbered(game);
    ASSERT_TRUE(info) << "a pool for game " << game << ", which is not a solitaire game";
    std::string error;
    auto deals = readPool(poolFile(game), &error);
    ASSERT_TRUE(deals) << error;
    std::set<std::string> boards;
    for (const auto& deal : *deals)
        EXPECT_TRUE(boards.insert(deal.board).second) << "seed " << deal.seed << " repeats a board";
    if (deals->empty())
        GTEST_SKIP() << info->className << " has no proven deal";
    // The first and the last deal, and one in the middle: a few seconds in all under sanitizers.
    std::set<size_t> sample{0, deals->size() / 2, deals->size() - 1};
    for (size_t i : sample) {
        const auto& deal = (*deals)[i];
        auto result = replayWin(info->className, deal.seed, deal.board, deal.moves);
        EXPECT_TRUE(result.won) << info->className << " seed " << deal.seed << ": " << result.error;
        EXPECT_EQ(result.score, deal.score) << info->className << " seed " << deal.seed;
        EXPECT_EQ(result.turns, deal.turns) << info->className << " seed " << deal.seed;
    }
    EXPECT_EQ(asserts.count(), 0) << asserts.last();
}

INSTANTIATE_TEST_SUITE_P(Pools, WinnablePoolTest, ::testing::ValuesIn(pooledGames()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Game" + std::to_string(info.param);
                         });

// A move that does not fit the board is reported, not played: the replay proves nothing then.
TEST(WinnableReplayTest, AWrongMoveOrAnUnfinishedGameIsNoWin) {
    registerSolitaireRules();
    auto profile = platform::DeviceProfile::tablet();
    profile.orientation = platform::Orientation::LandscapeLeft;
    platform::DeviceProfile::setCurrent(profile);
    platform::ScopedVirtualClock clock;
    auto deals = readPool(poolFile(1));
    if (!deals || deals->empty())
        GTEST_SKIP() << "no pool of game 1";
    auto deal = deals->front();
    const std::string className = solitaireGameNumbered(1)->className;
    struct Case {
        const char* what;
        std::vector<std::string> moves;
        const char* error;
    };
    auto shortened = deal.moves;
    shortened.pop_back();
    const Case cases[] = {{"one move short", shortened, "no winner"},
                          {"a card that is not there", {"drop:99:3:0>4"}, "does not fit"},
                          {"gibberish", {"jump:1"}, "does not fit"},
                          {"a malformed number", {"tap:1::2"}, "does not fit"}};
    for (const auto& c : cases) {
        auto result = replayWin(className, deal.seed, deal.board, c.moves);
        EXPECT_FALSE(result.won) << c.what;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.what << ": " << result.error;
    }
    auto bad = replayWin(className, deal.seed, "-1-99-001-1", deal.moves);
    EXPECT_FALSE(bad.won);
    EXPECT_NE(bad.error.find("refused"), std::string::npos) << bad.error;
    platform::DeviceProfile::reset();
}

// A stored win laid on a table dealt from another seed, as a winnable deal started from the menu
// is, replays from the shuffles its own deal left (Montana's redeals shuffle). The scratch deal
// that finds them leaves the table in play as it was: its holder numbering, card size and board
// height.
class StoredWinReplayTest : public DealTableTest {
  protected:
    platform::ScopedVirtualClock clock;
};

TEST_F(StoredWinReplayTest, AStoredWinReplaysOnATableDealtFromAnotherSeed) {
    auto deals = readPool(poolFile(20));
    ASSERT_TRUE(deals && !deals->empty());
    const WonDeal& deal = deals->front();
    auto dealt = dealTable("Montana", deal.seed + 1);
    ASSERT_TRUE(dealt);
    CardGame& game = *dealt->game;
    game.setStateString(deal.board);
    game.turns()[1]->overrideState(deal.board);
    game.undoActionFinished();
    std::vector<std::shared_ptr<BitHolder>> holders;
    for (int i = 0; i < BitHolder::getNumberBits(); ++i)
        holders.push_back(BitHolder::getUndoBitFor(i));
    const platform::Size cardSize = Card::cardSize();
    SetBoardHeight(700);

    auto shuffles = shufflesAsDealt("Montana", deal.seed);
    ASSERT_TRUE(shuffles);
    EXPECT_FALSE(shufflesAsDealt("NoSuchGame", deal.seed));
    ASSERT_EQ(BitHolder::getNumberBits(), static_cast<int>(holders.size()));
    for (int i = 0; i < BitHolder::getNumberBits(); ++i)
        EXPECT_EQ(BitHolder::getUndoBitFor(i), holders[static_cast<size_t>(i)]) << "slot " << i;
    EXPECT_EQ(Card::cardSize(), cardSize);
    EXPECT_DOUBLE_EQ(BoardHeight(), 700);
    EXPECT_EQ(game.stateString(), deal.board);

    platform::ShuffleSource::shared() = *shuffles;
    for (const auto& move : deal.moves) {
        ASSERT_TRUE(performMove(game, move)) << move;
        settleTable(&game);
    }
    EXPECT_TRUE(game.winner());
    clearTable(*dealt);
}

// A pool run adds to the file it finds: its deals stay, a board already there is not added twice,
// and a file it cannot read is left as it is.
TEST(WinnablePoolFileTest, ARunAddsToThePoolAndKeepsItsDeals) {
    auto dir = std::filesystem::temp_directory_path() / ("velmora-pool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "winnable03.txt";
    auto deal = [](std::uint64_t seed, const char* board) {
        WonDeal d;
        d.seed = seed;
        d.board = board;
        d.moves = {"auto"};
        return d;
    };
    ASSERT_TRUE(writePool(file, "# Freecell: 2 proven deals (batch_player: 9 deals from seed 1, hint play)\n",
                          {deal(1, "-0-01-001-1"), deal(2, "-0-01-002-1")}));
    std::string error;
    ASSERT_TRUE(mergePool(file, "Freecell", "4 deals from seed 7, solver 100",
                          {deal(7, "-0-01-002-1"), deal(8, "-0-01-003-1")}, &error))
        << error;
    auto deals = readPool(file);
    ASSERT_TRUE(deals);
    ASSERT_EQ(deals->size(), 3u);
    EXPECT_EQ((*deals)[0].seed, 1u);
    EXPECT_EQ((*deals)[1].seed, 2u);
    EXPECT_EQ((*deals)[2].seed, 8u);
    std::ifstream in(file);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(
        header,
        "# Freecell: 3 proven deals (batch_player: 9 deals from seed 1, hint play; 4 deals from seed 7, "
        "solver 100)");

    {
        std::ofstream broken(file, std::ios::trunc);
        broken << "1 2 3 4 not-a-board auto\n";
    }
    EXPECT_FALSE(mergePool(file, "Freecell", "run", {deal(9, "-0-01-004-1")}, &error));
    EXPECT_NE(error.find("malformed"), std::string::npos) << error;
    std::ifstream again(file);
    std::string line;
    std::getline(again, line);
    EXPECT_EQ(line, "1 2 3 4 not-a-board auto");
    std::filesystem::remove_all(dir);
}

// The seed the store is filled from carries every pool's boards, in pool order, with their goals.
TEST(BackendSeedTest, ServesThePoolsBoardsWithTheirGoals) {
    std::string error;
    auto seed = platform::readPropertyListFile(
        std::filesystem::path(VELMORA_BUNDLE_DIR) / "backendSeed.plist", &error);
    ASSERT_TRUE(seed && seed->asDictionary()) << error;
    const auto& classes = *seed->asDictionary();
    auto config = classes.find("com_jqtgames_velmorasolios_config");
    ASSERT_NE(config, classes.end());
    const auto& fields = *(*config->second.asArray())[0].asDictionary();
    for (const char* key :
         {"motd", "motd_vmplus", "needWinnable", "win_limit", "win_cache", "needSharedGames"})
        EXPECT_TRUE(fields.count(key)) << key;
    for (int game : pooledGames()) {
        auto deals = readPool(poolFile(game));
        ASSERT_TRUE(deals);
        auto found = classes.find("winnable" + std::to_string(game));
        ASSERT_NE(found, classes.end()) << game;
        const auto& objects = *found->second.asArray();
        ASSERT_EQ(objects.size(), deals->size()) << game;
        for (size_t i = 0; i < objects.size(); ++i) {
            const auto& object = *objects[i].asDictionary();
            EXPECT_EQ(gunzip(*object.at("gameWin").asData()), (*deals)[i].board) << game << " deal " << i;
            EXPECT_EQ(object.at("gameMoves").toInt64(), (*deals)[i].turns);
            EXPECT_EQ(object.at("gameScore").toInt64(), (*deals)[i].score);
        }
    }
}

}  // namespace
