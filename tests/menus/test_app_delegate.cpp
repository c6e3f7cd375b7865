// The engine application over the real table: the GL formats it asks for, the engine started on
// the table's GL view with the menu scene as the first scene (drawn on the shared GL context), and
// the frame loop stopping and running again with the application.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "GLTestFixture.h"
#include "engine/3d/Sprite3D.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scheduler.h"
#include "engine/host/EngineOverlay.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/LayoutXmlConverter.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/timeline/SkeletonNode.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GLView.h"
#include "engine/scene/GLViewImpl.h"
#include "menus/AppDelegate.h"
#include "menus/MenuBridge.h"
#include "menus/MenuScene.h"
#include "tests/board/BoardTestFixture.h"

namespace {

using engine::Director;
using menus::AppDelegate;

class AppDelegateTest : public BoardTestFixture {
  protected:
    void SetUp() override {
        if (!engine::test::GLTest::sharedContext())
            GTEST_SKIP() << engine::test::GLTest::sharedContextError();
        setUpBoard("velmora-app-delegate", platform::DeviceProfile::phone());
        engine::FileUtilsApple::setBundlePath(VELMORA_BUNDLE_DIR);
        engine::FileUtilsApple::setDataPath(dir.string());
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::install();
        engine::GEDirectorCaller::destroy();
        engine::GEDirectorCaller::sharedDirectorCaller()->setStepMode(true);
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        if (delegate)
            delegate->applicationWillTerminate();
        menus::MenuBridge::shutdown();
        application.reset();
        engine::EngineOverlay::shutdown();
        Director::destroyInstance();
        engine::GEDirectorCaller::destroy();
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::setBundlePath("");
        engine::FileUtilsApple::setDataPath("");
        BoardTestFixture::TearDown();
    }
    void launch() {
        application = std::make_unique<AppDelegate>(engine::test::GLTest::sharedContext());
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
    }
    static bool frameLoopRuns() {
        Director* director = Director::getInstance();
        return !director->isPaused() && !director->isInvalid();
    }

    std::unique_ptr<AppDelegate> application;
};

TEST_F(AppDelegateTest, StartsTheMenusOnTheTablesGLViewWithItsFormats) {
    launch();
    const auto& attrs = engine::GLView::getGLContextAttrs();
    EXPECT_EQ((std::array{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits,
                          attrs.stencilBits}),
              (std::array{8, 8, 8, 8, 24, 8}));
    EXPECT_EQ(delegate->glView()->pixelFormat(), kEAGLColorFormatRGBA8);
    EXPECT_EQ(delegate->glView()->depthFormat(), 0x88F0u);
    // The director draws on the table's view, the menu scene runs and has sent the engine to sleep.
    Director* director = Director::getInstance();
    auto* overlay = engine::EngineOverlay::shared();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->hostView(), delegate->glView());
    EXPECT_EQ(director->getOpenGLView(), static_cast<engine::GLView*>(overlay->glView()));
    ASSERT_NE(menus::MenuScene::getInstance(), nullptr);
    EXPECT_TRUE(menuSceneIsVisible());
    EXPECT_FALSE(frameLoopRuns());
    EXPECT_FALSE(overlay->isShown());
    EXPECT_EQ(director->getRenderer()->getClearColor().a, 0.0f);
}

TEST_F(AppDelegateTest, FrameLoopFollowsTheApplicationWhileTheMenuSceneExists) {
    launch();
    auto* overlay = engine::EngineOverlay::shared();
    ASSERT_NE(overlay, nullptr);
    // Back in front with no menu up: the loop runs while the surface stays hidden.
    delegate->applicationDidEnterBackground();
    EXPECT_FALSE(frameLoopRuns());
    delegate->applicationWillEnterForeground();
    EXPECT_TRUE(frameLoopRuns());
    EXPECT_FLOAT_EQ(Director::getInstance()->getAnimationInterval(), AppDelegate::kFrameInterval);
    EXPECT_FALSE(overlay->isShown());
    // With the main menu up: the loop stops in the background and runs again after.
    menuSceneShowMainMenu();
    EXPECT_TRUE(overlay->isShown());
    delegate->applicationDidEnterBackground();
    EXPECT_TRUE(Director::getInstance()->isPaused());
    EXPECT_TRUE(Director::getInstance()->isInvalid());
    delegate->applicationWillEnterForeground();
    EXPECT_TRUE(frameLoopRuns());
    // Without a menu scene both do nothing.
    menuSceneCloseMenus();
    menus::MenuBridge::shutdown();
    EXPECT_FALSE(menuSceneIsVisible());
    ASSERT_FALSE(frameLoopRuns());
    delegate->applicationWillEnterForeground();
    EXPECT_FALSE(frameLoopRuns());
}

