// Bitmap-font (.fnt) parsing, text and binary, from bytes built in the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/scene/BMFontConfiguration.h"

namespace {

using engine::BMFontConfiguration;

// Parses fonts built in memory, as lines in the text form and as blocks in the binary form, and
// checks the values read back. ParsedFont parses in its constructor, keeps the result in ok and
// leaves the configuration readable after a refusal too. The little-endian helpers build records,
// block() puts a type and length before them, and a test joins the blocks behind the "BMF\x03"
// signature. The font path matters because page names are resolved against its folder.
struct ParsedFont {
    bool ok = false;
    BMFontConfiguration* config = nullptr;
    explicit ParsedFont(const std::string& bytes, const std::string& path = "fonts/arial.fnt")
        : config(new BMFontConfiguration()) {
        ok = config->parseData(bytes, path);
    }
    // Gives back the object from the constructor's new, after a failed parse too, so a ParsedFont
    // must not be copied.
    ~ParsedFont() { config->release(); }
    BMFontConfiguration* operator->() const { return config; }
};

// Low byte first: 300 (0x012C) becomes 2C 01. Negative values come in cast to uint16_t, so -2 is
// 0xFFFE and becomes FE FF.
std::string le16(uint16_t v) {
    return {char(v & 0xFF), char(v >> 8)};
}
// Low half first: 70000 (0x00011170) becomes 70 11 01 00.
std::string le32(uint32_t v) {
    return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16));
}
// The length counts the content without the five header bytes, so a parser can step over a block
// whose type it does not know.
std::string block(int type, const std::string& content) {
    return std::string(1, char(type)) + le32(uint32_t(content.size())) + content;
}
// The explicit length 9 keeps the zero bytes, where a plain literal would end at the first one.
// Splitting the literal keeps the A of Arial out of the hex escape.
std::string infoBlock() {
    // size 24, then flags, charset, stretchH, aa; padding top 1, right 2, bottom 3, left 4
    return block(1, le16(24) + std::string(5, '\0') + "\x01\x02\x03\x04" +
                        std::string("\x01\x01\x00"
                                    "Arial\0",
                                    9));
}
// Twenty bytes per glyph: a 32-bit id, seven 16-bit fields and two single bytes. The fixed x
// offset of -1 is stored as 0xFFFF, so getting -1 back proves a signed read.
std::string charRecord(uint32_t id, uint16_t x, uint16_t w, int16_t xadvance) {
    return le32(id) + le16(x) + le16(0) + le16(w) + le16(12) + le16(uint16_t(-1)) + le16(2) +
           le16(uint16_t(xadvance)) + std::string(2, '\0');
}
std::string kerningRecord(uint32_t first, uint32_t second, int16_t amount) {
    return le32(first) + le32(second) + le16(uint16_t(amount));
}

TEST(BMFontText, ReadsEveryLineKindIncludingAnUnterminatedLastLine) {
    ParsedFont font(
        "info face=\"Arial\" size=32 bold=0 padding=1,2,3,4 spacing=1,1\n"
        "common lineHeight=37 base=29 scaleW=256 scaleH=256 pages=1\r\n"
        "page id=0 file=\"font.png\"\n"
        "chars count=3\n"
        "char id=65 x=1 y=2 width=20 height=24 xoffset=-1 yoffset=5 xadvance=19 page=0\n"
        "char id=70000 x=30 y=2 width=20 height=24 xoffset=0 yoffset=5 xadvance=18 page=0\n"
        "kerning first=65 second=86 amount=-2\n"
        "kerning first=-1 second=86 amount=7");
    ASSERT_TRUE(font.ok);
    EXPECT_EQ(font->getFontSize(), 32);
    // padding is written top, right, bottom, left
    EXPECT_EQ(font->getPadding().top, 1);
    EXPECT_EQ(font->getPadding().right, 2);
    EXPECT_EQ(font->getPadding().bottom, 3);
    EXPECT_EQ(font->getPadding().left, 4);
    EXPECT_EQ(font->getLineHeight(), 37);
    EXPECT_EQ(font->getPageFile(), "fonts/font.png");
    ASSERT_EQ(font->getGlyphs().count(65), 1u);
    const auto& a = font->getGlyphs().at(65);
    EXPECT_EQ(a.x, 1.0f);
    EXPECT_EQ(a.height, 24.0f);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.xAdvance, 19);
    // The file claims three chars but has two char lines; the set follows the lines.
    EXPECT_EQ(font->getCharacterSet().size(), 2u);
    EXPECT_EQ(font->getCharacterSet().count(70000), 1u);
    EXPECT_EQ(font->findKerning('A', 'V'), -2);
    // Pairs are ordered, and one that is not listed gives 0.
    EXPECT_EQ(font->findKerning('V', 'A'), 0);
    // The last line has no line feed and is still read; a negative first id keys on its low 16 bits.
    EXPECT_EQ(font->findKerning(0xFFFF, 86), 7);
}

TEST(BMFontText, BoundsLinesAndPageNames) {
    // With the text around it this name makes a line of 321 bytes, below the 511 limit, so it is
    // the page-name limit that refuses it.
    const std::string longName(300, 'n');
    ParsedFont font(
        "common lineHeight=10\n"
        "char id=66 x=" +
        std::string(600, '1') +
        "\n"
        "page id=0 file=\"" +
        longName +
        ".png\"\n"
        "page id=0 file=\"../../etc/secret.png\"\n"
        "page id=0 file=\"/abs/secret.png\"\n"
        "char id=67 xoffset=-99999999 xadvance=99999999\n");
    ASSERT_TRUE(font.ok);
    EXPECT_EQ(font->getGlyphs().count(66), 0u) << "a line above 511 bytes is skipped";
    EXPECT_EQ(font->getPageFile(), "") << "over-long, escaping and absolute page names are refused";
    // Numbers outside the int16_t range are clamped to its ends and do not wrap.
    EXPECT_EQ(font->getGlyphs().at(67).xAdvance, INT16_MAX);
    EXPECT_EQ(font->getGlyphs().at(67).xOffset, INT16_MIN);
}

