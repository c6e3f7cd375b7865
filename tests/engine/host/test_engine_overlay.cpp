// The engine's surface shown over the table: a node drawn by the engine lands at its place in the
// table's composited picture, touches reach the engine only while the surface is shown, the
// keyboard goes to the engine's text input while it holds it, and the frame loop follows the
// application's active state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/IMEDispatcher.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/host/EngineOverlay.h"
#include "engine/platform/GLFunctions.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GEEAGLView.h"
#include "engine/scene/GLViewImpl.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "platform/layers/Transform3D.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace engine::testing {
namespace {

// A view of the table that records the touches that reach it.
class TableView : public platform::View {
  public:
    using platform::View::View;
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override { ++began; }
    int began = 0;
};

class TextReceiver : public IMEDelegate {
  public:
    std::string text;
    int deletes = 0;
    std::vector<KeyboardNotificationInfo> shown;

  protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* t, std::size_t len) override { text.append(t, len); }
    void deleteBackward() override { ++deletes; }
    void keyboardWillShow(KeyboardNotificationInfo& info) override { shown.push_back(info); }
};

uint32_t rgbaOf(const platform::Image& image, int x, int y) {
    const platform::Color c = image.pixelAt(x, y);
    auto byte = [](double v) { return static_cast<uint32_t>(v * 255.0 + 0.5); };
    return byte(c.red) << 24 | byte(c.green) << 16 | byte(c.blue) << 8 | byte(c.alpha);
}

// The table: a 160 x 240 point green window; the engine's host view is 128 x 128 points at
// (16, 100), at 2 pixels per point (the shared context's 256 x 256 pixels). Design 128 x 128, so
// one design unit is one point.
class EngineOverlayTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        platform::ApplicationState::reset();
        GLView::resetTouches();
        GEDirectorCaller::destroy();
        GEDirectorCaller::sharedDirectorCaller()->setStepMode(true);
        root = platform::View::make({0, 0, 160, 240});
        root->layer()->setBackgroundColor(platform::Color::rgba(0, 1, 0));
        table = std::make_shared<TableView>(platform::Rect{0, 0, 160, 240});
        root->addSubview(table);
        host = platform::View::make({16, 100, 128, 128});
        host->setHidden(true);
        host->setUserInteractionEnabled(false);
        table->addSubview(host);
        std::string error;
        overlay = EngineOverlay::start(host, {2.0f, sharedContext()}, &error);
        ASSERT_NE(overlay, nullptr) << error;
        overlay->glView()->setDesignResolutionSize(128, 128, ResolutionPolicy::SHOW_ALL);
        Director::getInstance()->setProjection(Director::Projection::_2D);
    }
    void TearDown() override {
        EngineOverlay::shutdown();
        GEDirectorCaller::destroy();
        GLView::resetTouches();
        platform::ApplicationState::reset();
        GLTest::TearDown();
    }

    // A red 32 x 32 square at design (16, 16), GL y up: host points x 16..48, y 80..112.
    void runRedSquare() {
        Scene* scene = Scene::create();
        square = LayerColor::create(Color4B(255, 0, 0, 255), 32, 32);
        square->setPosition(Vec2(16, 16));
        scene->addChild(square);
        Director::getInstance()->runWithScene(scene);
    }
    static int presented() { return EngineOverlay::shared()->surfaceView()->presentedFrames(); }

    std::shared_ptr<platform::View> root;
    std::shared_ptr<TableView> table;
    std::shared_ptr<platform::View> host;
    EngineOverlay* overlay = nullptr;
    LayerColor* square = nullptr;  // owned by the running scene
};

