// A scene drawn through the whole frame loop on the shared GL context: display-link tick, director
// frame, GL view with a resolution policy, surface view presenting; pixels read back.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/IMEDispatcher.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GEES2Renderer.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Component.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GLViewImpl.h"
#include "engine/scene/Layer.h"
#include "engine/scene/PropertyActions.h"
#include "engine/scene/Scene.h"
#include "platform/foundation/RunLoop.h"

namespace engine::testing {
namespace {

// What the driver was told to discard: each call's attachments and the frame buffer bound then. While
// a DiscardRecorder lives, the discard entry point goes through it to the driver's own.
struct DiscardCall {
    GLenum target = 0;
    std::vector<GLenum> attachments;
    GLint framebuffer = -1;
};
std::vector<DiscardCall> discardCalls;
decltype(gl::detail::table.discardFramebufferEXT) driverDiscard = nullptr;

void GL_APIENTRY recordDiscard(GLenum target, GLsizei count, const GLenum* attachments) {
    DiscardCall call{target, std::vector<GLenum>(attachments, attachments + count)};
    gl::detail::table.getIntegerv(GL_FRAMEBUFFER_BINDING, &call.framebuffer);
    discardCalls.push_back(std::move(call));
    driverDiscard(target, count, attachments);
}

struct DiscardRecorder {
    DiscardRecorder() {
        discardCalls.clear();
        driverDiscard = gl::detail::table.discardFramebufferEXT;
        if (driverDiscard)
            gl::detail::table.discardFramebufferEXT = recordDiscard;
    }
    ~DiscardRecorder() {
        if (driverDiscard)
            gl::detail::table.discardFramebufferEXT = driverDiscard;
    }
};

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
    {
        DiscardRecorder recorder;
        caller->step();
    }
    EXPECT_EQ(Director::getInstance()->getRunningScene(), scene);
    EXPECT_EQ(surfaceView->presentedFrames(), 1);
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0xFF0000FFu, 2);    // design (32, 32)
    EXPECT_PIXEL_NEAR(pixel(20, 20), 0x00000000u, 2);    // outside the layer: transparent black
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0x00000000u, 2);  // design (50, 50)
    // The frame presented let its depth buffer go where the driver can be told, and kept the
    // colour read back above: one call, the surface's frame buffer, its depth alone.
    const bool discards = gl::hasFunction(gl::Function::discardFramebufferEXT) &&
                          Configuration::getInstance()->supportsDiscardFramebuffer();
    EXPECT_EQ(gl::callCount(gl::Function::discardFramebufferEXT), discards ? 1u : 0u);
    ASSERT_EQ(discardCalls.size(), discards ? 1u : 0u);
    if (discards) {
        EXPECT_EQ(discardCalls[0].target, static_cast<GLenum>(GL_FRAMEBUFFER));
        EXPECT_EQ(discardCalls[0].attachments, std::vector<GLenum>{GL_DEPTH_ATTACHMENT});
        EXPECT_EQ(discardCalls[0].framebuffer, static_cast<GLint>(sharedContext()->framebuffer()));
    }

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

// A new content scale lays the surface out again at its new pixel size and, while the loop runs,
// draws a frame at once; a stopped loop leaves the surface as it is.
TEST_F(FrameLoopGLTest, ContentScaleResizesTheSurfaceAndDrawsAtOnceWhileRunning) {
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 32, 32));
    director->runWithScene(scene);
    caller->step();
    const int presented = surfaceView->presentedFrames();

    director->stopAnimation();
    EXPECT_TRUE(glView->setContentScaleFactor(2.0f));
    EXPECT_EQ(surfaceView->getWidth(), 2 * kWidth);
    EXPECT_EQ(surfaceView->renderer()->backingSize(), Size(kWidth, kHeight)) << "stopped: no layout";
    EXPECT_EQ(surfaceView->presentedFrames(), presented);

    director->startAnimation();
    EXPECT_TRUE(glView->setContentScaleFactor(2.0f));
    EXPECT_EQ(glView->getScaleX(), 2.0f);
    EXPECT_EQ(glView->getScaleY(), 2.0f);
    EXPECT_EQ(surfaceView->renderer()->backingSize(), Size(2 * kWidth, 2 * kHeight));
    EXPECT_EQ(surfaceView->presentedFrames(), presented + 1) << "a resize shows no empty frame";
}

