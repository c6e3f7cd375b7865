// The board controller against the embedded backend seeded from the proven pools, on the
// virtual clock: winnable deals from the pools, the daily challenges of a fixed date and
// of the day after, won deals joining the pool, and best scores raised only when beaten.
#include <gtest/gtest.h>

#include "artwork/MenuCode.h"
#include "board/DealCompression.h"
#include "board/MenuController.h"
#include "board/StatTracking.h"
#include "platform/foundation/Calendar.h"
#include "tests/board/BoardTestFixture.h"

namespace {

using platform::PlistValue;

// The bundle's seed cut to three deals of each game (made at build time from the same pools), so
// each test seeds its store quickly.
#ifdef VELMORA_SMALL_BACKEND_SEED
const std::filesystem::path kSeed = VELMORA_SMALL_BACKEND_SEED;
#else
const std::filesystem::path kSeed = std::filesystem::path(VELMORA_BUNDLE_DIR) / "backendSeed.plist";
#endif

// Noon of 2026-12-13, and 23:59 of that day, with the calendar fixed to UTC.
constexpr double kNoon = 1797163200.0;
constexpr double kBeforeMidnight = kNoon + 12 * 3600 - 60;

class BoardBackendTest : public BoardTestFixture {
  protected:
    void SetUp() override { setUpBoard("velmora-backend", platform::DeviceProfile::tablet()); }
    void TearDown() override {
        platform::setCalendarUtcOffset(std::nullopt);
        BoardTestFixture::TearDown();
    }

    // The store as a first start makes it: a fresh file seeded from the bundle, at `wallTime`.
    void launch(double wallTime = kNoon) {
        platform::setCalendarUtcOffset(0);
        platform::RunLoop::main().setVirtualWallTime(wallTime);
        platform::ObjectStore::resetShared();
        ASSERT_TRUE(platform::ObjectStore::shared().open(dir / "seeded.sqlite",
                                                         platform::ServiceSettings::defaults(), kSeed))
            << platform::ObjectStore::shared().lastError();
        platform::Preferences::standard().setInt("currentVersion", 103);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        // Without a menu scene, the layer win sheet stands in for its win screen's backend work.
        board().setShowsLayerWinSheet(true);
        clock.advance(0.1);  // the configuration, then the counts, challenges and deals
        // The message of the day of a first start; answered, as a player would.
        if (auto alert = board().alert())
            board().setAlert(nullptr);
    }
    BoardController& board() const { return *delegate->controller(); }
    std::shared_ptr<CardGame> game() const { return std::dynamic_pointer_cast<CardGame>(board().game()); }
    std::vector<platform::StoreObject> find(const platform::StoreQuery& query) {
        std::optional<platform::StoreError> error;
        auto out = platform::ObjectStore::shared().find(query, &error);
        EXPECT_FALSE(error) << error->description;
        return out;
    }
    std::string deal(const platform::StoreObject& object) {
        auto data = object.dataForKey("gameWin");
        auto text = data ? decodeDeal(*data) : std::nullopt;
        return text.value_or("");
    }
    int badge() const { return board().menuBar().challengeIcon->gameTag(); }
    void win(int turns) {
        for (int i = 0; i < turns; ++i)
            game()->endTurn();
        game()->setWinner(game()->players().front());
        clock.advance(0.1);
    }
};

TEST_F(BoardBackendTest, AFirstStartShowsTheMessageOfTheDayOnce) {
    platform::setCalendarUtcOffset(0);
    platform::RunLoop::main().setVirtualWallTime(kNoon);
    platform::ObjectStore::resetShared();
    ASSERT_TRUE(platform::ObjectStore::shared().open(dir / "seeded.sqlite",
                                                     platform::ServiceSettings::defaults(), kSeed));
    delegate = std::make_unique<VLSAppDelegate>();
    ASSERT_TRUE(launchWithFirstFrame(*delegate));
    clock.advance(0.1);
    EXPECT_TRUE(board().alertIsUp());
    EXPECT_FALSE(board().messageOfTheDay().empty());
    EXPECT_EQ(platform::Preferences::standard().intForKey("motd"), 1);
    // The same number again shows nothing.
    board().setAlert(nullptr);
    board().loadGameConfig();
    clock.advance(0.1);
    EXPECT_FALSE(board().alertIsUp());
}

// A message of the day longer than its alert can show is cut before a whole character, with an
// ellipsis; so is one longer than any text the store reads whole.
TEST_F(BoardBackendTest, ALongMessageOfTheDayIsCutToWhatItsAlertShows) {
    const std::string euro = "\u20ac";  // three bytes: the cut at 1000 bytes falls inside one
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Welcome " + std::string(400, 'x'), "Welcome " + std::string(400, 'x')},
        {[&] {
             std::string t;
             for (int i = 0; i < 500; ++i)
                 t += euro;
             return t;
         }(),
         [&] {
             std::string t;
             for (int i = 0; i < 333; ++i)
                 t += euro;
             return t + "\u2026";
         }()},
        {std::string(1 << 20, 'y'), std::string(1000, 'y') + "\u2026"},
    };
    auto seed = platform::readPropertyListFile(kSeed);
    ASSERT_TRUE(seed);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        auto* configs = (*seed->asDictionary())[platform::ObjectStore::kConfigClass].asArray();
        ASSERT_TRUE(configs && !configs->empty());
        auto& config = *(*configs)[0].asDictionary();
        config["motd"] = PlistValue(100 + n);
        config["motd_vmplus"] = PlistValue(c.text);
        const auto seedFile = dir / ("seed" + std::to_string(n) + ".plist");
        ASSERT_TRUE(platform::writePropertyListFile(seedFile, *seed));
        platform::RunLoop::main().setVirtualWallTime(kNoon);
        platform::ObjectStore::resetShared();
        ASSERT_TRUE(platform::ObjectStore::shared().open(dir / ("motd" + std::to_string(n) + ".sqlite"),
                                                         platform::ServiceSettings::defaults(), seedFile));
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.1);
        EXPECT_TRUE(board().alertIsUp());
        EXPECT_EQ(board().messageOfTheDay(), c.shown);
        board().setAlert(nullptr);
        delegate.reset();
        ++n;
    }
}