// The launch as the hosts make it, in both of them: nothing it puts off runs before the table's
// first frame, however long the clock runs without one, nor inside it; on the turn after it the
// engine starts and has the menus' pictures loaded ahead, the card faces and the sound files load,
// and a frame later the audio device opens. A menu shown before then starts the engine at once.
TEST_F(AppDelegateTest, LaunchPutsOffItsStepsUntilTheFirstFrameOrTheFirstMenu) {
    auto launchPutOff = [this] {
        platform::Launch::reset();
        application = std::make_unique<AppDelegate>(engine::test::GLTest::sharedContext());
        application->setStartsAfterFirstFrame(true);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(delegate->didFinishLaunching());
        EXPECT_EQ(engine::EngineOverlay::shared(), nullptr);
        EXPECT_EQ(menus::MenuScene::getInstance(), nullptr);
        // Nothing is up to close, turn or update: none of these starts the engine.
        menuSceneCloseMenus();
        menuSceneUpdateChallengeButton();
        menuSceneResetForOrientation();
        EXPECT_FALSE(menuSceneIsVisible());
        EXPECT_EQ(engine::EngineOverlay::shared(), nullptr);
    };
    auto stepsFromTheFirstFrame = [] {
        std::vector<std::string> names;
        for (const auto& step : platform::Launch::steps())
            if (!names.empty() || step.name == "first_frame")
                names.push_back(step.name);
        return names;
    };
    // (The store's whole check is put off too, but a request made during the launch, the
    // configuration's, checks the store first.)
    const std::vector<std::string> putOff = {"card_faces", "sound_files", "engine_start", "preload", "sound"};
    launchPutOff();
    clock.advance(1.0);
    for (const auto& step : platform::Launch::steps())
        EXPECT_EQ(std::find(putOff.begin(), putOff.end(), step.name), putOff.end())
            << step.name << " ran without a first frame";
    EXPECT_EQ(engine::EngineOverlay::shared(), nullptr);
    platform::Launch::firstFrameShown();
    EXPECT_EQ(stepsFromTheFirstFrame(), std::vector<std::string>{"first_frame"}) << "nothing runs inside it";
    clock.advance(0);
    EXPECT_EQ(stepsFromTheFirstFrame(), (std::vector<std::string>{"first_frame", "engine_start", "preload",
                                                                  "card_faces", "sound_files"}));
    clock.advance(1.0 / 60);
    EXPECT_EQ(stepsFromTheFirstFrame().back(), "sound") << "the audio device a frame later";
    auto* overlay = engine::EngineOverlay::shared();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->hostView(), delegate->glView());
    ASSERT_NE(menus::MenuScene::getInstance(), nullptr);
    EXPECT_FALSE(overlay->isShown());

    // Again, with the main menu asked for before the first frame: the engine starts and shows it.
    delegate->applicationWillTerminate();
    menus::MenuBridge::shutdown();
    application.reset();
    engine::EngineOverlay::shutdown();
    launchPutOff();
    menuSceneShowMainMenu();
    overlay = engine::EngineOverlay::shared();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isShown());
    ASSERT_NE(menus::MenuScene::getInstance(), nullptr);
    EXPECT_TRUE(menus::MenuScene::getInstance()->mainMenu()->isVisible());
    // After the first frame the engine is found running, and nothing starts again.
    platform::Launch::firstFrameShown();
    clock.advance(2.0 / 60);
    EXPECT_EQ(engine::EngineOverlay::shared(), overlay);
    EXPECT_TRUE(overlay->isShown());

    // Gone before the first frame: the start is dropped with the application.
    delegate->applicationWillTerminate();
    menus::MenuBridge::shutdown();
    application.reset();
    engine::EngineOverlay::shutdown();
    launchPutOff();
    application.reset();
    platform::Launch::firstFrameShown();
    clock.advance(2.0 / 60);
    menuSceneShowMainMenu();
    EXPECT_EQ(engine::EngineOverlay::shared(), nullptr);
}