class TypingDelegate : public IMEDelegate {
  public:
    std::string text;
    int backspaces = 0;

  protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* typed, std::size_t length) override { text.append(typed, length); }
    void deleteBackward() override { ++backspaces; }
};

// Marked (composing) text is typed when it is unmarked, exactly once; typing, a backspace or a
// focus check in between drop it untyped.
TEST_F(FrameLoopGLTest, MarkedTextIsTypedOnceWhenUnmarked) {
    TypingDelegate typing;
    ASSERT_TRUE(typing.attachWithIME());
    surfaceView->setMarkedText("ni");
    EXPECT_EQ(typing.text, "");
    surfaceView->unmarkText();
    surfaceView->unmarkText();
    EXPECT_EQ(typing.text, "ni");
    EXPECT_EQ(surfaceView->markedText(), "");

    const std::pair<const char*, std::function<void()>> dropping[] = {
        {"insertText", [&] { surfaceView->insertText("a"); }},
        {"deleteBackward", [&] { surfaceView->deleteBackward(); }},
        {"canBecomeFirstResponder", [&] { (void)surfaceView->canBecomeFirstResponder(); }},
    };
    std::string expected = "ni";
    for (const auto& [name, action] : dropping) {
        SCOPED_TRACE(name);
        surfaceView->setMarkedText("x");
        action();
        surfaceView->unmarkText();
        if (std::string(name) == "insertText")
            expected += "a";
        EXPECT_EQ(typing.text, expected);
    }
    EXPECT_EQ(typing.backspaces, 1);
    typing.detachWithIME();
}

// A stand-in for the atlas label: a node that keeps its text and what it was cut from.
class TextNode : public Node {
  public:
    std::string text;
    Texture2D* charMap = nullptr;
    int itemWidth = 0;
    char startChar = 0;
};

TEST_F(FrameLoopGLTest, StatisticsLabelsShowTheFiguresOverTheScene) {
    Director::StatsLabelFactory factory;
    factory.create = [](const std::string& text, Texture2D* charMap, int itemWidth, int,
                        char startChar) -> Node* {
        auto* label = new TextNode();
        label->autorelease();
        label->text = text;
        label->charMap = charMap;
        label->itemWidth = itemWidth;
        label->startChar = startChar;
        return label;
    };
    factory.setString = [](Node* label, const std::string& text) {
        static_cast<TextNode*>(label)->text = text;
    };
    factory.getString = [](Node* label) { return static_cast<TextNode*>(label)->text; };
    Director::setStatsLabelFactory(factory);
    Director* director = Director::getInstance();
    double now = 100.0;
    director->setClock([&now] { return now; });
    director->setDisplayStats(true);
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 32, 32));
    director->runWithScene(scene);
    caller->step();

    auto* fps = static_cast<TextNode*>(director->getFPSLabel());
    auto* calls = static_cast<TextNode*>(director->getDrawnBatchesLabel());
    auto* verts = static_cast<TextNode*>(director->getDrawnVerticesLabel());
    ASSERT_TRUE(fps && calls && verts);
    Texture2D* charMap = director->getTextureCache()->getTextureForKey("/ge_fps_images");
    ASSERT_NE(charMap, nullptr);
    EXPECT_EQ(charMap->getPixelsWide(), 999);
    EXPECT_EQ(charMap->getPixelsHigh(), 54);
    EXPECT_EQ(fps->charMap, charMap);
    EXPECT_EQ(fps->itemWidth, 12);
    EXPECT_EQ(fps->startChar, '.');
    EXPECT_EQ(fps->text, "00.0");
    // Stacked from the visible origin, 22 apart at content scale 1.
    EXPECT_EQ(fps->getPosition(), Vec2(0, 0));
    EXPECT_EQ(calls->getPosition(), Vec2(0, 22));
    EXPECT_EQ(verts->getPosition(), Vec2(0, 44));

    // Frames of 0.04 s. The smoothed frame time starts at 0.016 and takes a tenth of each delta:
    // 0.0144 after the first (zero) delta, then 0.01696, 0.019264, 0.0213376. The label shows the
    // rate once more than 0.1 s has gathered (the third frame), and holds it until the next 0.1 s.
    for (int i = 0; i < 2; ++i) {
        now += 0.04;
        caller->step();
    }
    EXPECT_EQ(fps->text, "00.0");
    now += 0.04;
    caller->step();
    EXPECT_EQ(fps->text, "46.9 / 0.000") << "1 / 0.0213376; the stepped clock takes no time per frame";
    for (int i = 0; i < 2; ++i) {
        now += 0.04;
        caller->step();
    }
    EXPECT_EQ(fps->text, "46.9 / 0.000");
    // One quad: one draw call of four vertices, right-aligned in six columns.
    EXPECT_EQ(calls->text, "GL calls:     1");
    EXPECT_EQ(verts->text, "GL verts:     4");
    // Stale labels are made again with the texts they showed (no time passes, so none changes).
    const std::string shownRate = fps->text;
    const std::string shownCalls = calls->text;
    fps->retain();
    director->markStatsLabelsStale();
    caller->step();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    EXPECT_NE(director->getFPSLabel(), fps);
    EXPECT_EQ(static_cast<TextNode*>(director->getFPSLabel())->text, shownRate);
    EXPECT_EQ(static_cast<TextNode*>(director->getDrawnBatchesLabel())->text, shownCalls);
    fps->release();
    // A second quad: the counters follow the new figures.
    scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 16, 16));
    caller->step();
    EXPECT_EQ(static_cast<TextNode*>(director->getDrawnBatchesLabel())->text, "GL calls:     2");
    EXPECT_EQ(static_cast<TextNode*>(director->getDrawnVerticesLabel())->text, "GL verts:     8");
    Director::setStatsLabelFactory({});
    director->setClock(nullptr);
}

