// The glyph atlas and its cache: page packing with a fake glyph source (on the shared GL context,
// since pages are textures), GB2312 render codes, and the cache's reference counting and purge.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

namespace engine::testing {
namespace {

// Glyphs of a chosen box size, every pixel 0xFF; codes without a size have no image.
class FakeGlyphFont : public GlyphRenderingFont {
  public:
    struct Glyph {
        int width = 0, height = 0, advance = 0;
    };
    std::map<uint32_t, Glyph> glyphs;
    int outline = 0;
    int maxHeight = 10;
    std::vector<uint32_t> requested;

    FontAtlas* createFontAtlas() override { return new FontAtlas(this); }
    int* getKerningForText(const std::u16string&, int& count) const override {
        count = 0;
        return nullptr;
    }
    int getFontMaxHeight() const override { return maxHeight; }
    int getFontAscender() const override { return 8; }
    int getOutlineSize() const override { return outline; }
    const unsigned char* getGlyphBitmap(uint32_t code, long& width, long& height, Rect& box,
                                        int& advance) override {
        requested.push_back(code);
        const Glyph g = glyphs.count(code) ? glyphs[code] : Glyph{};
        width = g.width;
        height = g.height;
        advance = g.advance;
        box = Rect(1, -2, static_cast<float>(g.width), static_cast<float>(g.height));
        if (g.width == 0)
            return nullptr;
        bitmap_.assign(static_cast<size_t>(g.width * g.height * bytesPerPixel()), 0xFF);
        return bitmap_.data();
    }

  private:
    std::vector<unsigned char> bitmap_;
};

class FontAtlasTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        font_ = new FakeGlyphFont();
    }
    void TearDown() override {
        if (font_)
            font_->release();
        Director::destroyInstance();
        GLTest::TearDown();
    }
    // A new atlas over the fake font; the test owns the reference.
    FontAtlas* atlas() { return font_->createFontAtlas(); }
    FakeGlyphFont* font_ = nullptr;
};

TEST_F(FontAtlasTest, PageSizeAndFormatFollowTheOutline) {
    FontAtlas* plain = atlas();
    EXPECT_EQ(plain->getPageDataSize(), 262144u);
    EXPECT_EQ(plain->getCommonLineHeight(), 10.0f);
    ASSERT_NE(plain->getTexture(0), nullptr);
    EXPECT_EQ(plain->getTexture(0)->getPixelFormat(), PixelFormat::A8);
    plain->release();

    font_->outline = 2;
    FontAtlas* outlined = atlas();
    EXPECT_EQ(outlined->getPageDataSize(), 524288u);
    EXPECT_EQ(outlined->getCommonLineHeight(), 14.0f);
    EXPECT_EQ(outlined->getTexture(0)->getPixelFormat(), PixelFormat::AI88);
    outlined->release();
}

TEST_F(FontAtlasTest, GlyphEndingAtThePageEdgeStaysInItsRow) {
    // Each image grows by the 2-pixel edge extension and is followed by a 1-pixel gap, so 'a'
    // (253 wide) leaves the pen at 256 and a 254-wide 'b' ends exactly at x = 512.
    struct Case {
        int secondWidth;
        float expectedU, expectedV;
    };
    for (const Case& c : {Case{254, 256, 0}, Case{255, 0, 22}}) {
        font_->glyphs = {{'a', {253, 20, 9}}, {'b', {c.secondWidth, 12, 9}}};
        FontAtlas* a = atlas();
        ASSERT_TRUE(a->renderMissingLetters(u"ab"));
        GlyphDefinition b;
        ASSERT_TRUE(a->findGlyphDefinition('b', b));
        EXPECT_EQ(b.u, c.expectedU) << "width " << c.secondWidth;
        EXPECT_EQ(b.v, c.expectedV) << "width " << c.secondWidth;
        EXPECT_EQ(b.width, static_cast<float>(c.secondWidth + 2));
        EXPECT_EQ(b.offsetX, 2.0f);  // box x 1 + half the edge extension
        EXPECT_EQ(b.offsetY, 5.0f);  // ascender 8 + box y -2 - 1
        // The image is written one pixel in from its cell.
        const unsigned char* page = a->getPageData();
        EXPECT_EQ(page[(static_cast<size_t>(b.v) + 1) * 512 + static_cast<size_t>(b.u) + 1], 0xFF);
        EXPECT_EQ(page[static_cast<size_t>(b.v) * 512 + static_cast<size_t>(b.u)], 0);
        a->release();
    }
}