// The menus' sheets and fonts load ahead on the texture cache's loader thread after the table's
// first frame (at once after the engine's start put off until then), never in front of it; the
// first menu then takes them over.
TEST_F(AppDelegateTest, MenuSheetsLoadAheadAfterTheFirstFrame) {
    for (bool putOff : {false, true}) {
        SCOPED_TRACE(putOff ? "start put off" : "start at launch");
        application = std::make_unique<AppDelegate>(engine::test::GLTest::sharedContext());
        application->setStartsAfterFirstFrame(putOff);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        auto pending = [] {
            auto* cache = Director::getInstance()->getTextureCache();
            return cache ? cache->getPendingCount() : 0;
        };
        if (!putOff) {
            EXPECT_EQ(pending(), 0) << "nothing loads before the first frame";
        }
        clock.advance(1.0 / 60);
        ASSERT_NE(engine::EngineOverlay::shared(), nullptr);
        EXPECT_EQ(pending(), 6)
            << "both sheets and the four fonts' pages wait on the loader while the menus sleep";
        menuSceneShowMainMenu();
        auto* cache = Director::getInstance()->getTextureCache();
        for (const char* picture : {"vluielementsHD.png", "vluigames.png"})
            EXPECT_NE(cache->getTextureForKey(picture), nullptr) << picture << ": the main menu took it over";
        // The requests themselves complete in the scheduler's passes that follow (the frames of
        // the window or the display link), never inside the menu's own set-up.
        for (int frame = 0; frame < 2000 && pending() > 0; ++frame) {
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(pending(), 0);
        EXPECT_NE(cache->getTextureForKey("menu_title.png"), nullptr) << "a font page loaded ahead";

        delegate->applicationWillTerminate();
        menus::MenuBridge::shutdown();
        application.reset();
        engine::EngineOverlay::shutdown();
    }
}

TEST_F(AppDelegateTest, WithoutATableViewTheApplicationMakesItsOwnGLView) {
    delegate = std::make_unique<VLSAppDelegate>();
    // No engine at the table's launch: the formats are still the engine's, nothing starts.
    ASSERT_TRUE(launchWithFirstFrame(*delegate));
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    application = std::make_unique<AppDelegate>(engine::test::GLTest::sharedContext());
    application->run();
    auto* view = Director::getInstance()->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), AppDelegate::kViewName);
    ASSERT_NE(menus::MenuScene::getInstance(), nullptr);
    EXPECT_FALSE(frameLoopRuns());
}

