#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <set>

#include <sqlite3.h>
#include <zlib.h>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Launch.h"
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
            PlistValue::Dictionary{{"challengeID", PlistValue("c")}, {"board", PlistValue("z")}},
            PlistValue::Dictionary{{"board", PlistValue("w")}}};  // no challengeID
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
    // An object without the condition's key matches no value of it.
    EXPECT_TRUE(find(StoreQuery("challengeGames").whereKeyEqualTo("challengeID", "q")).empty());
    EXPECT_EQ(find(StoreQuery("challengeGames").whereKeyEqualTo("board", "w")).size(), 1u);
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

// A text field longer than any the application writes reads cut to 64 KB, before a whole character;
// longer data reads as absent; the rest of its object reads as stored.
TEST_F(ObjectStoreTest, FieldsLongerThanAnyTheApplicationWritesReadCutOrAbsent) {
    std::string euros;  // three bytes each: the cut at 64 KB falls inside one
    for (int i = 0; i < 22000; ++i)
        euros += "\u20ac";
    PlistValue::Dictionary seed;
    seed[ObjectStore::kConfigClass] =
        PlistValue::Array{PlistValue::Dictionary{{"motd", PlistValue(2)},
                                                 {"longest", PlistValue(std::string(64 * 1024, 'y'))},
                                                 {"text", PlistValue(std::string(64 * 1024 + 1, 'x'))},
                                                 {"euros", PlistValue("xx" + euros)},
                                                 {"data", PlistValue(PlistValue::Data(64 * 1024 + 1, 7))}}};
    ASSERT_TRUE(writePropertyListFile(dir / "long.plist", PlistValue(seed)));
    ObjectStore other;
    ASSERT_TRUE(other.open(dir / "long.sqlite", ServiceSettings::defaults(), dir / "long.plist"));
    std::optional<StoreError> error;
    auto config = other.getFirst(StoreQuery(ObjectStore::kConfigClass), &error);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->intForKey("motd"), 2);
    EXPECT_EQ(config->stringForKey("longest").value_or("").size(), 64u * 1024);
    EXPECT_EQ(config->stringForKey("text"), std::string(64 * 1024, 'x'));
    EXPECT_EQ(config->stringForKey("euros"), "xx" + euros.substr(0, 3 * 21844)) << "65534 bytes: whole euros";
    EXPECT_FALSE(config->dataForKey("data"));
    other.close();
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

