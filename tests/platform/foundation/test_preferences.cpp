/*
 * Checks a preferences store against real files in a temporary folder: values set in memory are
 * saved as a property list and read back by a second store on the same path. Registered defaults
 * sit behind stored values and stay out of the file. Damaged files are set aside, leftovers of
 * interrupted saves are removed, and failed saves remain pending. Saves can run directly or
 * through a shared queue, which has to be waited on before the file is inspected.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/SaveQueue.h"
#include "tests/platform/foundation/TempDir.h"

using platform::PlistValue;
using platform::Preferences;

namespace {

// GoogleTest builds a new fixture for each test, so tests do not share these members. The path is
// computed from dir_, which therefore has to be declared first.
class PreferencesTest : public ::testing::Test {
  protected:
    TempDir dir_;
    std::filesystem::path file_ = dir_ / "Preferences.plist";

    // Binary mode keeps the bytes exactly as given, and the temporary stream closes at the end of
    // the statement, so the file is complete when the call returns.
    void writeRaw(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
};

TEST_F(PreferencesTest, ValuesSurviveARestart) {
    {
        // This store lives in an inner block and is gone before the second one loads, so the later
        // reads depend on the file.
        Preferences prefs(file_);
        EXPECT_EQ(prefs.load(), Preferences::LoadResult::Missing);
        prefs.setBool("menuAtTop", true);
        prefs.setInt("currentVersion", 103);
        // Larger than the 32-bit maximum of 2147483647, so it tells the 64-bit read from the
        // 32-bit one below.
        prefs.setInt("startingMoney", int64_t{5000000000});
        prefs.setDouble("volume", 0.25);
        prefs.setString("name", "Ann");
        prefs.setData("currentGame", {1, 2, 3});
        prefs.set("list", PlistValue::Array{1, "x"});
        prefs.set("dict", PlistValue::Dictionary{{"k", 2}});
        prefs.setInt("gone", 1);
        prefs.remove("gone");
        ASSERT_TRUE(prefs.synchronize()) << prefs.lastError();
    }
    Preferences prefs(file_);
    ASSERT_EQ(prefs.load(), Preferences::LoadResult::Loaded);
    EXPECT_TRUE(prefs.boolForKey("menuAtTop"));
    EXPECT_EQ(prefs.intForKey("currentVersion"), 103);
    EXPECT_EQ(prefs.int64ForKey("startingMoney"), 5000000000);
    EXPECT_EQ(prefs.intForKey("startingMoney"), INT32_MAX);  // a 32-bit read saturates
    EXPECT_DOUBLE_EQ(prefs.doubleForKey("volume"), 0.25);
    EXPECT_EQ(prefs.stringForKey("name"), "Ann");
    EXPECT_EQ(prefs.dataForKey("currentGame"), (PlistValue::Data{1, 2, 3}));
    EXPECT_EQ(prefs.arrayForKey("list")->size(), 2u);
    EXPECT_EQ(prefs.dictionaryForKey("dict")->at("k"), PlistValue(2));
    EXPECT_FALSE(prefs.contains("gone"));
}

TEST_F(PreferencesTest, AbsentIsDistinctFromZeroAndDefaultsAreNeverWritten) {
    Preferences prefs(file_);
    prefs.load();
    prefs.registerDefaults({{"wallpaperChoice", 1}, {"currentGameNumber", 1}});
    EXPECT_FALSE(prefs.contains("badgesOn"));
    EXPECT_FALSE(prefs.boolForKey("badgesOn"));
    EXPECT_TRUE(prefs.object("badgesOn").isNull());
    // Reading gave false even before this line; storing false changes what contains reports, not
    // what boolForKey returns.
    prefs.setBool("badgesOn", false);
    EXPECT_TRUE(prefs.contains("badgesOn"));

    EXPECT_EQ(prefs.intForKey("wallpaperChoice"), 1);
    prefs.setInt("wallpaperChoice", 0);
    EXPECT_EQ(prefs.intForKey("wallpaperChoice"), 0);  // a stored 0 hides the default
    prefs.remove("wallpaperChoice");
    EXPECT_EQ(prefs.intForKey("wallpaperChoice"), 1);
    ASSERT_TRUE(prefs.synchronize());

    // The file is read without a Preferences object, so a default cannot hide what was written.
    // currentGameNumber was registered but never set and must be missing; badgesOn was set to
    // false and must be there.
    auto stored = platform::readPropertyListFile(file_);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("currentGameNumber"), nullptr);
    EXPECT_NE(stored->find("badgesOn"), nullptr);
}

TEST_F(PreferencesTest, TypedReadsConvertNumbersAndRefuseOtherTypes) {
    Preferences prefs(file_);
    prefs.setString("number text", "42");
    prefs.setDouble("real", 3.99);
    prefs.set("list", PlistValue::Array{});
    // Text is parsed and a real loses its fraction, 3.99 becoming 3. A list has no number, so the
    // integer read falls back to 0, while the string and data reads can report that there is no
    // value.
    EXPECT_EQ(prefs.intForKey("number text"), 42);
    EXPECT_EQ(prefs.intForKey("real"), 3);
    EXPECT_EQ(prefs.stringForKey("real"), "3.99");
    EXPECT_EQ(prefs.intForKey("list"), 0);
    EXPECT_FALSE(prefs.stringForKey("list"));
    EXPECT_FALSE(prefs.dataForKey("real"));
}

TEST_F(PreferencesTest, ValuesWithoutAPlistFormAreRefusedAndStoreNothing) {
    Preferences prefs(file_);
    prefs.setInt("keep", 7);
    // A null inside a container is refused, unlike a null passed as the value itself, which
    // removes the key further down.
    EXPECT_FALSE(prefs.set("bad", PlistValue::Array{PlistValue()}));
    EXPECT_FALSE(prefs.set("keep", PlistValue("bell\x07")));
    EXPECT_FALSE(prefs.contains("bad"));
    EXPECT_EQ(prefs.intForKey("keep"), 7);
    // The refused values must leave nothing behind that would make a later save fail.
    EXPECT_TRUE(prefs.synchronize());
    prefs.set("keep", PlistValue());  // a null removes
    EXPECT_FALSE(prefs.contains("keep"));
}

TEST_F(PreferencesTest, CorruptFileIsKeptAsideReportedAndNotOverwritten) {
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>currentGame</key><data>AAEC";
    // A well-formed file far larger than any the application writes is set aside unread.
    const std::string huge =
        "<plist><dict>" + std::string(platform::kMaxPreferencesBytes, ' ') + "</dict></plist>";
    // Three ways to be unusable: cut off in the middle of a value, well formed but with an array
    // at the root instead of a dictionary, and too large, since the padding alone equals the limit
    // and the tags push it over.
    for (const std::string& text : {damaged, std::string("<plist><array/></plist>"), huge}) {
        writeRaw(text);
        Preferences prefs(file_);
        EXPECT_EQ(prefs.load(), Preferences::LoadResult::Corrupt) << text;
        ASSERT_TRUE(prefs.corruptCopy());
        EXPECT_EQ(platform::readFile(*prefs.corruptCopy()), text);
        EXPECT_FALSE(prefs.lastError().empty());
        EXPECT_FALSE(prefs.contains("currentGame"));

        // The store must stay usable after a corrupt load: the new value goes to the original
        // path, and the damaged text survives in the copy.
        prefs.setInt("currentVersion", 103);
        ASSERT_TRUE(prefs.synchronize());
        Preferences again(file_);
        EXPECT_EQ(again.load(), Preferences::LoadResult::Loaded);
        EXPECT_EQ(again.intForKey("currentVersion"), 103);
        std::filesystem::remove(file_);
    }
    // The three rounds leave three copies, because a taken name gets a number instead of being
    // overwritten.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Preferences.plist.corrupt"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Preferences.plist.corrupt-2"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Preferences.plist.corrupt-3"));
}

// A save cut short before its rename leaves "Preferences.plist.tmp-XXXXXX"; the next load removes
// such files, with one line, and nothing else: not a write still in flight (a recent file), not
// a file of another name, a folder or a link.
TEST_F(PreferencesTest, LoadRemovesTheTemporaryFilesOfInterruptedSaves) {
    namespace fs = std::filesystem;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Uses file_ as a staging place and renames it, so all calls must come before the real
    // preferences are written there; a later call would carry them off.
    auto make = [&](const std::string& name, bool aged) {
        writeRaw("<plist><dict/></plist>");
        fs::rename(file_, dir_ / name);
        if (aged)
            fs::last_write_time(dir_ / name, old);
    };
    make("Preferences.plist.tmp-Ab12Cd", true);
    make("Preferences.plist.tmp-zz9ZZ0", true);
    // Each name misses one condition: the first is recent, the second has five characters after
    // the dash instead of six, the third has punctuation among its six, the fourth belongs to
    // another file, and the last is a link.
    const std::vector<std::string> kept = {"Preferences.plist.tmp-Young1", "Preferences.plist.tmp-Ab12C",
                                           "Preferences.plist.tmp-a.b-cd", "Other.plist.tmp-Ab12Cd",
                                           "Preferences.plist.tmp-Linked"};
    make(kept[0], false);
    make(kept[1], true);
    make(kept[2], true);
    make(kept[3], true);
    fs::create_symlink(dir_ / kept[3], dir_ / kept[4]);
    // Ages the link itself by an hour. A call that followed it would change its target instead,
    // and the link could then be spared for being recent rather than for being a link.
    const timespec aged[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / kept[4]).c_str(), aged, AT_SYMLINK_NOFOLLOW), 0);
    fs::create_directory(dir_ / "Preferences.plist.tmp-Folder");
    fs::last_write_time(dir_ / "Preferences.plist.tmp-Folder", old);
    writeRaw("<plist><dict><key>a</key><integer>1</integer></dict></plist>");

    ::testing::internal::CaptureStderr();
    Preferences prefs(file_);
    EXPECT_EQ(prefs.load(), Preferences::LoadResult::Loaded);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("removed 2 temporary file(s)"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir_ / "Preferences.plist.tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(dir_ / "Preferences.plist.tmp-zz9ZZ0"));
    // symlink_status looks at the link without following it, so this proves that the entry itself
    // is still there.
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / name))) << name;
    EXPECT_TRUE(fs::is_directory(dir_ / "Preferences.plist.tmp-Folder"));
    EXPECT_EQ(prefs.intForKey("a"), 1);
}

TEST_F(PreferencesTest, FailedWriteIsReportedAndKeepsChangesForLater) {
    // A directory where the file should go makes the final rename fail, whatever the user's privileges.
    std::filesystem::create_directories(file_);
    Preferences prefs(file_);
    prefs.setInt("a", 1);
    EXPECT_FALSE(prefs.synchronize());
    EXPECT_FALSE(prefs.lastError().empty());
    // The folder blocking the path is the one expected entry; a temporary file left behind would
    // make it two.
    int leftovers = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_.path())) {
        ++leftovers;
    }
    EXPECT_EQ(leftovers, 1) << "the temporary file was not cleaned up";
    std::filesystem::remove(file_);
    // No setter runs between the two attempts, so this succeeds in storing the value only if the
    // failed save left the change pending.
    EXPECT_TRUE(prefs.synchronize());
    Preferences again(file_);
    again.load();
    EXPECT_EQ(again.intForKey("a"), 1);
}

// A save off the caller's way (synchronizeSoon) lands on disk in the order asked and once waited
// for is there; one that fails is written again by the next save, changed or not. Settings larger
// than a launch reads are never written: the file on disk stays.
TEST_F(PreferencesTest, SavesOffTheCallersWayLandInOrderAndFailuresAreWrittenAgain) {
    auto& queue = platform::SaveQueue::shared();
    Preferences prefs(file_);
    for (int i = 1; i <= 20; ++i) {
        prefs.setInt("n", i);
        prefs.synchronizeSoon();
    }
    // Queued saves may still be running when the loop ends; reading before this wait could find an
    // older number or no file.
    queue.waitUntilDone();
    Preferences read(file_);
    read.load();
    EXPECT_EQ(read.intForKey("n"), 20) << "the last save wins";

    // The file's place taken by a folder: the save fails, and the next one, with nothing changed,
    // writes again once the place is free.
    std::filesystem::remove(file_);
    std::filesystem::create_directories(file_);
    prefs.setInt("n", 21);
    prefs.synchronizeSoon();
    queue.waitUntilDone();
    std::filesystem::remove(file_);
    // Nothing has changed since the failed save, yet 21 is still not on disk, so the store must
    // not treat itself as already saved.
    prefs.synchronizeSoon();
    queue.waitUntilDone();
    read.load();
    EXPECT_EQ(read.intForKey("n"), 21);

    // More than a launch reads: refused by both writers, the last file kept.
    prefs.setData("big", PlistValue::Data(platform::kMaxPreferencesBytes, 7));
    // The raw bytes already equal the limit, and base64 in the file turns every three bytes into
    // four characters, so the text is well over it.
    EXPECT_FALSE(prefs.synchronize());
    EXPECT_NE(prefs.lastError().find("a launch reads"), std::string::npos) << prefs.lastError();
    prefs.synchronizeSoon();
    queue.waitUntilDone();
    // Loading again replaces what this store held in memory, so the checks below describe the file
    // after both refusals.
    read.load();
    EXPECT_EQ(read.loadResult(), Preferences::LoadResult::Loaded);
    EXPECT_EQ(read.intForKey("n"), 21);
    EXPECT_FALSE(read.contains("big"));
}

TEST_F(PreferencesTest, StandardStoreLivesInTheDataFolderAndReloadsAfterReset) {
    // The folder is set before the reset, so that the standard store is next created on the new
    // path.
    platform::Paths::shared().setDataDir(dir_.path());
    Preferences::resetStandard();
    Preferences::standard().setInt("gameScale", 2);
    ASSERT_TRUE(Preferences::standard().synchronize());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Preferences.plist"));
    // Dropping the shared store discards its memory, so the 2 read next has to come from disk.
    Preferences::resetStandard();
    EXPECT_EQ(Preferences::standard().intForKey("gameScale"), 2);
    // Both the store and the paths are process-wide; resetting them keeps later tests from
    // inheriting this folder.
    Preferences::resetStandard();
    platform::Paths::reset();
}

}  // namespace
