// Labels: the text layout with a character-map font of 16 x 32 cells (wrapping, line feeds,
// alignment, clamping, CJK breaks, the no-advance mark), shrink-to-fit with DejaVu Sans, the label's
// font and effect state, character-map fonts and LabelAtlas, and labels drawn and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SpriteSheetFixture.h"
#include "engine/core/IMEDispatcher.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontCharMap.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/TextFieldTTF.h"

namespace engine::testing {
namespace {

// DejaVu Sans is opened from this absolute path, so the tests that use it need the font installed
// there. It is also copied and used as the key when the open font data are counted.
const char* const kLabelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Colours are packed as 0xRRGGBBAA: red sits in the top byte and alpha in the lowest, so red and
// blue here are opaque, and kClear is black with alpha 0, a pixel nothing was drawn on.
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00000000;

// Adds a character map to the sprite file fixture. Each of its cells has one flat colour, so a
// single pixel read back tells which letter was drawn there. Layout numbers follow from the cell
// size: each letter advances 16 and each line is 32 high.
class LabelTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before any image is written.
        if (IsSkipped())
            return;
        // 16 x 6 cells of 16 x 32 from the space: 'A' red, 'B' blue, the rest white.
        charMap_ = putPng("chars.png", 256, 192, [](int x, int y) -> uint32_t {
            // Gives the character code of the cell a pixel lies in, counted along rows of 16 from
            // the space (32). 'A' is 65 = 32 + 2 * 16 + 1, so its cell starts at x 16, y 64; 'B'
            // is the next one, at x 32.
            const int code = 32 + (y / 32) * 16 + x / 16;
            return code == 'A' ? kRed : code == 'B' ? kBlue : kWhite;
        });
    }
    void TearDown() override {
        // The order matters: the pool lets go of the autoreleased labels first, then the atlas
        // cache is emptied, and only then is the font library shut down, since atlases keep font
        // data in use.
        if (!root_.empty()) {
            drainPool();
            GlyphAtlasCache::purgeAll();
            FontFreeType::shutdownLibrary();
        }
        SpriteFilesTest::TearDown();
    }
    Label* charMapLabel(const std::string& text) {
        // The last argument is the code of the first cell, 32 for the space, matching how SetUp
        // paints the map.
        Label* label = Label::createWithCharMap(charMap_, 16, 32, 32);
        // ASSERT macros return without a value and so cannot be used in a function that returns a
        // label; hence EXPECT here.
        EXPECT_NE(label, nullptr);
        label->setString(text);
        return label;
    }
    // Counts the letters that will be drawn: one quad each, summed over the label's batch nodes.
    static int quadCount(Label* label) {
        // Asked for its effect, not its value: layout is put off until something needs it, and
        // this call brings the quads up to date before they are counted.
        label->getContentSize();
        int count = 0;
        for (SpriteBatchNode* batch : label->getBatchNodes())
            count += static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
        return count;
    }
    std::string charMap_;
};

// Each row gives a text and the widths of the lines it must break into. With 16 per letter, a
// limit of 40 holds two whole letters (32), as a third would end at 48. So "abcdef" gives three
// lines of 32, both when wrapping by character and when a single word is too long for the line.
TEST_F(LabelTest, WrappingTable) {
    struct Case {
        const char* name;
        std::string text;
        // Zero means no limit: only line feeds then start a new line.
        float maxWidth;
        bool byCharacter;
        // The size of this list is also the expected number of lines. An empty line counts with
        // width 0, so "ab\n" has two lines and a height of 64.
        std::vector<float> lineWidths;
    };
    const Case cases[] = {
        // The space stays on the first line and counts in its width.
        {"break before the next word", "ab cd", 40, false, {48, 32}},
        {"character wrapping", "abcdef", 40, true, {32, 32, 32}},
        {"a word wider than the line is split", "abcdef", 40, false, {32, 32, 32}},
        {"no width, no wrapping", "ab cd", 0, false, {80}},
        {"a trailing line feed adds an empty line", "ab\n", 0, false, {32, 0}},
        {"line feeds between words", "a\nbc", 0, false, {16, 32}},
    };
    for (const Case& c : cases) {
        Label* label = charMapLabel(c.text);
        label->setMaxLineWidth(c.maxWidth);
        label->setWrapByCharacter(c.byCharacter);
        // Runs the layout with the settings above; the line widths read next are its results.
        label->getContentSize();
        EXPECT_EQ(label->getLineWidths(), c.lineWidths) << c.name;
        EXPECT_EQ(label->getNumberOfLines(), static_cast<int>(c.lineWidths.size())) << c.name;
        EXPECT_EQ(label->getTextDesiredHeight(), 32.0f * c.lineWidths.size()) << c.name;
    }
}

// There is no space to break at and wrapping by character is not asked for. Three letters of 16
// would need 48, more than 40, so the third goes to a second line: widths 32 and 16.
TEST_F(LabelTest, CjkTextBreaksBetweenAnyTwoCharacters) {
    // A map whose cells start at U+4E00.
    Label* label = Label::createWithCharMap(charMap_, 16, 32, 0x4E00);
    ASSERT_NE(label, nullptr);
    label->setString("\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82");  // U+4E00, U+4E01, U+4E02
    label->setMaxLineWidth(40);
    label->getContentSize();
    EXPECT_EQ(label->getLineWidths(), (std::vector<float>{32, 16}));
}

