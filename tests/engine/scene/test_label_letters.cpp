// Letter sprites handed out by a label, and the shrink-to-fit floor: a kept letter never writes
// into pages the label let go of, a letter whose glyph went away draws nothing, and a TrueType
// text that cannot fit even at size 1 keeps its text and font.
#include <gtest/gtest.h>

#include <string>

#include "SpriteSheetFixture.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/Label.h"
#include "engine/scene/SpriteBatchNode.h"

namespace engine::testing {
namespace {

class LabelLetterTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        // Two 16 x 32 character maps from the space, white and grey.
        white_ = putSolidPng("white-chars.png", 256, 192, 0xFFFFFFFF);
        grey_ = putSolidPng("grey-chars.png", 256, 192, 0x808080FF);
    }
    void TearDown() override {
        if (!root_.empty()) {
            drainPool();
            GlyphAtlasCache::purgeAll();
            FontFreeType::shutdownLibrary();
        }
        SpriteFilesTest::TearDown();
    }
    static int quadCount(Label* label) {
        label->getContentSize();
        int count = 0;
        for (SpriteBatchNode* batch : label->getBatchNodes())
            count += static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
        return count;
    }
    std::string white_;
    std::string grey_;
};

TEST_F(LabelLetterTest, KeptLetterFollowsTheLabelsNewPages) {
    RefPtr<Label> label = Label::createWithCharMap(white_, 16, 32, 32);
    ASSERT_NE(label, nullptr);
    label->setString("ab");
    RefPtr<Sprite> letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    drainPool();

    // A new font: the old pages (and their atlases) go at once.
    ASSERT_TRUE(label->setCharMap(grey_, 16, 32, 32));
    EXPECT_EQ(letter->getTextureAtlas(), nullptr) << "no pointer into the released atlas";
    letter->setOpacity(100);  // writes its quad nowhere
    label->getContentSize();  // the next layout places it on the new page
    ASSERT_EQ(label->getBatchNodes().size(), 1u);
    EXPECT_EQ(letter->getBatchNode(), label->getBatchNodes().front());

    // Taken out of the label, it lets go of the page as well.
    label->removeChild(letter, true);
    EXPECT_EQ(letter->getBatchNode(), nullptr);
    letter->setOpacity(50);
    EXPECT_EQ(quadCount(label), 2);
}

TEST_F(LabelLetterTest, LetterWhoseGlyphWentAwayDrawsNothing) {
    Label* label = Label::createWithCharMap(white_, 16, 32, 32);
    ASSERT_NE(label, nullptr);
    label->setString("ab");
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    label->setString("a\n");
    EXPECT_EQ(quadCount(label), 1);
    // The caller still moves and fades its letter; no ghost quad appears.
    b->setPosition(50, 50);
    label->setOpacity(200);
    b->updateTransform();
    EXPECT_EQ(quadCount(label), 1) << "text \"a\\n\" draws one quad";
}

TEST_F(LabelLetterTest, ShrinkThatCannotFitStopsAtSizeOne) {
    Label* label =
        Label::createWithTTF("Wide wide words", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
    ASSERT_NE(label, nullptr);
    label->setDimensions(3, 3);
    label->setOverflow(Label::Overflow::SHRINK);
    label->getContentSize();
    EXPECT_EQ(label->getTrueTypeConfig().fontSize, 1.0f);
    EXPECT_EQ(label->getString(), "Wide wide words") << "the text is kept";
    label->getContentSize();
    label->setDimensions(400, 100);
    label->getContentSize();
    EXPECT_EQ(label->getTrueTypeConfig().fontSize, 12.0f) << "a roomy box brings the size back";
    EXPECT_GT(quadCount(label), 0);
}

}  // namespace
}  // namespace engine::testing