TEST_F(BoardBackendTest, AGameWithAPoolOffersAWinnableDealAndLaysTheStoredBoard) {
    launch();
    ASSERT_TRUE(board().loadedWinnable());
    const int number = 1;  // Klondike 1 Card
    auto pool = find(platform::StoreQuery("winnable1").limit(1000));
    ASSERT_FALSE(pool.empty());
    auto counts = find(platform::StoreQuery("winnableCounts"));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].intForKey("winnable1"), static_cast<int64_t>(pool.size()));
    EXPECT_EQ(board().numberOfWinnableGames(number), static_cast<int>(pool.size()));
    ASSERT_TRUE(board().gameIsWinnable(number));
    const int skip = board().winnableSkip(number);
    board().startWinnable(number);
    ASSERT_EQ(board().iCurrentGameNumber(), number);
    EXPECT_TRUE(board().winnableGame());
    clock.advance(0.01);  // the game's deals are read when first asked for
    const std::string expected = deal(pool[static_cast<size_t>(skip)]);
    EXPECT_EQ(game()->stateString(), expected);
    EXPECT_EQ(game()->turns()[1]->boardState(), expected);
    // A game with no pool (poker) is not offered.
    EXPECT_FALSE(board().gameIsWinnable(74));
}

TEST_F(BoardBackendTest, TodaysChallengesArriveAndTheNextDayReplacesThemAndClearsTheGoals) {
    launch(kBeforeMidnight);
    ASSERT_TRUE(board().loadedChallenges());
    EXPECT_EQ(platform::Preferences::standard().stringForKey("dailyC"), "D202612130");
    std::set<int> games;
    std::vector<std::string> boards;
    for (int i = 0; i < 3; ++i) {
        auto slot = board().getChallengeForIndex(i);
        ASSERT_TRUE(slot);
        games.insert(slot->gameNumber);
        EXPECT_TRUE(board().gameIsWinnable(slot->gameNumber)) << slot->gameNumber;
        EXPECT_EQ(slot->gameMoves % 5, 0);
        boards.push_back(slot->board);
        // Each deal is one of its game's proven deals and lays on its table.
        bool pooled = false;
        for (auto& object :
             find(platform::StoreQuery("winnable" + std::to_string(slot->gameNumber)).limit(1000)))
            pooled = pooled || deal(object) == slot->board;
        EXPECT_TRUE(pooled) << "challenge " << i;
        board().startChallenge(i);
        EXPECT_EQ(game()->stateString(), slot->board) << "challenge " << i;
        board().redealHand();
    }
    EXPECT_EQ(games.size(), 3u);

    // The challenge-end screen records reached goals; the badge counts challenges with all three.
    auto& prefs = platform::Preferences::standard();
    for (int goal = 0; goal < 3; ++goal)
        prefs.setBool("daily_1_" + std::to_string(goal), true);
    prefs.setBool("daily_2_0", true);
    board().updateChallengeBadge();
    EXPECT_EQ(badge(), 1);
    // The same set again keeps them.
    board().loadChallenges();
    clock.advance(0.1);
    EXPECT_EQ(badge(), 1);
    EXPECT_TRUE(prefs.boolForKey("daily_1_2"));

    // Midnight passes on the virtual clock: the host's day change brings the next day's set.
    clock.advance(120);
    EXPECT_EQ(prefs.stringForKey("dailyC"), "D202612140");
    for (int i = 0; i < 3; ++i)
        for (int goal = 0; goal < 3; ++goal)
            EXPECT_FALSE(prefs.boolForKey("daily_" + std::to_string(i) + "_" + std::to_string(goal)));
    EXPECT_EQ(badge(), 0);
    std::vector<std::string> next;
    for (int i = 0; i < 3; ++i)
        next.push_back(board().getChallengeForIndex(i)->board);
    EXPECT_NE(next, boards);
}