// The x offset is the share of the free width before the line: 100 - 64 = 36 is free, giving 0, 18
// or 36. The y offset is the top edge of the text measured up from the bottom of the box: 50 at
// the top, 32 at the bottom, and 32 + (50 - 32) / 2 = 41 in the middle.
TEST_F(LabelTest, AlignmentOffsets) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float offsetX, offsetY;
    };
    // A 64-wide, 32-high line in a 100 x 50 box.
    for (const Case& c : {Case{TextHAlignment::LEFT, TextVAlignment::TOP, 0, 50},
                          Case{TextHAlignment::CENTER, TextVAlignment::CENTER, 18, 41},
                          Case{TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 36, 32}}) {
        Label* label = charMapLabel("abcd");
        label->setDimensions(100, 50);
        label->setAlignment(c.h, c.v);
        // The content size is the box that was set, not the 64 the text takes up. The call also
        // runs the layout that fills in the offsets read below.
        EXPECT_EQ(label->getContentSize().width, 100.0f);
        // Stops the test if the list does not hold exactly one line, so that element 0 exists when
        // it is read.
        ASSERT_EQ(label->getLineOffsetsX().size(), 1u);
        EXPECT_EQ(label->getLineOffsetsX()[0], c.offsetX);
        EXPECT_EQ(label->getLetterOffsetY(), c.offsetY);
    }
}

TEST_F(LabelTest, ClampHidesLettersPastTheBoxAndTheMarkTakesNoAdvance) {
    Label* clamped = charMapLabel("abcdef");
    clamped->setDimensions(50, 32);
    // Keeps the six letters on one line, 96 wide, so that they run past the right edge of the
    // 50-wide box and there is something to clamp.
    clamped->enableWrap(false);
    clamped->setOverflow(Label::Overflow::CLAMP);
    // Centres at 8, 24 and 40 are inside; 56 and beyond are not drawn.
    EXPECT_EQ(quadCount(clamped), 3);

    // The letters are 'a', the mark \b, '|' and 'b', at indices 0 to 3. 'a' takes 0 to 16, '|' is
    // placed at 16 without moving the pen, and 'b' starts at 16 too. The line is therefore 32
    // wide, as if only "ab" were there.
    Label* cursor = charMapLabel("a\b|b");
    cursor->getContentSize();
    const auto& letters = cursor->getPlacedLetters();
    EXPECT_EQ(letters[2].x, 16.0f);
    EXPECT_EQ(letters[3].x, 16.0f) << "the letter after the mark takes no room";
    EXPECT_EQ(cursor->getLineWidths()[0], 32.0f);
}

TEST_F(LabelTest, ShrinkToFitLowersTheTrueTypeSizeUntilTheTextFits) {
    Label* label = Label::createWithTTF("Ag\nAg", kLabelFont, 20);
    ASSERT_NE(label, nullptr);
    // The width is ample, so the height decides: two lines have to share 30 units.
    label->setDimensions(200, 30);
    label->setOverflow(Label::Overflow::SHRINK);
    label->getContentSize();
    // The label's own font configuration holds the reduced size once the layout has run, so the
    // size found can be read back from it.
    const float size = label->getTrueTypeConfig().fontSize;
    EXPECT_LT(size, 20.0f);
    EXPECT_LE(label->getTextDesiredHeight(), 30.0f);
    // One size larger would not fit.
    FontFreeType* larger = FontFreeType::create(kLabelFont, size + 1);
    ASSERT_NE(larger, nullptr);
    // Two lines at one size up are over 30 high, so the size found is the largest whole step that
    // fits, not just one that happens to fit.
    EXPECT_GT(2 * larger->getFontMaxHeight(), 30);
    // A font made directly with create belongs to the caller, who must release it.
    larger->release();
    // A new box brings the original size back.
    label->setDimensions(200, 300);
    // Read with no getContentSize call in between: the original size of 20 is remembered through
    // the shrinking and is back without a layout being asked for.
    EXPECT_EQ(label->getTrueTypeConfig().fontSize, 20.0f);
}

TEST_F(LabelTest, StateOfTextFontsAndEffects) {
    Label* label = charMapLabel("hi");
    label->getContentSize();
    EXPECT_FALSE(label->isContentDirty());
    label->setString("hi");
    EXPECT_FALSE(label->isContentDirty()) << "the same string again changes nothing";

    label->enableBold();
    // Bold widens the letter spacing by 1. Turning it on again must not add a second 1.
    label->enableBold();
    EXPECT_EQ(label->getAdditionalKerning(), 1.0f);
    label->enableUnderline();
    label->enableItalics();
    // One call undoes bold, underline and italics together: the extra spacing, the underline node
    // and the skew all go back to none.
    label->disableEffect(TextEffect::ALL);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
    EXPECT_EQ(label->getRotationSkewX(), 0.0f);
    EXPECT_EQ(label->getAdditionalKerning(), 0.0f);
    // Bold was already taken off by the call for all effects. Taking its spacing off once more
    // would leave -1.
    label->disableEffect(TextEffect::BOLD);
    EXPECT_EQ(label->getAdditionalKerning(), 0.0f) << "bold that is off stays off";

    Label* resize = charMapLabel("x");
    resize->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    // With this overflow mode the height follows the text, so the 50 given here is dropped and
    // stored as 0. The mode is set before the box.
    resize->setDimensions(200, 50);
    EXPECT_EQ(resize->getDimensions().height, 0.0f);

    // Asks for a distance field and an outline of 2 at once. The outline wins: the distance field
    // is switched off in the label's configuration, and the outline shader is chosen.
    TrueTypeConfig outlined(kLabelFont, 16, GlyphSet::DYNAMIC, nullptr, true, 2);
    Label* ttf = Label::createWithTTF(outlined, "o");
    ASSERT_NE(ttf, nullptr);
    EXPECT_FALSE(ttf->getTrueTypeConfig().distanceFieldEnabled);
    EXPECT_EQ(ttf->getLabelEffectType(), TextEffect::OUTLINE);
    EXPECT_EQ(ttf->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_LABEL_OUTLINE));

    // The failed load does not keep the character map that was in use: the label falls back to the
    // system font Helvetica and loses its text "hi".
    EXPECT_FALSE(label->setBitmapFontFile("missing.fnt"));
    EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM) << "a failed font resets the label";
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getString(), "");
}

