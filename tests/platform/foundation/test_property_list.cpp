/*
 * Tests the property list reader and writer as a pair, in memory and through files, and then the
 * base64, date and number conversions they rely on. A value is written to XML, read back and
 * compared, and values or documents that cannot be represented must fail with a reason. A failed
 * file write has to leave the earlier file in place. Nesting is limited equally on both sides, and
 * the same limit is followed up to the preferences store that reads such files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/foundation/Preferences.h"
#include "platform/foundation/PropertyList.h"
#include "tests/platform/foundation/TempDir.h"

using platform::PlistDate;
using platform::PlistValue;

namespace {

// Gathers values that are easily lost on the way through XML. 9007199254740993 is 2^53 + 1, which
// a double cannot hold, so integers must not pass through one. A bare carriage return would be
// read back as a newline by XML rules, and the spaces around a key or text must survive.
PlistValue sample() {
    PlistValue::Dictionary sound{{"path", "sounds/click.wav"}, {"volume", 0.75}};
    PlistValue::Dictionary root{
        {"bool", true},
        {"no", false},
        {"int", -42},
        {"big", int64_t{9007199254740993}},
        {"real", 0.1},
        {"infinite", INFINITY},
        {"text", "Tom & Jerry <3> \"quoted\" 'apos' caf\xc3\xa9\nline\twith\rcr"},
        {"empty text", ""},
        {"  spaced  ", "  keeps spaces  "},
        {"data", PlistValue::Data{0, 1, 2, 254, 255}},
        {"no data", PlistValue::Data{}},
        {"date", PlistDate{1767225600}},
        {"list", PlistValue::Array{1, "two", PlistValue::Array{}, PlistValue::Dictionary{}}},
        {"Click 1", sound},
    };
    return root;
}

TEST(PropertyList, WritesAndReadsBackEveryKindOfValue) {
    std::string error;
    auto xml = platform::writePropertyList(sample(), &error);
    // Asserts rather than expects, because the result is dereferenced on the next line.
    ASSERT_TRUE(xml) << error;
    auto back = platform::readPropertyList(*xml, &error);
    ASSERT_TRUE(back) << error << "\n" << *xml;
    EXPECT_EQ(*back, sample());
    // Bytes are stable: writing what was read gives the same text.
    EXPECT_EQ(platform::writePropertyList(*back), xml);
}

TEST(PropertyList, FileRoundTripIsAtomicAndLeavesNoTemporaryFiles) {
    TempDir dir;
    // The "nested" folder is not created here, so the write has to make it.
    auto file = dir / "nested/Sample.plist";
    std::string error;
    ASSERT_TRUE(platform::writePropertyListFile(file, sample(), &error)) << error;
    auto back = platform::readPropertyListFile(file, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, sample());
    // Counts what lies beside the finished file; a forgotten temporary would raise this to 2.
    int files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(PropertyList, ValuesWithoutAPlistFormFailTheWriteCleanly) {
    TempDir dir;
    auto file = dir / "kept.plist";
    // Gives the failing writes below something to destroy, so that the last check means something.
    ASSERT_TRUE(platform::writePropertyListFile(file, PlistValue::Dictionary{{"a", 1}}));
    // The key with a NUL is built with an explicit length of 3; from the bare literal the string
    // would stop at "a" and be valid.
    struct Case {
        const char* what;
        PlistValue value;
    } cases[] = {
        {"top-level null", PlistValue()},
        {"null in a dictionary", PlistValue::Dictionary{{"a", 1}, {"b", PlistValue()}}},
        {"null in an array", PlistValue::Array{1, PlistValue()}},
        {"control character", PlistValue("bell\x07")},
        {"NUL in a key", PlistValue::Dictionary{{std::string("a\0b", 3), 1}}},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a message cannot be left over from the one before.
        std::string error;
        EXPECT_FALSE(platform::writePropertyList(c.value, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(platform::writePropertyListFile(file, c.value)) << c.what;
    }
    // The earlier file is untouched.
    EXPECT_EQ(*platform::readPropertyListFile(file), PlistValue(PlistValue::Dictionary{{"a", 1}}));
}

TEST(PropertyList, ReadsHandWrittenFilesLeniently) {
    // Mixes layouts the writer need not produce: blanks and a plus sign around a number, an
    // exponent, base64 split over lines and a repeated key.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>Win Sound</key>
    <dict><key>path</key><string>win.wav</string><key>volume</key><real>1</real></dict>
    <key>count</key>  <integer> +7 </integer>
    <key>negative</key><real>-2.5e3</real>
    <key>when</key><date>2026-03-01T10:20:30Z</date>
    <key>bytes</key><data>
        AAEC
        /w==
    </data>
    <key>count</key><integer>8</integer>
</dict>
</plist>)";
    std::string error;
    auto v = platform::readPropertyList(xml, &error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(*v->find("Win Sound")->find("path"), PlistValue("win.wav"));
    EXPECT_EQ(*v->find("count"), PlistValue(8));  // a repeated key: the last wins
    EXPECT_EQ(*v->find("negative"), PlistValue(-2500.0));
    // 2026 begins at 1767225600; 59 days add 5097600 and 10:20:30 adds 37230, which gives
    // 1772360430.
    EXPECT_EQ(v->find("when")->asDate()->secondsSince1970, 1772360430.0);
    // "AAEC" decodes to 0, 1, 2 and "/w==" to the single byte 255, with the line break and
    // indentation between them ignored.
    EXPECT_EQ(*v->find("bytes"), PlistValue(PlistValue::Data{0, 1, 2, 255}));
}

TEST(PropertyList, MalformedDocumentsAreRefusedWithAReason) {
    // Besides broken structure, the list holds well-formed elements with unusable content: an
    // integer of twenty digits that does not fit in 64 bits, a month 13, and base64 that goes on
    // after its padding.
    const char* cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key></dict></plist>",                          // key without value
        "<plist><dict><string>a</string><string>b</string></dict></plist>",  // value without key
        "<plist><integer>12abc</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><date>2026-13-01T00:00:00Z</date></plist>",
        "<plist><data>!!!!</data></plist>",
        "<plist><data>AA=A</data></plist>",
        "<plist><object/></plist>",
        "<plist/>",
        "<plist><true/><false/></plist>",
        "<plist><array><string>unclosed</array></plist>",
    };
    for (const char* xml : cases) {
        std::string error;
        EXPECT_FALSE(platform::readPropertyList(xml, &error)) << xml;
        EXPECT_FALSE(error.empty()) << xml;
    }
    // 5000 opening tags and not one closing tag: the reader must return a failure, not exhaust the
    // stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i) {
        deep += "<array>";
    }
    EXPECT_FALSE(platform::readPropertyList(deep));
}

// Nesting is bounded by our own limit, on reading and on writing, so whatever is written reads back.
// A deeper file is refused with its reason, which is the line its reader logs.
TEST(PropertyList, NestingPastTheLimitIsRefusedOnReadAndWrite) {
    struct Shape {
        const char* name;
        const char* open;
        const char* innermost;
        const char* close;
    };
    const Shape shapes[] = {
        {"arrays", "<array>", "<array/>", "</array>"},
        {"dicts", "<dict><key>k</key>", "<dict/>", "</dict>"},
    };
    const int limit = platform::kMaxPropertyListDepth;
    for (const Shape& shape : shapes) {
        // `levels` values, each inside the one before.
        auto nested = [&](int levels) {
            // Both loops start at 1 because the innermost element is itself a level: nested(3)
            // opens two arrays around "<array/>".
            std::string xml = "<plist>";
            for (int i = 1; i < levels; ++i)
                xml += shape.open;
            xml += shape.innermost;
            for (int i = 1; i < levels; ++i)
                xml += shape.close;
            return xml + "</plist>";
        };
        SCOPED_TRACE(shape.name);
        std::string error;
        EXPECT_TRUE(platform::readPropertyList(nested(limit), &error)) << error;
        EXPECT_FALSE(platform::readPropertyList(nested(limit + 1), &error));
        // The message spells out 64, so changing the depth constant means changing the expected
        // texts in this test too. The line is 1 because the generated XML has no line breaks.
        EXPECT_EQ(error, "values nested deeper than 64 levels on line 1");
    }

    PlistValue deepest = PlistValue::Array{};
    // The empty array counts as level 1 and 63 wraps bring it to 64, the deepest value that may be
    // written.
    for (int level = 1; level < limit; ++level)
        deepest = PlistValue::Array{deepest};
    auto text = platform::writePropertyList(deepest);
    ASSERT_TRUE(text);
    EXPECT_EQ(platform::readPropertyList(*text), deepest);
    TempDir dir;
    const auto file = dir / "deep.plist";
    ASSERT_TRUE(platform::writePropertyListFile(file, deepest));
    std::string error;
    EXPECT_FALSE(platform::writePropertyListFile(file, PlistValue::Array{deepest}, &error));
    // The writer has no source text to point at, so its message lacks the line number the reader
    // adds.
    EXPECT_EQ(error, "values nested deeper than 64 levels");
    EXPECT_EQ(platform::readPropertyListFile(file), deepest) << "the file written before is kept";

    // Read as preferences, the deeper file is kept aside and its one line says why.
    std::string xml = "<plist><dict><key>k</key>";
    // The dictionary is level 1 and the 63 arrays are levels 2 to 64, so the plain true value
    // inside them is the 65th. Scalars count as levels too.
    for (int i = 1; i < limit; ++i)
        xml += "<array>";
    xml += "<true/>";
    for (int i = 1; i < limit; ++i)
        xml += "</array>";
    xml += "</dict></plist>";
    std::ofstream(dir / "Preferences.plist") << xml;
    platform::Preferences prefs(dir / "Preferences.plist");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prefs.load(), platform::Preferences::LoadResult::Corrupt);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[Preferences] damaged preferences file "), std::string::npos) << log;
    EXPECT_NE(log.find(": values nested deeper than 64 levels on line 1; kept as "), std::string::npos)
        << log;
    // Counting newlines proves that the whole report is a single log line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(PropertyList, NumbersConvertAsSettingsReadThem) {
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. A real beyond the 64-bit
    // range is clamped to its end, as casting it directly would be undefined behaviour.
    EXPECT_EQ(PlistValue(true).toInt64(), 1);
    EXPECT_EQ(PlistValue(2.9).toInt64(), 2);
    EXPECT_EQ(PlistValue(-2.9).toInt64(), -2);
    EXPECT_EQ(PlistValue(1e300).toInt64(), INT64_MAX);
    EXPECT_EQ(PlistValue("12").toInt64(), 12);
    EXPECT_EQ(PlistValue("YES").toBool(), true);
    EXPECT_EQ(PlistValue("0").toBool(), false);
    EXPECT_FALSE(PlistValue(PlistValue::Array{}).toDouble());
    // An integer and a real are equal when their numbers are, but a number never equals its text
    // here, even though the text would convert.
    EXPECT_EQ(PlistValue(1), PlistValue(1.0));
    EXPECT_NE(PlistValue(1), PlistValue("1"));
}

TEST(PropertyList, Base64AndDatesRoundTrip) {
    // Lengths 0 to 7 cover each remainder of division by 3, and so endings with no, one and two
    // padding characters.
    for (size_t n = 0; n < 8; ++n) {
        PlistValue::Data d;
        for (size_t i = 0; i < n; ++i) {
            // Spreads the bytes over the range, wrapping at 256: 13, 110, 207, then 304 - 256 =
            // 48.
            d.push_back(static_cast<uint8_t>(i * 97 + 13));
        }
        EXPECT_EQ(platform::base64Decode(platform::base64Encode(d)), d) << n;
    }
    // Whitespace is skipped; a byte outside the alphabet (a NUL among them), data after the
    // padding or a dangling 6 bits refuse the whole text.
    EXPECT_EQ(platform::base64Decode("TW Fu\n"), (PlistValue::Data{'M', 'a', 'n'}));
    EXPECT_EQ(platform::base64Decode("TWE="), (PlistValue::Data{'M', 'a'}));
    // The explicit length 4 keeps the NUL inside the view, which would otherwise end after "TW".
    // The "-" belongs to the URL-safe alphabet, which this decoder does not accept.
    for (std::string_view bad : {std::string_view("TW*u"), std::string_view("TW\0u", 4),
                                 std::string_view("TWE=u"), std::string_view("TWFu\xff"),
                                 std::string_view("T"), std::string_view("T==="), std::string_view("TW-u")})
        EXPECT_FALSE(platform::base64Decode(bad).has_value()) << bad;
    EXPECT_EQ(platform::formatPlistDate(PlistDate{0}), "1970-01-01T00:00:00Z");
    // The fraction is dropped, not rounded, so 0.9 of a second still prints as :00.
    EXPECT_EQ(platform::formatPlistDate(PlistDate{1767225600.9}), "2026-01-01T00:00:00Z");
    EXPECT_EQ(platform::parsePlistDate("2026-01-01T00:00:00Z")->secondsSince1970, 1767225600.0);
}

}  // namespace