// A launch opens the store reading only its header and layout; every page is read after the
// launch's first frame, or before any request that comes sooner, so a store damaged past its
// header is still kept aside and replaced before anything reads it or writes to it.
TEST_F(ObjectStoreTest, TheDeferredCheckKeepsAStoreDamagedPastItsHeaderAsideBeforeAnyRequest) {
    std::optional<StoreError> error;
    for (int i = 0; i < 300; ++i) {  // rows past the first pages, so the last page is a table's
        StoreObject shared("saved1");
        shared.set("gameWin", PlistValue(PlistValue::Data(64, static_cast<uint8_t>(i))));
        ASSERT_TRUE(store.save(shared, &error));
    }
    store.close();
    const auto file = dir / "store.sqlite";
    const auto damage = [&] {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file)) - 3000);
        f << std::string(2000, '\xa5');
    };
    damage();
    const auto pristine = dir / "damaged-copy.sqlite";
    std::filesystem::copy_file(file, pristine);

    // Every way the first request can come finds the fresh store (the seed's deals, no shared
    // games): a reply asked for before the check, a request answered at once, or none at all.
    enum class First { Reply, AtOnce, None };
    for (First first : {First::Reply, First::AtOnce, First::None}) {
        SCOPED_TRACE(static_cast<int>(first));
        Launch::reset();
        std::filesystem::remove(dir / "store.sqlite.corrupt");
        std::filesystem::copy_file(pristine, file, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist", StoreCheck::Deferred));
        EXPECT_TRUE(store.checkPending());
        EXPECT_TRUE(store.setAsideFile().empty());
        int replies = 0;
        if (first == First::Reply) {
            store.findObjectsInBackground(StoreQuery("saved1"), [&](auto objects, auto error) {
                EXPECT_FALSE(error);
                EXPECT_TRUE(objects.empty());
                ++replies;
            });
        } else if (first == First::AtOnce) {
            EXPECT_TRUE(find(StoreQuery("saved1")).empty());
        }
        clock.advance(0.01);
        if (first == First::None) {
            EXPECT_TRUE(store.checkPending()) << "without a request, checked only after the first frame";
            Launch::firstFrameShown();
            clock.advance(0.01);
        }
        EXPECT_EQ(replies, first == First::Reply ? 1 : 0);
        EXPECT_FALSE(store.checkPending());
        EXPECT_EQ(store.setAsideFile(), dir / "store.sqlite.corrupt");
        EXPECT_NE(store.lastError().find("kept aside"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(dir / "store.sqlite.corrupt"));
        EXPECT_EQ(find(StoreQuery("winnable3")).size(), 5u);
        EXPECT_TRUE(find(StoreQuery("saved1")).empty());
        store.close();
    }

    // The whole check at open finds the same damage at once; a sound store checked later keeps
    // everything.
    std::filesystem::remove(dir / "store.sqlite.corrupt");
    std::filesystem::copy_file(pristine, file, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist"));
    EXPECT_EQ(store.setAsideFile(), dir / "store.sqlite.corrupt");
    StoreObject kept("saved2");
    kept.set("gameNumber", PlistValue(2));
    ASSERT_TRUE(store.save(kept, &error));
    store.close();
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist", StoreCheck::Deferred));
    Launch::firstFrameShown();
    clock.advance(0.01);
    EXPECT_FALSE(store.checkPending());
    EXPECT_TRUE(store.setAsideFile().empty());
    EXPECT_EQ(find(StoreQuery("saved2")).size(), 1u);
    Launch::reset();
}

// No commit waits for the disk: a new store made and seeded, saves (shared games, a best score)
// ask SQLite for no sync; only the close, at the program's end, copies
// the log into the file with its syncs. After it, the next launch's first write starts a new log,
// again without one. A crash while open (the files as they are) leaves a store that opens whole,
// its page check passing, with its commits.
TEST_F(ObjectStoreTest, CommitsDoNotWaitForTheDiskAndACrashLeavesTheStoreWhole) {
    ObjectStore::setDiskFaultForTests(StoreDiskFault::None);  // stores open on the seam, counted
    store.close();
    const auto file = dir / "fresh.sqlite", crashed = dir / "crashed.sqlite";
    const int before = ObjectStore::syncsForTests();
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist")) << store.lastError();
    std::optional<StoreError> error;
    StoreObject shared("saved1");
    shared.set("gameNumber", PlistValue(1));
    ASSERT_TRUE(store.save(shared, &error));
    shared.set("gameNumber", PlistValue(2));
    ASSERT_TRUE(store.save(shared, &error));
    StoreObject best("bestWorldScore_3");
    best.set("scoreData", PlistValue(900));
    ASSERT_TRUE(store.save(best, &error));
    EXPECT_EQ(ObjectStore::syncsForTests(), before) << "a commit or the seeding waited for the disk";
    for (const char* suffix : {"", "-wal"})
        std::filesystem::copy_file(file.string() + suffix, crashed.string() + suffix);
    store.close();
    EXPECT_GT(ObjectStore::syncsForTests(), before) << "the close did not copy the log into the file";
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));

    const int reopened = ObjectStore::syncsForTests();
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist"));
    ASSERT_TRUE(store.save(shared, &error));
    EXPECT_EQ(ObjectStore::syncsForTests(), reopened) << "the first write of a launch waited for the disk";
    EXPECT_EQ(find(StoreQuery("saved1")).size(), 3u);
    store.close();
    EXPECT_GT(ObjectStore::syncsForTests(), reopened) << "the close after a new log's write did not sync";

    ASSERT_TRUE(store.open(crashed, ServiceSettings::defaults(), dir / "seed.plist")) << store.lastError();
    EXPECT_TRUE(store.setAsideFile().empty()) << "the crashed store was set aside";
    auto kept = find(StoreQuery("saved1"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].intForKey("gameNumber"), 2);
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 5u);
    auto score = find(StoreQuery("bestWorldScore_3"));
    ASSERT_EQ(score.size(), 1u);
    EXPECT_EQ(score[0].intForKey("scoreData"), 900);
}