TEST_F(FrameLoopGLTest, StatisticsAreDrawnWithAtlasLabelsAtTheBottomLeft) {
    Director* director = Director::getInstance();
    director->setDisplayStats(true);
    director->runWithScene(Scene::create());
    caller->step();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    // Three lines of 32-unit cells, 22 units apart, from design (0, 0): pixels 0..64 high in the
    // first 96 columns hold the glyphs; nothing is drawn far to the right.
    int lit = 0;
    const std::vector<uint8_t> block = context().readPixels(0, 0, 96, 64);
    for (size_t i = 3; i < block.size(); i += 4)
        lit += block[i] > 128 ? 1 : 0;
    EXPECT_GT(lit, 50);
    EXPECT_PIXEL_NEAR(pixel(250, 30), 0x00000000u, 2);
    EXPECT_PIXEL_NEAR(pixel(200, 200), 0x00000000u, 2);
}

// The desktop window's mode: a pass that would repeat the last frame keeps time and runs the
// scheduler but draws nothing; the first change draws at once.
TEST_F(FrameLoopGLTest, UnchangedFramesAreSkippedWhileTimeAndTimersGoOn) {
    Director* director = Director::getInstance();
    double now = 0;
    director->setClock([&now] { return now; });
    director->setSkipsUnchangedFrames(true);
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 32, 32);
    scene->addChild(layer);
    director->runWithScene(scene);
    struct Counter : Ref {
        int fired = 0;
        void fire(float) { ++fired; }
    } counter;
    director->getScheduler()->schedule(static_cast<SelectorSchedule>(&Counter::fire), &counter, 0.5f, 0, 0.5f,
                                       false);
    const int& fired = counter.fired;
    auto tick = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            now += 1.0 / 60;
            caller->step();
        }
    };

    tick(1);
    EXPECT_EQ(surfaceView->presentedFrames(), 1);
    // A pending one-shot timer is a scheduled update: the passes draw until it has fired.
    tick(40);
    EXPECT_EQ(fired, 1);
    int drawn = surfaceView->presentedFrames();
    tick(30);
    EXPECT_EQ(surfaceView->presentedFrames(), drawn) << "a still scene was drawn again";
    EXPECT_GE(director->getSkippedFrames(), 30u);

    struct Case {
        const char* what;
        std::function<void()> change;
        int frames;  // passes the change keeps drawing
    };
    const Case cases[] = {
        {"a moved node", [&] { layer->setPosition(Vec2(16, 16)); }, 1},
        {"a recoloured layer", [&] { layer->setColor(Color3B(0, 255, 0)); }, 1},
        {"a hidden node", [&] { layer->setVisible(false); }, 1},
        {"a touch",
         [&] {
             intptr_t id = 1;
             float x = 10, y = 10;
             glView->handleTouchesBegin(1, &id, &x, &y);
             glView->handleTouchesEnd(1, &id, &x, &y);
         },
         1},
        {"an action", [&] { layer->runAction(MoveBy::create(0.1f, Vec2(10, 0))); }, 6},
    };
    for (const auto& c : cases) {
        drawn = surfaceView->presentedFrames();
        c.change();
        tick(1);
        EXPECT_EQ(surfaceView->presentedFrames(), drawn + 1) << c.what << " was not drawn at once";
        tick(c.frames + 10);
        EXPECT_LE(surfaceView->presentedFrames(), drawn + c.frames + 1) << c.what << " kept drawing";
    }

    // A node's update that only feeds components doing nothing lets the passes skip; an update the
    // node asked for itself keeps them drawing until it stops.
    Node* holder = Node::create();
    layer->addChild(holder);
    ASSERT_TRUE(holder->addComponent(Component::create()));
    tick(2);
    drawn = surfaceView->presentedFrames();
    tick(10);
    EXPECT_EQ(surfaceView->presentedFrames(), drawn) << "an idle component's update drew frames";
    holder->scheduleUpdate();
    tick(10);
    EXPECT_EQ(surfaceView->presentedFrames(), drawn + 10) << "a node's own update did not draw";
    holder->unscheduleUpdate();
    tick(1);
    drawn = surfaceView->presentedFrames();
    tick(10);
    EXPECT_EQ(surfaceView->presentedFrames(), drawn);

    // A hidden surface draws nothing, even while something moves; shown again it draws at once.
    drawn = surfaceView->presentedFrames();
    director->setSurfaceVisible(false);
    layer->setPosition(Vec2(20, 20));
    tick(5);
    EXPECT_EQ(surfaceView->presentedFrames(), drawn);
    director->setSurfaceVisible(true);
    tick(1);
    EXPECT_EQ(surfaceView->presentedFrames(), drawn + 1);
    director->getScheduler()->unscheduleAllForTarget(&counter);
    director->setSkipsUnchangedFrames(false);
    director->setClock(nullptr);
}