// A page name is accepted only when it names a file inside the font's folder, in both forms of the
// file; each refusal says so in one line, and the binary form refuses the whole font.
TEST(BMFontPages, PageNamesStayInsideTheFontsFolderAndRefusalsAreLogged) {
    const std::string outside = " in fonts/arial.fnt is not a file inside the font's folder; page refused\n";
    struct Case {
        std::string name;
        std::string page;  // empty: refused with `log`
        std::string log;
    };
    // "a/../../x.png" steps back to the font's folder and then out of it, and "pages/.." names the
    // folder itself. The last name is one byte over the limit, and the log quotes 64 of its 255
    // bytes before the dots.
    const Case cases[] = {
        {"font.png", "fonts/font.png", ""},
        {"pages/a.png", "fonts/pages/a.png", ""},
        {"pages//a.png", "fonts/pages//a.png", ""},
        {"../x.png", "", "BMFont: page file \"../x.png\"" + outside},
        {"a/../../x.png", "", "BMFont: page file \"a/../../x.png\"" + outside},
        {"/abs/x.png", "", "BMFont: page file \"/abs/x.png\"" + outside},
        {"a\\b.png", "", "BMFont: page file \"a\\x5cb.png\"" + outside},
        {"", "", "BMFont: page file \"\"" + outside},
        {".", "", "BMFont: page file \".\"" + outside},
        {"pages/..", "", "BMFont: page file \"pages/..\"" + outside},
        {std::string(255, 'n'), "",
         "BMFont: page file \"" + std::string(64, 'n') +
             "...\" in fonts/arial.fnt is longer than 254 bytes; page refused\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        ParsedFont text("page id=0 file=\"" + c.name + "\"\n");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.log);
        EXPECT_TRUE(text.ok);
        EXPECT_EQ(text->getPageFile(), c.page);

        ::testing::internal::CaptureStdout();
        ParsedFont binary("BMF\x03" + block(3, c.name + std::string(1, '\0')));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.log);
        EXPECT_EQ(binary.ok, !c.page.empty());
        EXPECT_EQ(binary->getPageFile(), c.page);
    }
}

TEST(BMFontText, RefusesEmptyAndNulLeadingFiles) {
    EXPECT_FALSE(ParsedFont("").ok);
    // The length 22 keeps the leading zero byte; without it the string would be empty and repeat
    // the check above.
    EXPECT_FALSE(ParsedFont(std::string("\0info face=\"A\" size=3\n", 22)).ok);
}

TEST(BMFontBinary, ReadsBlocksKerningPairsAndPagePath) {
    // The block of type 9 has to be stepped over by its length for the chars and kerning after it
    // to be read. Those blocks hold no count, so it comes from their size: 40 bytes at 20 each
    // make two glyphs.
    const std::string file = "BMF\x03" + infoBlock() + block(2, le16(30) + le16(25) + std::string(11, '\0')) +
                             block(3, std::string("font.png\0", 9)) + block(9, "skipped") +
                             block(4, charRecord(65, 3, 10, 11) + charRecord(70000, 0, 1, 1)) +
                             block(5, kerningRecord(65, 86, -2) + kerningRecord(0xFFFFFFFF, 86, 3));
    ParsedFont font(file);
    ASSERT_TRUE(font.ok);
    EXPECT_EQ(font->getFontSize(), 24);
    EXPECT_EQ(font->getPadding().top, 1);
    EXPECT_EQ(font->getPadding().left, 4);
    EXPECT_EQ(font->getLineHeight(), 30);
    EXPECT_EQ(font->getPageFile(), "fonts/font.png");
    ASSERT_EQ(font->getGlyphs().size(), 2u);
    EXPECT_EQ(font->getGlyphs().at(65).x, 3.0f);
    EXPECT_EQ(font->getGlyphs().at(65).xOffset, -1);
    EXPECT_EQ(font->getGlyphs().at(65).xAdvance, 11);
    EXPECT_EQ(font->findKerning(65, 86), -2);
    EXPECT_EQ(font->findKerning(0xFFFF, 86), 3);
}

TEST(BMFontBinary, RefusesShortBlocksAndStopsAtOverruns) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // A complete block too short for its fields refuses the font, while one that overruns the file
    // ends the reading and keeps what came before. The overrunning content starts at offset 16,
    // and 16 + 0xFFFFFFF0 wraps to 0 in 32 bits, so the length has to be compared with the bytes
    // left.
    const Case cases[] = {
        {"info shorter than its padding", "BMF\x03" + block(1, le16(24) + "\0\0\0"), false},
        {"common without line height", "BMF\x03" + block(2, "\x01"), false},
        {"page name without terminator", "BMF\x03" + block(3, "font.png"), false},
        {"page name escaping the folder", "BMF\x03" + block(3, std::string("../x.png\0", 9)), false},
        {"block running past the end", "BMF\x03" + block(2, le16(30)) + "\x04" + le32(0xFFFFFFF0) + "abc",
         true},
        {"header cut short", "BMF\x03" + block(2, le16(30)) + "\x04\x01", true},
    };
    for (const Case& c : cases) {
        ParsedFont font(c.bytes);
        EXPECT_EQ(font.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(font->getLineHeight(), 30) << c.what;
            EXPECT_TRUE(font->getGlyphs().empty()) << c.what;
        }
    }
}

}  // namespace