// The page check deferred to after the first frame, cut short: by the program's end (the store
// closed with the check still pending) or by a request that comes first (it runs the check, then
// is answered). Either way nothing is lost or set aside, and nothing waits for the disk.
TEST_F(ObjectStoreTest, ADeferredCheckCutShortLosesNothing) {
    ObjectStore::setDiskFaultForTests(StoreDiskFault::None);
    std::optional<StoreError> error;
    StoreObject shared("saved1");
    shared.set("gameNumber", PlistValue(1));
    ASSERT_TRUE(store.save(shared, &error));
    store.close();
    const auto file = dir / "store.sqlite";
    Launch::reset();
    const int before = ObjectStore::syncsForTests();
    // Ended before the first frame: the check never ran.
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist", StoreCheck::Deferred));
    ASSERT_TRUE(store.checkPending());
    store.close();
    EXPECT_EQ(ObjectStore::syncsForTests(), before) << "the open or its close wrote";
    // The next launch: a save before the first frame runs the check first and lands.
    Launch::reset();
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist", StoreCheck::Deferred));
    ASSERT_TRUE(store.checkPending());
    int replies = 0;
    store.saveInBackground(shared, [&](auto saved, auto saveError) {
        EXPECT_TRUE(saved);
        EXPECT_FALSE(saveError);
        ++replies;
    });
    clock.advance(0.01);
    EXPECT_EQ(replies, 1);
    EXPECT_FALSE(store.checkPending());
    EXPECT_EQ(ObjectStore::syncsForTests(), before) << "the check or the save waited for the disk";
    Launch::firstFrameShown();
    clock.advance(0.01);
    EXPECT_TRUE(store.setAsideFile().empty());
    EXPECT_TRUE(store.lastError().empty()) << store.lastError();
    EXPECT_EQ(find(StoreQuery("saved1")).size(), 2u);
    Launch::reset();
}

// A disk that fails under the store (full, read-only, failing on write; made so through the
// store's seam) is no damage: in play a save fails with its error; at a launch the store does not
// open and says why (a read-only folder's opens to be read, and refuses saves); either way the file
// is kept as it is. The next launch with a working disk finds every record.
TEST_F(ObjectStoreTest, ADiskThatFailsIsToldAndTheStoreKeptAsItIs) {
    const struct {
        StoreDiskFault fault;
        const char* said;
    } cases[] = {
        {StoreDiskFault::Full, "the disk is full"},
        {StoreDiskFault::ReadOnly, "the folder cannot be written to"},
        {StoreDiskFault::WriteFailed, "the disk could not be read or written"},
    };
    const auto file = dir / "store.sqlite";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        store.close();
        ObjectStore::setDiskFaultForTests(StoreDiskFault::None);
        ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist")) << store.lastError();
        std::optional<StoreError> error;
        StoreObject shared("saved2");
        shared.set("gameNumber", PlistValue(2));
        ASSERT_TRUE(store.save(shared, &error));
        const size_t kept = find(StoreQuery("saved2")).size();

        // In play: the save fails, nothing is set aside.
        ObjectStore::setDiskFaultForTests(c.fault);
        EXPECT_FALSE(store.save(shared, &error));
        ASSERT_TRUE(error);
        store.close();
        // At a launch, checked at once or after the first frame.
        for (StoreCheck check : {StoreCheck::Full, StoreCheck::Deferred}) {
            if (store.open(file, ServiceSettings::defaults(), dir / "seed.plist", check)) {
                EXPECT_EQ(c.fault, StoreDiskFault::ReadOnly) << "opened on a disk that fails";
                EXPECT_EQ(find(StoreQuery("saved2")).size(), kept);
                EXPECT_FALSE(store.save(shared, &error));
            } else {
                EXPECT_NE(store.lastError().find(c.said), std::string::npos) << store.lastError();
            }
            EXPECT_TRUE(store.setAsideFile().empty()) << "set aside as damaged: " << store.setAsideFile();
            store.close();
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();

        ObjectStore::setDiskFaultForTests(StoreDiskFault::None);
        ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist")) << store.lastError();
        EXPECT_TRUE(store.setAsideFile().empty());
        EXPECT_EQ(find(StoreQuery("saved2")).size(), kept) << "the records of the store were lost";
    }
}