TEST_F(EngineOverlayTest, EngineNodeDrawnOverTheTableAtItsPlace) {
    EXPECT_EQ(EngineOverlay::start(host, {2.0f, sharedContext()}), overlay);
    EXPECT_EQ(EngineOverlay::start(platform::View::make({0, 0, 10, 10}), {}), nullptr);
    runRedSquare();
    overlay->setShown(true);
    GEDirectorCaller::sharedDirectorCaller()->step();
    ASSERT_EQ(presented(), 1);

    platform::Image shot = EngineOverlay::snapshot(*root, 2);
    ASSERT_EQ(shot.pixelWidth(), 320);
    // Square centre: host (32, 96) + (16, 100) = window (48, 196), pixels (96, 392).
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 96, 392), 0xFF0000FFu, 2);
    // Just inside its corners, and just outside: the table shows through the clear surface.
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 2 * 33, 2 * 181), 0xFF0000FFu, 2);
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 2 * 63, 2 * 211), 0xFF0000FFu, 2);
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 2 * 31, 2 * 196), 0x00FF00FFu, 2);
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 2 * 65, 2 * 196), 0x00FF00FFu, 2);
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 2 * 48, 2 * 178), 0x00FF00FFu, 2);
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 2 * 48, 2 * 214), 0x00FF00FFu, 2);
    EXPECT_PIXEL_NEAR(rgbaOf(shot, 20, 20), 0x00FF00FFu, 2);

    // The next frame shows in the next picture; hidden, the table alone.
    square->setColor(Color3B(0, 0, 255));
    GEDirectorCaller::sharedDirectorCaller()->step();
    EXPECT_PIXEL_NEAR(rgbaOf(EngineOverlay::snapshot(*root, 2), 96, 392), 0x0000FFFFu, 2);
    overlay->setShown(false);
    EXPECT_PIXEL_NEAR(rgbaOf(EngineOverlay::snapshot(*root, 2), 96, 392), 0x00FF00FFu, 2);
}

// For the desktop window: the frame stays on the GPU. The frame layer shows and reads nothing; the
// window is told the colour texture, where it shows and whether it is visible; a still scene and a
// hidden surface draw nothing.
TEST_F(EngineOverlayTest, OnTheGpuTheFrameIsATextureAndStillFramesAreSkipped) {
    runRedSquare();
    overlay->setPresentsOnGPU(true);
    EXPECT_FALSE(overlay->gpuFrame().visible) << "the host view is hidden";
    overlay->setShown(true);
    auto* caller = GEDirectorCaller::sharedDirectorCaller();
    caller->step();
    ASSERT_EQ(presented(), 1);
    EngineOverlay::GpuFrame frame = overlay->gpuFrame();
    EXPECT_EQ(frame.texture, sharedContext()->colorTexture());
    EXPECT_TRUE(frame.visible);
    EXPECT_EQ(frame.generation, 1u);
    EXPECT_EQ(frame.frame, (platform::Rect{16, 100, 128, 128}));
    // The engine drew into the texture; the table's own picture does not show it.
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0xFF0000FFu, 2);
    EXPECT_PIXEL_NEAR(rgbaOf(EngineOverlay::snapshot(*root, 2), 96, 392), 0x00FF00FFu, 2);

    caller->step();
    caller->step();
    EXPECT_EQ(presented(), 1) << "a still scene was drawn again";
    square->setColor(Color3B(0, 0, 255));
    caller->step();
    EXPECT_EQ(presented(), 2);
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0x0000FFFFu, 2);

    // The GL view fitted to a smaller frame: the surface follows, at the host view's bottom left.
    overlay->glView()->setFrameSize(256, 192);
    overlay->glView()->setDesignResolutionSize(128, 96, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(sharedContext()->width(), 256);
    EXPECT_EQ(sharedContext()->height(), 192);
    EXPECT_EQ(overlay->gpuFrame().frame, (platform::Rect{16, 132, 128, 96}));
    caller->step();
    EXPECT_EQ(presented(), 3) << "the resized surface is drawn again";
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0x0000FFFFu, 2);

    overlay->setShown(false);
    EXPECT_FALSE(overlay->gpuFrame().visible);
    square->setColor(Color3B(255, 0, 0));
    caller->step();
    EXPECT_EQ(presented(), 3) << "a hidden surface was drawn";
    overlay->setShown(true);
    caller->step();
    EXPECT_EQ(presented(), 4);
    overlay->setPresentsOnGPU(false);
    EXPECT_EQ(sharedContext()->height(), 256) << "read back, the surface is the host view's square again";
}

