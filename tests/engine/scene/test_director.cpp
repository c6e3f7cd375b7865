// The director's frame loop on a stepped clock, its projection and point conversion, and the GL
// view's resolution policies and touch tracking, all without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SceneTestFixture.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/platform/Device.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/PropertyActions.h"
#include "engine/scene/Scene.h"
#include "platform/foundation/RunLoop.h"

namespace engine::testing {
namespace {

// A GL view without a surface: counts presents.
class FakeGLView : public GLView {
  public:
    static FakeGLView* create(float width, float height) {
        auto* view = new FakeGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }
    void end() override { ++ends; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    int swaps = 0;
    int ends = 0;
};

// A scene that logs its enter calls and the dt of each update.
class LoggingScene : public Scene {
  public:
    static LoggingScene* create(std::vector<std::string>* log) {
        auto* scene = new LoggingScene();
        scene->init();
        scene->log_ = log;
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        Scene::onEnter();
        log_->push_back("enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log_->push_back("enterDone");
    }
    void update(float dt) override { log_->push_back("update " + std::to_string(dt)); }

  protected:
    std::vector<std::string>* log_ = nullptr;
};

// The same, also logging its exit (the log must outlive the scene's time on the stage).
class ExitLoggingScene : public LoggingScene {
  public:
    static ExitLoggingScene* create(std::vector<std::string>* log) {
        auto* scene = new ExitLoggingScene();
        scene->init();
        scene->log_ = log;
        scene->autorelease();
        return scene;
    }
    void onExit() override {
        LoggingScene::onExit();
        log_->push_back("exit");
    }
};

class DirectorLoopTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        director()->setClock([this] { return now; });
        director()->setAnimationIntervalHandler([this](double seconds) { intervals.push_back(seconds); });
    }
    double now = 100.0;
    std::vector<double> intervals;
};

TEST_F(DirectorLoopTest, FirstFrameEntersSceneWithZeroDeltaThenClockTimesFrames) {
    std::vector<std::string> log;
    auto* scene = LoggingScene::create(&log);
    director()->runWithScene(scene);
    director()->getScheduler()->scheduleUpdate(scene, 0, false);
    EXPECT_EQ(director()->getRunningScene(), nullptr) << "the scene runs from the next frame";

    now += 0.5;  // time before the first frame does not count
    director()->mainLoop();
    EXPECT_EQ(director()->getRunningScene(), scene);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "update 0.000000") << "updates run before the scene switch";
    EXPECT_EQ(log[1], "enter");
    EXPECT_EQ(log[2], "enterDone");

    now += 0.016;
    director()->mainLoop();
    EXPECT_NEAR(director()->getDeltaTime(), 0.016f, 1e-5f);