// A letter sprite is made at the first request and the same one is handed out afterwards. An index
// past the text gives null. The sprite's position is the centre of its cell: half of 16 and half
// of 32.
TEST_F(LabelTest, LettersAreMadeOnceAndNotForSystemFonts) {
    Label* label = charMapLabel("ab");
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(label->getLetter(0), a);
    EXPECT_EQ(label->getLetter(5), nullptr);
    EXPECT_EQ(a->getPosition(), Vec2(8, 16));

    Label* system = Label::createWithSystemFont("ab", "Helvetica", 20);
    // A system font label gives no single letters, whatever the index.
    EXPECT_EQ(system->getLetter(0), nullptr);
}

TEST_F(LabelTest, CharMapFontsCutCellsAndRefuseZeroSizes) {
    Texture2D* digits =
        Director::getInstance()->getTextureCache()->addImage(putSolidPng("digits.png", 160, 32));
    ASSERT_NE(digits, nullptr);
    // Ten cells of 16 fit in the 160-wide image, '0' to '9'. The cell of '9' starts at 9 * 16 =
    // 144. ':' is the next character code, whose cell would start at 160, beyond the image, so it
    // has no glyph.
    FontAtlas* atlas = GlyphAtlasCache::getFontAtlasCharMap(digits, 16, 32, '0');
    ASSERT_NE(atlas, nullptr);
    GlyphDefinition d;
    ASSERT_TRUE(atlas->findGlyphDefinition('9', d));
    EXPECT_EQ(d.u, 144.0f);
    EXPECT_EQ(d.xAdvance, 16);
    EXPECT_FALSE(atlas->findGlyphDefinition(':', d));
    EXPECT_EQ(atlas->getCommonLineHeight(), 32.0f);
    // Gives back the atlas taken above; each atlas asked for from the cache is paired with one
    // release.
    GlyphAtlasCache::releaseFontAtlas(atlas);

    // Cell sizes divide the image into columns and rows, so a zero or negative one has to be
    // turned down with null. LabelAtlas refuses a zero width in the same way.
    EXPECT_EQ(FontCharMap::create(digits, 0, 32, '0'), nullptr);
    EXPECT_EQ(FontCharMap::create(digits, 16, -1, '0'), nullptr);
    EXPECT_EQ(LabelAtlas::create("1", digits, 0, 32, '0'), nullptr);

    // The image named here was written above and does exist, one folder up from the list. It is
    // refused because of where it lies.
    put("maps/zero.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" +
                               key("textureFilename", str("../digits.png")) + key("itemWidth", integer(16)) +
                               key("itemHeight", integer(32)) + key("firstChar", integer(48)) +
                               "</dict></plist>");
    EXPECT_EQ(FontCharMap::create("maps/zero.plist"), nullptr) << "an image outside the list's folder";
    put("maps/digits.png", std::string());
    put("maps/ok.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" +
                             key("textureFilename", str("digits.png")) + key("itemWidth", integer(0)) +
                             key("itemHeight", integer(32)) + key("firstChar", integer(48)) +
                             "</dict></plist>");
    EXPECT_EQ(FontCharMap::create("maps/ok.plist"), nullptr) << "a zero cell width";
}

// A binary property list of one dictionary of ASCII strings: the one form whose strings may hold a
// NUL byte.
std::string binaryStringList(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The format is an eight-byte header, the objects one after another, a table of their offsets
    // and a 32-byte trailer that says how to read the table. Readers start at the trailer.
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    // Appends one string object and notes where it starts. The length goes into one byte, so a
    // text may have at most 255 bytes; a NUL inside is copied like any other, because the length
    // and not a terminator ends the string.
    auto ascii = [&](const std::string& text) {
        offsets.push_back(out.size());
        out += "\x5f\x10";  // a string whose length follows as a one-byte integer
        out += static_cast<char>(text.size());
        out += text;
    };
    // All keys come first and all values after them. With four entries the keys are objects 0 to
    // 3, the values 4 to 7 and the dictionary 8.
    for (const auto& entry : entries)
        ascii(entry.first);
    for (const auto& entry : entries)
        ascii(entry.second);
    offsets.push_back(out.size());
    // The low four bits of the marker hold the entry count, 0xD4 for four. The value 15 there
    // means that a longer count follows, so this writer handles at most 14 entries.
    out += static_cast<char>(0xD0 | entries.size());
    // The dictionary lists its key references and then its value references. Thanks to the order
    // of writing these are simply 0, 1, 2 and so on up to twice the entry count.
    for (size_t i = 0; i < 2 * entries.size(); ++i)
        out += static_cast<char>(i);
    const size_t table = out.size();
    // Each offset is cut to one byte, so every object must start before byte 256. For the list
    // used below the last one, the dictionary, starts at 94 and the table at 103.
    for (size_t offset : offsets)
        out += static_cast<char>(offset);
    // The last three trailer fields are eight-byte numbers with the most significant byte first.
    auto bigEndian = [&](uint64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out += static_cast<char>(v >> shift);
    };
    // Six zero bytes open the trailer. They are built by count, since a literal starting with NUL
    // would be taken as an empty string.
    out += std::string(6, '\0') + "\x01\x01";  // one-byte offsets and references
    // Counts the dictionary as well as the strings: 9 objects for four entries, which makes the
    // top object number 8.
    bigEndian(offsets.size());
    bigEndian(offsets.size() - 1);  // the dictionary is the top object
    bigEndian(table);
    return out;
}