// The same on a real full disk, where the machine lets a test mount one (a 1 MB tmpfs filled to its
// last block; skipped where mounting is not allowed): the store is kept, not set aside, and so is a
// file the atomic writer could not replace.
TEST_F(ObjectStoreTest, ARealFullDiskKeepsTheStoreAndTheLastGoodFiles) {
    struct Mounted {
        std::filesystem::path at;
        bool ok = false;
        explicit Mounted(std::filesystem::path point) : at(std::move(point)) {
            std::filesystem::create_directories(at);
            ok = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") == 0;
        }
        ~Mounted() {
            if (ok)
                ::umount2(at.c_str(), MNT_DETACH);
        }
    } disk(dir / "full");
    if (!disk.ok)
        GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
    const auto file = disk.at / "store.sqlite";
    store.close();
    ObjectStore::setDiskFaultForTests(StoreDiskFault::None);
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist")) << store.lastError();
    std::optional<StoreError> error;
    StoreObject shared("saved2");
    shared.set("gameNumber", PlistValue(2));
    ASSERT_TRUE(store.save(shared, &error));
    store.close();
    ASSERT_TRUE(writeFileAtomically(disk.at / "saved", "the last good save"));
    {
        std::ofstream filler(disk.at / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }

    std::string why;
    EXPECT_FALSE(writeFileAtomically(disk.at / "saved", std::string(64 * 1024, 'n'), &why));
    EXPECT_EQ(readFile(disk.at / "saved"), "the last good save") << why;
    if (store.open(file, ServiceSettings::defaults(), dir / "seed.plist"))
        EXPECT_FALSE(store.save(shared, &error)) << "a save on a full disk";
    else
        EXPECT_NE(store.lastError().find("disk"), std::string::npos) << store.lastError();
    EXPECT_TRUE(store.setAsideFile().empty()) << "set aside as damaged: " << store.setAsideFile();
    store.close();
    for (const auto& entry : std::filesystem::directory_iterator(disk.at)) {
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".corrupt") == std::string::npos && name.find(".tmp-") == std::string::npos)
            << name;
    }

    std::filesystem::remove(disk.at / "filler");
    ASSERT_TRUE(store.open(file, ServiceSettings::defaults(), dir / "seed.plist")) << store.lastError();
    EXPECT_EQ(find(StoreQuery("saved2")).size(), 1u) << "the store's records were lost";
    store.close();
}

TEST_F(ObjectStoreTest, MissingSeedStillGivesTheConfigurationObject) {
    store.close();
    ObjectStore fresh;
    ASSERT_TRUE(fresh.open(dir / "fresh.sqlite", ServiceSettings::defaults(), dir / "nope.plist"));
    std::optional<StoreError> error;
    EXPECT_TRUE(fresh.getFirst(StoreQuery(ObjectStore::kConfigClass), &error));
}

}  // namespace

// ---- What the store serves in place of the hosted backend -------------------------------------

namespace {

// Two-card board texts: enough for the store, which checks only their shape.
std::string board(int first) {
    char text[32];
    std::snprintf(text, sizeof text, "-0-01-%03d-1-02-%03d-1", first, first + 1);
    return text;
}

PlistValue::Data gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, 8, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    PlistValue::Data out(deflateBound(&z, text.size()) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

PlistValue pool(int game, int deals) {
    PlistValue::Array objects;
    for (int i = 0; i < deals; ++i)
        objects.push_back(PlistValue::Dictionary{{"gameWin", PlistValue(gzip(board(game * 10 + i)))},
                                                 {"gameScore", PlistValue(1000 * game + i)},
                                                 {"gameMoves", PlistValue(40 + i)},
                                                 {"gameTime", PlistValue(100 + game)}});
    return PlistValue(objects);
}

// Noon of 2026-12-13 plus whole days, with the calendar fixed to UTC.
double noonOfDay(int daysAfter13December2026) {
    return 1797163200.0 + 86400.0 * daysAfter13December2026;
}

class BackendStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmora-backend-XXXXXX";
        dir = mkdtemp(tmpl);
        setCalendarUtcOffset(0);
        RunLoop::main().setVirtualWallTime(noonOfDay(0));
    }
    void TearDown() override {
        setCalendarUtcOffset(std::nullopt);
        store.close();
        std::filesystem::remove_all(dir);
    }
    void open(PlistValue::Dictionary seed) {
        ASSERT_TRUE(writePropertyListFile(dir / "seed.plist", PlistValue(std::move(seed))));
        ASSERT_TRUE(store.open(dir / "store.sqlite", ServiceSettings::defaults(), dir / "seed.plist"))
            << store.lastError();
    }
    std::vector<StoreObject> find(const StoreQuery& q) {
        std::optional<StoreError> error;
        auto out = store.find(q, &error);
        EXPECT_FALSE(error) << error->description;
        return out;
    }
    int64_t count(const std::string& key) {
        auto counts = find(StoreQuery("winnableCounts"));
        return counts.empty() ? -1 : counts[0].intForKey(key).value_or(-1);
    }
    void share(int game, const std::string& text) {
        StoreObject object("saved" + std::to_string(game));
        object.set("gameWin", PlistValue(gzip(text)));
        object.set("gameMoves", PlistValue(33));
        object.set("gameScore", PlistValue(4200));
        object.set("gameTime", PlistValue(95));
        object.set("gameNumber", PlistValue(game));
        std::optional<StoreError> error;
        ASSERT_TRUE(store.save(object, &error)) << error->description;
    }

