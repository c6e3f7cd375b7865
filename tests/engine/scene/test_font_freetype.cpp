// TrueType fonts on FreeType with DejaVu Sans: sizes, glyph bitmaps, the shared font data, the
// library's lifetime, and glyphs packed into an atlas on the shared GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"

namespace engine::testing {
namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Each test starts with file access installed and ends with the Director and the FreeType library
// torn down, so a content scale or library state set by one test does not reach the next.
class FontFreeTypeTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        FileUtilsApple::install();  // fonts are read through the file utilities
    }
    void TearDown() override {
        Director::destroyInstance();
        FontFreeType::shutdownLibrary();
        GLTest::TearDown();
    }
};

TEST_F(FontFreeTypeTest, SizeFollowsTheContentScale) {
    Director::getInstance()->setContentScaleFactor(2);
    FontFreeType* font = FontFreeType::create(kDejaVu, 20);
    ASSERT_NE(font, nullptr);
    // FreeType measures sizes in 1/64 pixel: 20 x content scale 2 x 64 = 2560.
    EXPECT_EQ(font->getCharSize(), 2560);
    EXPECT_GT(font->getFontMaxHeight(), 40);
    EXPECT_GT(font->getFontAscender(), 30);
    long w = 0, h = 0;
    Rect box;
    int advance = 0;
    EXPECT_EQ(font->getGlyphBitmap(' ', w, h, box, advance), nullptr) << "a space has no image";
    EXPECT_GT(advance, 0);
    ASSERT_NE(font->getGlyphBitmap('H', w, h, box, advance), nullptr);
    EXPECT_EQ(w, static_cast<long>(box.size.width));
    EXPECT_GT(h, 20);
    EXPECT_LT(box.origin.y, -20.0f) << "box y is minus the bearing above the baseline";
    font->release();
}

TEST_F(FontFreeTypeTest, RefusesMissingFilesAndZeroSizes) {
    EXPECT_EQ(FontFreeType::create("/nonexistent/font.ttf", 12), nullptr);
    EXPECT_EQ(FontFreeType::create(kDejaVu, 0), nullptr);
    // A failed create() must not keep a hold on the font's bytes, even where the file itself
    // exists and only the size was refused.
    EXPECT_EQ(FontFreeType::fontDataUseCount(kDejaVu), 0);
}

TEST_F(FontFreeTypeTest, FontsShareFileBytesAndOutliveALibraryShutdown) {
    FontFreeType* a = FontFreeType::create(kDejaVu, 12);
    FontFreeType* b = FontFreeType::create(kDejaVu, 30);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(FontFreeType::fontDataUseCount(kDejaVu), 2);
    a->release();
    EXPECT_EQ(FontFreeType::fontDataUseCount(kDejaVu), 1);
    // A reset shuts the library down while b still has a face: b keeps working until it goes.
    FontFreeType::shutdownLibrary();
    long w = 0, h = 0;
    Rect box;
    int advance = 0;
    EXPECT_NE(b->getGlyphBitmap('g', w, h, box, advance), nullptr);
    b->release();
    // Reaching zero shows that a font can still give up its share of the bytes after the library
    // was shut down.
    EXPECT_EQ(FontFreeType::fontDataUseCount(kDejaVu), 0);
}

TEST_F(FontFreeTypeTest, AtlasRendersGlyphsIntoItsPage) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 24);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();  // takes over the font's creation reference
    ASSERT_TRUE(atlas->renderMissingLetters(u"Hi "));
    GlyphDefinition h;
    ASSERT_TRUE(atlas->findGlyphDefinition('H', h));
    EXPECT_GT(h.width, 2.0f);
    const unsigned char* page = atlas->getPageData();
    // Without an outline a page has one byte per pixel and rows of 512, so this searches the top
    // 40 rows. The first glyph of a new atlas is placed there.
    EXPECT_GT(*std::max_element(page, page + 512 * 40), 200) << "coverage of 'H' in the page";
    atlas->release();
}

TEST_F(FontFreeTypeTest, KerningIsTheFontsPairValueInWholePixelsBeforeEachLetter) {
    // DejaVu Sans's kerning table (2048 units per em) holds T-o -348 and A-V -131 and nothing for
    // H-T, T-o's neighbours or o-A. At 32 pixels: -348 x 32 / 2048 = -5.44 and -131 x 32 / 2048 =
    // -2.05, rounded to whole pixels (32 is above the small sizes FreeType damps).
    FontFreeType* font = FontFreeType::create(kDejaVu, 32);
    ASSERT_NE(font, nullptr);
    int count = 0;
    int* kerning = font->getKerningForText(u"HToAV", count);
    ASSERT_NE(kerning, nullptr);
    // Stops the test on a wrong count, because the next check builds a vector from exactly that
    // many entries.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::vector<int>(kerning, kerning + count), (std::vector<int>{0, 0, -5, 0, -2}))
        << "each entry is the pair ending at that letter";
    // The array belongs to the caller and has to be freed with delete[].
    delete[] kerning;
    font->release();
}