// On the GPU, a visible layer drawn after the surface over what GL draws would be hidden by the
// frame drawn over the whole table: the frame then goes into the table's picture in its place (the
// GL view's smaller frame at the host view's bottom left) and the window is told not to draw it.
TEST_F(EngineOverlayTest, OnTheGpuAFrameUnderOtherViewsIsReadBackInItsPlace) {
    runRedSquare();
    overlay->setPresentsOnGPU(true);
    overlay->setShown(true);
    overlay->glView()->setFrameSize(256, 192);
    overlay->glView()->setDesignResolutionSize(128, 96, ResolutionPolicy::SHOW_ALL);
    GEDirectorCaller::sharedDirectorCaller()->step();
    ASSERT_FALSE(overlay->gpuFrame().covered);

    // The square stays at window (48, 196); GL draws host y 32..128 only (window y 132..228).
    struct Case {
        const char* what;
        platform::Rect frame;
        bool hidden;
        double opacity;
        bool inEmptyContainer;
        bool covers;
        double zPosition;
    };
    const Case cases[] = {
        {"over the frame", {100, 200, 30, 20}, false, 1, false, true, 0},
        {"hidden", {100, 200, 30, 20}, true, 1, false, false, 0},
        {"transparent", {100, 200, 30, 20}, false, 0, false, false, 0},
        {"beside the host view", {0, 0, 10, 10}, false, 1, false, false, 0},
        {"over the host view where GL draws nothing", {20, 102, 20, 20}, false, 1, false, false, 0},
        {"inside an empty unclipped container", {100, 200, 30, 20}, false, 1, true, true, 0},
        {"added later but drawn below by zPosition", {100, 200, 30, 20}, false, 1, false, false, -1},
    };
    for (const Case& c : cases) {
        platform::Transaction::begin();
        platform::Transaction::setDisableActions(true);
        auto view = platform::View::make(c.frame);
        view->layer()->setBackgroundColor(platform::Color::rgba(0, 0, 1));
        view->setHidden(c.hidden);
        view->layer()->setOpacity(c.opacity);
        view->layer()->setZPosition(c.zPosition);
        auto container = platform::View::make({0, 0, 0, 0});
        if (c.inEmptyContainer) {
            container->addSubview(view);
            root->addSubview(container);
        } else {
            root->addSubview(view);
        }
        platform::Transaction::commit();
        EngineOverlay::GpuFrame frame = overlay->gpuFrame();
        EXPECT_EQ(frame.covered, c.covers) << c.what;
        EXPECT_EQ(frame.visible, !c.covers) << c.what;
        platform::Image shot = EngineOverlay::snapshot(*root, 2);
        EXPECT_PIXEL_NEAR(rgbaOf(shot, 96, 392), c.covers ? 0xFF0000FFu : 0x00FF00FFu, 2) << c.what;
        if (c.covers) {
            EXPECT_PIXEL_NEAR(rgbaOf(shot, 230, 420), 0x0000FFFFu, 2) << c.what;
            // The square's lower and upper edges where GL drew them (not stretched over the view).
            EXPECT_PIXEL_NEAR(rgbaOf(shot, 96, 2 * 210), 0xFF0000FFu, 2) << c.what;
            EXPECT_PIXEL_NEAR(rgbaOf(shot, 96, 2 * 176), 0x00FF00FFu, 2) << c.what;
        }
        view->removeFromSuperview();
        container->removeFromSuperview();
        EXPECT_FALSE(overlay->gpuFrame().covered) << c.what;
        EXPECT_PIXEL_NEAR(rgbaOf(EngineOverlay::snapshot(*root, 2), 96, 392), 0x00FF00FFu, 2)
            << c.what << ": the frame left the table's picture";
    }
}

