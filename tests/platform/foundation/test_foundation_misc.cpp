/*
 * Tests the small foundation services one by one: delayed launch work, random sources, paths,
 * bounded file reading, device profiles, number formatting, MD5, calendar days and assertions.
 * Several of them keep state for the whole process, such as the launch queue, the shared paths and
 * the calendar offset, so the tests that change it set it up first and put it back at the end.
 * Time is driven by a virtual clock that moves only when a test advances it, which makes delays
 * exact. Most of the other checks run through tables of inputs and expected results.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

// Work that waits for the first frame runs its delay after that frame, whether it was asked for
// before the frame was shown or after; never at once, and once.
TEST(Launch, AfterTheFirstFrameRunsItsDelayAfterThatFrameWhenAskedBeforeOrAfter) {
    platform::ScopedVirtualClock clock;
    platform::Launch::reset();
    std::vector<std::string> ran;
    platform::Launch::afterFirstFrame(0.5, [&] { ran.push_back("asked before"); });
    // The frame is shown at second 1, so the 0.5 delay counts from there and is due at 1.5, not at
    // 0.5. The work asked for afterwards is due at 1.2. The steps below stop at 1.15, 1.25 and
    // 1.55, which is why the later request runs first.
    clock.advance(1);
    EXPECT_TRUE(ran.empty()) << "no frame yet";
    platform::Launch::firstFrameShown();
    platform::Launch::afterFirstFrame(0.2, [&] { ran.push_back("asked after"); });
    EXPECT_TRUE(ran.empty()) << "not at once";
    clock.advance(0.15);
    EXPECT_TRUE(ran.empty());
    clock.advance(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"asked after"}));
    clock.advance(0.3);
    EXPECT_EQ(ran, (std::vector<std::string>{"asked after", "asked before"}));
    platform::Launch::firstFrameShown();  // a later frame runs nothing again
    clock.advance(1);
    EXPECT_EQ(ran.size(), 2u);

    // Without a delay: on the next turn, due at once (a host runs what is due right after its
    // first frame), in the order asked, never inside the frame's own call.
    platform::Launch::reset();
    ran.clear();
    platform::Launch::afterFirstFrame(0, [&] { ran.push_back("first"); });
    platform::Launch::afterFirstFrame(0, [&] { ran.push_back("second"); });
    platform::Launch::firstFrameShown();
    platform::Launch::afterFirstFrame(0, [&] { ran.push_back("third"); });
    EXPECT_TRUE(ran.empty()) << "not inside the frame";
    // Advancing by zero moves no time but runs what is already due.
    clock.advance(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    // The queued work refers to local variables of this test, so nothing may stay behind in the
    // shared queue.
    platform::Launch::reset();
}

TEST(Random, DrawStreamMatchesTheCLibrarySequence) {
    // The seeds include zero and values with the top bit set, where signed and unsigned handling
    // of a seed could differ.
    for (uint32_t seed : {0u, 1u, 2u, 12345u, 0x7fffffffu, 0x80000001u, 0xffffffffu}) {
        ::srandom(seed);
        platform::RandomSource source(seed);
        for (int i = 0; i < 1000; ++i) {
            // random() keeps one state for the whole process, so both sequences must be drawn in
            // step with no other draw in between. Its results stay below 2^31, so the cast loses
            // nothing.
            ASSERT_EQ(source.next(), static_cast<int32_t>(::random())) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(Random, ShuffleSourceIsReproducibleAndBounded) {
    platform::ShuffleSource a(42), b(42), c(43);
    std::vector<uint32_t> sa, sb, sc;
    for (int i = 0; i < 16; ++i) {
        sa.push_back(a.next());
        sb.push_back(b.next());
        sc.push_back(c.next());
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
    std::set<uint32_t> seen;
    // 2000 draws over 52 values give each about 38 hits, so a value that is not seen points to a
    // gap in the range. The seed is fixed, so the outcome is the same in each run.
    for (int i = 0; i < 2000; ++i) {
        uint32_t v = a.below(52);
        ASSERT_LT(v, 52u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 52u);
    // An empty range has no valid draw; the answer is 0 and not a division by zero.
    EXPECT_EQ(a.below(0), 0u);
}

TEST(Paths, ResourcesStayInsideTheBundle) {
    platform::Paths paths;
    paths.setBundleDir("/bundle");
    paths.setDataDir("/data");
    EXPECT_EQ(paths.resource("cards/back.png"), std::filesystem::path("/bundle/cards/back.png"));
    // Besides absolute paths and ones that climb out, the empty name and "a/.." are refused: they
    // do not leave the folder but name the folder itself.
    for (const char* bad : {"", "/etc/passwd", "../secret", "cards/../../x", "a/.."}) {
        EXPECT_FALSE(paths.resource(bad)) << bad;
        EXPECT_FALSE(paths.document(bad)) << bad;
    }
    EXPECT_EQ(paths.document("custom.png"), std::filesystem::path("/data/Documents/custom.png"));
    EXPECT_EQ(paths.preferencesFile(), std::filesystem::path("/data/Preferences.plist"));
}

TEST(Paths, EnvironmentOverridesTheDefaults) {
    TempDir dir;
    ::setenv("VELMORA_DATA_DIR", (dir / "data").c_str(), 1);
    ::setenv("VELMORA_BUNDLE_DIR", (dir / "bundle").c_str(), 1);
    // The shared paths are dropped after the variables are set, so that the next call to shared()
    // takes its folders from them.
    platform::Paths::reset();
    EXPECT_EQ(platform::Paths::shared().dataDir(), dir / "data");
    EXPECT_EQ(platform::Paths::shared().bundleDir(), dir / "bundle");
    // Only the name of the data folder exists so far; this call must create it together with
    // Documents inside.
    EXPECT_TRUE(platform::Paths::shared().ensureDataDirs());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data/Documents"));
    std::filesystem::create_directories(dir / "bundle");
    std::ofstream(dir / "bundle/sounds.plist") << "<plist><dict/></plist>";
    EXPECT_TRUE(platform::Paths::shared().existingResource("sounds", "plist"));
    EXPECT_FALSE(platform::Paths::shared().existingResource("missing", "plist"));
    ::unsetenv("VELMORA_DATA_DIR");
    ::unsetenv("VELMORA_BUNDLE_DIR");
    // Without this, later tests would go on using folders that are deleted along with dir.
    platform::Paths::reset();
}

// The one bounded reader (the settings, the saved game, the pictures): a file that grows while it is
// read is refused at one byte past the bound, and the caller's buffer is never asked for more; a
// file whose length is past the bound is refused unread; the caller's look at the opened file may
// refuse it before a byte is read.
TEST(Files, TheBoundedReaderHoldsItsBoundWhateverTheFileDoes) {
    TempDir dir;
    const auto file = dir / "grows";
    constexpr std::uintmax_t kBound = 200'000;
    struct Case {
        const char* what;
        size_t length;    // at opening
        size_t appended;  // while it is read (after the look)
        bool refusedByLook;
        platform::ReadRefusal refusal;
    };
    const Case cases[] = {
        {"grows past the bound while read", 1000, 4 * kBound, false, platform::ReadRefusal::TooLarge},
        {"longer than the bound at opening", kBound + 1, 0, false, platform::ReadRefusal::TooLarge},
        {"refused by the caller's look", 1000, 0, true, platform::ReadRefusal::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before it is opened for reading.
        std::ofstream(file, std::ios::trunc) << std::string(c.length, 'a');
        std::vector<char> bytes;
        size_t largest = 0;
        bool looked = false;
        const auto read = platform::readRegularFileInto(
            file, kBound,
            [&](size_t size) {
                // The reader asks for room through this callback, perhaps more than once. resize
                // keeps what was read so far but may move it, so the current address is returned
                // each time.
                largest = std::max(largest, size);
                bytes.resize(size);
                return bytes.data();
            },
            [&](int, const struct stat&) -> std::optional<std::string> {
                looked = true;
                // The look happens after the file is opened and before it is read, so growth here
                // comes too late for a check of the length. In the first case 1000 bytes become
                // 801,000 against a bound of 200,000.
                std::ofstream(file, std::ios::app) << std::string(c.appended, 'b');
                if (c.refusedByLook)
                    return std::string("not wanted");
                return std::nullopt;
            });
        EXPECT_FALSE(read);
        EXPECT_EQ(read.refusal, c.refusal) << read.error;
        // The one byte above the bound is what lets the reader tell a file of exactly the bound
        // from a longer one.
        EXPECT_LE(largest, kBound + 1);
        // The file of 200,001 bytes is refused by its length alone, so the callback must not have
        // run.
        EXPECT_EQ(looked, c.length <= kBound) << "a file past its bound at opening is not looked at";
    }
    std::ofstream(file, std::ios::trunc) << "whole";
    const auto whole = platform::readRegularFile(file, kBound);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole.bytes, "whole");
}

TEST(DeviceProfile, PresetsAndOptions) {
    auto tablet = platform::DeviceProfile::preset("tablet");
    ASSERT_TRUE(tablet);
    EXPECT_TRUE(tablet->isTablet());
    auto notched = platform::DeviceProfile::notchedPhone();
    EXPECT_GT(notched.topSafeInset, 24);
    EXPECT_NE(notched.machine.find("iPhone13"), std::string::npos);

    platform::DeviceProfile p;
    std::string error;
    EXPECT_TRUE(p.applyOption("screen", "320x568", &error));
    EXPECT_TRUE(p.applyOption("orientation", "landscape-right", &error));
    EXPECT_TRUE(p.applyOption("idiom", "none", &error));
    EXPECT_TRUE(p.applyOption("machine", "iPhone10,3", &error));
    // The screen is stored as 320 by 568 in portrait; on its side the bounds are swapped, so the
    // width is 568.
    EXPECT_EQ(p.boundsWidth(), 568);
    EXPECT_EQ(p.idiom, platform::Idiom::Unspecified);
    EXPECT_EQ(p.machine, "iPhone10,3");
    // Each entry is wrong in its own way: a missing height, a hexadecimal number, letters, a
    // negative or non-finite number, an unknown choice, an unknown option name.
    struct Bad {
        const char* name;
        const char* value;
    } bad[] = {{"screen", "320"}, {"screen", "0x10"},  {"screen", "axb"},           {"scale", "-1"},
               {"scale", "nan"},  {"top-inset", "-3"}, {"orientation", "sideways"}, {"device", "watch"},
               {"colour", "red"}};
    for (const auto& b : bad) {
        // Clearing the text first makes sure that the message checked below comes from this option
        // and not from the one before.
        error.clear();
        EXPECT_FALSE(p.applyOption(b.name, b.value, &error)) << b.name << "=" << b.value;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(p.screenWidth, 320);  // refused options change nothing
}

// A resized window's sides in the current orientation: the bounds read them back, and the screen
// keeps them as its portrait sides (swapped on its side).
TEST(DeviceProfile, BoundsSizeIsKeptAsThePortraitSides) {
    using platform::Orientation;
    struct Case {
        Orientation orientation;
        double width, height;              // the window, in points
        double screenWidth, screenHeight;  // kept as the portrait sides
    } cases[] = {
        {Orientation::Portrait, 400, 700, 400, 700},
        {Orientation::PortraitUpsideDown, 400, 700, 400, 700},
        {Orientation::LandscapeLeft, 1280, 720, 720, 1280},
        {Orientation::LandscapeRight, 900, 500, 500, 900},
    };
    for (const Case& c : cases) {
        platform::DeviceProfile p = platform::DeviceProfile::tablet();
        // The orientation has to be set before the size, because setBoundsSize decides by it which
        // side is the portrait width.
        p.orientation = c.orientation;
        p.setBoundsSize(c.width, c.height);
        SCOPED_TRACE(static_cast<int>(c.orientation));
        EXPECT_EQ(p.boundsWidth(), c.width);
        EXPECT_EQ(p.boundsHeight(), c.height);
        EXPECT_EQ(p.screenWidth, c.screenWidth);
        EXPECT_EQ(p.screenHeight, c.screenHeight);
    }
}

TEST(NumberFormatter, EnglishStyles) {
    using platform::NumberStyle;
    // Halves are judged by the decimal digits. 2.675 is stored slightly below the half, yet counts
    // as a tie and goes to the even 2.68, while 0.125 goes to 0.12. 12.345 as a percentage is
    // 1,234.5 and becomes 1,234%. A small negative that rounds to zero loses its sign, and -1e20
    // is written in digits instead of words.
    struct Case {
        NumberStyle style;
        double value;
        const char* text;
    } cases[] = {
        {NumberStyle::Decimal, 0, "0"},
        {NumberStyle::Decimal, 1234, "1,234"},
        {NumberStyle::Decimal, -1234567, "-1,234,567"},
        {NumberStyle::Decimal, 1234.5678, "1,234.568"},
        {NumberStyle::Decimal, 0.0005, "0"},  // half-even: ties go to the even digit
        {NumberStyle::Decimal, 0.0015, "0.002"},
        {NumberStyle::Decimal, -0.0001, "0"},
        {NumberStyle::Decimal, 999.9996, "1,000"},
        {NumberStyle::Decimal, 1e21, "1,000,000,000,000,000,000,000"},
        {NumberStyle::Currency, 1234, "$1,234.00"},
        {NumberStyle::Currency, 999999, "$999,999.00"},
        {NumberStyle::Currency, -5.5, "-$5.50"},
        {NumberStyle::Currency, 2.675, "$2.68"},
        {NumberStyle::Currency, 0.125, "$0.12"},
        {NumberStyle::Percent, 0.25, "25%"},
        {NumberStyle::Percent, 12.345, "1,234%"},
        {NumberStyle::Scientific, 1234, "1.234E3"},
        {NumberStyle::Scientific, 0.05, "5E-2"},
        {NumberStyle::SpellOut, 1234, "one thousand two hundred thirty-four"},
        {NumberStyle::SpellOut, -15, "minus fifteen"},
        {NumberStyle::SpellOut, 2.5, "two point five"},
        {NumberStyle::SpellOut, 2.99999999, "three"},
        {NumberStyle::SpellOut, 0, "zero"},
        {NumberStyle::SpellOut, -1e20, "-100,000,000,000,000,000,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::NumberFormatter::shared(c.style).format(c.value), c.text) << c.value;
    }
    // A style number outside the known ones gives no text, instead of falling back to some default
    // style.
    EXPECT_FALSE(platform::stringWithNumberStyle(1, 0));
    EXPECT_FALSE(platform::stringWithNumberStyle(1, 6));
    // Comparing the addresses shows that each call hands out the same formatter for a style, not a
    // new one.
    EXPECT_EQ(&platform::NumberFormatter::shared(NumberStyle::Currency),
              &platform::NumberFormatter::shared(NumberStyle::Currency));
}

TEST(NumberFormatter, CurrencyFractionDigitsFollowTheMaximum) {
    platform::NumberFormatter f(platform::NumberStyle::Currency);
    // Currency starts with two digits as both minimum and maximum. A maximum of 0 pulls the
    // minimum down to 0, and raising the maximum again leaves it there, so 1.5 prints as "$1.5"
    // until the minimum is set back to 2.
    f.setMaximumFractionDigits(0);
    EXPECT_EQ(f.format(100), "$100");
    f.setMaximumFractionDigits(2);
    EXPECT_EQ(f.format(1.5), "$1.5");  // lowering the maximum also lowered the minimum
    f.setMinimumFractionDigits(2);
    EXPECT_EQ(f.format(250), "$250.00");
    EXPECT_EQ(f.parse("-$1,234.50"), -1234.5);
    // Parsing must use up the whole text; a valid number at the start is not enough.
    EXPECT_FALSE(f.parse("$12abc"));
    EXPECT_EQ(platform::NumberFormatter(platform::NumberStyle::Percent).parse("25%"), 0.25);
}

TEST(Digest, Md5MatchesTheReferenceVectors) {
    // MD5 adds one marker byte and an 8-byte length and works in blocks of 64. 55 bytes come to
    // exactly 64, while 56 come to 65 and spill into a second block. The 80 digits are longer than
    // one block before any padding.
    struct Case {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},  // padding fits in the last block
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},  // padding needs another block
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::md5Hex(c.text), c.hex) << c.text.size();
    }
}

TEST(Calendar, TodayAndYesterdayFollowTheTimeZoneAndTheVirtualClock) {
    platform::ScopedVirtualClock clock;
    // An hour past midnight UTC, so a zone two hours west is still on the day before and the same
    // moments change from yesterday to today.
    clock.loop().setVirtualWallTime(1767225600 + 3600);  // 2026-01-01 01:00 UTC
    platform::setCalendarUtcOffset(0);
    EXPECT_TRUE(platform::isToday(1767225600));          // midnight UTC, same day
    EXPECT_TRUE(platform::isYesterday(1767225600 - 1));  // one second before
    EXPECT_FALSE(platform::isToday(1767225600 - 1));
    platform::setCalendarUtcOffset(-2 * 3600);  // 23:00 the day before, two hours west
    EXPECT_TRUE(platform::isToday(1767225600 - 1));
    EXPECT_FALSE(platform::isYesterday(1767225600 - 1));
    // Local time is now 23:00 one day later, so the second before midnight UTC, today until now,
    // has become yesterday.
    clock.advance(86400);  // a day of play later
    EXPECT_TRUE(platform::isYesterday(1767225600 - 1));
    // Not-a-number has no day; the answer is a plain 0.
    EXPECT_EQ(platform::calendarDay(NAN), 0);
    // The offset is shared by the whole process, so it is cleared for the tests that follow.
    platform::setCalendarUtcOffset(std::nullopt);
}

TEST(Assert, MessageIsFormattedAndNamesFileAndLine) {
    // While the recorder lives, a failed assertion is counted and the test goes on after it.
    platform::ScopedAssertionRecorder recorder;
    testing::internal::CaptureStderr();
    // Must stay directly above the failing assertion, as it works out that line's number by adding
    // one to its own.
    int line = __LINE__ + 1;
    VELMORA_ASSERT(1 + 1 == 3, "%s forgot to implement -setUpBoard", "KlondikeGame");
    // A condition that holds must not be recorded; the count of 1 below covers both assertions.
    VELMORA_ASSERT(true, "never");
    // Ends the capture before the checks, so that their own failure messages reach the real
    // output.
    std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.last(), "KlondikeGame forgot to implement -setUpBoard");
    EXPECT_NE(printed.find("test_foundation_misc.cpp:" + std::to_string(line)), std::string::npos) << printed;
    EXPECT_NE(printed.find("KlondikeGame forgot to implement -setUpBoard"), std::string::npos);
}

}  // namespace