TEST_F(FontAtlasTest, SpacesMissingGlyphsAndKnownTextRenderNothing) {
    font_->glyphs = {{' ', {0, 0, 6}}, {'x', {4, 4, 5}}};
    FontAtlas* a = atlas();
    ASSERT_TRUE(a->renderMissingLetters(u" x?"));
    GlyphDefinition d;
    EXPECT_TRUE(a->findGlyphDefinition(' ', d)) << "a space with an advance is valid";
    EXPECT_EQ(d.width, 0.0f);
    EXPECT_EQ(d.xAdvance, 6);
    EXPECT_FALSE(a->findGlyphDefinition('?', d)) << "no image and no advance";
    font_->requested.clear();
    EXPECT_FALSE(a->renderMissingLetters(u"x x"));
    EXPECT_TRUE(font_->requested.empty());
    a->release();
}

TEST_F(FontAtlasTest, FullPagesOpenNewOnesAndTallGlyphsStayInsideThePage) {
    // 200-row glyphs one per row: the third row starts at y = 404 and its image is clipped at the
    // page's bottom instead of running past the buffer; the fourth opens page 1.
    font_->glyphs = {{'a', {400, 200, 1}}, {'b', {400, 200, 1}}, {'c', {400, 200, 1}}, {'d', {400, 200, 1}}};
    FontAtlas* a = atlas();
    ASSERT_TRUE(a->renderMissingLetters(u"abcd"));
    GlyphDefinition c, d;
    ASSERT_TRUE(a->findGlyphDefinition('c', c));
    ASSERT_TRUE(a->findGlyphDefinition('d', d));
    EXPECT_EQ(c.v, 404.0f);
    EXPECT_EQ(c.pageIndex, 0);
    EXPECT_EQ(d.pageIndex, 1);
    EXPECT_EQ(d.v, 0.0f);
    EXPECT_EQ(a->getCurrentPage(), 1);
    EXPECT_NE(a->getTexture(1), nullptr);
    a->release();
}

TEST_F(FontAtlasTest, Gb2312CodesPerCharacter) {
    FontAtlas* a = atlas();
    // 'A' is one byte; U+4E2D and U+00A7 (encoded in two bytes although below 256) are two bytes,
    // big endian; U+0E01 is not in GB2312 and maps to 0 without disturbing the next character.
    const std::vector<uint32_t> codes = a->mapToGb2312(u"A\u4E2D\u00A7\u0E01\u4E2D");
    EXPECT_EQ(codes, (std::vector<uint32_t>{0x41, 0xD6D0, 0xA1EC, 0, 0xD6D0}));
    a->release();
}

TEST_F(FontAtlasTest, CacheCountsReferencesAndReleasesOnTheLast) {
    int made = 0;
    auto make = [&]() -> Font* {
        ++made;
        return font_;
    };
    FontAtlas* first = GlyphAtlasCache::getFontAtlas("12.00 0 a.ttf", make);
    FontAtlas* second = GlyphAtlasCache::getFontAtlas("12.00 0 a.ttf", make);
    ASSERT_EQ(first, second);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    FontAtlas* stranger = atlas();
    EXPECT_FALSE(GlyphAtlasCache::releaseFontAtlas(stranger));
    EXPECT_EQ(stranger->getReferenceCount(), 1u) << "an atlas the cache does not know is not released";
    stranger->release();

    EXPECT_TRUE(GlyphAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(GlyphAtlasCache::size(), 1u) << "the entry stays while a reference is out";
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(GlyphAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(GlyphAtlasCache::size(), 0u);
    EXPECT_EQ(font_->getReferenceCount(), 1u) << "the last release frees the atlas and its hold on the font";
}

TEST_F(FontAtlasTest, PurgeKeepsTheAtlasAliveThroughItsEventsAndLetsHoldersRelease) {
    auto make = [&]() -> Font* { return font_; };
    FontAtlas* held = GlyphAtlasCache::getFontAtlas("purge-a", make);
    FontAtlas* keptLonger = GlyphAtlasCache::getFontAtlas("purge-b", make);
    font_->glyphs = {{'x', {4, 4, 5}}};
    held->renderMissingLetters(u"x");
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    std::vector<std::string> seen;
    // Like a label: give the atlas back on the purge event, then look at it on the reset event.
    auto* onPurge = events->addCustomEventListener(FontAtlas::kEventPurgeTextures, [&](EventCustom* e) {
        seen.push_back("purge");
        if (e->getUserData() == held) {
            EXPECT_TRUE(GlyphAtlasCache::releaseFontAtlas(held));
        }
    });
    auto* onReset = events->addCustomEventListener(FontAtlas::kEventResetTextures, [&](EventCustom* e) {
        seen.push_back("reset");
        if (e->getUserData() == held) {
            EXPECT_TRUE(held->getGlyphDefinitions().empty());
        }
    });
    GlyphAtlasCache::purgeAll();
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(GlyphAtlasCache::size(), 0u);
    EXPECT_TRUE(keptLonger->getTextures().empty());
    EXPECT_TRUE(GlyphAtlasCache::releaseFontAtlas(keptLonger)) << "a purged atlas can still be given back";
    events->removeEventListener(onPurge);
    events->removeEventListener(onReset);
}

}  // namespace
}  // namespace engine::testing
