/*
 * Checks conversion between UTF-8, UTF-16 and UTF-32, character classes, printf-style formatting
 * and editing by whole characters. One table drives the UTF-8 cases: a valid row must survive the
 * trip to both wider forms and back, an invalid one must be refused. Two kinds of converter are
 * covered: whole-string functions that leave the output alone on failure, and cursor functions
 * that move the caller's pointers and report how they ended.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/StringUtils.h"

using namespace engine;

namespace {

struct Utf8Case {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* label;
    std::string utf8;
    bool valid;
    std::u16string utf16;
    std::u32string utf32;
};

class Utf8Conversions : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Conversions, Utf16AndUtf32AgreeWithTheTable) {
    const Utf8Case& c = GetParam();
    // Filled beforehand so that a failed conversion that clears or partly writes its output is
    // noticed.
    std::u16string utf16 = u"unchanged";
    std::u32string utf32 = U"unchanged";
    EXPECT_EQ(utf8ToUtf16(c.utf8, utf16), c.valid);
    EXPECT_EQ(utf8ToUtf32(c.utf8, utf32), c.valid);
    if (c.valid) {
        EXPECT_EQ(utf16, c.utf16);
        EXPECT_EQ(utf32, c.utf32);
        std::string back;
        EXPECT_TRUE(utf32ToUtf8(utf32, back));
        EXPECT_EQ(back, c.utf8);
        EXPECT_TRUE(utf16ToUtf8(utf16, back));
        EXPECT_EQ(back, c.utf8);
        // The count is in code points: U+1F600 takes four bytes and two UTF-16 units but counts as
        // one.
        EXPECT_EQ(getUtf8CharacterCount(c.utf8), static_cast<int>(c.utf32.size()));
    } else {
        EXPECT_EQ(utf16, u"unchanged");
        EXPECT_EQ(utf32, U"unchanged");
        // Invalid text gives the same count as empty text, so the count alone cannot tell them
        // apart.
        EXPECT_EQ(getUtf8CharacterCount(c.utf8), 0);
    }
}

// The refused rows sit at the edges of the encoding: C0 80 spells zero in two bytes where one is
// enough, ED A0 80 spells the surrogate U+D800, and F4 90 80 80 is 0x110000, one above the highest
// accepted value.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Conversions,
    ::testing::Values(Utf8Case{"empty", "", true, u"", U""}, Utf8Case{"ascii", "Ab1", true, u"Ab1", U"Ab1"},
                      Utf8Case{"twoByte", "\xC3\xA9", true, u"\u00E9", U"\u00E9"},
                      Utf8Case{"threeByte", "\xE4\xB8\xAD", true, u"\u4E2D", U"\u4E2D"},
                      Utf8Case{"fourByteSurrogatePair", "\xF0\x9F\x98\x80", true, u"\xD83D\xDE00",
                               U"\U0001F600"},
                      Utf8Case{"highestScalar", "\xF4\x8F\xBF\xBF", true, u"\xDBFF\xDFFF", U"\U0010FFFF"},
                      Utf8Case{"overlongZero", std::string("\xC0\x80", 2), false, u"", U""},
                      Utf8Case{"overlongThreeByte", "\xE0\x80\xAF", false, u"", U""},
                      Utf8Case{"encodedSurrogate", "\xED\xA0\x80", false, u"", U""},
                      Utf8Case{"aboveMaximum", "\xF4\x90\x80\x80", false, u"", U""},
                      Utf8Case{"fiveByteForm", "\xF8\x88\x80\x80\x80", false, u"", U""},
                      Utf8Case{"truncatedThreeByte", "ab\xE4\xB8", false, u"", U""},
                      Utf8Case{"loneContinuation", "\x80", false, u"", U""},
                      Utf8Case{"badContinuation", "\xC3\x28", false, u"", U""}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.label); });

TEST(EngineStringUtils, Utf32ToUtf8RefusesSurrogatesAndValuesAboveTheRange) {
    for (char32_t bad : {U'\x110000', static_cast<char32_t>(0xDC00)}) {
        std::string out = "kept";
        EXPECT_FALSE(utf32ToUtf8(std::u32string(1, bad), out));
        EXPECT_EQ(out, "kept");
    }
    // The cursor converter writes the replacement character and goes on.
    const char32_t source[] = {0x110000, U'a'};
    unsigned char target[8] = {};
    const char32_t* s = source;
    unsigned char* t = target;
    // The result reports the illegal value even though conversion reached the end, so
    // SourceIllegal does not mean that the output stops there. Four bytes are written: three for
    // the replacement character and one for the letter.
    EXPECT_EQ(transcodeUtf32ToUtf8(&s, source + 2, &t, target + 8, ConversionMode::Strict),
              ConversionResult::SourceIllegal);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target), static_cast<size_t>(t - target)),
              "\xEF\xBF\xBD"
              "a");
}

TEST(EngineStringUtils, CursorConvertersStopAtTheFailingCharacter) {
    const std::string text = "a\xF0\x9F\x98\x80";
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* source = begin;
    char16_t target[2];
    char16_t* t = target;
    // Room for 'a' and one unit: the surrogate pair does not fit.
    EXPECT_EQ(transcodeUtf8ToUtf16(&source, begin + text.size(), &t, target + 2, ConversionMode::Strict),
              ConversionResult::TargetExhausted);
    // Both cursors stand just past the letter: the pair is not split, and the free unit stays
    // unused.
    EXPECT_EQ(source, begin + 1);
    EXPECT_EQ(t, target + 1);
}

TEST(EngineStringUtils, CharacterClasses) {
    for (char16_t space : {u'\t', u'\r', u' ', u'\u0085', u'\u00A0', u'\u1680', u'\u2000', u'\u200A',
                           u'\u2028', u'\u2029', u'\u202F', u'\u205F', u'\u3000'})
        EXPECT_TRUE(isUnicodeSpace(space)) << static_cast<int>(space);
    // U+200B lies one past the accepted U+200A, and U+0008 and U+000E lie just outside the run
    // from tab to carriage return.
    for (char16_t other : {u'a', u'\u200B', u'\u0008', u'\u000E'})
        EXPECT_FALSE(isUnicodeSpace(other));
    for (char16_t cjk : {u'\u2E80', u'\u3000', u'\u4E2D', u'\u9FBF', u'\uAC00', u'\uF900', u'\uFE4F'})
        EXPECT_TRUE(isCJKUnicode(cjk)) << static_cast<int>(cjk);
    // U+9FC0 and U+FE50 are each one past an accepted value above, which fixes the ends of those
    // ranges.
    for (char16_t other : {u'\u2FE0', u'\u9FC0', u'\uD7B0', u'\uFE50', u'A'})
        EXPECT_FALSE(isCJKUnicode(other));
}

TEST(EngineStringUtils, FormatStringCutsAt102399Characters) {
    std::string huge(200000, 'x');
    std::string formatted = formatString("%s", huge.c_str());
    EXPECT_EQ(formatted.size(), kFormatStringMaxLength);
    EXPECT_EQ(formatted.size(), 102399u);
    EXPECT_EQ(formatString("%d-%s-%.2f", 7, "a", 0.5), "7-a-0.50");
}

TEST(EngineStringUtils, Utf8CharStringEditsWholeCharacters) {
    // Three characters of one, two and three bytes: six bytes in all but a length of 3, so
    // positions count characters.
    Utf8CharString text("a\xC3\xA9\xE4\xB8\xAD");
    ASSERT_EQ(text.length(), 3u);
    // Inserting at the length appends and makes it 4, while 5 lies past the end and is refused.
    EXPECT_TRUE(text.insert(3, "!"));
    EXPECT_FALSE(text.insert(5, "?"));
    EXPECT_TRUE(text.insert(1, "\xC3\x28"));  // invalid text inserts nothing
    EXPECT_EQ(text.getAsCharSequence(), "a\xC3\xA9\xE4\xB8\xAD!");
    EXPECT_TRUE(text.deleteChar(1));
    // Three characters are left, so 3 is out of range here, although insert accepts a position
    // equal to the length.
    EXPECT_FALSE(text.deleteChar(3));
    EXPECT_EQ(text.getAsCharSequence(), "a\xE4\xB8\xAD!");
    text.replace("\xFF");
    EXPECT_EQ(text.length(), 0u);
    // The length is read from the byte's value without judging validity: 0x80 gives 1 although the
    // converters refuse it when it stands alone.
    EXPECT_EQ(utf8SequenceLength(0xFC), 6);
    EXPECT_EQ(utf8SequenceLength(0x80), 1);
}

}  // namespace