// The window's display link on the run loop: once a pass leaves nothing to do it stops waking the
// loop; a change made in a later turn (input is handled between turns) is drawn at the end of that
// turn, and the time asleep is no frame's step.
TEST_F(FrameLoopGLTest, DisplayLinkSleepsWhileIdleAndWakesForAChange) {
    platform::ScopedVirtualClock clock(10);
    Director* director = Director::getInstance();
    director->setClock(nullptr);
    director->setSkipsUnchangedFrames(true);
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 32, 32);
    scene->addChild(layer);
    director->runWithScene(scene);
    caller->setStepMode(false);
    caller->setSleepsWhenIdle(true);
    caller->startMainLoop();

    clock.advance(0.5);
    EXPECT_TRUE(caller->isSleeping());
    EXPECT_LT(clock.loop().nextDueTime(), 0) << "a sleeping display link still wakes the loop";
    const int drawn = surfaceView->presentedFrames();
    clock.advance(5);
    EXPECT_EQ(surfaceView->presentedFrames(), drawn);

    clock.loop().nextTurn([&] { layer->runAction(MoveBy::create(0.5f, Vec2(10, 0))); });
    clock.loop().runOnce();
    EXPECT_FALSE(caller->isSleeping());
    EXPECT_EQ(surfaceView->presentedFrames(), drawn + 1) << "the change waited for the next tick";
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "the time asleep was taken as one step";
    clock.advance(1);
    EXPECT_FLOAT_EQ(layer->getPositionX(), 10.0f);
    EXPECT_GE(surfaceView->presentedFrames(), drawn + 25) << "the move was not drawn at the frame rate";
    EXPECT_TRUE(caller->isSleeping()) << "the display link kept waking after the move";

    // In the background it sleeps whatever moves; back in front, the next turn wakes it.
    layer->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    clock.loop().runOnce();
    ASSERT_FALSE(caller->isSleeping());
    caller->appDidBecomeInactive();
    clock.advance(0.1);
    EXPECT_TRUE(caller->isSleeping()) << "an inactive application's display link kept waking";
    caller->appDidBecomeActive();
    clock.loop().runOnce();
    EXPECT_FALSE(caller->isSleeping());
    clock.advance(2);
    EXPECT_FLOAT_EQ(layer->getPositionX(), 20.0f);

    // Off again, the display link runs on whatever the director wants.
    caller->setSleepsWhenIdle(false);
    EXPECT_FALSE(caller->isSleeping());
    EXPECT_GE(clock.loop().nextDueTime(), 0);
    caller->stopMainLoop();
    caller->setStepMode(true);
    director->setSkipsUnchangedFrames(false);
}