    ScopedVirtualClock clock;
    std::filesystem::path dir;
    ObjectStore store;
};

TEST_F(BackendStoreTest, CountsComeFromThePoolsAndSharedWinsJoinTheirPoolOnce) {
    open({{"winnable3", pool(3, 2)}, {"winnable5", PlistValue(PlistValue::Array{})}});
    EXPECT_EQ(count("winnable3"), 2);
    EXPECT_EQ(count("needData3"), ObjectStore::kWinnablePoolTarget - 2);
    EXPECT_EQ(count("winnable5"), 0);
    EXPECT_EQ(count("needData5"), ObjectStore::kWinnablePoolTarget);

    share(3, board(99));  // a new deal joins, with the goals of its win
    share(3, board(99));  // the same deal again does not
    share(3, board(30));  // nor does a deal the seed already had
    share(3, "not a board");
    share(5, board(50));
    auto deals = find(StoreQuery("winnable3"));
    ASSERT_EQ(deals.size(), 3u);
    EXPECT_EQ(deals[2].dataForKey("gameWin"), gzip(board(99)));
    EXPECT_EQ(deals[2].intForKey("gameScore"), 4200);
    EXPECT_EQ(deals[2].intForKey("gameMoves"), 33);
    EXPECT_EQ(count("winnable3"), 3);
    EXPECT_EQ(count("needData3"), ObjectStore::kWinnablePoolTarget - 3);
    EXPECT_EQ(count("winnable5"), 1);
    EXPECT_EQ(find(StoreQuery("saved3")).size(), 4u);  // every shared game is still kept

    // The pool and its duplicate check survive a reopen.
    store.close();
    ASSERT_TRUE(store.open(dir / "store.sqlite", ServiceSettings::defaults(), dir / "seed.plist"));
    share(3, board(99));
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 3u);
}

TEST_F(BackendStoreTest, DailyChallengesAreThreeGamesChosenByTheLocalDay) {
    open({{"winnable1", pool(1, 4)},
          {"winnable2", pool(2, 4)},
          {"winnable3", pool(3, 4)},
          {"winnable4", pool(4, 4)},
          {"winnable7", pool(7, 4)}});
    auto today = find(StoreQuery("dailyChallenge"));
    ASSERT_EQ(today.size(), 3u);
    std::set<int64_t> games;
    for (auto& challenge : today) {
        int64_t game = challenge.intForKey("gameNumber").value_or(-1);
        games.insert(game);
        // The deal and its goals are one deal of that game's pool.
        auto deal = challenge.dataForKey("gameWin");
        ASSERT_TRUE(deal);
        bool found = false;
        for (auto& candidate : find(StoreQuery("winnable" + std::to_string(game))))
            if (candidate.dataForKey("gameWin") == deal) {
                found = true;
                EXPECT_EQ(candidate.intForKey("gameScore"), challenge.intForKey("gameScore"));
                EXPECT_EQ(candidate.intForKey("gameMoves"), challenge.intForKey("gameMoves"));
                EXPECT_EQ(candidate.intForKey("gameTime"), challenge.intForKey("gameTime"));
            }
        EXPECT_TRUE(found) << "game " << game;
        EXPECT_TRUE(challenge.stringForKey("challengeID"));
    }
    EXPECT_EQ(games.size(), 3u);
    EXPECT_EQ(today[0].objectId(), "D202612130");

    // The same day answers the same set, also from a store made afresh from the same seed.
    clock.advance(3 * 3600);
    auto again = find(StoreQuery("dailyChallenge"));
    ASSERT_EQ(again.size(), 3u);
    ObjectStore other;
    ASSERT_TRUE(other.open(dir / "other.sqlite", ServiceSettings::defaults(), dir / "seed.plist"));
    std::optional<StoreError> error;
    auto elsewhere = other.find(StoreQuery("dailyChallenge"), &error);
    ASSERT_EQ(elsewhere.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].objectId(), today[i].objectId());
        EXPECT_EQ(elsewhere[i].objectId(), today[i].objectId());
        EXPECT_EQ(elsewhere[i].dataForKey("gameWin"), today[i].dataForKey("gameWin"));
    }

    // After midnight a new set replaces it.
    RunLoop::main().setVirtualWallTime(noonOfDay(1));
    auto tomorrow = find(StoreQuery("dailyChallenge"));
    ASSERT_EQ(tomorrow.size(), 3u);
    EXPECT_EQ(tomorrow[0].objectId(), "D202612140");
    EXPECT_NE(tomorrow[0].stringForKey("challengeID"), today[0].stringForKey("challengeID"));
}

