// TrueType fonts on FreeType with DejaVu Sans: sizes, glyph bitmaps, the shared font data, the
// library's lifetime, and glyphs packed into an atlas on the shared GL context.
#include <gtest/gtest.h>

#include <algorithm>

#include "GLTestFixture.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"

namespace engine::testing {
namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontFreeTypeTest : public test::GLTest {
  protected:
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
    EXPECT_GT(*std::max_element(page, page + 512 * 40), 200) << "coverage of 'H' in the page";
    int count = 0;
    int* kerning = font->getKerningForText(u"AV", count);
    EXPECT_EQ(count, 2);
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(kerning[0], 0);
    delete[] kerning;
    atlas->release();
}

}  // namespace
}  // namespace engine::testing