// A char-map list names its image inside its own folder; any other name is refused with one line
// naming it, and no image is read for it.
TEST_F(LabelTest, CharMapListsNameTheirImageInsideTheirFolder) {
    // Images are put at the places the names below lead to, inside the folder, in a subfolder and
    // in the folder above. A refused name thus fails for what it says and not because the file is
    // absent.
    putSolidPng("maps/digits.png", 160, 32);
    putSolidPng("maps/sub/digits.png", 160, 32);
    putSolidPng("digits.png", 160, 32);
    auto list = [&](const std::string& image) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + key("textureFilename", str(image)) +
               key("itemWidth", integer(16)) + key("itemHeight", integer(32)) +
               key("firstChar", integer(48)) + "</dict></plist>";
    };
    // The common end of the expected log line. Before it the name is quoted, with a backslash
    // shown as \x5c and a NUL as \x00.
    const std::string refused = " in maps/font.plist is not a file inside the list's folder; no font made\n";
    struct Case {
        std::string image;
        std::string bytes;  // the list file
        std::string log;    // empty: the font is made
    };
    // A name may go into a subfolder, even with a doubled slash, but may not climb out:
    // "sub/../../digits.png" goes down one level and up two. The name with a NUL is built with its
    // length, 2 + 1 + 10 = 13, because a plain C string would end after the two dots.
    const Case cases[] = {
        {"digits.png", list("digits.png"), ""},
        {"sub//digits.png", list("sub//digits.png"), ""},
        {"../digits.png", list("../digits.png"), "FontCharMap: texture name \"../digits.png\"" + refused},
        {"sub/../../digits.png", list("sub/../../digits.png"),
         "FontCharMap: texture name \"sub/../../digits.png\"" + refused},
        {"absolute", list(root_ + "/digits.png"),
         "FontCharMap: texture name \"" + root_ + "/digits.png\"" + refused},
        {"sub\\digits.png", list("sub\\digits.png"),
         "FontCharMap: texture name \"sub\\x5cdigits.png\"" + refused},
        {".", list("."), "FontCharMap: texture name \".\"" + refused},
        {"empty", list(""), "FontCharMap: texture name \"\"" + refused},
        // A NUL inside: the file layer would see only "maps/..", the folder above.
        {"..<NUL>digits.png",
         binaryStringList({{"textureFilename", std::string("..\0digits.png", 13)},
                           {"itemWidth", "16"},
                           {"itemHeight", "32"},
                           {"firstChar", "48"}}),
         "FontCharMap: texture name \"..\\x00digits.png\"" + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The same list file is written anew for each case, so the path in the log line stays the
        // same while the image name changes.
        put("maps/font.plist", c.bytes);
        ::testing::internal::CaptureStdout();
        FontCharMap* font = FontCharMap::create("maps/font.plist");
        // The whole output is compared: an accepted name must print nothing, and a refused one
        // exactly its single line.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.log);
        EXPECT_EQ(font != nullptr, c.log.empty());
    }
}

TEST_F(LabelTest, LabelAtlasGrowsItsQuadsOnlyForLongerTexts) {
    Texture2D* digits =
        Director::getInstance()->getTextureCache()->addImage(putSolidPng("digits.png", 160, 32));
    LabelAtlas* label = LabelAtlas::create("123", digits, 16, 32, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(48, 32));
    EXPECT_EQ(label->getQuadsToDraw(), 3);
    label->setString("12345");
    // Five characters need more than the three quads there were, so the atlas grows. The shorter
    // text after it keeps the room for five and only lowers the number of quads drawn to 2.
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 5);
    label->setString("12");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    // '2' is the third cell: u from 32 / 160.
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[1].tl.texCoords.u, 0.2f);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '12'>");
    // The atlas node already scales the colour by the opacity; the quads are not darkened twice.
    label->setOpacity(128);
    // White at opacity 128 gives 128 in each channel when scaled once. Scaling twice would give
    // about 64.
    const Color4B c = label->getTextureAtlas()->getQuads()[0].tl.colors;
    EXPECT_EQ(c, Color4B(128, 128, 128, 128));
}

// Samples the middle of each cell. The label's 'A' covers x 20 to 36 and y 20 to 52, so its centre
// is (28, 36); 'B' follows at x 44, and x 60 is past the end of the text at 52. The atlas label at
// (100, 100) spells "BA", so its colours come in the opposite order.
TEST_F(LabelTest, CharMapAndAtlasLabelsAreDrawn) {
    attachGLView();
    Scene* scene = runScene();
    Label* label = charMapLabel("AB");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(20, 20);
    scene->addChild(label);
    Texture2D* cells = Director::getInstance()->getTextureCache()->addImage(charMap_);
    LabelAtlas* atlas = LabelAtlas::create("BA", cells, 16, 32, 32);
    ASSERT_NE(atlas, nullptr);
    // No anchor is set here: the position is the lower left corner of a LabelAtlas, while the
    // label above needs its anchor set to zero for that.
    atlas->setPosition(100, 100);
    scene->addChild(atlas);
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(28, 36), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(44, 36), kBlue, 2);
    EXPECT_PIXEL_NEAR(pixel(60, 36), kClear, 2);
    EXPECT_PIXEL_NEAR(pixel(108, 116), kBlue, 2);
    EXPECT_PIXEL_NEAR(pixel(124, 116), kRed, 2);
}

