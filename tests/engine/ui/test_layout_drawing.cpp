// Clipping layouts and layout backgrounds drawn on the shared GL context, pixels read back.
#include <gtest/gtest.h>

#include "UIDrawingFixture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine::testing {
namespace {

using LayoutDrawingTest = UIDrawingTest;

TEST_F(LayoutDrawingTest, StencilClippingKeepsChildrenInsideAnAnchoredLayout) {
    Scene* scene = runScene();
    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(40, 40));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->setPosition(Vec2(50, 50));  // drawn over 30..70
    layout->setClippingEnabled(true);
    scene->addChild(layout);
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 100, 100);
    red->setPosition(-30, -30);  // far larger than the layout
    layout->addChild(red);
    render(scene);

    EXPECT_PIXEL_NEAR(pixel(50, 50), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(35, 65), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(20, 50), kClear, 2) << "left of the layout";
    EXPECT_PIXEL_NEAR(pixel(50, 75), kClear, 2) << "above the layout";
}

TEST_F(LayoutDrawingTest, ScissorClippingNestsAndRestoresTheScissorBox) {
    Scene* scene = runScene();
    ui::Layout* outer = ui::Layout::create();
    outer->setContentSize(Size(100, 100));
    outer->setPosition(Vec2(20, 20));  // 20..120
    outer->setClippingType(ui::Layout::ClippingType::SCISSOR);
    outer->setClippingEnabled(true);
    outer->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    outer->setBackGroundColor(Color3B(0, 0, 255));
    scene->addChild(outer);

    ui::Layout* inner = ui::Layout::create();
    inner->setContentSize(Size(60, 60));
    inner->setPosition(Vec2(70, -20));  // world 90..150 x 0..60, cut to 90..120 x 20..60
    inner->setClippingType(ui::Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    outer->addChild(inner);
    inner->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 200, 200));

    // Drawn after the layouts: visible only if the scissor test was switched off again.
    LayerColor* after = LayerColor::create(Color4B(0, 255, 0, 255), 40, 40);
    after->setPosition(200, 200);
    scene->addChild(after);
    render(scene);

    EXPECT_PIXEL_NEAR(pixel(50, 50), kBlue, 2) << "outer background";
    EXPECT_PIXEL_NEAR(pixel(100, 40), kRed, 2) << "inside both";
    EXPECT_PIXEL_NEAR(pixel(100, 70), kBlue, 2) << "above the inner layout";
    EXPECT_PIXEL_NEAR(pixel(130, 40), kClear, 2) << "right of the outer layout";
    EXPECT_PIXEL_NEAR(pixel(100, 10), kClear, 2) << "below the outer layout";
    EXPECT_PIXEL_NEAR(pixel(220, 220), kGreen, 2) << "scissor test left on";
}

// A scissor layout inside a stencil layout whose clip is drawn as a scissor box keeps to what both
// allow, also with a plain node between them (which hides the outer clip from the inner layout's
// own rectangle), and the outer box comes back for what the outer layout draws after it.
TEST_F(LayoutDrawingTest, ScissorLayoutInsideAnAxisAlignedStencilLayoutKeepsToBoth) {
    for (bool nodeBetween : {false, true}) {
        SCOPED_TRACE(nodeBetween ? "a node between" : "the inner layout a direct child");
        Scene* scene = runScene();
        ui::Layout* outer = ui::Layout::create();
        outer->setContentSize(Size(60, 60));
        outer->setPosition(Vec2(20, 20));  // 20..80, stencil type, drawn with the scissor
        outer->setClippingEnabled(true);
        scene->addChild(outer);
        Node* holder = outer;
        if (nodeBetween) {
            holder = Node::create();
            outer->addChild(holder);
        }
        ui::Layout* inner = ui::Layout::create();
        inner->setContentSize(Size(100, 40));
        inner->setPosition(Vec2(30, 10));  // world 50..150 x 30..70, cut to 50..80 x 30..70
        inner->setClippingType(ui::Layout::ClippingType::SCISSOR);
        inner->setClippingEnabled(true);
        holder->addChild(inner);
        inner->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 300, 300));
        LayerColor* after = LayerColor::create(Color4B(0, 0, 255, 255), 300, 300);
        after->setPosition(-100, -100);
        after->setLocalZOrder(5);
        outer->addChild(after);  // drawn after the inner layout, inside the outer clip only
        renderer_->setClearColor(Color4F(0, 0, 0, 0));
        renderer_->clear();
        render(scene);

        EXPECT_PIXEL_NEAR(pixel(30, 50), kBlue, 0) << "the outer clip after the inner layout";
        EXPECT_PIXEL_NEAR(pixel(100, 50), kClear, 0) << "inside the inner clip, outside the outer";
        EXPECT_PIXEL_NEAR(pixel(50, 90), kClear, 0) << "above the outer clip";
        EXPECT_PIXEL_NEAR(pixel(10, 10), kClear, 0) << "below and left of both";
    }
}