TEST_F(BackendStoreTest, NoDailySetWithoutThreePoolsAndAPinnedSetStands) {
    open({{"winnable1", pool(1, 4)}, {"winnable2", pool(2, 4)}});
    EXPECT_TRUE(find(StoreQuery("dailyChallenge")).empty());
    store.close();
    std::filesystem::remove(dir / "store.sqlite");
    open({{"winnable1", pool(1, 4)},
          {"dailyChallenge",
           PlistValue(PlistValue::Array{PlistValue::Dictionary{{"gameNumber", PlistValue(9)}}})}});
    auto pinned = find(StoreQuery("dailyChallenge"));
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_EQ(pinned[0].intForKey("gameNumber"), 9);
}

TEST_F(BackendStoreTest, BestScoresAreRaisedOnlyWhenBeatenAndTodayIsTheLocalDay) {
    open({{"bestWorldScore_4",
           PlistValue(PlistValue::Array{PlistValue::Dictionary{{"scoreData", PlistValue(700)}}})}});
    std::optional<StoreError> error;
    auto best = [&](const char* className) {
        auto object = store.getFirst(StoreQuery(className), &error);
        return object ? object->intForKey("scoreData").value_or(-1) : -1;
    };
    EXPECT_EQ(best("bestWorldScore_4"), 700);
    EXPECT_EQ(best("bestTodaydScore_4"), 0);  // nothing recorded today reads as 0

    struct Save {
        const char* className;
        int score;
        int64_t expected;
    };
    const Save saves[] = {{"bestWorldScore_4", 500, 700},  // lower: kept
                          {"bestWorldScore_4", 900, 900},
                          {"bestTodaydScore_4", 300, 300},
                          {"bestTodaydScore_4", 200, 300},
                          {"bestWorldScore_5", 10, 10}};
    for (const auto& s : saves) {
        auto object = store.getFirst(StoreQuery(s.className), &error);
        ASSERT_TRUE(object);
        object->set("scoreData", PlistValue(s.score));
        ASSERT_TRUE(store.save(*object, &error));
        EXPECT_EQ(best(s.className), s.expected) << s.className << " saved with " << s.score;
    }
    EXPECT_EQ(best("bestWorldScore_1"), 0);  // per game

    // Today's object read before midnight and saved after it still counts for its own day.
    auto lateObject = store.getFirst(StoreQuery("bestTodaydScore_4"), &error);
    RunLoop::main().setVirtualWallTime(noonOfDay(1));
    EXPECT_EQ(best("bestTodaydScore_4"), 0);
    lateObject->set("scoreData", PlistValue(450));
    ASSERT_TRUE(store.save(*lateObject, &error));
    EXPECT_EQ(best("bestTodaydScore_4"), 0);
    EXPECT_EQ(best("bestWorldScore_4"), 900);
    RunLoop::main().setVirtualWallTime(noonOfDay(0));
    EXPECT_EQ(best("bestTodaydScore_4"), 450);
}

