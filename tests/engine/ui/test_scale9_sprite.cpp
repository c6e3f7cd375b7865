// The nine-slice sprite node: its rules on a real texture, and its slices drawn and read back.
#include <gtest/gtest.h>

#include "UIDrawingFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine::testing {
namespace {

using Scale9SpriteTest = UIDrawingTest;

ui::Scale9Sprite* scale9From(Texture2D* texture, const Rect& capInsets) {
    auto* sprite = ui::Scale9Sprite::create();
    EXPECT_TRUE(sprite->initFromSprite(Sprite::createFromTexture(texture), Rect::ZERO, capInsets));
    return sprite;
}

TEST_F(Scale9SpriteTest, CornersKeepTheirSizeAndTheCentreStretches) {
    Scene* scene = runScene();
    ui::Scale9Sprite* sprite = scale9From(framedTexture(12, 4, kRed, kGreen), Rect(4, 4, 4, 4));
    EXPECT_EQ(sprite->getContentSize(), Size(12, 12));
    sprite->setPreferredSize(Size(60, 40));
    sprite->setPosition(Vec2(50, 50));  // anchor (0.5, 0.5): 20..80 x 30..70
    scene->addChild(sprite);
    render(scene);

    EXPECT_EQ(sprite->getSliceVertices().size(), 16u);
    EXPECT_EQ(sprite->getSliceIndices().size(), 54u);
    EXPECT_PIXEL_NEAR(pixel(22, 32), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(50, 32), kRed, 2) << "bottom edge";
    EXPECT_PIXEL_NEAR(pixel(22, 50), kRed, 2) << "left edge";
    EXPECT_PIXEL_NEAR(pixel(25, 50), kGreen, 2) << "centre starts 4 points in";
    EXPECT_PIXEL_NEAR(pixel(75, 65), kGreen, 2);
    EXPECT_PIXEL_NEAR(pixel(78, 68), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(85, 50), kClear, 2);
}

TEST_F(Scale9SpriteTest, SimpleRenderingStretchesOneQuadAndGrayStateDrawsGrey) {
    Scene* scene = runScene();
    ui::Scale9Sprite* sprite = scale9From(framedTexture(12, 4, kRed, kGreen), Rect(4, 4, 4, 4));
    sprite->setRenderingType(ui::Scale9Sprite::RenderingType::SIMPLE);
    sprite->setPreferredSize(Size(120, 120));
    sprite->setPosition(Vec2(100, 100));  // 40..160
    sprite->setState(ui::Scale9Sprite::State::GRAY);
    scene->addChild(sprite);
    render(scene);

    EXPECT_EQ(sprite->getSliceVertices().size(), 4u);
    EXPECT_EQ(sprite->getCapInsets(), Rect(0, 0, 12, 12)) << "insets reset to 0";
    // One quad: the 4-pixel red border becomes 40 points wide.
    const uint32_t border = pixel(70, 100);
    const uint32_t centre = pixel(100, 100);
    EXPECT_EQ(border >> 24, (border >> 16) & 0xFF) << "grey: red equals green";
    EXPECT_EQ(centre >> 24, (centre >> 16) & 0xFF);
    EXPECT_NE(border, centre);
}

// A fill drawn right before a nine-slice picture whose centre is opaque leaves out what that centre
// hides (its draw becomes four bands around it: 24 vertices instead of 4), and the picture is the
// same as with the whole fill (an empty fill between the two keeps the first one whole). Anything
// that lets the centre show what lies under it keeps the whole fill.
TEST_F(Scale9SpriteTest, FillUnderAnOpaqueCentreLeavesOutWhatItHides) {
    constexpr uint32_t kTranslucentRed = 0xFF000080;
    struct Case {
        const char* name;
        int translucentX, translucentY;  // one translucent texel in the 16 x 16 picture (-1: none)
        uint8_t opacity;
        float rotation;
        bool emptyFillBetween;
        long fillVertices;  // of the fill(s)
        int pair = -1;      // the two cases of a pair (with and without the empty fill) look the same
        int border = 3;     // texels of translucent border
        bool additive = false;
    };
    const Case cases[] = {
        {"opaque centre", -1, -1, 255, 0, false, 24, 0},
        {"an empty fill between", -1, -1, 255, 0, true, 4 + 4, 0},
        // The fill left out stops inside the centre: the translucent texel just outside its
        // opaque ring still shows the fill.
        {"border one texel from the centre", -1, -1, 255, 0, false, 24, 1, 4},
        {"border one texel from the centre, an empty fill between", -1, -1, 255, 0, true, 4 + 4, 1, 4},
        {"translucent texel in the centre", 8, 8, 255, 0, false, 4},
        {"translucent texel the filter reaches", 4, 8, 255, 0, false, 4},
        {"translucent picture", -1, -1, 200, 0, false, 4},
        {"turned picture", -1, -1, 255, 30, false, 4},
        {"additive blend", -1, -1, 255, 0, false, 4, -1, 3, true},
    };
    std::vector<uint8_t> pictures[2][2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A translucent border around an opaque green centre; the caps are 5 texels.
        std::vector<uint32_t> texels;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool border = x < c.border || x >= 16 - c.border || y < c.border || y >= 16 - c.border;
                const bool odd = x == c.translucentX && y == c.translucentY;
                texels.push_back(border || odd ? kTranslucentRed : kGreen);
            }
        }
        Scene* scene = runScene();
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 128), 200, 200));
        if (c.emptyFillBetween)
            scene->addChild(LayerColor::create(Color4B(0, 0, 255, 128), 0, 0));
        ui::Scale9Sprite* sprite = scale9From(makeTexture(16, 16, texels), Rect(5, 5, 6, 6));
        sprite->setPreferredSize(Size(100, 80));
        sprite->setPosition(Vec2(70, 60));  // 20..120 x 20..100, the centre 25..115 x 25..95
        sprite->setOpacity(c.opacity);
        sprite->setRotation(c.rotation);
        if (c.additive)
            sprite->setBlendFunc(BlendFunc::ADDITIVE);
        scene->addChild(sprite);
        renderer_->setClearColor(Color4F(0, 0, 0, 0));
        renderer_->clear();
        renderer_->clearDrawStats();
        render(scene);

        EXPECT_EQ(renderer_->getDrawnVertices(), 54 + c.fillVertices);
        if (c.pair >= 0) {
            EXPECT_PIXEL_NEAR(pixel(70, 60), kGreen, 0) << "the centre";
            pictures[c.pair][c.emptyFillBetween] = context().readPixels(0, 0, kWidth, kHeight);
        }
    }
    for (const auto& pair : pictures)
        EXPECT_TRUE(pair[0] == pair[1])
            << "the picture with the fill left out under the centre (pair " << &pair - pictures << ")";
}