TEST_F(LabelTest, TrueTypeAndSystemFontLabelsAreDrawn) {
    attachGLView();
    Scene* scene = runScene();
    // A full block fills its cell, so the middle of the glyph is solid text colour.
    Label* ttf = Label::createWithTTF("\xE2\x96\x88", kLabelFont, 40);
    // These labels keep their default anchor, the centre, so the pixel at a label's position is
    // the middle of its glyph.
    ASSERT_NE(ttf, nullptr);
    ttf->setTextColor(Color4B(255, 0, 0, 255));
    ttf->setPosition(60, 60);
    scene->addChild(ttf);

    TrueTypeConfig config(kLabelFont, 40, GlyphSet::DYNAMIC, nullptr, false, 3);
    Label* outlined = Label::createWithTTF(config, "\xE2\x96\x88");
    ASSERT_NE(outlined, nullptr);
    // Only the colour is given here; the outline's width of 3 comes from the configuration. The
    // text colour is left alone, and the middle of the glyph is expected to be white.
    outlined->enableOutline(Color4B(0, 0, 255, 255));
    outlined->setPosition(190, 60);
    scene->addChild(outlined);

    Label* system = Label::createWithSystemFont("\xE2\x96\x88", "Helvetica", 40);
    system->setColor(Color3B(0, 255, 0));
    system->setPosition(60, 190);
    scene->addChild(system);
    renderScene(scene);

    EXPECT_PIXEL_NEAR(pixel(60, 60), kRed, 3);
    // Halfway up between the red block at y 60 and the green one at y 190, clear of both.
    EXPECT_PIXEL_NEAR(pixel(60, 120), kClear, 2);
    EXPECT_PIXEL_NEAR(pixel(190, 60), kWhite, 3) << "the fill over the outline";
    const Size box = outlined->getContentSize();
    EXPECT_GT(box.width, 20.0f);
    EXPECT_PIXEL_NEAR(pixel(60, 190), 0x00FF00FF, 3);
    EXPECT_GT(system->getContentSize().width, 10.0f);
}

TEST_F(LabelTest, CascadedNodeColourTintsTheTextColourOnce) {
    attachGLView();
    Scene* scene = runScene();
    Node* parent = Node::create();
    // Without this the parent's grey would stay on the parent and not reach the labels.
    parent->setCascadeColorEnabled(true);
    scene->addChild(parent);
    Label* ttf = Label::createWithTTF("\xE2\x96\x88", kLabelFont, 40);
    ASSERT_NE(ttf, nullptr);
    ttf->setTextColor(Color4B(255, 0, 0, 255));
    ttf->setPosition(60, 60);
    parent->addChild(ttf);
    Label* system = Label::createWithSystemFont("\xE2\x96\x88", "Helvetica", 40);
    system->setTextColor(Color4B(0, 0, 255, 255));
    system->setPosition(60, 190);
    parent->addChild(system);

    parent->setColor(Color3B(128, 128, 128));
    EXPECT_EQ(ttf->getTextColor(), Color4B(255, 0, 0, 255)) << "the node colour leaves the text colour";
    EXPECT_EQ(system->getTextColor(), Color4B(0, 0, 255, 255));
    EXPECT_EQ(ttf->getDisplayedColor(), Color3B(128, 128, 128));
    renderScene(scene);
    // Full red times grey 128 is 128, or 0x80. Applying the grey twice would give about 0x40, well
    // outside the tolerance of 3.
    EXPECT_PIXEL_NEAR(pixel(60, 60), 0x800000FF, 3) << "red text tinted by the grey once";
    EXPECT_PIXEL_NEAR(pixel(60, 190), 0x000080FF, 3) << "blue text tinted by the grey once";
}

TEST_F(LabelTest, BitmapFontLabelsAreDrawnAtTheirOwnOrAGivenSize) {
    // The glyph rectangles point at the 'A' and 'B' cells of the image SetUp painted, so this font
    // shows the same red and blue as the character map.
    put("font.fnt",
        "info face=\"t\" size=32 padding=0,0,0,0\ncommon lineHeight=32 base=26\npage id=0 "
        "file=\"chars.png\"\n"
        "chars count=2\nchar id=65 x=16 y=64 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n"
        "char id=66 x=32 y=64 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n");
    attachGLView();
    Scene* scene = runScene();
    Label* own = Label::createWithBMFont("font.fnt", "AB");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getContentSize(), Size(32, 32));
    own->setAnchorPoint(Vec2::ZERO);
    own->setPosition(10, 10);
    scene->addChild(own);
    Label* doubled = Label::createWithBMFont("font.fnt", "BA");
    // The file says its letters are made for size 32. Asking for 64 scales everything by 2, so two
    // letters of 16 x 32 take 64 x 64.
    ASSERT_TRUE(doubled->setBitmapFontFile("font.fnt", Vec2::ZERO, 64));
    EXPECT_EQ(doubled->getContentSize(), Size(64, 64));
    doubled->setAnchorPoint(Vec2::ZERO);
    doubled->setPosition(10, 100);
    scene->addChild(doubled);
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(18, 26), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(34, 26), kBlue, 2);
    EXPECT_PIXEL_NEAR(pixel(45, 26), kClear, 2);
    // Scaled, 'B' covers x 10 to 42. At the font's own size this pixel would fall on the 'A'
    // behind it and be red.
    EXPECT_PIXEL_NEAR(pixel(40, 130), kBlue, 2) << "B, scaled to twice its size";
    EXPECT_PIXEL_NEAR(pixel(60, 130), kRed, 2);
}

