// The built bundle against the checked-in manifest: every name the application loads exists,
// pictures decode at their sizes, sounds decode, the lists the code reads are well formed,
// and the generator writes the same bytes again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
#include "platform/media/AudioPlayer.h"

namespace fs = std::filesystem;

namespace {

// Root of the built bundle, fixed at compile time. The tests below build their paths from it
// directly, so no resource lookup by name takes part.
const fs::path kBundle = VELMORA_BUNDLE_DIR;
// The two ".." steps are resolved relative to the fixtures folder, so moving that folder to
// another depth also moves where the manifest is looked for.
const fs::path kSources = fs::path(VELMORA_TEST_FIXTURES) / ".." / ".." / "resources";

// One manifest line. The family only labels failure messages; whether a width was given decides
// how the file is checked.
struct Entry {
    std::string family;
    std::string name;
    int width = 0;  // 0: not a picture
    int height = 0;
};

// Walks the manifest line by line, with each "[...]" header setting the family for the entries
// after it. A manifest that can't be opened gives an empty list and no error, so the caller has to
// check the size.
std::vector<Entry> readManifest() {
    std::ifstream in(kSources / "manifest.txt");
    std::vector<Entry> entries;
    std::string line, family;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // Cuts the first and last characters, so "[felts]" becomes "felts". The closing
            // bracket must be the last character on the line.
            family = line.substr(1, line.size() - 2);
            continue;
        }
        Entry e{family, line};
        // The first space ends the name, so a file name in the manifest can't contain one. "a.png
        // 200x290" gives "a.png", 200 and 290.
        const auto space = line.find(' ');
        if (space != std::string::npos) {
            e.name = line.substr(0, space);
            // Text that doesn't start with a number leaves both sizes at 0, and the entry then
            // counts as no picture.
            std::sscanf(line.c_str() + space + 1, "%dx%d", &e.width, &e.height);
        }
        entries.push_back(e);
    }
    return entries;
}

// Reads in binary mode so that byte comparisons hold. A file that can't be opened yields an empty
// string, just like an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const platform::PlistValue* lookup(const platform::PlistValue& dict, const std::string& key) {
    return dict.find(key);
}

TEST(Bundle, EveryManifestNameExistsAndDecodesAtItsSize) {
    const auto entries = readManifest();
    // Without this floor an empty manifest would let the loop run zero times and the test pass.
    ASSERT_GT(entries.size(), 500u) << "manifest not found or truncated under " << kSources;
    for (const Entry& e : entries) {
        const fs::path path = kBundle / e.name;
        SCOPED_TRACE(e.family + ": " + e.name);
        ASSERT_TRUE(fs::exists(path)) << "missing from the bundle";
        // A size in the manifest marks a picture and is tested before the extension. Files that
        // are neither sized nor ".wav" only have to be non-empty.
        if (e.width > 0) {
            auto img = platform::Image::load(path.string());
            ASSERT_TRUE(img) << "does not decode";
            EXPECT_EQ(img->pixelWidth(), e.width);
            EXPECT_EQ(img->pixelHeight(), e.height);
        } else if (e.name.ends_with(".wav")) {
            std::string error;
            auto player = platform::AudioPlayer::fromFile(path.string(), &error);
            ASSERT_TRUE(player) << error;
            EXPECT_GT(player->duration(), 0.005);
            EXPECT_LT(player->duration(), 2.5) << "sound effects stay short";
        } else {
            EXPECT_GT(fs::file_size(path), 0u);
        }
    }
}