TEST_F(Scale9SpriteTest, NodeRules) {
    ui::Scale9Sprite* sprite = scale9From(framedTexture(12, 4, kRed, kGreen), Rect(4, 4, 4, 4));

    // Flipping negates the stored scale and keeps the magnitude.
    sprite->setScaleX(2.0f);
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleX(), -2.0f);

    // New cap insets keep the content size set before them and derive the four insets.
    sprite->setContentSize(Size(50, 30));
    sprite->setCapInsets(Rect(3, 2, 5, 6));
    EXPECT_EQ(sprite->getContentSize(), Size(50, 30));
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 4.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 4.0f);

    // Nine-slice off: the image at its natural size, at content size x the anchor.
    sprite->setScale9Enabled(false);
    ASSERT_NE(sprite->getSprite(), nullptr);
    EXPECT_EQ(sprite->getSprite()->getPosition(), Vec2(25, 15));
    EXPECT_EQ(sprite->getSprite()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    sprite->setAnchorPoint(Vec2(0, 1));
    EXPECT_EQ(sprite->getSprite()->getPosition(), Vec2(0, 30));

    // Clearing the image: no sprite, nothing to draw.
    EXPECT_FALSE(sprite->updateFromSprite(nullptr, Rect::ZERO, false, Rect::ZERO));
    EXPECT_EQ(sprite->getSprite(), nullptr);
    EXPECT_FALSE(sprite->initFromFile(""));
    EXPECT_FALSE(sprite->initFromFrameName("no such frame"));
}

TEST_F(Scale9SpriteTest, PlainImageAfterANinePatchKeepsItsFullSize) {
    // A ".9.png" image: its one-pixel marker border is not part of what is shown.
    Texture2D* patched = framedTexture(12, 1, kRed, kGreen);
    SpriteFrame* patchedFrame =
        SpriteFrame::create(patched, Rect(0, 0, 12, 12), false, Vec2::ZERO, Size(12, 12));
    patched->addSpriteFrameCapInset(patchedFrame, Rect(3, 3, 6, 6));
    Texture2D* plain = framedTexture(12, 1, kBlue, kGreen);
    SpriteFrame* plainFrame = SpriteFrame::create(plain, Rect(0, 0, 12, 12), false, Vec2::ZERO, Size(12, 12));

    auto* sprite = ui::Scale9Sprite::create();
    ASSERT_TRUE(sprite->initFromFrame(patchedFrame));
    EXPECT_EQ(sprite->getContentSize(), Size(10, 10));
    ASSERT_TRUE(sprite->initFromFrame(plainFrame));
    EXPECT_EQ(sprite->getContentSize(), Size(12, 12)) << "not 2 points smaller";
}

}  // namespace
}  // namespace engine::testing
