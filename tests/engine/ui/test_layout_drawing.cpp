// A stencil-clipping layout drawn on the shared GL context, pixels read back.
#include <gtest/gtest.h>

#include <memory>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"

namespace engine::testing {
namespace {

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kRed = 0xFF0000FF;

class LayoutDrawingTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        Director* director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        director->setWinSize(Size(kWidth, kHeight));
        renderer_ = std::make_unique<Renderer>();
        renderer_->initGLView();
        director->setRenderer(renderer_.get());
        Camera::setDefaultViewport(Viewport(0, 0, kWidth, kHeight));
    }
    void TearDown() override {
        drainPool();
        Director::destroyInstance();
        drainPool();
        renderer_.reset();
        GLTest::TearDown();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    std::unique_ptr<Renderer> renderer_;
};

TEST_F(LayoutDrawingTest, StencilClippingKeepsChildrenInsideAnAnchoredLayout) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->setNextScene();
    ui::Layout* layout = ui::Layout::create();
    layout->setContentSize(Size(40, 40));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->setPosition(Vec2(50, 50));  // drawn over 30..70
    layout->setClippingEnabled(true);
    scene->addChild(layout);
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 100, 100);
    red->setPosition(-30, -30);  // far larger than the layout
    layout->addChild(red);
    scene->render(renderer_.get(), Mat4::IDENTITY, nullptr);

    EXPECT_PIXEL_NEAR(pixel(50, 50), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(35, 65), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(20, 50), kClear, 2) << "left of the layout";
    EXPECT_PIXEL_NEAR(pixel(50, 75), kClear, 2) << "above the layout";
}

}  // namespace
}  // namespace engine::testing