// A function queued for the engine from another thread while the display link sleeps wakes the loop
// (and, through its wake handler, the host's event wait); the turn it wakes runs the function in a
// pass at once. Nothing else wakes an idle window.
TEST_F(FrameLoopGLTest, FunctionQueuedFromAnotherThreadWakesTheSleepingDisplayLink) {
    platform::ScopedVirtualClock clock(10);
    Director* director = Director::getInstance();
    director->setClock(nullptr);
    director->setSkipsUnchangedFrames(true);
    director->runWithScene(Scene::create());
    caller->setStepMode(false);
    caller->setSleepsWhenIdle(true);
    caller->startMainLoop();
    clock.advance(0.5);
    ASSERT_TRUE(caller->isSleeping());
    ASSERT_FALSE(clock.loop().runOnce()) << "an idle loop had something to run";

    std::atomic<int> wakes{0};
    clock.loop().setWakeHandler([&wakes] { ++wakes; });
    bool ran = false;
    std::thread([&] {
        director->getScheduler()->performFunctionInEngineThread([&ran] { ran = true; });
    }).join();
    EXPECT_EQ(wakes.load(), 1) << "the host's wait was not woken";
    EXPECT_TRUE(clock.loop().runOnce()) << "the loop was not woken";
    EXPECT_TRUE(ran) << "the woken turn did not run a pass";
    EXPECT_TRUE(caller->isSleeping()) << "asleep again once the function ran";

    clock.loop().setWakeHandler(nullptr);
    caller->setSleepsWhenIdle(false);
    caller->stopMainLoop();
    caller->setStepMode(true);
    director->setSkipsUnchangedFrames(false);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// The display link's make-current hook reaches the view's renderer: it must go with the view.
using GLViewLifetimeTest = test::GLTest;

TEST_F(GLViewLifetimeTest, FrameHookGoesWithTheView) {
    GEDirectorCaller::destroy();
    GEDirectorCaller* caller = GEDirectorCaller::sharedDirectorCaller();
    for (bool ended : {false, true}) {
        auto renderer = GEES2Renderer::createWithContext(sharedContext(), kWidth, kHeight);
        ASSERT_NE(renderer, nullptr);
        auto surface = std::make_unique<GEEAGLView>(Size(kWidth, kHeight), 1.0f, std::move(renderer));
        GLViewImpl* view = GLViewImpl::createWithEAGLView(std::move(surface));
        ASSERT_NE(view, nullptr);
        view->retain();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (ended) {
            view->end();  // the caller goes with it; a new one has no hook
            caller = GEDirectorCaller::sharedDirectorCaller();
        }
        view->release();
        // The next tick must not reach the renderer that went with the view.
        caller->doCaller();
    }
    // A hook set by someone else is not cleared by a view that goes later.
    auto renderer = GEES2Renderer::createWithContext(sharedContext(), kWidth, kHeight);
    GLViewImpl* view = GLViewImpl::createWithEAGLView(
        std::make_unique<GEEAGLView>(Size(kWidth, kHeight), 1.0f, std::move(renderer)));
    view->retain();
    int calls = 0;
    caller->setMakeCurrent([&calls] { ++calls; }, &calls);
    view->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    caller->doCaller();
    EXPECT_EQ(calls, 1);
    Director::destroyInstance();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    GEDirectorCaller::destroy();
}

}  // namespace
}  // namespace engine::testing
