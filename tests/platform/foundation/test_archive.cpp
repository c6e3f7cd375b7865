/*
 * Checks that object graphs and plain values survive being archived and read back, and that
 * malformed, oversized or too deeply linked archives are refused with a reason. A small game model
 * is built by makeGame, turned into bytes by archiveObject and rebuilt by unarchiveObject, which
 * finds classes by name in a registry shared by the whole process. The fixture therefore fills
 * that registry before each test and empties it afterwards, and tests with local classes register
 * those themselves. Damaged input comes either from altering good bytes or from the Bytes builder,
 * which writes the format by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Archive.h"

using platform::Archivable;
using platform::ArchiveReader;
using platform::ArchiveWriter;
using platform::PlistValue;

namespace {

// A small model shaped like a saved game: a game owns players and turns, which point back weakly.
struct TGame;

// The link to the game is weak because the game holds its players strongly; a strong link back
// would make a cycle that is never freed. The encode and decode bodies come after TGame, since
// they need its full definition.
struct TPlayer : Archivable {
    std::weak_ptr<TGame> game;
    std::string name;
    std::string archiveClassName() const override { return "Player"; }
    void encode(ArchiveWriter& w) const override;
    bool decode(ArchiveReader& r) override;
};

struct TTurn : Archivable {
    std::weak_ptr<TGame> game;
    std::weak_ptr<TPlayer> player;
    int32_t status = 0;
    // An absent board state is kept apart from an empty string: decode stores the optional as it
    // comes, while a player's missing name becomes "".
    std::optional<std::string> boardState;
    int32_t score = 0;
    std::string archiveClassName() const override { return "Turn"; }
    void encode(ArchiveWriter& w) const override;
    bool decode(ArchiveReader& r) override;
};

struct TGame : Archivable, std::enable_shared_from_this<TGame> {
    std::vector<std::shared_ptr<TPlayer>> players;
    std::shared_ptr<TPlayer> winner;
    std::vector<std::shared_ptr<TTurn>> turns;
    PlistValue extraValues;
    int64_t realNumberOfMoves = 0;
    std::string archiveClassName() const override { return "KlondikeGame"; }
    void encode(ArchiveWriter& w) const override {
        w.encodeObjectArray("players", players);
        // The winner is also an element of players. It is written as an object again, and the
        // archive has to record it as a reference to the same record for identity to survive.
        w.encodeObject("winner", winner);
        w.encodeObjectArray("turns", turns);
        w.encodeValue("extraValues", extraValues);
        w.encodeInt64("realNumberOfMoves", realNumberOfMoves);
    }
    bool decode(ArchiveReader& r) override {
        players = r.decodeObjectArray<TPlayer>("players");
        winner = r.decodeObjectOf<TPlayer>("winner");
        turns = r.decodeObjectArray<TTurn>("turns");
        extraValues = r.decodeValue("extraValues");
        realNumberOfMoves = r.decodeInt64("realNumberOfMoves");
        return true;
    }
};

void TPlayer::encode(ArchiveWriter& w) const {
    // lock() gives null once the game is gone, so a player that outlives its game is archived with
    // a null reference.
    w.encodeObject("game", game.lock());
    w.encodeString("name", name);
}
bool TPlayer::decode(ArchiveReader& r) {
    // Game and player refer to each other, so one of them has to be handed out before its own
    // decode is finished. Only the pointer is stored here; the game's fields cannot be relied on
    // yet.
    game = r.decodeObjectOf<TGame>("game");
    name = r.decodeString("name").value_or("");
    return true;
}
void TTurn::encode(ArchiveWriter& w) const {
    w.encodeObject("game", game.lock());
    w.encodeObject("player", player.lock());
    w.encodeInt32("status", status);
    w.encodeString("boardState", boardState);
    w.encodeInt32("score", score);
}
bool TTurn::decode(ArchiveReader& r) {
    game = r.decodeObjectOf<TGame>("game");
    player = r.decodeObjectOf<TPlayer>("player");
    status = r.decodeInt32("status");
    boardState = r.decodeString("boardState");
    score = r.decodeInt32("score");
    // The accepted statuses are 0 to 3. Returning false makes the whole unarchive fail, and the
    // text given to fail() supplies its reason. encode has no such check, so a test can archive a
    // turn with status 9 and see it refused on reading.
    if (status < 0 || status > 3) {
        r.fail("turn status out of range");
        return false;
    }
    return true;
}

class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& reg = platform::ArchiveRegistry::shared();
        // Clearing first drops whatever an earlier test or an earlier call left behind.
        // BadArchivesFailWithAReason calls SetUp again for this effect.
        reg.clear();
        reg.registerClass<TGame>("KlondikeGame");
        reg.registerClass<TPlayer>("Player");
        reg.registerClass<TTurn>("Turn");
    }
    void TearDown() override { platform::ArchiveRegistry::shared().clear(); }

    // Builds the same graph for the same count, which the byte comparisons depend on. One player
    // is shared by players, winner and each turn, so the records are one game, one player and the
    // turns.
    static std::shared_ptr<TGame> makeGame(int turns) {
        auto g = std::make_shared<TGame>();
        auto p = std::make_shared<TPlayer>();
        p->game = g;
        p->name = "Player 1";
        g->players.push_back(p);
        for (int i = 0; i < turns; ++i) {
            auto t = std::make_shared<TTurn>();
            t->game = g;
            t->player = p;
            // The last turn gets status 0 and the ones before it 3. With five turns the statuses
            // are 3, 3, 3, 3, 0 and the scores 0, 5, 10, 15, 20, which the round trip test checks
            // by index.
            t->status = i + 1 < turns ? 3 : 0;
            t->boardState = "-1-01-001-1";
            t->score = i * 5;
            g->turns.push_back(t);
        }
        g->winner = p;
        g->extraValues = PlistValue::Dictionary{{"redeals", 3}, {"moves", PlistValue::Array{1, 2}}};
        g->realNumberOfMoves = 17;
        return g;
    }
};

TEST_F(ArchiveTest, GameGraphRoundTripsWithSharedReferencesAndCycles) {
    auto game = makeGame(5);
    auto bytes = platform::archiveObject(game);
    std::string error;
    // The root comes back as a base pointer. The cast gives null both for a failed read and for a
    // root of another class, so the assertion below covers both.
    auto back = std::dynamic_pointer_cast<TGame>(platform::unarchiveObject(bytes, &error));
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->players.size(), 1u);
    ASSERT_EQ(back->turns.size(), 5u);
    EXPECT_EQ(back->winner, back->players[0]);       // one object, not two copies
    EXPECT_EQ(back->players[0]->game.lock(), back);  // the cycle closes on the same game
    EXPECT_EQ(back->turns[4]->player.lock(), back->players[0]);
    EXPECT_EQ(back->turns[3]->score, 15);
    EXPECT_EQ(back->turns[4]->status, 0);
    EXPECT_EQ(back->turns[0]->boardState, "-1-01-001-1");
    EXPECT_EQ(back->extraValues, game->extraValues);
    EXPECT_EQ(back->realNumberOfMoves, 17);
    // Archiving the copy gives the same bytes.
    EXPECT_EQ(platform::archiveObject(back), bytes);
}

// The two dictionaries are filled in opposite orders, so equal bytes show that insertion order
// does not reach the archive. The later checks show the reverse: a changed number, or 1 against
// "1", must change the bytes.
TEST_F(ArchiveTest, EqualValuesGiveEqualBytes) {
    PlistValue::Dictionary a, b;
    a["money"] = 1500;
    a["level"] = "Pro";
    a["dates"] = PlistValue::Array{platform::PlistDate{1.5}};
    b["dates"] = PlistValue::Array{platform::PlistDate{1.5}};
    b["level"] = "Pro";
    b["money"] = 1500;
    EXPECT_EQ(platform::archiveValue(a), platform::archiveValue(b));
    b["money"] = 1501;
    EXPECT_NE(platform::archiveValue(a), platform::archiveValue(b));
    EXPECT_NE(platform::archiveValue(PlistValue(1)), platform::archiveValue(PlistValue("1")));
    EXPECT_EQ(platform::archiveObject(makeGame(3)), platform::archiveObject(makeGame(3)));
}

TEST_F(ArchiveTest, PlainValuesRoundTrip) {
    // Covers both ends of the 64-bit range, an empty dictionary inside an array and an empty key.
    // The string is built with its length of 8, because without it the text would stop at the NUL
    // after "with".
    PlistValue values[] = {
        PlistValue(),
        PlistValue(true),
        PlistValue(int64_t{INT64_MIN}),
        PlistValue(int64_t{INT64_MAX}),
        PlistValue(-0.125),
        PlistValue(std::string("with\0nul", 8)),
        PlistValue(PlistValue::Data{0, 255}),
        PlistValue(platform::PlistDate{1767225600.25}),
        PlistValue(PlistValue::Dictionary{{"", PlistValue::Array{PlistValue::Dictionary{}}}, {"z", 1}}),
    };
    for (const auto& v : values) {
        std::string error;
        auto back = platform::unarchiveValue(platform::archiveValue(v), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, v);
    }
}

TEST_F(ArchiveTest, MissingAndMistypedKeysReadAsZeroOrNull) {
    struct Probe : Archivable {
        std::string archiveClassName() const override { return "Probe"; }
        void encode(ArchiveWriter& w) const override {
            w.encodeString("text", "x");
            w.encodeInt64("huge", int64_t{1} << 40);
            w.encodeDouble("real", 2.75);
        }
        bool decode(ArchiveReader& r) override {
            // A 32-bit read of 1 << 40 gives 0 because the value does not fit, while the 64-bit
            // read returns it whole. The real 2.75 loses its fraction and reads as 2. A key that
            // holds another type reads like a missing one, yet contains() still reports it.
            ok = r.decodeInt32("text") == 0 && !r.decodeString("absent") && r.decodeInt32("huge") == 0 &&
                 r.decodeInt64("huge") == (int64_t{1} << 40) && r.decodeInt32("real") == 2 &&
                 r.decodeDouble("real") == 2.75 && !r.decodeObject("text") &&
                 r.decodeObjects("real").empty() && r.decodeValue("absent").isNull() &&
                 !r.contains("absent") && r.contains("text");
            return true;
        }
        // Not written by encode, so a true value can only come from decode having run on the copy.
        bool ok = false;
    };
    platform::ArchiveRegistry::shared().registerClass<Probe>("Probe");
    auto back = std::dynamic_pointer_cast<Probe>(
        platform::unarchiveObject(platform::archiveObject(std::make_shared<Probe>())));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->ok);
}

TEST_F(ArchiveTest, BadArchivesFailWithAReason) {
    auto good = platform::archiveObject(makeGame(2));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<void()> before;
    };
    auto withVersion = good;
    // Index 4 is the version byte, right after the four signature bytes; index 5 starts the object
    // count.
    withVersion[4] = 99;
    auto trailing = good;
    trailing.push_back(0);
    auto badStatus = makeGame(2);
    badStatus->turns[0]->status = 9;
    // The root's reference (its last byte, object 0) moved to one past the last record.
    auto pastTheEnd = good;
    // makeGame(2) gives a game, a player and two turns, so the count is 4 and the valid references
    // are 0 to 3. Writing 4 into the last byte points one past the end. Both assertions guard this
    // patch: a longer count or another root would make it change something else.
    ASSERT_LT(good[5], 0x80) << "an object count of one byte";
    ASSERT_EQ(good.back(), 0);
    pastTheEnd.back() = good[5];
    std::vector<Case> cases = {
        {"empty", {}, nullptr},
        {"not an archive", {'h', 'e', 'l', 'l', 'o'}, nullptr},
        {"future version", withVersion, nullptr},
        {"trailing bytes", trailing, nullptr},
        {"a plain value", platform::archiveValue(PlistValue(3)), nullptr},
        {"unknown class", good, [] { platform::ArchiveRegistry::shared().clear(); }},
        {"object refuses itself", platform::archiveObject(badStatus), nullptr},
        {"a reference one past the last record", pastTheEnd, nullptr},
    };
    for (auto& c : cases) {
        // The "unknown class" case empties the registry. Without filling it again, the cases after
        // it would fail for that reason and prove nothing about their own.
        SetUp();
        if (c.before) {
            c.before();
        }
        std::string error;
        EXPECT_FALSE(platform::unarchiveObject(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    SetUp();
    EXPECT_FALSE(platform::unarchiveValue(good)) << "an object archive is no plain value";
}

// Archive bytes written by hand, for what no writer makes.
struct Bytes {
    std::vector<uint8_t> b{'V', 'L', 'M', 'A', 1};
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Writes seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes
    // 0xac, 0x02. Zero still takes one byte, from the push after the loop.
    Bytes& var(uint64_t v) {
        for (; v >= 0x80; v >>= 7)
            b.push_back(static_cast<uint8_t>((v & 0x7f) | 0x80));
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& str(std::string_view s) {
        var(s.size());
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// One "Probe" object whose keys are `extraKeys` integers k0, k1, ... and then `last` (a key and
// an integer node), read as the root.
std::vector<uint8_t> objectWithKeys(int extraKeys, std::string_view last = {}) {
    Bytes a;
    // One object record: its class name, the number of keys, then the keys. The name has to be one
    // that SetUp registers, and TGame's decode accepts a record with none of its own keys.
    a.var(1).str("KlondikeGame").var(static_cast<uint64_t>(extraKeys) + (last.empty() ? 0 : 1));
    for (int i = 0; i < extraKeys; ++i)
        a.str("k" + std::to_string(i)).u8(3).var(2);
    if (!last.empty())
        a.str(last).u8(3).var(2);
    a.u8(10).var(0);  // the root: object 0
    return a.b;
}

// The reader's cost is bounded by the bytes it reads: counts stand for no more than the bytes
// left, repeated keys are found among many, and an archive far larger than any save, or holding
// more values than one may, is refused with its reason before it is built.
TEST_F(ArchiveTest, BudgetsBoundWhatAnArchiveCosts) {
    // Many keys the reader does not know are read past; one repeated among them is found.
    EXPECT_TRUE(platform::unarchiveObject(objectWithKeys(20000)));
    std::string error;
    // k0 to k19999 already include k12345, so the extra key is a duplicate placed far from its
    // first use.
    EXPECT_FALSE(platform::unarchiveObject(objectWithKeys(20000, "k12345"), &error));
    EXPECT_NE(error.find("repeated key"), std::string::npos) << error;

    // An archive with no objects whose root is an array of `claimed` elements, followed by
    // `present` zero bytes, each one a null. The two numbers are separate so that a count can
    // differ from what follows it.
    auto nulls = [](uint64_t claimed, size_t present) {
        Bytes a;
        a.var(0).u8(8).var(claimed);
        a.b.insert(a.b.end(), present, 0);
        return a.b;
    };
    // The array is a value too: with it, `under` nulls make exactly kMaxArchiveNodes, the largest
    // amount that must still be read.
    const size_t under = platform::kMaxArchiveNodes - 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;  // nullptr: read
    };
    const std::vector<Case> cases = {
        {"values up to the budget", nulls(under, under), nullptr},
        {"values past the budget", nulls(under + 2, under + 2), "values and objects"},
        {"an object count past what the bytes hold",
         [] {
             Bytes a;
             a.var(400);
             // Each of the 400 claimed objects gets only two bytes, a name length and one letter.
             // The refusal has to name the object count, not a later failure inside a record.
             for (int i = 0; i < 400; ++i)
                 a.u8(1).u8('P');
             return a.b;
         }(),
         "object count"},
        {"an archive far larger than any save",
         [] {
             Bytes a;
             a.var(0).u8(6).var(platform::kMaxArchiveBytes);
             // The string alone is kMaxArchiveBytes long, so the bytes before it push the archive
             // over the limit. Its length matches its content, which leaves size as the reason for
             // refusal.
             a.b.resize(a.b.size() + platform::kMaxArchiveBytes, 'x');
             return a.b;
         }(),
         "bytes refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto value = platform::unarchiveValue(c.bytes, &why);
        if (c.reason == nullptr) {
            EXPECT_TRUE(value) << why;
        } else {
            EXPECT_FALSE(value);
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
}

TEST_F(ArchiveTest, TruncatedOrDamagedBytesNeverCrash) {
    auto good = platform::archiveObject(makeGame(4));
    // Stops short of the full size: each proper prefix, the empty one included, must be refused.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(platform::unarchiveObject(good.data(), n)) << "truncated to " << n;
    }
    // Every single-byte change either fails cleanly or decodes to something; none may crash.
    for (size_t i = 0; i < good.size(); ++i) {
        // 0x01 alters the lowest bit, 0x80 the bit that tells whether a varint goes on, and 0xff
        // the whole byte. Results are dropped because some changes still give a valid archive.
        for (uint8_t x : {0x01, 0x80, 0xff}) {
            auto bad = good;
            bad[i] ^= x;
            (void)platform::unarchiveObject(bad);
            (void)platform::unarchiveValue(bad);
        }
    }
}

// Each link refers to the next, so the length of the chain is also its depth. 100 links must be
// read and 5000 refused with a reason that mentions the depth.
TEST_F(ArchiveTest, ReferenceChainsTooDeepAreRefused) {
    struct Link : Archivable {
        std::shared_ptr<Link> next;
        std::string archiveClassName() const override { return "Link"; }
        void encode(ArchiveWriter& w) const override { w.encodeObject("next", next); }
        bool decode(ArchiveReader& r) override {
            next = r.decodeObjectOf<Link>("next");
            return true;
        }
    };
    platform::ArchiveRegistry::shared().registerClass<Link>("Link");
    auto make = [](int n) {
        auto head = std::make_shared<Link>();
        auto cur = head;
        for (int i = 1; i < n; ++i) {
            cur->next = std::make_shared<Link>();
            cur = cur->next;
        }
        return head;
    };
    EXPECT_TRUE(platform::unarchiveObject(platform::archiveObject(make(100))));
    std::string error;
    EXPECT_FALSE(platform::unarchiveObject(platform::archiveObject(make(5000)), &error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
}

}  // namespace