// On the GPU, whether and where the frame shows is what the table's picture draws of the frame
// layer: the host's superview turned away, masked out, clipped away or sliding in.
TEST_F(EngineOverlayTest, OnTheGpuTheFrameShowsWhereTheTableDrawsIt) {
    runRedSquare();
    overlay->setPresentsOnGPU(true);
    overlay->setShown(true);
    GEDirectorCaller::sharedDirectorCaller()->step();
    platform::RunLoop::main().useVirtualClock();
    platform::Layer& shelf = *table->layer();  // the host view's superview
    struct Case {
        const char* what;
        std::function<void()> change;
        bool visible;
        platform::Rect frame;
    };
    const platform::Rect still{16, 100, 128, 128};
    const Case cases[] = {
        {"as it is", [] {}, true, still},
        {"its superview hidden", [&] { shelf.setHidden(true); }, false, {}},
        {"its superview showing its back, single-sided",
         [&] {
             platform::Transform3D back;
             back.m11 = -1;
             back.m33 = -1;
             shelf.setTransform(back);
             shelf.setPosition({80, 120});
             shelf.setDoubleSided(false);
         },
         false,
         {}},
        {"its superview masked out",
         [&] {
             auto mask = platform::Layer::make();
             mask->setFrame({0, 0, 160, 240});
             mask->setOpacity(0);
             shelf.setMask(mask);
         },
         false,
         {}},
        {"clipped away by its superview",
         [&] {
             shelf.setBounds({0, 0, 10, 240});
             shelf.setPosition({5, 120});
             shelf.setMasksToBounds(true);
         },
         false,
         {}},
        {"its superview sliding in from the right",
         [&] {
             auto slide = platform::BasicAnimation::make("position");
             slide->setFromValue(platform::Point{120, 120});
             slide->setToValue(platform::Point{80, 120});
             slide->setDuration(1);
             shelf.addAnimation(*slide, "slide");
         },
         true,
         {56, 100, 128, 128}},
    };
    for (const Case& c : cases) {
        {
            platform::TransactionScope quiet(true);
            c.change();
        }
        EngineOverlay::GpuFrame frame = overlay->gpuFrame();
        EXPECT_EQ(frame.visible, c.visible) << c.what;
        EXPECT_FALSE(frame.covered) << c.what;
        if (c.visible) {
            EXPECT_EQ(frame.frame, c.frame) << c.what;
        }
        platform::TransactionScope quiet(true);
        shelf.removeAllAnimations();
        shelf.setHidden(false);
        shelf.setTransform({});
        shelf.setDoubleSided(true);
        shelf.setMask(nullptr);
        shelf.setMasksToBounds(false);
        shelf.setFrame({0, 0, 160, 240});
    }
}

// On the GPU, hidden, the surface is not made again at each size the GL view passes through (a
// window dragged larger: nothing is drawn meanwhile, and its storage is as large as the screen);
// it takes the GL view's size when it shows, and draws there.
TEST_F(EngineOverlayTest, AHiddenSurfaceTakesItsNewSizeWhenItShows) {
    runRedSquare();
    overlay->setPresentsOnGPU(true);
    const GLContext& context = *overlay->surfaceView()->renderer()->context();
    const int w = context.width(), h = context.height();
    for (const auto& [fw, fh] : {std::pair{240.0f, 200.0f}, std::pair{200.0f, 150.0f}}) {
        overlay->glView()->setFrameSize(fw, fh);
        overlay->glView()->setDesignResolutionSize(fw, fh, ResolutionPolicy::SHOW_ALL);
    }
    EXPECT_EQ(context.width(), w) << "the hidden surface was made again";
    EXPECT_EQ(context.height(), h);
    overlay->setShown(true);
    EXPECT_EQ(context.width(), 200);
    EXPECT_EQ(context.height(), 150);
    const int before = presented();
    GEDirectorCaller::sharedDirectorCaller()->step();
    EXPECT_GT(presented(), before) << "the shown surface draws at its new size";
}

TEST_F(EngineOverlayTest, ASurfaceShownBeforeItsFirstFrameShowsTheTable) {
    EngineOverlay::shutdown();
    gl::clearColor(0, 0, 1, 1);
    gl::clear(GL_COLOR_BUFFER_BIT);
    overlay = EngineOverlay::start(host, {2.0f, sharedContext()});
    ASSERT_NE(overlay, nullptr);
    overlay->setShown(true);
    EXPECT_PIXEL_NEAR(rgbaOf(EngineOverlay::snapshot(*root, 2), 96, 392), 0x00FF00FFu, 2);
}

