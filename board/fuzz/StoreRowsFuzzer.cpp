// The store's rows as the board reads them: the input is a store seed (a property list of class
// name -> array of field dictionaries), a fresh store is made from it in a temporary folder, and
// the board's queries (configuration, winnable counts and deals, daily and friend challenges, best
// scores) are answered and each reply's fields read the way the board reads them: integers,
// texts, and deals as data or text through decodeDeal. Any row must read as a value or as absent.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/DealCompression.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"

namespace {

// A folder of its own, emptied for each input and removed at exit.
const std::filesystem::path& folder() {
    static const struct Folder {
        std::filesystem::path path;
        Folder() {
            char tmpl[] = "/tmp/velmora-fuzz-store-XXXXXX";
            if (const char* made = mkdtemp(tmpl))
                path = made;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } dir;
    return dir.path;
}

// A "gameWin" or "board" field as the board decodes it: data, or text for plain-text deals.
void readDeal(const platform::PlistValue* value) {
    if (!value)
        return;
    if (auto data = value->asData())
        (void)decodeDeal(*data);
    else if (auto text = value->asString())
        (void)decodeDeal(std::vector<uint8_t>(text->begin(), text->end()));
}

void readFields(const platform::StoreObject& object, const std::vector<std::string>& ints,
                const std::vector<std::string>& texts, const std::vector<std::string>& deals) {
    for (const auto& key : ints)
        (void)object.intForKey(key);
    for (const auto& key : texts)
        (void)object.stringForKey(key);
    for (const auto& key : deals)
        readDeal(object.get(key));
    for (const auto& [key, value] : object.fields())
        (void)value.toInt64();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::ScopedVirtualClock clock;
    // Without a folder of its own (no temporary folder could be made) there is nowhere to build the
    // store: nothing else is ever emptied in its place.
    if (folder().empty())
        return 0;
    const std::filesystem::path seed = folder() / "seed.plist";
    const std::filesystem::path file = folder() / "store.sqlite";
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    {
        std::ofstream out(seed, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::ObjectStore store;
    if (!store.open(file, platform::ServiceSettings::defaults(), seed))
        return 0;
    std::optional<platform::StoreError> error;
    if (auto config = store.getFirst(platform::StoreQuery(platform::ObjectStore::kConfigClass), &error))
        readFields(*config, {"motd", "win_limit", "version"}, {"motd_vmplus"}, {});
    if (auto counts = store.getFirst(platform::StoreQuery("winnableCounts"), &error))
        for (int n = 0; n < 83; ++n)
            readFields(*counts, {"winnable" + std::to_string(n), "needData" + std::to_string(n)}, {}, {});
    for (int n : {0, 3, 20})
        for (const auto& row :
             store.find(platform::StoreQuery("winnable" + std::to_string(n)).limit(20), &error))
            readFields(row, {}, {}, {"gameWin"});
    for (const char* challenges : {"dailyChallenge", "challengeGames"})
        for (const auto& row : store.find(platform::StoreQuery(challenges).limit(20), &error))
            readFields(row, {"gameNumber", "gameScore", "gameMoves", "gameTime", "status"},
                       {"challengeID", "name"}, {"board", "gameWin"});
    for (const char* scores : {"scoreData", "bestWorldScore_3", "bestTodaydScore_3"})
        for (const auto& row : store.find(platform::StoreQuery(scores).limit(20), &error))
            readFields(row, {"scoreData", "gameNumber", "gameScore"}, {"name"}, {});
    store.close();
    return 0;
}