TEST(Bundle, CardFacesAreFullSizeRoundedAndDistinctPerStyle) {
    // The face names the playing-card class builds, by style.
    const std::vector<std::string> prefixes = {"", "c", "i", "ii", "e"};
    for (int serial = 1; serial <= 52; ++serial) {
        // Starts afresh for each serial, so the styles of one card are compared with each other,
        // not with other cards. Serial 7 compares 7.png, c7.png, i7.png, ii7.png and e7.png.
        std::set<uint64_t> hashes;
        for (const auto& prefix : prefixes) {
            const std::string name = prefix + std::to_string(serial) + ".png";
            auto img = platform::Image::load((kBundle / name).string());
            ASSERT_TRUE(img) << name;
            // The sizes are fatal checks because the pixel samples below rely on them: (100, 20)
            // is halfway across a 200 wide face.
            ASSERT_EQ(img->pixelWidth(), 200) << name;
            ASSERT_EQ(img->pixelHeight(), 290) << name;
            EXPECT_LT(img->pixelAt(0, 0).alpha, 0.05) << name << ": corners stay clear for the rounded card";
            EXPECT_GT(img->pixelAt(100, 20).alpha, 0.95) << name << ": the face is opaque";
            hashes.insert(img->contentHash());
        }
        // Equal hashes collapse in the set, so two styles with the same picture leave 4 entries
        // instead of 5.
        EXPECT_EQ(hashes.size(), prefixes.size()) << "serial " << serial << " looks the same in two styles";
    }
}

TEST(Bundle, SoundListCoversEveryTitleThePlayersAsk) {
    std::string error;
    auto list = platform::readPropertyListFile(kBundle / "sounds.plist", &error);
    ASSERT_TRUE(list) << error;
    std::vector<std::string> titles = {
        "Card Flip 1", "Card Flip 2", "Click 1",     "Click 2",      "Navigate",    "Negative",
        "Cards Dealt", "Ante Up",     "Coins Small", "Coins Medium", "Coins Large", "Win Sound",
        "Crowd Win",   "Crowd Lose",  "Win1",        "Win2",         "Win3",        "Ting",
        "CoinDrop",    "Spinning",    "Alert",       "Alert4x",      "Heartbeat",   "ClockTick",
        "ClockTock",   "Clink",       "Fish Jump",   "All In",       "Fold",        "Cash Register",
        "Long Alert",  "OutOfTime",   "Time Out",    "Alarm",        "Shuffle"};
    for (int i = 1; i <= 6; ++i)
        titles.push_back("Deal Cards " + std::to_string(i));
    for (int i = 1; i <= 3; ++i)
        titles.push_back("Chip Throw " + std::to_string(i));
    for (int i = 1; i <= 2; ++i)
        titles.push_back("Chip Smash " + std::to_string(i));
    // This series starts at 0 and has no space before the digit, unlike the three above. It brings
    // the list to 56 titles.
    for (int i = 0; i <= 9; ++i)
        titles.push_back("Star" + std::to_string(i));
    std::set<std::string> paths;
    for (const auto& title : titles) {
        SCOPED_TRACE(title);
        const auto* entry = lookup(*list, title);
        ASSERT_TRUE(entry) << "no entry in the sound list";
        const auto* path = lookup(*entry, "path");
        const auto* volume = lookup(*entry, "volume");
        // Tests the pointer, then the type, then the content; the short circuit keeps a missing
        // key from being dereferenced.
        ASSERT_TRUE(path && path->asString() && !path->asString()->empty());
        ASSERT_TRUE(volume && volume->toDouble());
        EXPECT_GT(*volume->toDouble(), 0.0);
        EXPECT_LE(*volume->toDouble(), 1.0);
        EXPECT_TRUE(fs::exists(kBundle / *path->asString())) << *path->asString();
        paths.insert(*path->asString());
    }
    // This also requires the title list itself to be free of repeats: a title entered twice adds
    // no new path and fails the check.
    EXPECT_EQ(paths.size(), titles.size()) << "two titles share one file";
}