TEST_F(LabelTest, LiveTrueTypeLabelsTakeAFreshAtlasAfterAPurge) {
    attachGLView();
    Scene* scene = runScene();
    Label* ttf = Label::createWithTTF("\xE2\x96\x88", kLabelFont, 40);
    ASSERT_NE(ttf, nullptr);
    ttf->setTextColor(Color4B(255, 0, 0, 255));
    ttf->setPosition(60, 60);
    scene->addChild(ttf);
    // Makes a letter sprite before the purge, so the label has something made from the old atlas
    // when that goes.
    ASSERT_NE(ttf->getLetter(0), nullptr);
    GlyphAtlasCache::purgeAll();
    // The label is still alive and usable after the purge. The cache holds exactly one atlas
    // again, the label's fresh one, and the drawing below shows that its letters come out right.
    EXPECT_NE(ttf->getFontAtlas(), nullptr);
    EXPECT_EQ(GlyphAtlasCache::size(), 1u) << "the label asked for its font again";
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(60, 60), kRed, 3);
}

TEST_F(LabelTest, MovedLettersAndGlowAreDrawn) {
    attachGLView();
    Scene* scene = runScene();
    Label* label = charMapLabel("AB");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(20, 20);
    scene->addChild(label);
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    // Moving a letter's sprite moves only that letter. It goes from the middle of its cell at
    // pixel (28, 36) to (28, 136) and leaves its old place empty.
    a->setPosition(a->getPosition() + Vec2(0, 100));

    Label* glow = Label::createWithTTF("\xE2\x96\x88", kLabelFont, 40);
    ASSERT_NE(glow, nullptr);
    // Turning the glow on switches the font to a distance field, as checked below. The middle of
    // the glyph still shows the text colour and not the blue of the glow.
    glow->enableGlow(Color4B(0, 0, 255, 255));
    glow->setTextColor(Color4B(0, 255, 0, 255));
    glow->setPosition(190, 60);
    scene->addChild(glow);
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(28, 136), kRed, 2) << "the letter moved up";
    EXPECT_PIXEL_NEAR(pixel(28, 36), kClear, 2);
    EXPECT_PIXEL_NEAR(pixel(44, 36), kBlue, 2) << "its neighbour stayed";
    EXPECT_TRUE(glow->getTrueTypeConfig().distanceFieldEnabled);
    EXPECT_PIXEL_NEAR(pixel(190, 60), 0x00FF00FF, 3);
}

TEST_F(LabelTest, SystemFontShadowSharesTheTextTextureWhenItLooksTheSame) {
    Label* same = Label::createWithSystemFont("Hi", "Marker Felt", 20);
    // An opaque white shadow looks just like the untouched text, so both sprites can share one
    // texture, with the shadow's moved by the offset. The black shadow below looks different and
    // needs a texture of its own.
    same->enableShadow(Color4B(255, 255, 255, 255), Size(2, -2));
    same->getContentSize();
    ASSERT_NE(same->getTextSprite(), nullptr);
    ASSERT_NE(same->getShadowSprite(), nullptr);
    EXPECT_EQ(same->getShadowSprite()->getTexture(), same->getTextSprite()->getTexture());
    EXPECT_EQ(same->getShadowSprite()->getPosition(), Vec2(2, -2));

    Label* dark = Label::createWithSystemFont("Hi", "Marker Felt", 20);
    dark->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2));
    dark->getContentSize();
    ASSERT_NE(dark->getShadowSprite(), nullptr);
    EXPECT_NE(dark->getShadowSprite()->getTexture(), dark->getTextSprite()->getTexture());

    // A text field's cursor mark is not drawn by the platform renderer.
    Label* cursor = Label::createWithSystemFont("a\b|", "Helvetica", 20);
    Label* plain = Label::createWithSystemFont("a|", "Helvetica", 20);
    // Equal sizes show that the \b takes no room in the rendered text; the '|' after it is still
    // there in both.
    EXPECT_EQ(cursor->getContentSize(), plain->getContentSize());
}

TEST_F(LabelTest, CacheKeysAreNotCutAt255Bytes) {
    // Two copies of the font whose paths differ only after the first 255 bytes of the key.
    const std::string folder = root_ + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
    // The two long folder names and the separators add 242 bytes to the root path, and "/font-"
    // six more, before the first letter that differs. Keys cut short would make the two fonts look
    // like one.
    std::filesystem::create_directories(folder);
    for (const char* name : {"/font-a.ttf", "/font-b.ttf"})
        std::filesystem::copy_file(kLabelFont, folder + name);
    FontAtlas* a = GlyphAtlasCache::getFontAtlasTTF(TrueTypeConfig(folder + "/font-a.ttf", 12));
    FontAtlas* b = GlyphAtlasCache::getFontAtlasTTF(TrueTypeConfig(folder + "/font-b.ttf", 12));
    ASSERT_TRUE(a && b);
    // Different atlases and two cache entries: neither request was answered with the other font.
    EXPECT_NE(a, b);
    EXPECT_EQ(GlyphAtlasCache::size(), 2u);
    GlyphAtlasCache::releaseFontAtlas(a);
    GlyphAtlasCache::releaseFontAtlas(b);
}

TEST_F(LabelTest, BitmapFontWithoutASizeIsNotDividedBy) {
    put("nosize.fnt",
        "info face=\"t\" size=0\ncommon lineHeight=32\npage id=0 file=\"chars.png\"\n"
        "char id=65 x=16 y=64 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n");
    Label* label = Label::createWithBMFont("nosize.fnt", "AA");
    ASSERT_NE(label, nullptr);
    // A size is normally applied by dividing it by the one in the file, which is 0 here. The scale
    // stays 1 instead, and the two letters keep 2 * 16 = 32 by 32.
    ASSERT_TRUE(label->setBitmapFontFile("nosize.fnt", Vec2::ZERO, 24));
    const Size size = label->getContentSize();
    EXPECT_EQ(size, Size(32, 32)) << "the letters keep the file's own size";
}