TEST_F(BackendStoreTest, AStoreFromBeforeTheLayoutVersionKeepsItsRecordsAndGainsWhatItLacks) {
    // Written as the store of an earlier build: user records, a pool with a shared win in it,
    // best scores as plain objects ("x" keeps them plain while seeding), and no version, score
    // records, deal keys or counts.
    open({{"winnable3", pool(3, 1)},
          {"xbestWorldScore_4",
           PlistValue(PlistValue::Array{PlistValue::Dictionary{{"scoreData", PlistValue(800)}}})},
          {"xbestTodaydScore_4",
           PlistValue(PlistValue::Array{PlistValue::Dictionary{{"scoreData", PlistValue(300)}}})}});
    share(3, board(77));
    store.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "store.sqlite").c_str(), &db), SQLITE_OK);
    const char* older =
        "UPDATE objects SET class = substr(class, 2) WHERE class LIKE 'xbest%';"
        "DELETE FROM fields WHERE object IN (SELECT id FROM objects WHERE class = 'winnableCounts');"
        "DELETE FROM objects WHERE class = 'winnableCounts';"
        "DELETE FROM meta WHERE key = 'schema_version';"
        "DROP TABLE best_scores; DROP TABLE deal_keys;";
    EXPECT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    auto upgrade = [&] {
        open({{"winnable3", pool(3, 4)},
              {"winnable5", pool(5, 2)},
              {"bestWorldScore_4",
               PlistValue(PlistValue::Array{PlistValue::Dictionary{{"scoreData", PlistValue(700)}}})}});
    };
    std::optional<StoreError> error;
    auto best = [&](const char* className) {
        auto object = store.getFirst(StoreQuery(className), &error);
        return object ? object->intForKey("scoreData").value_or(-1) : -1;
    };
    upgrade();
    EXPECT_EQ(find(StoreQuery("saved3")).size(), 1u);
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 2u);  // its own pool, not the seed's
    EXPECT_EQ(find(StoreQuery("winnable5")).size(), 2u);  // a pool it lacked
    EXPECT_EQ(count("winnable3"), 2);
    EXPECT_EQ(count("winnable5"), 2);
    EXPECT_EQ(best("bestWorldScore_4"), 800);  // the higher of its own and the seed's
    EXPECT_EQ(best("bestTodaydScore_4"), 300);
    EXPECT_EQ(find(StoreQuery("bestWorldScore_4")).size(), 1u);
    // Deals already in its pool do not join again.
    share(3, board(77));
    share(3, board(30));
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 2u);

    // Upgraded once: opening again seeds nothing more.
    store.close();
    upgrade();
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 2u);
    EXPECT_EQ(find(StoreQuery("winnable5")).size(), 2u);
    EXPECT_EQ(best("bestWorldScore_4"), 800);
}

TEST_F(BackendStoreTest, ANewerStoreFileIsKeptAsideWithTheUsersRecords) {
    open({{"winnable3", pool(3, 2)}});
    share(3, board(77));
    store.close();
    // A later build's file: same tables, a higher layout number.
    {
        ObjectStore later;
        ASSERT_TRUE(later.open(dir / "store.sqlite", ServiceSettings::defaults(), dir / "seed.plist"));
    }
    ASSERT_TRUE(ObjectStore::markLayoutForTests(dir / "store.sqlite", ObjectStore::kSchemaVersion + 1));
    ASSERT_TRUE(store.open(dir / "store.sqlite", ServiceSettings::defaults(), dir / "seed.plist"));
    EXPECT_EQ(store.setAsideFile(), dir / "store.sqlite.newer");
    EXPECT_NE(store.lastError().find("kept aside"), std::string::npos);
    EXPECT_EQ(find(StoreQuery("saved3")).size(), 0u);  // a fresh store, seeded again
    EXPECT_EQ(find(StoreQuery("winnable3")).size(), 2u);
    store.close();

    // The kept file still holds the shared game (opened as it is, with the layout put back).
    ASSERT_TRUE(ObjectStore::markLayoutForTests(dir / "store.sqlite.newer", ObjectStore::kSchemaVersion));
    ASSERT_TRUE(store.open(dir / "store.sqlite.newer", ServiceSettings::defaults(), dir / "none.plist"));
    EXPECT_EQ(find(StoreQuery("saved3")).size(), 1u);
}

}  // namespace