TEST_F(EngineOverlayTest, TouchesReachTheEngineOnlyWhileShown) {
    runRedSquare();
    std::vector<Vec2> seen;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&seen](Touch* touch, Event*) {
        seen.push_back(touch->getLocation());
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    GEDirectorCaller::sharedDirectorCaller()->step();

    // A view the table added later over the same place (a menu bar), and a plain layer.
    auto bar = std::make_shared<TableView>(platform::Rect{0, 110, 160, 20});
    table->addSubview(bar);
    table->layer()->addSublayer(platform::Layer::make());
    platform::TouchFeeder feeder(root);
    feeder.tap(26, 120);  // hidden: the table's
    EXPECT_EQ(bar->began, 1);
    EXPECT_TRUE(seen.empty());

    overlay->setShown(true);
    EXPECT_EQ(table->subviews().back(), host);
    EXPECT_EQ(table->layer()->sublayers().back(), host->layer());
    feeder.tap(26, 120);
    EXPECT_EQ(bar->began, 1);
    ASSERT_EQ(seen.size(), 1u);
    // Host point (10, 20) plus the host's frame origin (16, 100), in pixels (52, 240): design
    // (26, 120), GL y up 128 - 120.
    EXPECT_FLOAT_EQ(seen[0].x, 26.0f);
    EXPECT_FLOAT_EQ(seen[0].y, 8.0f);
    // Touches outside the host view stay the table's.
    feeder.tap(5, 5);
    EXPECT_EQ(table->began, 1);
}

TEST_F(EngineOverlayTest, KeyboardGoesToTheEngineWhileItHoldsIt) {
    TextReceiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    EXPECT_FALSE(overlay->insertText("no"));
    overlay->glView()->setIMEKeyboardState(true);
    EXPECT_TRUE(overlay->insertText("Ab"));
    EXPECT_TRUE(overlay->deleteBackward());
    EXPECT_TRUE(overlay->insertReturn());
    EXPECT_EQ(receiver.text, "Ab\n");
    EXPECT_EQ(receiver.deletes, 1);
    overlay->glView()->setIMEKeyboardState(false);
    EXPECT_FALSE(overlay->insertText("no"));
    EXPECT_EQ(receiver.text, "Ab\n");
    receiver.detachWithIME();
}

TEST_F(EngineOverlayTest, KeyboardFramesInDesignUnitsAndTheViewSlidesAboveIt) {
    TextReceiver receiver;
    GEEAGLView* surface = overlay->surfaceView();
    // Design 64 x 128 with no border on 256 x 256 pixels: scale 4, view port (0, -128, 256, 512).
    overlay->glView()->setDesignResolutionSize(64, 128, ResolutionPolicy::NO_BORDER);
    ASSERT_FLOAT_EQ(overlay->glView()->getViewPortRect().origin.y, -128.0f);
    using Kind = GEEAGLView::KeyboardNotification::Kind;
    // The keyboard rises over the bottom 40 points of the view.
    GEEAGLView::KeyboardNotification show{Kind::WillShow, Rect(0, 128, 128, 40), Rect(0, 88, 128, 40), 0.25f};
    surface->onKeyboardNotification(show);
    ASSERT_EQ(receiver.shown.size(), 1u);
    const KeyboardNotificationInfo& info = receiver.shown[0];
    // Flipped and in pixels: begin (0, -80, 256, 80), end (0, 0, 256, 80); less the view port's
    // offset (begin y and both heights); divided by 4.
    EXPECT_EQ(info.begin.origin.y, -52.0f);
    EXPECT_EQ(info.begin.size.height, 52.0f);
    EXPECT_EQ(info.end.origin.y, 0.0f);
    EXPECT_EQ(info.end.size.width, 64.0f);
    EXPECT_EQ(info.end.size.height, 52.0f);
    EXPECT_FLOAT_EQ(info.duration, 0.25f);
    EXPECT_FALSE(surface->isKeyboardShown());
    surface->onKeyboardNotification({Kind::DidShow, show.begin, show.end, 0.25f});
    EXPECT_TRUE(surface->isKeyboardShown());
    // Caret: 128 - (0 + 52 + 12).
    EXPECT_EQ(surface->caretRect().origin.y, 64.0f);
    EXPECT_EQ(surface->caretRect().size.height, 0.0f);
    // Another edit box: the stored will-show is handled again.
    surface->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(receiver.shown.size(), 2u);

    // Sliding up 10 design units is 10 x 4 / 2 points; 0 puts the view back.
    surface->doAnimationWhenKeyboardMoveWithDuration(0.25f, 10.0f);
    EXPECT_EQ(host->frame().minY(), 80.0);
    surface->doAnimationWhenKeyboardMoveWithDuration(0.25f, -5.0f);
    EXPECT_EQ(host->frame().minY(), 100.0);

    surface->onKeyboardNotification({Kind::DidHide, show.end, show.begin, 0.25f});
    EXPECT_FALSE(surface->isKeyboardShown());
    EXPECT_EQ(surface->caretRect().size.width, 0.0f);
}

