#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"

using namespace platform;

namespace {

class ObjectStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmora-store-XXXXXX";
        dir = mkdtemp(tmpl);
        PlistValue::Dictionary seed;
        PlistValue::Array deals;
        for (int i = 0; i < 5; ++i)
            deals.push_back(PlistValue::Dictionary{{"gameWin", PlistValue("deal" + std::to_string(i))}});
        seed["winnable3"] = deals;
        seed["winnableCounts"] = PlistValue::Array{PlistValue::Dictionary{{"winnable3", PlistValue(5)}}};
        seed[ObjectStore::kConfigClass] =
            PlistValue::Array{PlistValue::Dictionary{{"motd", PlistValue(0)}, {"win_limit", PlistValue(20)}}};
        seed["challengeGames"] = PlistValue::Array{
            PlistValue::Dictionary{{"challengeID", PlistValue("a")}, {"board", PlistValue("x")}},
            PlistValue::Dictionary{{"challengeID", PlistValue("b")}, {"board", PlistValue("y")}},
            PlistValue::Dictionary{{"challengeID", PlistValue("c")}, {"board", PlistValue("z")}}};
        ASSERT_TRUE(writePropertyListFile(dir / "seed.plist", PlistValue(seed)));
        ASSERT_TRUE(store.open(dir / "store.sqlite", ServiceSettings::defaults(), dir / "seed.plist"))
            << store.lastError();
    }
    void TearDown() override {
        store.close();
        std::filesystem::remove_all(dir);
    }
    std::vector<StoreObject> find(const StoreQuery& q) {
        std::optional<StoreError> error;
        auto out = store.find(q, &error);
        EXPECT_FALSE(error) << error->description;
        return out;
    }

    ScopedVirtualClock clock;
    std::filesystem::path dir;
    ObjectStore store;
};

TEST_F(ObjectStoreTest, QueriesKeepInsertionOrderWithSkipLimitAndSelectedKeys) {
    auto page = find(StoreQuery("winnable3").skip(1).limit(2).selectKeys({"gameWin"}));
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].stringForKey("gameWin"), "deal1");
    EXPECT_EQ(page[1].stringForKey("gameWin"), "deal2");
    EXPECT_FALSE(page[0].objectId().empty());

    auto noKeys = find(StoreQuery("winnable3").selectKeys({"other"}));
    ASSERT_EQ(noKeys.size(), 5u);
    EXPECT_TRUE(noKeys[0].fields().empty());

    EXPECT_TRUE(find(StoreQuery("winnable3").skip(10)).empty());
    EXPECT_TRUE(find(StoreQuery("noSuchClass")).empty());  // an empty answer is a valid answer

    auto picked = find(StoreQuery("challengeGames").whereKeyContainedIn("challengeID", {"c", "a", "q"}));
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].stringForKey("board"), "x");
    EXPECT_EQ(picked[1].stringForKey("board"), "z");
}

TEST_F(ObjectStoreTest, FirstObjectAndErrors) {
    std::optional<StoreError> error;
    auto config = store.getFirst(StoreQuery(ObjectStore::kConfigClass), &error);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->intForKey("win_limit"), 20);

    EXPECT_FALSE(store.getFirst(StoreQuery("empty"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kStoreErrorObjectNotFound);

    store.find(StoreQuery("winnable3").limit(5000), &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kStoreErrorInvalidQuery);
    store.find(StoreQuery("winnable3").skip(-1), &error);
    EXPECT_TRUE(error);
}

TEST_F(ObjectStoreTest, ClientWritesOnlyWhatTheApplicationWrites) {
    struct Case {
        const char* className;
        const char* field;
        bool allowed;
    };
    const Case cases[] = {
        {"saved3", "gameWin", true},
        {"saved82", "gameScore", true},
        {"saved83", "gameWin", false},
        {"saved03", "gameWin", false},
        {"saved3", "motd", false},
        {"bestWorldScore_5", "scoreData", true},
        {"bestTodaydScore_0", "scoreData", true},
        {"bestWorldScore_5", "gameWin", false},
        {"challengeGames", "board", true},
        {"winnable3", "gameWin", false},
        {ObjectStore::kConfigClass, "motd", false},
        {"winnableCounts", "winnable3", false},
        {"dailyChallenge", "board", false},
    };
    for (auto& c : cases) {
        StoreObject object(c.className);
        object.set(c.field, PlistValue(7));
        std::optional<StoreError> error;
        auto saved = store.save(object, &error);
        EXPECT_EQ(saved.has_value(), c.allowed) << c.className << "." << c.field;
        if (!c.allowed) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, kStoreErrorOperationForbidden);
        }
    }
    // Refused writes changed nothing.
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 5u);
    EXPECT_EQ(find(StoreQuery(ObjectStore::kConfigClass)).size(), 1u);
}