TEST_F(FontFreeTypeTest, DistanceMapOfASyntheticBitmap) {
    // A 4 x 4 block in the top-left corner of a 20 x 20 bitmap.
    std::vector<unsigned char> bitmap(20 * 20, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap[static_cast<size_t>(y * 20 + x)] = 255;
    const std::vector<unsigned char> map = FontFreeType::makeDistanceMap(bitmap.data(), 20, 20);
    ASSERT_EQ(map.size(), 26u * 26u) << "three pixels of spread on every side";
    // Takes map coordinates, which are 3 more than those of the bitmap because of the spread. The
    // block fills 3 to 6 on both axes, so (4, 4) is inside it and (9, 4) is three pixels past its
    // right side. 128 is the level that separates inside from outside.
    auto at = [&](int x, int y) { return map[static_cast<size_t>(y * 26 + x)]; };
    EXPECT_GT(at(4, 4), 128) << "inside the block";
    EXPECT_EQ(at(25, 25), 0) << "far outside";
    EXPECT_LT(at(9, 4), 128) << "just outside the block";
    EXPECT_GT(at(9, 4), at(12, 4)) << "values fall with the distance";
    EXPECT_EQ(FontFreeType::makeDistanceMap(bitmap.data(), 10, 12).size(), 16u * 18u);
}

TEST_F(FontFreeTypeTest, OutlinesStrokeAtTheContentScaleAndKeepSpaces) {
    Director::getInstance()->setContentScaleFactor(2);
    FontFreeType* font = FontFreeType::create(kDejaVu, 20, GlyphSet::DYNAMIC, nullptr, false, 1);
    ASSERT_NE(font, nullptr);
    // The outline of 1 is scaled like the font size: 1 x 2 x 64 = 128, or 2 pixels.
    EXPECT_EQ(font->getStrokerRadius(), 128);
    long w = 0, h = 0, plainW = 0, plainH = 0;
    Rect box;
    int advance = 0;
    EXPECT_EQ(font->getGlyphBitmap(' ', w, h, box, advance), nullptr);
    EXPECT_GT(advance, 0) << "a space without an outline image still advances";
    FontFreeType* plain = FontFreeType::create(kDejaVu, 20);
    ASSERT_NE(plain->getGlyphBitmap('o', plainW, plainH, box, advance), nullptr);
    const unsigned char* image = font->getGlyphBitmap('o', w, h, box, advance);
    ASSERT_NE(image, nullptr);
    // A radius of 2 pixels on both sides could add 4 to the width; asking for 3 leaves a pixel for
    // rounding.
    EXPECT_GE(w, plainW + 3) << "the outline widens the image";
    int outlineOnly = 0;
    // An outlined image holds two bytes for each pixel, so w x h counts pixels and the index is
    // doubled.
    for (long i = 0; i < w * h; ++i)
        outlineOnly += image[i * 2] > 200 && image[i * 2 + 1] == 0;
    EXPECT_GT(outlineOnly, 10) << "outline coverage in byte 0 around the glyph in byte 1";
    plain->release();
    // The atlas takes over the font's creation reference, so only the atlas is released below. Its
    // page is twice the plain size, 512 x 512 x 2 = 524288 bytes.
    FontAtlas* atlas = font->createFontAtlas();
    EXPECT_EQ(atlas->getPageDataSize(), 524288u);
    atlas->release();
}

TEST_F(FontFreeTypeTest, GlyphSetsArePrerendered) {
    std::u16string extended;
    // The set is stored as UTF-8, where characters beyond ASCII take several bytes, so it is
    // converted before its characters are counted. The basic set is plain ASCII, and its byte
    // count of 95 is the number of printable characters from space to tilde.
    ASSERT_TRUE(utf8ToUtf16(FontFreeType::glyphSetText(GlyphSet::EXTENDED), extended));
    EXPECT_EQ(extended.size(), 189u);
    EXPECT_EQ(extended.substr(0, 3), u"\"!#");
    EXPECT_EQ(FontFreeType::glyphSetText(GlyphSet::BASIC).size(), 95u);
    FontFreeType* font = FontFreeType::create(kDejaVu, 12, GlyphSet::BASIC);
    // The atlas is expected to arrive with the whole basic set rendered, so '~' is found before
    // renderMissingLetters() is ever called here, and "Hello" then adds nothing.
    FontAtlas* atlas = font->createFontAtlas();
    GlyphDefinition d;
    EXPECT_TRUE(atlas->findGlyphDefinition('~', d));
    EXPECT_FALSE(atlas->renderMissingLetters(u"Hello")) << "already rendered";
    atlas->release();
}

}  // namespace
}  // namespace engine::testing