// A size change fits the engine's view to the screen's new shape and moves the square surface view,
// as long as the screen's longer side, and the engine's surface with it (375 x 812 points at scale
// 3: portrait frame 1125 x 2436 with the surface's centre at (406, 406) points, landscape 2436 x
// 1125 at (406, -31)); a call with an unchanged shape only releases the panels.
TEST_F(AppDelegateTest, ResetForOrientationFitsTheViewAndPlacesTheSurface) {
    launch();
    engine::GLView* glView = Director::getInstance()->getOpenGLView();
    ASSERT_NE(glView, nullptr);
    auto* overlay = engine::EngineOverlay::shared();
    ASSERT_NE(overlay, nullptr);
    const auto& host = overlay->hostView();
    const double side = host->frame().size.width;
    ASSERT_GT(side, 0);
    const auto centre = [&] {
        const auto frame = host->frame();
        return std::array{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    };
    menus::MenuScene& scene = menus::MenuBridge::shared()->scene();

    // The launch's shape again: the panels go, the view and the surface stay as they are.
    const engine::Size launchFrame = glView->getFrameSize();
    menuSceneShowMainMenu();
    ASSERT_NE(scene.mainMenu(), nullptr);
    glView->setDesignResolutionSize(100, 50, engine::ResolutionPolicy::EXACT_FIT);
    host->setFrame({7, 9, side, side});
    menuSceneResetForOrientation();
    EXPECT_EQ(scene.mainMenu(), nullptr);
    EXPECT_EQ(glView->getFrameSize(), launchFrame);
    EXPECT_EQ(glView->getDesignResolutionSize(), engine::Size(100, 50));
    EXPECT_EQ(host->frame().origin.x, 7);
    EXPECT_EQ(host->frame().origin.y, 9);

    // Portrait, from a view with no resolution policy: the uniform smaller-ratio policy is taken.
    auto& device = platform::DeviceProfile::current();
    device.screenWidth = 375, device.screenHeight = 812, device.scale = 3;
    device.orientation = platform::Orientation::Portrait;
    glView->setDesignResolutionSize(10, 10, engine::ResolutionPolicy::UNKNOWN);
    menuSceneResetForOrientation();
    EXPECT_EQ(glView->getFrameSize(), engine::Size(1125, 2436));
    EXPECT_EQ(glView->getDesignResolutionSize(), engine::Size(1125, 2436));
    EXPECT_EQ(glView->getResolutionPolicy(), engine::ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(host->frame().size.width, 812) << "the square grows with the screen's longer side";
    EXPECT_EQ(host->frame().size.height, 812);
    EXPECT_EQ(centre(), (std::array{406.0, 406.0}));
    ASSERT_NE(overlay->surfaceView(), nullptr);
    EXPECT_EQ(overlay->surfaceView()->frame().size.width, 812) << "the engine's surface follows the square";

    // Landscape: the view's own policy is kept and the surface's bottom edge sits on the screen's.
    glView->setDesignResolutionSize(1125, 2436, engine::ResolutionPolicy::EXACT_FIT);
    device.orientation = platform::Orientation::LandscapeRight;
    menuSceneResetForOrientation();
    EXPECT_EQ(glView->getFrameSize(), engine::Size(2436, 1125));
    EXPECT_EQ(glView->getDesignResolutionSize(), engine::Size(2436, 1125));
    EXPECT_EQ(glView->getResolutionPolicy(), engine::ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(centre(), (std::array{406.0, -31.0}));
}

// The launch registers every layout reader and animation the converter knows: a layout with 3D,
// particle, armature and skeleton nodes and a timeline loads whole, also after the menus have
// stopped (destroying the loader) and the application has launched again.
TEST_F(AppDelegateTest, LaunchRegistersEveryLayoutReaderAndAnimation) {
    const std::string xml = R"(<LayoutFile><Animation Duration="10"><Timeline ActionTag="3" Property="ZOrder">
        <Frame FrameIndex="0" Value="4"/></Timeline></Animation>
        <ObjectData ctype="NodeObjectData" Name="root"><Children>
        <AbstractNodeData ctype="Sprite3DObjectData" Name="model"><FileData Type="Normal" Path="none.c3b"/>
        </AbstractNodeData>
        <AbstractNodeData ctype="ArmatureNodeObjectData" Name="walker" ActionTag="3">
        <FileData Type="Normal" Path="none.json"/></AbstractNodeData>
        <AbstractNodeData ctype="Particle3DObjectData" Name="flame"><FileData Type="Normal" Path="none.pu"/>
        </AbstractNodeData>
        <AbstractNodeData ctype="SkeletonNodeObjectData" Name="skeleton"><Children>
        <AbstractNodeData ctype="BoneNodeObjectData" Name="arm" Length="42"/></Children></AbstractNodeData>
        </Children></ObjectData></LayoutFile>)";
    for (int launchCount = 1; launchCount <= 2; ++launchCount) {
        SCOPED_TRACE(launchCount);
        launch();
        const auto bytes = authoring::LayoutXmlConverter::getInstance()->convertDocument(xml);
        ASSERT_TRUE(bytes.has_value()) << authoring::LayoutXmlConverter::getInstance()->lastError();
        engine::CSLoader* loader = engine::CSLoader::getInstance();
        engine::Node* root = loader->createNodeFromBytes(bytes->data(), bytes->size(), nullptr, "extra.csb");
        ASSERT_NE(root, nullptr);
        EXPECT_NE(dynamic_cast<engine::Sprite3D*>(root->getChildByName("model")), nullptr);
        EXPECT_NE(dynamic_cast<authoring::Armature*>(root->getChildByName("walker")), nullptr);
        EXPECT_NE(dynamic_cast<engine::PUParticleSystem3D*>(root->getChildByName("flame")), nullptr);
        engine::Node* skeleton = root->getChildByName("skeleton");
        ASSERT_NE(dynamic_cast<authoring::timeline::SkeletonNode*>(skeleton), nullptr);
        EXPECT_NE(dynamic_cast<authoring::timeline::BoneNode*>(skeleton->getChildByName("arm")), nullptr);
        engine::Data data;
        data.copy(bytes->data(), static_cast<int64_t>(bytes->size()));
        EXPECT_NE(loader->createTimeline(data, "extra.csb"), nullptr);
        EXPECT_NE(authoring::GUIReader::getInstance()->getActionProvider(), nullptr);
        // The menus stop (and destroy the loader) before the next launch.
        delegate->applicationWillTerminate();
        delegate.reset();
        menus::MenuBridge::shutdown();
        application.reset();
        engine::EngineOverlay::shutdown();
    }
}

}  // namespace
