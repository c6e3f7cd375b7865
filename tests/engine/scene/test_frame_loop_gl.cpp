// A scene drawn through the whole frame loop on the shared GL context: display-link tick, director
// frame, GL view with a resolution policy, surface view presenting; pixels read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/GEES2Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GLViewImpl.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine::testing {
namespace {

class FrameLoopGLTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        GLView::resetTouches();
        GEDirectorCaller::destroy();
        caller = GEDirectorCaller::sharedDirectorCaller();
        caller->setStepMode(true);
        auto renderer = GEES2Renderer::createWithContext(sharedContext(), kWidth, kHeight);
        ASSERT_NE(renderer, nullptr);
        description = renderer->description();
        auto surface = std::make_unique<GEEAGLView>(Size(kWidth, kHeight), 1.0f, std::move(renderer));
        surfaceView = surface.get();
        glView = GLViewImpl::createWithEAGLView(std::move(surface));
        Director* director = Director::getInstance();
        director->setAnimationIntervalHandler(
            [this](double seconds) { caller->setAnimationInterval(seconds); });
        director->setOpenGLView(glView);
        director->setProjection(Director::Projection::_2D);
        // Design 128 x 128 on the 256 x 256 surface: every design unit is two pixels.
        glView->setDesignResolutionSize(128, 128, ResolutionPolicy::SHOW_ALL);
    }
    void TearDown() override {
        drainPool();
        Director::destroyInstance();
        drainPool();
        GEDirectorCaller::destroy();
        GLView::resetTouches();
        GLTest::TearDown();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    GEDirectorCaller* caller = nullptr;
    GEEAGLView* surfaceView = nullptr;
    GLViewImpl* glView = nullptr;
    std::string description;
};

TEST_F(FrameLoopGLTest, SceneDrawnThroughTheFrameLoopAndReadBack) {
    EXPECT_NE(description.find("| size = 256x256>"), std::string::npos) << description;
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 32, 32);
    layer->setPosition(Vec2(16, 16));
    scene->addChild(layer);
    Director::getInstance()->runWithScene(scene);
    EXPECT_EQ(caller->getInterval(), 1);

    // Leftovers from before the frame must be cleared away.
    gl::clearColor(0, 0, 1, 1);
    gl::clear(GL_COLOR_BUFFER_BIT);
    caller->step();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), scene);
    EXPECT_EQ(surfaceView->presentedFrames(), 1);
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0xFF0000FFu, 2);    // design (32, 32)
    EXPECT_PIXEL_NEAR(pixel(20, 20), 0x00000000u, 2);    // outside the layer: transparent black
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0x00000000u, 2);  // design (50, 50)

    // A stopped loop draws nothing; the next tick after starting again does.
    Director::getInstance()->stopAnimation();
    caller->step();
    EXPECT_EQ(surfaceView->presentedFrames(), 1);
    Director::getInstance()->startAnimation();
    layer->setColor(Color3B(0, 255, 0));
    caller->step();
    EXPECT_EQ(surfaceView->presentedFrames(), 2);
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0x00FF00FFu, 2);
}

TEST_F(FrameLoopGLTest, SurfaceViewForwardsAtMostTheTrackedNumberOfTouches) {
    std::vector<GEEAGLView::HostTouch> touches;
    for (int i = 0; i < 20; ++i)
        touches.push_back({1000 + i, 10.0f * i, 20.0f, 0.0f, 0.0f});
    surfaceView->touchesBegan(touches);
    EXPECT_EQ(GLView::slotForTouchId(1000), 0);
    EXPECT_EQ(GLView::slotForTouchId(1014), 14);
    EXPECT_EQ(GLView::slotForTouchId(1015), -1);
    surfaceView->touchesEnded(touches);
    EXPECT_EQ(GLView::slotForTouchId(1000), -1);

    // Text: the keyboard belongs to the view only after becomeFirstResponder.
    EXPECT_FALSE(surfaceView->canBecomeFirstResponder());
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(surfaceView->canBecomeFirstResponder());
    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(surfaceView->canBecomeFirstResponder());
}

}  // namespace
}  // namespace engine::testing