    now -= 1.0;  // a clock reading backwards never gives a negative step
    director()->mainLoop();
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
    EXPECT_EQ(director()->getTotalFrames(), 3u);
}

TEST_F(DirectorLoopTest, PauseStoresQuarterSecondAndResumeRestores) {
    director()->pause();  // stopped: only the stored interval changes
    EXPECT_TRUE(director()->isPaused());
    EXPECT_FLOAT_EQ(director()->getAnimationInterval(), 0.25f);
    EXPECT_TRUE(intervals.empty());
    director()->pause();  // twice keeps the first stored interval
    director()->resume();
    EXPECT_FLOAT_EQ(director()->getAnimationInterval(), 1.0f / 60.0f);
    director()->resume();  // not paused: nothing
    director()->startAnimation();
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_NEAR(intervals[0], 1.0 / 60.0, 1e-7);

    // Running: pause hands 0.25 s to the display link, frames draw without updates.
    director()->pause();
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_DOUBLE_EQ(intervals[1], 0.25);
    int updates = 0;
    director()->getEventDispatcher()->addCustomEventListener(kEventBeforeUpdate,
                                                             [&](EventCustom*) { ++updates; });
    director()->mainLoop();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    director()->resume();
    EXPECT_NEAR(intervals.back(), 1.0 / 60.0, 1e-7);
    now += 3.0;
    director()->mainLoop();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(director()->getDeltaTime(), 0.0f) << "the first frame after resume has dt 0";
}

TEST_F(DirectorLoopTest, StoppedLoopDrawsNothingAndEventsComeInOrder) {
    auto* scene = Scene::create();
    director()->runWithScene(scene);
    director()->stopAnimation();
    director()->mainLoop();
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    director()->startAnimation();

    std::vector<std::string> events;
    for (const char* name : {kEventBeforeUpdate, kEventAfterUpdate, kEventAfterVisit, kEventAfterDraw,
                             kEventProjectionChanged, kEventResetDirector}) {
        director()->getEventDispatcher()->addCustomEventListener(name, [&events, name](EventCustom* event) {
            // Events live on the heap: a listener may keep one.
            event->retain();
            event->release();
            events.push_back(name);
        });
    }
    auto* view = FakeGLView::create(480, 320);
    director()->setOpenGLView(view);
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    director()->mainLoop();
    EXPECT_EQ(view->swaps, 1);
    std::vector<std::string> expected = {kEventProjectionChanged, kEventBeforeUpdate, kEventAfterUpdate,
                                         kEventAfterVisit, kEventAfterDraw};
    EXPECT_EQ(events, expected);
    events.clear();
    director()->reset();
    EXPECT_EQ(events, std::vector<std::string>{kEventResetDirector});
    EXPECT_TRUE(director()->isInvalid());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
}

// A restart request tears the scene and caches down on the next pass, draws nothing in that pass,
// and starts the loop again with the action manager's update registered anew; a reset alone leaves
// actions still.
TEST_F(DirectorLoopTest, RestartTearsDownAndRunsActionsAgainWhereResetAloneDoesNot) {
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "reset");
        std::vector<std::string> log;
        director()->runWithScene(ExitLoggingScene::create(&log));
        director()->mainLoop();
        int resets = 0;
        director()->getEventDispatcher()->addCustomEventListener(kEventResetDirector,
                                                                 [&](EventCustom*) { ++resets; });
        const unsigned frames = director()->getTotalFrames();
        if (restart) {
            director()->restart();
            director()->mainLoop();
            EXPECT_EQ(director()->getTotalFrames(), frames) << "the restarting pass draws nothing";
            EXPECT_FALSE(director()->isInvalid());
        } else {
            director()->reset();
            director()->startAnimation();
        }
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(log.back(), "exit");
        EXPECT_EQ(director()->getRunningScene(), nullptr);

        Scene* scene = Scene::create();
        Node* mover = Node::create();
        scene->addChild(mover);
        director()->runWithScene(scene);
        director()->mainLoop();
        mover->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
        for (int i = 0; i < 2; ++i) {  // an action's first step only starts its clock
            now += 0.5;
            director()->mainLoop();
        }
        EXPECT_NEAR(mover->getPositionX(), restart ? 5.0f : 0.0f, 1e-4f);
        director()->reset();
    }
}

TEST_F(DirectorLoopTest, EndPurgesOnTheNextPassAndEndsTheView) {
    auto* view = FakeGLView::create(480, 320);
    view->retain();
    director()->setOpenGLView(view);
    std::vector<std::string> log;
    director()->runWithScene(ExitLoggingScene::create(&log));
    director()->mainLoop();
    const uint32_t held = view->getReferenceCount();
    director()->end();
    EXPECT_EQ(view->ends, 0) << "end only asks";
    director()->mainLoop();
    EXPECT_EQ(view->ends, 1);
    EXPECT_EQ(view->getReferenceCount(), held - 1) << "the director let the view go";
    EXPECT_EQ(log.back(), "exit");
    // The next request makes a new director, without the old one's view or scene.
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    view->release();
}

// A per-frame update, or a block posted to the engine thread, ends the engine as the host's own
// shutdown does (the view ended, the director destroyed, the pool drained) from inside a frame:
// the frame stops there, the scene leaves, and the next request makes a new director.
TEST_F(DirectorLoopTest, EngineEndedFromInsideAFrame) {
    for (bool posted : {false, true}) {
        SCOPED_TRACE(posted ? "posted block" : "per-frame update");
        Director* d = director();
        d->setOpenGLView(FakeGLView::create(480, 320));
        std::vector<std::string> log;
        d->runWithScene(ExitLoggingScene::create(&log));
        d->mainLoop();
        auto shutdown = [] {
            if (GLView* view = Director::getInstance()->getOpenGLView())
                view->end();
            Director::destroyInstance();
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        };
        int target = 0;
        if (posted)
            d->getScheduler()->performFunctionInEngineThread(shutdown);
        else
            d->getScheduler()->schedulePerFrame([shutdown](float) { shutdown(); }, &target, 0, false);
        d->mainLoop();
        EXPECT_EQ(log.back(), "exit");
        EXPECT_EQ(Director::getInstanceIfAny(), nullptr);
        EXPECT_NE(Director::getInstance(), nullptr);
    }
}