TEST_F(EngineOverlayTest, FrameLoopPausesWhileTheApplicationIsNotActive) {
    runRedSquare();
    auto* caller = GEDirectorCaller::sharedDirectorCaller();
    caller->step();
    ASSERT_EQ(presented(), 1);
    platform::ApplicationState::set(platform::ApplicationState::State::Background);
    EXPECT_FALSE(caller->isAppActive());
    caller->step();
    EXPECT_EQ(presented(), 1);
    platform::ApplicationState::set(platform::ApplicationState::State::Active);
    EXPECT_TRUE(caller->isAppActive());
    caller->step();
    EXPECT_EQ(presented(), 2);

    // A caller made while the application is inactive starts inactive.
    platform::ApplicationState::set(platform::ApplicationState::State::Inactive);
    GEDirectorCaller::destroy();
    EXPECT_FALSE(GEDirectorCaller::sharedDirectorCaller()->isAppActive());
}

TEST_F(EngineOverlayTest, TheRunLoopDrivesFramesAndShutdownRemovesTheSurface) {
    runRedSquare();
    auto* caller = GEDirectorCaller::sharedDirectorCaller();
    caller->setStepMode(false);
    auto& loop = platform::RunLoop::main();
    loop.useVirtualClock();
    loop.advance(0.1);
    EXPECT_GE(presented(), 5);
    EXPECT_LE(presented(), 7);
    ASSERT_EQ(host->subviews().size(), 1u);
    EngineOverlay::shutdown();
    EXPECT_EQ(EngineOverlay::shared(), nullptr);
    EXPECT_TRUE(host->subviews().empty());
    loop.advance(0.1);
}

class HostApplication : public Application {
  public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// The host's own shutdown (its engine application, then the surface and the engine) run from
// inside a frame, by a block posted to the engine or by a per-frame update, while the run loop's
// timer drives the frames as it does for the host: the frame driver, the director and the surface
// end, and later turns of the loop draw nothing and make no director.
class HostShutdownTest : public EngineOverlayTest {
  protected:
    void shutDownFromInsideAFrame(bool posted) {
        auto application = std::make_unique<HostApplication>();
        runRedSquare();
        overlay->setShown(true);
        auto& loop = platform::RunLoop::main();
        loop.useVirtualClock();
        GEDirectorCaller::sharedDirectorCaller()->setStepMode(false);
        loop.advance(0.05);
        ASSERT_GE(presented(), 1);
        auto shutdown = [&application] {
            application.reset();
            EngineOverlay::shutdown();
        };
        int target = 0;
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        if (posted)
            scheduler->performFunctionInEngineThread(shutdown);
        else
            scheduler->schedulePerFrame([shutdown](float) { shutdown(); }, &target, 0, false);
        loop.advance(0.05);
        EXPECT_EQ(EngineOverlay::shared(), nullptr);
        EXPECT_EQ(Director::getInstanceIfAny(), nullptr);
        EXPECT_EQ(GEDirectorCaller::existingDirectorCaller(), nullptr);
        EXPECT_TRUE(host->subviews().empty());
        loop.advance(0.1);
        EXPECT_EQ(Director::getInstanceIfAny(), nullptr) << "no later turn makes a director";
    }
};

TEST_F(HostShutdownTest, FromABlockPostedToTheEngine) {
    shutDownFromInsideAFrame(true);
}

TEST_F(HostShutdownTest, FromAPerFrameUpdate) {
    shutDownFromInsideAFrame(false);
}

// A host that ends the director before the surface (in GPU mode, with its projection listener):
// the surface's own end neither reaches the listener freed with the director nor makes a director.
TEST_F(EngineOverlayTest, ShutdownAfterTheDirectorEndedMakesNoDirector) {
    runRedSquare();
    overlay->setPresentsOnGPU(true);
    overlay->setShown(true);
    GEDirectorCaller::sharedDirectorCaller()->step();
    Director::destroyInstance();
    EngineOverlay::shutdown();
    EXPECT_EQ(Director::getInstanceIfAny(), nullptr);
}

}  // namespace
}  // namespace engine::testing