TEST_F(LabelTest, DirectorResetPurgesAtlasesAndClosesFonts) {
    FontAtlas* held = GlyphAtlasCache::getFontAtlasTTF(TrueTypeConfig(kLabelFont, 14));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(FontFreeType::fontDataUseCount(kLabelFont), 1);
    // The reset empties the cache while an atlas is still held. The holder's atlas stays valid
    // until its own release, which succeeds, and only then does the count of open font data fall
    // from 1 to 0.
    Director::getInstance()->reset();
    EXPECT_EQ(GlyphAtlasCache::size(), 0u);
    EXPECT_TRUE(GlyphAtlasCache::releaseFontAtlas(held)) << "a holder can still give its atlas back";
    EXPECT_EQ(FontFreeType::fontDataUseCount(kLabelFont), 0) << "the last face closed the library";
}

TEST_F(LabelTest, OutlinedLabelsKeepTheirSpaces) {
    TrueTypeConfig config(kLabelFont, 20, GlyphSet::DYNAMIC, nullptr, false, 1);
    Label* outlined = Label::createWithTTF(config, "a a");
    Label* plain = Label::createWithTTF("a a", kLabelFont, 20);
    ASSERT_TRUE(outlined && plain);
    outlined->getContentSize();
    plain->getContentSize();
    const auto& letters = outlined->getPlacedLetters();
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_TRUE(letters[1].valid) << "the space is laid out";
    // Compares the distance between the two 'a' letters with that in the plain label, accepting up
    // to 3 units less. Had the space been dropped, the second 'a' would directly follow the first.
    EXPECT_GT(letters[2].x - letters[0].x,
              plain->getPlacedLetters()[2].x - plain->getPlacedLetters()[0].x - 3)
        << "the second a is one letter and a space further on";
}

// ---- Text input label ----

class RefusingDelegate : public TextFieldDelegate {
  public:
    // Off by default, in which case the delegate refuses nothing.
    bool refuseNewline = false;
    // Refuses only a newline that arrives alone, as a text of length 1. So "x\n" still puts the
    // "x" in, and the field then stays attached.
    bool refusesInsert(TextFieldTTF*, const char* text, size_t length) override {
        return refuseNewline && length == 1 && text[0] == '\n';
    }
};

// Builds on LabelTest for its font clean-up. Typing goes through the shared dispatcher, so a field
// has to be attached before type or backspace reaches it.
class TextFieldTest : public LabelTest {
  protected:
    TextFieldTTF* field(bool cursor = false) {
        TextFieldTTF* f = TextFieldTTF::textFieldWithPlaceholder("name", "Helvetica", 20);
        EXPECT_NE(f, nullptr);
        f->setCursorEnabled(cursor);
        return f;
    }
    // The text goes to whichever field is attached. The field passed in is not used; it only shows
    // at the call which one is meant.
    static void type(TextFieldTTF* f, const std::string& text) {
        IMEDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
        (void)f;
    }
    static void backspace() { IMEDispatcher::getInstance()->dispatchDeleteBackward(); }
};

TEST_F(TextFieldTest, NewlineInsertsTheTextBeforeItAndDetaches) {
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->attachWithIME());
    // The newline ends the input: "ab" is taken, the field detaches, and "cd" after the newline is
    // dropped.
    type(f, "ab\ncd");
    EXPECT_EQ(f->getInputText(), "ab");
    EXPECT_FALSE(f->isAttached());
    EXPECT_FALSE(IMEDispatcher::getInstance()->isAnyDelegateAttached());

    RefusingDelegate keepsEditing;
    keepsEditing.refuseNewline = true;
    TextFieldTTF* g = field();
    g->setDelegate(&keepsEditing);
    ASSERT_TRUE(g->attachWithIME());
    type(g, "x\n");
    EXPECT_EQ(g->getInputText(), "x");
    EXPECT_TRUE(g->isAttached());
    // The dispatcher is shared, so a field that is still attached is detached before the test
    // ends.
    g->detachWithIME();
}

TEST_F(TextFieldTest, PlaceholderSecureEntryAndMultiByteBackspace) {
    TextFieldTTF* f = field();
    // Label::getString is what is shown on screen, which can be the placeholder, bullets or a text
    // with the cursor in it. The text the user entered is read with getInputText.
    EXPECT_EQ(f->Label::getString(), "name");
    EXPECT_EQ(f->Label::getTextColor(), Color4B(127, 127, 127, 255));
    f->setSecureTextEntry(true);
    // Six bytes but five characters. There must be one bullet for each character, not for each
    // byte.
    f->appendString("h\xC3\xA9llo");  // five characters, one of two bytes
    const std::string bullet = "\xE2\x80\xA2";
    EXPECT_EQ(f->Label::getString(), bullet + bullet + bullet + bullet + bullet);
    f->setSecureCharacter("");
    EXPECT_EQ(f->getSecureCharacter(), bullet) << "an empty secure character keeps the bullet";
    f->setSecureTextEntry(false);
    f->setString("h\xC3\xA9");
    ASSERT_TRUE(f->attachWithIME());
    backspace();
    EXPECT_EQ(f->getInputText(), "h") << "both bytes of the last character go";
    backspace();
    EXPECT_EQ(f->getInputText(), "");
    // With the last character gone the placeholder shows again.
    EXPECT_EQ(f->Label::getString(), "name");
    f->detachWithIME();
}