TEST(Bundle, ComputerPlayerListHasSixteenDistinctIndices) {
    std::string error;
    auto list = platform::readPropertyListFile(kBundle / "AIList.plist", &error);
    ASSERT_TRUE(list && list->asDictionary()) << error;
    std::set<int64_t> indices;
    for (const auto& [key, entry] : *list->asDictionary()) {
        SCOPED_TRACE(key);
        const auto* index = lookup(entry, "Index");
        const auto* name = lookup(entry, "Name");
        const auto* bluff = lookup(entry, "Bluff");
        ASSERT_TRUE(index && index->asInteger());
        ASSERT_TRUE(name && name->asString() && !name->asString()->empty());
        ASSERT_TRUE(bluff && bluff->toDouble());
        EXPECT_GE(*bluff->toDouble(), 0.0);
        EXPECT_LE(*bluff->toDouble(), 1.0);
        indices.insert(*index->asInteger());
        // Each computer player has a picture "vl%d.png" with its index + 1.
        EXPECT_TRUE(fs::exists(kBundle / ("vl" + std::to_string(*index->asInteger() + 1) + ".png")));
    }
    // Fatal because the next two lines dereference the ends of the set, which must not be empty.
    // Sixteen distinct integers with smallest 0 and largest 15 can only be 0 to 15 without a gap.
    ASSERT_EQ(indices.size(), 16u);
    EXPECT_EQ(*indices.begin(), 0);
    EXPECT_EQ(*indices.rbegin(), 15);
}

TEST(Bundle, LadyLuckReasonsAreSeventeenFormatsWithOneAmount) {
    std::string error;
    auto list = platform::readPropertyListFile(kBundle / "outOfJail.plist", &error);
    ASSERT_TRUE(list) << error;
    const auto* reasons = lookup(*list, "Reasons");
    ASSERT_TRUE(reasons && reasons->asArray());
    // One reason per base amount of the payout table.
    ASSERT_EQ(reasons->asArray()->size(), 17u);
    for (const auto& r : *reasons->asArray()) {
        ASSERT_TRUE(r.asString());
        const std::string& text = *r.asString();
        // Used as a format: exactly one "%@" and no other conversion.
        EXPECT_EQ(std::count(text.begin(), text.end(), '%'), 1) << text;
        // With the count of one above, this proves that the single percent sign belongs to "%@";
        // even an escaped "%%" would fail the count.
        EXPECT_NE(text.find("%@"), std::string::npos) << text;
    }
}

TEST(Bundle, MoviePlaceholdersNameAPreviewInTheBundle) {
    for (const char* movie :
         {"Midnight_Beach2.m4v", "forest-loop.mp4", "fireflies-loop.mp4", "holidays.mp4"}) {
        const std::string text = readFile(kBundle / movie);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        ASSERT_EQ(text.rfind("VELMORA-MOVIE-PLACEHOLDER 1\n", 0), 0u) << movie;
        const auto at = text.find("preview: ");
        ASSERT_NE(at, std::string::npos) << movie;
        // 9 is the length of "preview: ". Everything up to the end of the file is taken, so the
        // preview must be the last entry in the placeholder.
        std::string preview = text.substr(at + 9);
        // Strips trailing newlines. If nothing else is left, npos + 1 wraps to 0 and the whole
        // string is erased.
        preview.erase(preview.find_last_not_of("\n") + 1);
        EXPECT_TRUE(platform::Image::load((kBundle / preview).string())) << movie << " -> " << preview;
    }
}

// Runs the generator again into a temporary folder and compares every file byte for byte
// with the bundle: the build must be reproducible. Fonts and noise are both exercised.
TEST(Bundle, GeneratorWritesTheSameBytesAgain) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array, and
    // the path is taken only after the call.
    char templ[] = "/tmp/velmora-resgen-XXXXXX";
    ASSERT_TRUE(mkdtemp(templ));
    const fs::path dir = templ;
    for (const char* family : {"felts", "sounds"}) {
        // The single quotes keep paths with spaces in one piece. The variable in front applies to
        // this command alone and silences the leak sanitizer's list of matched suppressions.
        const std::string cmd = std::string("LSAN_OPTIONS=print_suppressions=0 '") + VELMORA_RESGEN + "' " +
                                family + " '" + dir.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    int compared = 0;
    // Goes through what the generator just wrote, not through the bundle, so files of other
    // families are left out.
    for (const auto& file : fs::directory_iterator(dir)) {
        const std::string name = file.path().filename().string();
        EXPECT_EQ(readFile(file.path()), readFile(kBundle / name)) << name << " differs between two runs";
        ++compared;
    }
    // Keeps the test from passing when the generator succeeds but writes few files or none.
    EXPECT_GT(compared, 90);
    fs::remove_all(dir);
}

}  // namespace
