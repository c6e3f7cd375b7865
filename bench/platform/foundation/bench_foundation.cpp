// Speed of the foundation paths the game hits often: saving a game with a long undo history (and
// reading one that holds many unknown keys), settings files, and the run loop's delayed work; and the XML
// reader on one tag with many attributes beside the same attributes spread one per tag (its reference: both
// must grow linearly).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Archive.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/XmlEvents.h"

namespace {

struct Turn : platform::Archivable {
    std::string state = std::string(52 * 9 + 2, '-');
    int32_t score = 0;
    std::string archiveClassName() const override { return "Turn"; }
    void encode(platform::ArchiveWriter& w) const override {
        w.encodeInt32("status", 3);
        w.encodeString("boardState", state);
        w.encodeInt32("score", score);
    }
    bool decode(platform::ArchiveReader& r) override {
        state = r.decodeString("boardState").value_or("");
        score = r.decodeInt32("score");
        return true;
    }
};

struct Game : platform::Archivable {
    std::vector<std::shared_ptr<Turn>> turns;
    std::string archiveClassName() const override { return "Game"; }
    void encode(platform::ArchiveWriter& w) const override { w.encodeObjectArray("turns", turns); }
    bool decode(platform::ArchiveReader& r) override {
        turns = r.decodeObjectArray<Turn>("turns");
        return true;
    }
};

std::shared_ptr<Game> makeGame(int turns) {
    auto g = std::make_shared<Game>();
    for (int i = 0; i < turns; ++i) {
        g->turns.push_back(std::make_shared<Turn>());
    }
    return g;
}

void BM_ArchiveGame(benchmark::State& state) {
    auto game = makeGame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::archiveObject(game));
    }
}
BENCHMARK(BM_ArchiveGame)->Arg(500);

void BM_UnarchiveGame(benchmark::State& state) {
    auto& reg = platform::ArchiveRegistry::shared();
    reg.registerClass<Game>("Game");
    reg.registerClass<Turn>("Turn");
    auto bytes = platform::archiveObject(makeGame(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::unarchiveObject(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_UnarchiveGame)->Arg(500)->Arg(2000);

// A saved game whose object holds many keys the reader does not know (a crafted or damaged save),
// beside BM_UnarchiveGame, its reference: per byte both should cost alike, at any count (a reader
// that compares each key with the ones before it grows with the square of the keys).
void BM_UnarchiveExtraKeys(benchmark::State& state) {
    platform::ArchiveRegistry::shared().registerClass<Game>("Game");
    const auto keys = static_cast<uint64_t>(state.range(0));
    std::vector<uint8_t> bytes{'V', 'L', 'M', 'A', 1, 1, 4, 'G', 'a', 'm', 'e'};
    auto varint = [&bytes](uint64_t v) {
        for (; v >= 0x80; v >>= 7)
            bytes.push_back(static_cast<uint8_t>((v & 0x7f) | 0x80));
        bytes.push_back(static_cast<uint8_t>(v));
    };
    varint(keys);
    for (uint64_t i = 0; i < keys; ++i) {
        std::string key(1, 'x');
        key += std::to_string(i);
        varint(key.size());
        bytes.insert(bytes.end(), key.begin(), key.end());
        bytes.push_back(3);  // an integer, 1
        bytes.push_back(2);
    }
    bytes.push_back(10);  // the root: object 0
    bytes.push_back(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::unarchiveObject(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_UnarchiveExtraKeys)->Arg(20000)->Arg(80000);

void BM_PreferencesPlistRoundTrip(benchmark::State& state) {
    platform::PlistValue::Dictionary d;
    for (int i = 0; i < 200; ++i) {
        d["key" + std::to_string(i)] = i % 3 == 0 ? platform::PlistValue(i) : platform::PlistValue("value");
    }
    platform::PlistValue v(d);
    for (auto _ : state) {
        auto text = platform::writePropertyList(v);
        benchmark::DoNotOptimize(platform::readPropertyList(*text));
    }
}
BENCHMARK(BM_PreferencesPlistRoundTrip);

// Many delayed performs pending at once, then run: a board full of cards each with a fitting pass.
void BM_RunLoopPerforms(benchmark::State& state) {
    platform::RunLoop loop;
    loop.useVirtualClock();
    auto target = std::make_shared<int>(0);
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            loop.perform(target, "fit", i, 0.01 * (i % 7), [] {});
        }
        loop.advance(1);
    }
}
BENCHMARK(BM_RunLoopPerforms)->Arg(100)->Arg(1000);

// Cancelling while the loop is not drained: many animations, each the target of its own pending
// end perform, stopped one by one before the loop runs (a saved-game round trip without turns).
// Each cancel should cost about the same however many items are pending.
void BM_RunLoopCancelUndrained(benchmark::State& state) {
    platform::RunLoop loop;
    loop.useVirtualClock();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<int>> records;
    for (int i = 0; i < n; ++i) {
        records.push_back(std::make_shared<int>(i));
    }
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            loop.perform(records[i], "animationDidEnd", {}, 0.25, [] {});
        }
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(loop.cancelPerforms(records[i].get(), "animationDidEnd", {}));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RunLoopCancelUndrained)->Arg(1000)->Arg(13000);

// n attributes in one tag, or (reference) n tags of one attribute each.
std::string xmlWithAttributes(int n, bool oneTag) {
    std::string xml = "<l>";
    if (oneTag)
        xml += "<t";
    for (int i = 0; i < n; ++i) {
        if (!oneTag)
            xml += "<t";
        xml += " a" + std::to_string(i) + "=\"1\"";
        if (!oneTag)
            xml += "/>";
    }
    if (oneTag)
        xml += "/>";
    return xml + "</l>";
}

void readAttributes(benchmark::State& state, bool oneTag) {
    const int n = static_cast<int>(state.range(0));
    const std::string xml = xmlWithAttributes(n, oneTag);
    for (auto _ : state) {
        size_t count = 0;
        auto fault = platform::readXmlStartTags(
            xml, [&count](const platform::XmlStartTag& tag) { count += tag.attributes.size(); });
        benchmark::DoNotOptimize(fault);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

void BM_XmlAttributesInOneTag(benchmark::State& state) {
    readAttributes(state, true);
}
BENCHMARK(BM_XmlAttributesInOneTag)->Arg(5000)->Arg(40000)->Complexity(benchmark::oN);

void BM_XmlAttributesOnePerTag(benchmark::State& state) {
    readAttributes(state, false);
}
BENCHMARK(BM_XmlAttributesOnePerTag)->Arg(5000)->Arg(40000)->Complexity(benchmark::oN);

}  // namespace