TEST_F(ObjectStoreTest, BestScoresAreRaisedInPlaceAndSharedGamesCannotBeChanged) {
    std::optional<StoreError> error;
    StoreObject best("bestWorldScore_1");
    best.set("scoreData", PlistValue(100));
    auto saved = store.save(best, &error);
    ASSERT_TRUE(saved);
    saved->set("scoreData", PlistValue(250));
    ASSERT_TRUE(store.save(*saved, &error));
    auto all = find(StoreQuery("bestWorldScore_1"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].intForKey("scoreData"), 250);

    StoreObject shared("saved1");
    shared.set("gameWin", PlistValue(PlistValue::Data{1, 2, 3}));
    auto game = store.save(shared, &error);
    ASSERT_TRUE(game);
    EXPECT_EQ(find(StoreQuery("saved1"))[0].dataForKey("gameWin"), (PlistValue::Data{1, 2, 3}));
    game->set("gameWin", PlistValue(PlistValue::Data{9}));
    EXPECT_FALSE(store.save(*game, &error));
}

TEST_F(ObjectStoreTest, RepliesArriveOnTheMainRunLoopLater) {
    int replies = 0;
    store.findObjectsInBackground(StoreQuery("winnable3").limit(3), [&](auto objects, auto error) {
        EXPECT_FALSE(error);
        EXPECT_EQ(objects.size(), 3u);
        ++replies;
    });
    store.getFirstObjectInBackground(StoreQuery("nothing"), [&](auto object, auto error) {
        EXPECT_FALSE(object);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, kStoreErrorObjectNotFound);
        ++replies;
    });
    EXPECT_EQ(replies, 0);
    clock.advance(0.01);
    EXPECT_EQ(replies, 2);
}

TEST_F(ObjectStoreTest, ReopeningKeepsDataAndRefusesAnotherKey) {
    std::optional<StoreError> error;
    StoreObject shared("saved2");
    shared.set("gameNumber", PlistValue(2));
    ASSERT_TRUE(store.save(shared, &error));
    store.close();

    ASSERT_TRUE(store.open(dir / "store.sqlite", ServiceSettings::defaults(), dir / "missing.plist"));
    EXPECT_EQ(find(StoreQuery("saved2")).size(), 1u);
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 5u);  // seeded once only
    store.close();

    auto other = ServiceSettings::defaults();
    other.clientKey = "0000000000000000000000000000000000000000";
    EXPECT_FALSE(store.open(dir / "store.sqlite", other, dir / "seed.plist"));
    EXPECT_EQ(store.lastError().find(other.clientKey), std::string::npos);
    store.find(StoreQuery("saved2"), &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kStoreErrorConnectionFailed);
}

TEST_F(ObjectStoreTest, DamagedStoreFileIsKeptAsideAndReplaced) {
    store.close();
    {
        std::ofstream f(dir / "store.sqlite", std::ios::trunc | std::ios::binary);
        f << std::string(4096, 'x');
    }
    ASSERT_TRUE(store.open(dir / "store.sqlite", ServiceSettings::defaults(), dir / "seed.plist"));
    EXPECT_TRUE(std::filesystem::exists(dir / "store.sqlite.corrupt"));
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 5u);
}

TEST_F(ObjectStoreTest, MissingSeedStillGivesTheConfigurationObject) {
    store.close();
    ObjectStore fresh;
    ASSERT_TRUE(fresh.open(dir / "fresh.sqlite", ServiceSettings::defaults(), dir / "nope.plist"));
    std::optional<StoreError> error;
    EXPECT_TRUE(fresh.getFirst(StoreQuery(ObjectStore::kConfigClass), &error));
}

}  // namespace