// Logs a node's enter and exit under a name; extra runs after the log line of the exit.
void logLifeOf(Node* node, const std::string& name, std::vector<std::string>* log,
               std::function<void()> onEnter = nullptr, std::function<void()> onExit = nullptr) {
    node->setOnEnterCallback([=] {
        log->push_back(name + " enter");
        if (onEnter)
            onEnter();
    });
    node->setOnExitCallback([=] {
        log->push_back(name + " exit");
        if (onExit)
            onExit();
    });
}

// A scene's enter or exit callback ends the engine during a scene switch, or while a deferred
// end() purges the director: the switch stops where it stands, every scene that entered leaves
// once, and no director is left.
TEST_F(DirectorLoopTest, EngineEndedFromASceneSwitch) {
    const auto end = [] { Director::destroyInstance(); };
    const auto endLater = [] { Director::getInstance()->end(); };
    const struct {
        const char* name;
        bool firstExitEnds, secondEnterEnds, purge;
        std::function<void()> ending;
        std::vector<std::string> log;
    } cases[] = {
        {"the outgoing scene's exit", true, false, false, end, {"first enter", "first exit"}},
        {"the incoming scene's enter",
         false,
         true,
         false,
         end,
         {"first enter", "first exit", "second enter", "second exit"}},
        {"the exit run by a deferred end", true, false, true, end, {"first enter", "first exit"}},
        {"a deferred end asked in the exit",
         true,
         false,
         false,
         endLater,
         {"first enter", "first exit", "second enter", "second exit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Director* d = director();
        d->setOpenGLView(FakeGLView::create(480, 320));
        std::vector<std::string> log;
        Scene* first = Scene::create();
        RefPtr<Scene> second = Scene::create();
        logLifeOf(first, "first", &log, nullptr, c.firstExitEnds ? c.ending : nullptr);
        logLifeOf(second, "second", &log, c.secondEnterEnds ? c.ending : nullptr);
        d->runWithScene(first);
        d->mainLoop();
        if (c.purge)
            d->end();
        else
            d->replaceScene(second);
        second = nullptr;  // the director alone holds the scenes
        d->mainLoop();
        if (Director* left = Director::getInstanceIfAny())
            left->mainLoop();  // the deferred end
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(Director::getInstanceIfAny(), nullptr);
    }
}

// The application's interval handler or a projection listener ends the engine from inside the
// director call that reached it: the call stops, and no director is left.
TEST_F(DirectorLoopTest, EngineEndedFromAnIntervalHandlerOrAProjectionListener) {
    const auto end = [] { Director::destroyInstance(); };
    const struct {
        const char* name;
        bool byInterval;
        void (*call)(Director*, GLView*);
    } cases[] = {
        {"pause", true, [](Director* d, GLView*) { d->pause(); }},
        {"resume", true, [](Director* d, GLView*) { d->resume(); }},
        {"setAnimationInterval", true, [](Director* d, GLView*) { d->setAnimationInterval(0.5f); }},
        {"setOpenGLView", false, [](Director* d, GLView* view) { d->setOpenGLView(view); }},
        {"setWinSize", false, [](Director* d, GLView*) { d->setWinSize(Size(200, 100)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Director* d = director();
        RefPtr<GLView> view = FakeGLView::create(480, 320);
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
        d->startAnimation();
        if (std::string(c.name) == "resume")
            d->pause();
        if (c.byInterval)
            d->setAnimationIntervalHandler([end](double) { end(); });
        else
            d->getEventDispatcher()->addCustomEventListener(kEventProjectionChanged,
                                                            [end](EventCustom*) { end(); });
        c.call(d, view);
        EXPECT_EQ(Director::getInstanceIfAny(), nullptr);
    }
}

// The outgoing scene's exit asks for another switch, and a frame drawn meanwhile (the surface laying
// itself out inside the callback) asks for it at once: the switch under way completes, and the one
// asked follows at the next frame with its own exit and enter.
TEST_F(DirectorLoopTest, SwitchAskedInsideTheOutgoingExitFollowsWhole) {
    Director* d = director();
    d->setOpenGLView(FakeGLView::create(480, 320));
    std::vector<std::string> log;
    Scene* first = Scene::create();
    RefPtr<Scene> second = Scene::create();
    RefPtr<Scene> third = Scene::create();
    logLifeOf(first, "first", &log, nullptr, [third = third.get()] {
        Director::getInstance()->replaceScene(third);
        Director::getInstance()->setNextScene();
    });
    logLifeOf(second, "second", &log);
    logLifeOf(third, "third", &log);
    d->runWithScene(first);
    d->mainLoop();
    d->replaceScene(second);
    d->mainLoop();
    EXPECT_EQ(d->getRunningScene(), second);
    d->mainLoop();
    EXPECT_EQ(d->getRunningScene(), third);
    Director::destroyInstance();
    EXPECT_EQ(log, (std::vector<std::string>{"first enter", "first exit", "second enter", "second exit",
                                             "third enter", "third exit"}));
}

// The notification node's exit asks for another change (none, or another node): the change under
// way completes and the one asked follows, so every node that entered also leaves; during a
// teardown nothing new enters.
TEST_F(DirectorLoopTest, NotificationNodeChangedFromItsOwnExit) {
    const struct {
        const char* name;
        bool asksForAnother;
        bool teardown;
        std::vector<std::string> log;
    } cases[] = {
        {"cleared while another node comes", false, false, {"a enter", "a exit", "b enter", "b exit"}},
        {"replaced while another node comes",
         true,
         false,
         {"a enter", "a exit", "b enter", "b exit", "c enter", "c exit"}},
        {"replaced while the director ends", true, true, {"a enter", "a exit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Director* d = director();
        std::vector<std::string> log;
        RefPtr<Node> a = Node::create();
        RefPtr<Node> b = Node::create();
        RefPtr<Node> other = Node::create();
        Node* asked = c.asksForAnother ? other.get() : nullptr;
        logLifeOf(a, "a", &log, nullptr, [asked] { Director::getInstance()->setNotificationNode(asked); });
        logLifeOf(b, "b", &log);
        logLifeOf(other, "c", &log);
        d->setNotificationNode(a);
        a = nullptr;
        drainPool();  // the director alone holds the first node
        if (!c.teardown) {
            d->setNotificationNode(b);
            EXPECT_EQ(d->getNotificationNode(), asked);
            d->setNotificationNode(nullptr);
        }
        Director::destroyInstance();
        EXPECT_EQ(log, c.log);
    }
}

// A layer that records the samples its accelerometer handler gets.
class TiltLayer : public Layer {
  public:
    static TiltLayer* create() {
        auto* layer = new TiltLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void onAcceleration(Acceleration* acceleration, Event*) override { samples.push_back(*acceleration); }
    std::vector<Acceleration> samples;
};

TEST_F(DirectorLoopTest, AccelerometerSamplesReachALayerAsHeapEvents) {
    auto* device = AccelerometerDispatcher::getInstance();
    auto* scene = Scene::create();
    auto* layer = TiltLayer::create();
    scene->addChild(layer);
    director()->runWithScene(scene);
    director()->mainLoop();
    ASSERT_TRUE(layer->isRunning());
    EXPECT_EQ(device->eventDispatcher(), director()->getEventDispatcher());

    // A listener that keeps the event it was given (events are heap objects).
    Event* kept = nullptr;
    auto* keeper = EventListenerAcceleration::create([&kept](Acceleration*, Event* event) {
        if (!kept) {
            event->retain();
            kept = event;
        }
    });
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(keeper, 1);

    device->accelerometer(0.25, 0.5, -1, 1.0, 1);
    EXPECT_TRUE(layer->samples.empty()) << "the device is off until a layer switches it on";
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(device->isEnabled());
    layer->setAccelerometerInterval(0.1);
    EXPECT_NEAR(device->interval(), 0.1, 1e-6);
    device->accelerometer(0.25, 0.5, -1, 2.0, 3);
    ASSERT_EQ(layer->samples.size(), 1u);
    EXPECT_DOUBLE_EQ(layer->samples[0].x, -0.5);
    EXPECT_DOUBLE_EQ(layer->samples[0].y, 0.25);
    EXPECT_DOUBLE_EQ(layer->samples[0].timestamp, 2.0);
    ASSERT_NE(kept, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<EventAcceleration*>(kept)->getAcceleration().z, -1);
    kept->release();

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(device->isEnabled());
    layer->setAccelerometerInterval(0.5);
    EXPECT_NEAR(device->interval(), 0.1, 1e-6) << "the interval goes to the device only while enabled";
    device->accelerometer(0, 0, 1, 3.0, 1);
    EXPECT_EQ(layer->samples.size(), 1u);

    // A director that goes takes its dispatcher out of the device.
    device->setAccelerometerEnabled(true);
    Director::destroyInstance();
    drainPool();
    EXPECT_EQ(device->eventDispatcher(), nullptr);
    device->accelerometer(0, 0, 1, 4.0, 1);
    AccelerometerDispatcher::destroyInstance();
}

TEST_F(SceneTest, ProjectionEyeDistanceAndConvertToGL) {
    director()->setWinSize(Size(1024, 768));
    director()->setProjection(Director::Projection::_3D);
    EXPECT_NEAR(director()->getZEye(), 664.0152f, 1e-3f);
    // 3D: a screen point lands on the window plane z = 0. The eye stands h / 1.1566 in front of it
    // with a 60 degree field of view, so the plane's visible half-height is (h / 1.1566) tan 30,
    // a little short of h / 2: the screen's corner is not quite the window's corner.
    const double halfHeight = 768.0 / 1.1566 * std::tan(30.0 * 3.14159265358979 / 180.0);
    const double halfWidth = halfHeight * 1024.0 / 768.0;
    Vec2 topLeft3d = director()->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(topLeft3d.x, 512.0 - halfWidth, 0.02);   // 0.84
    EXPECT_NEAR(topLeft3d.y, 384.0 + halfHeight, 0.02);  // 767.37
    Vec2 quarter3d = director()->convertToGL(Vec2(256, 576));
    EXPECT_NEAR(quarter3d.x, 512.0 - halfWidth / 2, 0.02);
    EXPECT_NEAR(quarter3d.y, 384.0 - halfHeight / 2, 0.02);

    director()->setProjection(Director::Projection::_2D);
    Vec2 topLeft = director()->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(topLeft.x, 0.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, 768.0f, 1e-3f);
    Vec2 middle = director()->convertToGL(Vec2(512, 200));
    EXPECT_NEAR(middle.x, 512.0f, 1e-3f);
    EXPECT_NEAR(middle.y, 568.0f, 1e-3f);

    // Custom: recorded, event sent, matrices untouched.
    Mat4 before = director()->getMatrix(MatrixStackType::PROJECTION);
    int notified = 0;
    director()->getEventDispatcher()->addCustomEventListener(kEventProjectionChanged,
                                                             [&](EventCustom*) { ++notified; });
    director()->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director()->getProjection(), Director::Projection::CUSTOM);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(0,
              std::memcmp(before.m, director()->getMatrix(MatrixStackType::PROJECTION).m, sizeof before.m));
}

TEST_F(SceneTest, ConvertToGLNeverGivesNaN) {
    // A singular clip transform.
    director()->setProjection(Director::Projection::CUSTOM);
    director()->loadMatrix(MatrixStackType::PROJECTION, Mat4::ZERO);
    Vec2 p = director()->convertToGL(Vec2(10, 20));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_FLOAT_EQ(p.y, 300.0f);
    // No window size at all.
    director()->setWinSize(Size(0, 0));
    p = director()->convertToGL(Vec2(10, 20));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(SceneTest, MatrixStacksIgnoreUnknownTypeAndZeroWindowKeepsProjection) {
    auto unknown = static_cast<MatrixStackType>(5);
    Mat4 translate;
    Mat4::createTranslation(1, 2, 3, &translate);
    director()->loadMatrix(MatrixStackType::MODELVIEW, translate);
    director()->pushMatrix(unknown);
    director()->loadIdentityMatrix(unknown);
    EXPECT_EQ(director()->getMatrix(unknown).m[12], 1.0f)
        << "reads of an unknown type give the model-view top";
    director()->popMatrix(MatrixStackType::MODELVIEW);  // the only matrix: refused
    EXPECT_EQ(director()->getMatrix(MatrixStackType::MODELVIEW).m[13], 2.0f);

    director()->setProjection(Director::Projection::_2D);
    director()->setWinSize(Size(0, 100));
    director()->setProjection(Director::Projection::_3D);
    EXPECT_EQ(director()->getProjection(), Director::Projection::_2D);
}

// ---- GL view --------------------------------------------------------------------------------

struct PolicyCase {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    Rect viewPort;
    Size design;
};

TEST_F(SceneTest, ResolutionPoliciesOnAWideFrame) {
    const PolicyCase cases[] = {
        {ResolutionPolicy::EXACT_FIT, 2, 1, Rect(0, 0, 1000, 500), Size(500, 500)},
        {ResolutionPolicy::NO_BORDER, 2, 2, Rect(0, -250, 1000, 1000), Size(500, 500)},
        {ResolutionPolicy::SHOW_ALL, 1, 1, Rect(250, 0, 500, 500), Size(500, 500)},
        {ResolutionPolicy::FIXED_HEIGHT, 1, 1, Rect(0, 0, 1000, 500), Size(1000, 500)},
        {ResolutionPolicy::FIXED_WIDTH, 2, 2, Rect(0, 0, 1000, 500), Size(500, 250)},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        auto* view = FakeGLView::create(1000, 500);
        director()->setOpenGLView(view);
        view->setDesignResolutionSize(500, 500, c.policy);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
        EXPECT_TRUE(view->getViewPortRect().equals(c.viewPort));
        EXPECT_TRUE(view->getDesignResolutionSize().equals(c.design));
        EXPECT_TRUE(director()->getWinSize().equals(c.design))
            << "the director lays scenes out in design units";
        if (c.policy == ResolutionPolicy::NO_BORDER) {
            EXPECT_TRUE(view->getVisibleSize().equals(Size(500, 250)));
            EXPECT_TRUE(view->getVisibleOrigin().equals(Vec2(0, 125)));
        }
    }
    // A zero design dimension changes nothing.
    auto* view = FakeGLView::create(1000, 500);
    view->setDesignResolutionSize(0, 500, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
}

class TouchTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        GLView::resetTouches();
        view = FakeGLView::create(960, 640);
        director()->setOpenGLView(view);
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto record = [this](const char* what) {
            return [this, what](const std::vector<Touch*>& touches, Event*) {
                std::string line = what;
                for (Touch* t : touches)
                    line += " " + std::to_string(t->getID());
                log.push_back(line);
                if (keep && !touches.empty()) {
                    kept = touches[0];
                    kept->retain();
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        GLView::resetTouches();
        SceneTest::TearDown();
    }
    void began(std::vector<intptr_t> ids, float x = 100, float y = 100) {
        send(&GLView::handleTouchesBegin, ids, x, y);
    }
    void ended(std::vector<intptr_t> ids) { send(&GLView::handleTouchesEnd, ids, 0, 0); }
    void send(void (GLView::*entry)(int, const intptr_t[], const float[], const float[]),
              std::vector<intptr_t> ids, float x, float y) {
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        (view->*entry)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    FakeGLView* view = nullptr;
    std::vector<std::string> log;
    bool keep = false;
    Touch* kept = nullptr;
};

TEST_F(TouchTest, SlotsAreReusedLowestFirstAndDuplicatesIgnored) {
    began({11, 12, 13}, 200, 100);
    EXPECT_EQ(log.back(), "began 0 1 2");
    began({12});  // still tracked: nothing made, nothing sent
    EXPECT_EQ(log.size(), 1u);
    ended({12, 99});  // the unknown id is skipped
    EXPECT_EQ(log.back(), "ended 1");
    began({14});
    EXPECT_EQ(log.back(), "began 1");
    EXPECT_EQ(GLView::slotForTouchId(14), 1);
    ended({98});
    EXPECT_EQ(log.size(), 3u) << "a batch of unknown ids dispatches nothing";
}

TEST_F(TouchTest, SixteenthTouchIsIgnoredForItsLife) {
    std::vector<intptr_t> ids;
    for (intptr_t id = 1; id <= 16; ++id)
        ids.push_back(id);
    began(ids);
    EXPECT_EQ(GLView::slotForTouchId(16), -1);
    log.clear();
    send(&GLView::handleTouchesMove, {16}, 5, 5);
    ended({16});
    send(&GLView::handleTouchesCancel, {16}, 0, 0);
    EXPECT_TRUE(log.empty()) << "the untracked touch's later reports are skipped";
    ended({1});
    EXPECT_EQ(log.back(), "ended 0");
}

TEST_F(TouchTest, PositionsInDesignUnitsAndKeptTouchOutlivesItsSlot) {
    keep = true;
    began({5}, 200, 100);  // show all: scale 2, view port at the origin
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->getLocationInView().equals(Vec2(100, 50)));
    EXPECT_TRUE(kept->getPreviousLocationInView().equals(kept->getLocationInView()));
    // Through the director's converter: GL coordinates, y up.
    EXPECT_NEAR(kept->getLocation().y, 270.0f, 0.5f);
    Touch* first = kept;
    keep = false;
    ended({5});
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the listener's reference is the only one left";
    first->release();
}

// ---- Display link -------------------------------------------------------------------------------

TEST(DirectorCallerTest, FrameIntervalFromSeconds) {
    GEDirectorCaller::destroy();
    GEDirectorCaller* caller = GEDirectorCaller::sharedDirectorCaller();
    caller->setStepMode(true);
    const std::pair<double, int> cases[] = {{1.0 / 60.0, 1}, {1.0 / 30.0, 2}, {0.25, 15}, {0.1, 6},
                                            {0.001, 1},      {0.0, 1},        {-1.0, 1}};
    for (auto [seconds, interval] : cases) {
        caller->stopMainLoop();
        caller->setAnimationInterval(seconds);
        EXPECT_EQ(caller->getInterval(), interval) << seconds;
        EXPECT_TRUE(caller->isRunning()) << "a new interval starts the loop";
    }
    GEDirectorCaller::destroy();
    caller = GEDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->getInterval(), 1);
    EXPECT_FALSE(caller->isRunning());
    GEDirectorCaller::destroy();
}

TEST_F(SceneTest, DisplayLinkTicksOnTheRunLoopClockWhileActive) {
    platform::ScopedVirtualClock clock;
    director()->setClock(nullptr);  // the run loop's virtual clock
    GEDirectorCaller::destroy();
    GEDirectorCaller* caller = GEDirectorCaller::sharedDirectorCaller();
    director()->setAnimationIntervalHandler(
        [caller](double seconds) { caller->setAnimationInterval(seconds); });
    int made = 0;
    caller->setMakeCurrent([&] { ++made; });
    director()->runWithScene(Scene::create());
    caller->startMainLoop();  // twice: still one tick source
    EXPECT_EQ(clock.loop().pendingCount(), 1u);

    // Times stay off the tick boundaries so float sums cannot move a tick across them.
    clock.advance(1.005);
    EXPECT_EQ(director()->getTotalFrames(), 60u);
    EXPECT_EQ(made, 60);
    EXPECT_NEAR(director()->getDeltaTime(), 1.0f / 60.0f, 1e-4f);

    director()->pause();  // every fifteenth refresh
    EXPECT_EQ(caller->getInterval(), 15);
    clock.advance(0.9);  // ticks at +0.25, +0.5, +0.75
    EXPECT_EQ(director()->getTotalFrames(), 63u);
    director()->resume();
    EXPECT_EQ(caller->getInterval(), 1);

    caller->appDidBecomeInactive();
    clock.advance(0.51);
    EXPECT_EQ(director()->getTotalFrames(), 63u);
    caller->appDidBecomeActive();
    clock.advance(0.5);
    EXPECT_EQ(director()->getTotalFrames(), 93u);
    GEDirectorCaller::destroy();
    EXPECT_EQ(clock.loop().pendingCount(), 0u);
}

}  // namespace
}  // namespace engine::testing