// Follows one text through the editing keys. From "ab" with the cursor at 2, left gives 1 and
// typing "x" gives "axb" with the cursor at 2. After home, delete takes the "a" behind the cursor,
// leaving "xb". End and right both stop at 2, the length of the text.
TEST_F(TextFieldTest, CursorMovesAndEdits) {
    TextFieldTTF* f = field(true);
    ASSERT_TRUE(f->attachWithIME());
    // The shown text carries the cursor as \b and '|'. The mark keeps the bar from taking room, so
    // the letters do not shift as the cursor moves among them.
    EXPECT_EQ(f->Label::getString(), "\b|") << "an attached empty field shows only the cursor";
    type(f, "ab");
    EXPECT_EQ(f->getCursorPosition(), 2u);
    f->handleEditingKey(TextFieldTTF::kKeyLeftArrow);
    type(f, "x");
    EXPECT_EQ(f->getInputText(), "axb");
    EXPECT_EQ(f->Label::getString(), "ax\b|b");
    f->handleEditingKey(TextFieldTTF::kKeyHome);
    backspace();
    EXPECT_EQ(f->getInputText(), "axb") << "backspace with the cursor at 0 changes nothing";
    f->handleEditingKey(TextFieldTTF::kKeyDelete);
    EXPECT_EQ(f->getInputText(), "xb");
    f->handleEditingKey(TextFieldTTF::kKeyEnd);
    EXPECT_EQ(f->getCursorPosition(), 2u);
    f->handleEditingKey(TextFieldTTF::kKeyRightArrow);
    EXPECT_EQ(f->getCursorPosition(), 2u);
    backspace();
    EXPECT_EQ(f->getInputText(), "x");
    f->handleEditingKey(TextFieldTTF::kKeyEscape);
    EXPECT_FALSE(f->isAttached());
}

TEST_F(TextFieldTest, CursorShowsForASecondAfterAnEditThenBlinks) {
    // A TrueType font and not a system font, because the test needs the cursor's own letter sprite
    // and system fonts give none.
    TextFieldTTF* f = TextFieldTTF::textFieldWithPlaceholder("name", kLabelFont, 20);
    ASSERT_NE(f, nullptr);
    f->setCursorEnabled(true);
    ASSERT_TRUE(f->attachWithIME());
    type(f, "ab");
    f->handleEditingKey(TextFieldTTF::kKeyLeftArrow);  // "a\b|b": the cursor is letter 2
    ASSERT_EQ(f->Label::getString(), "a\b|b");
    Sprite* cursor = f->getLetter(2);
    ASSERT_NE(cursor, nullptr);
    // Steps after the edit, and whether the cursor shows: on for 1 s, then the timer runs from 0.5
    // down to -0.5, on for half a second and off for half a second.
    const std::pair<float, bool> steps[] = {{0.6f, true}, {0.3f, true}, {0.2f, false}, {0.3f, false},
                                            {0.2f, true}, {0.3f, true}, {0.3f, false}};
    float elapsed = 0;
    for (auto [dt, shown] : steps) {
        // The running times are 0.6, 0.9, 1.1, 1.4, 1.6, 1.9 and 2.2 s. The cursor changes at 1.0,
        // 1.5 and 2.0, so each sample is at least 0.1 away from a change and rounding cannot tip
        // it.
        elapsed += dt;
        SCOPED_TRACE(elapsed);
        // Time is fed in by hand, so the blinking does not depend on a scheduler or on real time.
        f->update(dt);
        EXPECT_EQ(cursor->getOpacity(), shown ? 255 : 0);
    }
    f->detachWithIME();
}

// Code that drives a text input through its one set of accessors reaches the field's own
// properties; the text colour is that of typed text, not the placeholder's grey.
TEST_F(TextFieldTest, TextInputAccessorsForwardToTheFieldsOwnProperties) {
    TextFieldTTF* f = field();
    // The accessors are called through the interface, and the results are read both from it and
    // from the field, so a value kept in only one of the two would show.
    GEUITextInput& input = *f;
    input.geui_setText("abc");
    input.geui_setPlaceholder("who");
    input.geui_setTextColor(Color4B(1, 2, 3, 4));
    EXPECT_EQ(f->getString(), "abc");
    EXPECT_EQ(f->getPlaceholder(), "who");
    EXPECT_EQ(f->Label::getTextColor(), Color4B(1, 2, 3, 4)) << "typed text shows in the colour";
    EXPECT_EQ(input.geui_text(), "abc");
    EXPECT_EQ(input.geui_placeholder(), "who");
    // Emptying the text brings the placeholder back in its grey, while the accessor still reports
    // the colour set for typed text.
    input.geui_setText("");
    EXPECT_EQ(f->Label::getString(), "who");
    EXPECT_EQ(input.geui_textColor(), Color4B(1, 2, 3, 4)) << "not the grey the placeholder shows in";

    EXPECT_EQ(input.geui_font(), (GEUIFont{"Helvetica", 20}));
    input.geui_setFont({kLabelFont, 14});
    EXPECT_EQ(f->getFontKind(), Label::FontKind::TTF) << "a font file that exists is a TrueType font";
    EXPECT_EQ(input.geui_font(), (GEUIFont{kLabelFont, 14}));
    // This name is not that of an existing file, so it is taken as a system font name. The field
    // can go from one kind to the other and back, and reports the name and size last given.
    input.geui_setFont({"Courier", 9});
    EXPECT_EQ(f->getFontKind(), Label::FontKind::SYSTEM);
    EXPECT_EQ(input.geui_font(), (GEUIFont{"Courier", 9}));

    input.geui_setSecureTextEntry(true);
    EXPECT_TRUE(f->isSecureTextEntry());
    EXPECT_TRUE(input.geui_secureTextEntry());
    RefusingDelegate delegate;
    input.geui_setDelegate(&delegate);
    EXPECT_EQ(f->getDelegate(), &delegate);
}

}  // namespace
}  // namespace engine::testing