// A clipping layout whose rectangle lands axis-aligned on the screen clips with the scissor: one
// draw call (the child's, no stencil passes) and the pixels a fill of the layout's rectangle covers.
// Turned, it keeps the stencil (its clear and shape: two more draw calls).
TEST_F(LayoutDrawingTest, AxisAlignedClipNeedsNoStencilPasses) {
    auto frame = [&](bool clipped, float degrees) {
        Scene* scene = runScene();
        ui::Layout* layout = ui::Layout::create();
        layout->setContentSize(Size(40.45f, 20.2f));
        layout->setPosition(degrees == 0 ? Vec2(20.3f, 30.7f) : Vec2(100, 100));
        layout->setRotation(degrees);
        layout->setClippingEnabled(clipped);
        scene->addChild(layout);
        if (clipped) {
            LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 400, 400);
            red->setPosition(-200, -200);
            layout->addChild(red);
        } else {
            layout->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
            layout->setBackGroundColor(Color3B(255, 0, 0));
        }
        renderer_->setClearColor(Color4F(0, 0, 0, 0));
        renderer_->clear();
        renderer_->clearDrawStats();
        render(scene);
        return context().readPixels(0, 0, kWidth, kHeight);
    };
    const std::vector<uint8_t> filled = frame(false, 0);
    EXPECT_EQ(renderer_->getDrawnBatches(), 1);
    const std::vector<uint8_t> clipped = frame(true, 0);
    EXPECT_EQ(renderer_->getDrawnBatches(), 1);
    EXPECT_TRUE(clipped == filled) << "the clip keeps the pixels of its rectangle";
    EXPECT_FALSE(gl::isEnabled(GL_SCISSOR_TEST)) << "the scissor test is off again";

    frame(true, 30);
    EXPECT_EQ(renderer_->getDrawnBatches(), 3);
    EXPECT_PIXEL_NEAR(pixel(110, 100), kRed, 0) << "inside the turned rectangle";
    EXPECT_PIXEL_NEAR(pixel(100, 115), kClear, 0) << "inside its bounding box only";
}

TEST_F(LayoutDrawingTest, NineSliceBackgroundFollowsTheLayoutSize) {
    Scene* scene = runScene();
    Texture2D* texture = framedTexture(12, 4, kRed, kGreen);
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(texture, Rect(0, 0, 12, 12), false, Vec2::ZERO, Size(12, 12)), "panel.png");

    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(80, 60));
    layout->setPosition(Vec2(10, 10));  // 10..90 x 10..70
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImage("panel.png", ui::Widget::TextureResType::PLIST);
    layout->setBackGroundImageCapInsets(Rect(4, 4, 4, 4));
    layout->setClippingEnabled(true);  // stencil clipping around a nine-slice background
    scene->addChild(layout);
    render(scene);

    EXPECT_PIXEL_NEAR(pixel(12, 12), kRed, 2) << "bottom-left corner";
    EXPECT_PIXEL_NEAR(pixel(50, 12), kRed, 2) << "bottom edge stretched";
    EXPECT_PIXEL_NEAR(pixel(88, 68), kRed, 2) << "top-right corner";
    EXPECT_PIXEL_NEAR(pixel(50, 40), kGreen, 2) << "centre stretched";
    EXPECT_PIXEL_NEAR(pixel(16, 40), kGreen, 2) << "just inside the 4-point cap";
    EXPECT_PIXEL_NEAR(pixel(95, 40), kClear, 2);
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(12, 12));
    SpriteFrameCache::destroyInstance();
}

TEST_F(LayoutDrawingTest, BackgroundColourTypesSwapTheirLayers) {
    Scene* scene = runScene();
    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(50, 50));
    layout->setBackGroundColorOpacity(255);
    layout->setBackGroundColor(Color3B(255, 0, 0));
    layout->setBackGroundColorGradient(Color3B(0, 0, 255), Color3B(0, 255, 0));
    layout->setBackGroundColorVector(Vec2(0, 1));  // start colour at the bottom
    layout->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    ASSERT_NE(layout->getBackGroundColorLayer(), nullptr);
    layout->setBackGroundColorType(ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(layout->getBackGroundColorLayer(), nullptr) << "the solid layer is removed";
    ASSERT_NE(layout->getBackGroundGradientLayer(), nullptr);
    layout->setContentSize(Size(100, 100));  // the fill follows the size
    scene->addChild(layout);
    render(scene);

    EXPECT_PIXEL_NEAR(pixel(50, 1), kBlue, 6);
    EXPECT_PIXEL_NEAR(pixel(50, 98), kGreen, 6);
    EXPECT_PIXEL_NEAR(pixel(120, 50), kClear, 2);

    // A clone copies the fill, its colours and vector.
    auto* copy = dynamic_cast<ui::Layout*>(layout->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBackGroundColorType(), ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(copy->getBackGroundStartColor(), Color3B(0, 0, 255));
    EXPECT_EQ(copy->getBackGroundColorVector(), Vec2(0, 1));
}

}  // namespace
}  // namespace engine::testing