// A challenge won on the board: its own event with the slot number and the game's name, the
// challenge-end screen in place of the win screen, and the challenge flag cleared.
TEST_F(BoardBackendTest, AWonChallengeLogsItsSlotShowsTheChallengeEndAndLeavesTheChallenge) {
    launch();
    ASSERT_TRUE(board().loadedChallenges());
    board().startChallenge(1);
    ASSERT_TRUE(board().inChallengeGame());
    const std::string name = board().sCurrentGameNameHuman();
    win(3);
    auto& analytics = platform::Analytics::shared();
    ASSERT_EQ(analytics.eventsNamed("challenge_win_1").size(), 1u);
    EXPECT_EQ(analytics.eventsNamed("challenge_win_1")[0].parameters.at("game"), name);
    EXPECT_TRUE(analytics.eventsNamed("challenge_win_0").empty());
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowChallengeWinMenu"), 1);
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowWinMenu"), 0);
    EXPECT_FALSE(board().inChallengeGame());
}

TEST_F(BoardBackendTest, ALongWonDealJoinsItsGamesPoolAndAShortOneDoesNot) {
    launch();
    const int number = 3;  // Freecell
    board().startGameNumber(number);
    const size_t before = find(platform::StoreQuery("winnable3").limit(1000)).size();
    const std::string dealt = game()->stateString();
    win(21);
    auto pool = find(platform::StoreQuery("winnable3").limit(1000));
    ASSERT_EQ(pool.size(), before + 1);
    EXPECT_EQ(deal(pool.back()), dealt);
    EXPECT_EQ(pool.back().intForKey("gameMoves"), static_cast<int64_t>(game()->turns().size()));
    EXPECT_EQ(find(platform::StoreQuery("winnableCounts"))[0].intForKey("winnable3"),
              static_cast<int64_t>(before + 1));

    // A short win is not shared.
    board().menuController()->dropWinSheet();
    board().redealHand();
    clock.advance(0.1);
    win(5);
    EXPECT_EQ(find(platform::StoreQuery("winnable3").limit(1000)).size(), before + 1);
    EXPECT_EQ(find(platform::StoreQuery("saved3")).size(), 1u);
}

TEST_F(BoardBackendTest, BestScoresAreRaisedOnlyWhenBeaten) {
    launch();
    board().startGameNumber(1);
    auto best = [&](const char* className) {
        auto found = find(platform::StoreQuery(className));
        return found.empty() ? -1 : found[0].intForKey("scoreData").value_or(-1);
    };
    struct Win {
        int score;
        int64_t world;
        const char* shown;
    };
    for (const Win& w : {Win{600, 600, "600"}, Win{400, 600, "600"}, Win{900, 900, "900"}}) {
        game()->setScore(w.score);
        board().statTracker()->setStat(StatTracking::kScore, w.score);
        win(1);
        EXPECT_EQ(best("bestWorldScore_1"), w.world) << "a win of " << w.score;
        EXPECT_EQ(best("bestTodaydScore_1"), w.world) << "a win of " << w.score;
        EXPECT_EQ(board().menuController()->getBestWorld(), w.shown);
        board().menuController()->dropWinSheet();
        board().redealHand();
        clock.advance(0.1);
    }
    // The next day starts its own best; the world's stays.
    platform::RunLoop::main().setVirtualWallTime(kNoon + 86400);
    EXPECT_EQ(best("bestTodaydScore_1"), 0);
    EXPECT_EQ(best("bestWorldScore_1"), 900);
}

}  // namespace
