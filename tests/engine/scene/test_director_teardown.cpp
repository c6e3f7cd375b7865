// The engine's teardown, one ordered list for reset, the director's destruction and
// destroyInstance: what each ending takes down and what it keeps.
#include <gtest/gtest.h>

#include "SceneTestFixture.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Touch.h"
#include "engine/core/Utils.h"
#include "engine/platform/Configuration.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"

namespace engine::testing {
namespace {

class CountedPreferences : public EnginePreferences {
  public:
    explicit CountedPreferences(int* destroyed) : destroyed_(destroyed) {}
    ~CountedPreferences() override { ++*destroyed_; }

  private:
    int* destroyed_;
};

// A node that counts its exits.
class ExitCounter : public Scene {
  public:
    static ExitCounter* create(int* exits) {
        auto* scene = new ExitCounter();
        scene->init();
        scene->exits_ = exits;
        scene->autorelease();
        return scene;
    }
    void onExit() override {
        ++*exits_;
        Scene::onExit();
    }

  private:
    int* exits_ = nullptr;
};

using DirectorTeardownTest = SceneTest;

TEST_F(DirectorTeardownTest, ResetTakesTheEnginePreferencesAndKeepsTheDirector) {
    int destroyed = 0;
    EnginePreferences::setInstance(new CountedPreferences(&destroyed));
    int exits = 0;
    director()->runWithScene(ExitCounter::create(&exits));
    director()->setNextScene();
    Scheduler* scheduler = director()->getScheduler();
    director()->reset();
    EXPECT_EQ(destroyed, 1) << "the preferences go with a reset";
    EXPECT_EQ(EnginePreferences::getInstance(), nullptr);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_TRUE(director()->isInvalid());
    EXPECT_EQ(director()->getScheduler(), scheduler) << "the director keeps its own services";
}

// A scene whose exit ends the engine (as the host's shutdown does), counting its enters.
class EndingScene : public Scene {
  public:
    static EndingScene* create(int* enters) {
        auto* scene = new EndingScene();
        scene->init();
        scene->enters_ = enters;
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        ++*enters_;
        Scene::onEnter();
    }
    void onExit() override {
        Director::destroyInstance();
        Scene::onExit();
    }

  private:
    int* enters_ = nullptr;
};

// A switch run on its own (outside a frame, whose call holds the director) whose outgoing scene's
// exit ends the engine: the switch stops where it stands, without reaching the freed director, and
// the incoming scene never enters.
TEST_F(DirectorTeardownTest, ASwitchWhoseOutgoingSceneEndsTheEngineStops) {
    int enters = 0;
    director()->runWithScene(EndingScene::create(&enters));
    director()->setNextScene();
    ASSERT_EQ(enters, 1);
    int incomingEnters = 0;
    RefPtr<Scene> incoming = EndingScene::create(&incomingEnters);
    director()->replaceScene(incoming.get());
    director()->setNextScene();
    EXPECT_EQ(Director::getInstanceIfAny(), nullptr) << "the exit ended the engine";
    EXPECT_EQ(incomingEnters, 0) << "the incoming scene entered an ended engine";
}

TEST_F(DirectorTeardownTest, DestroyingTheDirectorEndsItsSceneAndConfiguration) {
    int exits = 0;
    director()->runWithScene(ExitCounter::create(&exits));
    director()->setNextScene();
    Configuration::getInstance()->setValue("teardown.marker", Value(true));
    director()->setContentScaleFactor(2.0f);
    Director::destroyInstance();
    EXPECT_EQ(exits, 1) << "the running scene leaves once";
    EXPECT_FALSE(Configuration::getInstance()->getValue("teardown.marker", Value(false)).asBool())
        << "the configuration went with the director";
    EXPECT_EQ(Texture2D::getContentScaleFactor(), 1.0f) << "textures measure for the next director";
}

// A director something still holds ends with destroyInstance like any other; its late release
// leaves the process-wide state of the director that came after it alone: the touch converter
// (touches would arrive mirrored), the sprite frames, the configuration and the texture scale.
TEST_F(DirectorTeardownTest, AnOlderDirectorReleasedLateLeavesTheNewOnesState) {
    RefPtr<Director> older = director();
    Director::destroyInstance();
    Director* newer = director();
    ASSERT_NE(newer, older.get());
    newer->setWinSize(Size(480.0f, 320.0f));
    newer->setProjection(Director::Projection::_2D);
    newer->setContentScaleFactor(2.0f);
    Configuration::getInstance()->setValue("teardown.marker", Value(true));
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(nullptr, Rect(0, 0, 4, 4), false, Vec2(), Size(4, 4)), "kept");
    older = nullptr;  // the late release

    Touch touch;
    touch.setTouchInfo(1, 10, 20);
    EXPECT_NEAR(touch.getLocation().y, 300.0f, 0.01f) << "touches still turn into GL points";
    EXPECT_EQ(Texture2D::getContentScaleFactor(), 2.0f);
    EXPECT_TRUE(Configuration::getInstance()->getValue("teardown.marker", Value(false)).asBool());
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("kept"), nullptr);
}

// A node that says when it is freed.
class FlaggedNode : public Node {
  public:
    static FlaggedNode* create(bool* freed) {
        auto* node = new FlaggedNode();
        node->init();
        node->freed_ = freed;
        node->autorelease();
        return node;
    }
    ~FlaggedNode() override { *freed_ = true; }

  private:
    bool* freed_ = nullptr;
};

// A node of an ended director starts an action (a handler in the rest of the frame that ended the
// engine): the old action manager takes it no more, so the node, the manager and the director's
// other services are not kept alive by a cycle of their own.
TEST_F(DirectorTeardownTest, ActionsStartedAfterTheDirectorEndedAreNotKept) {
    bool freed = false;
    RefPtr<Node> node = FlaggedNode::create(&freed);
    drainPool();
    Director::destroyInstance();
    node->runAction(DelayTime::create(1.0f));
    node = nullptr;
    EXPECT_TRUE(freed) << "the node was kept by its old action manager";
}

// An object that says when it is freed.
class Flagged : public Ref {
  public:
    explicit Flagged(bool* freed) : freed_(freed) {}
    ~Flagged() override { *freed_ = true; }

  private:
    bool* freed_;
};

class PlainApplication : public Application {
  public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// The program cache outlives a destroyed director (only a reset takes it) and keeps the
// dispatcher it listens on: the next director's reset takes the cache without reaching a freed
// dispatcher.
TEST_F(DirectorTeardownTest, ProgramCacheOutlivesTheDirectorThatMadeIt) {
    director();
    ASSERT_NE(GLProgramCache::getInstance(), nullptr);
    Director::destroyInstance();
    director()->reset();
    EXPECT_NE(GLProgramCache::getInstance(), nullptr) << "a new cache for the new director";
    GLProgramCache::destroyInstance();
}

TEST_F(DirectorTeardownTest, ApplicationEndsTheAutoreleasePools) {
    bool freed = false;
    {
        PlainApplication app;
        (new Flagged(&freed))->autorelease();
        EXPECT_FALSE(freed);
    }
    EXPECT_TRUE(freed) << "pending objects are released with the pools";
    EXPECT_NE(AutoreleasePoolManager::getInstance()->getCurrentPool(), nullptr) << "a new manager on demand";
}

// The director may end before the application (a host tearing down the engine first): the
// application's own end then finds no director and makes none.
TEST_F(DirectorTeardownTest, ApplicationEndingAfterTheDirectorMakesNoNewOne) {
    {
        PlainApplication app;
        Director::destroyInstance();
        ASSERT_EQ(Director::getInstanceIfAny(), nullptr);
    }
    EXPECT_EQ(Director::getInstanceIfAny(), nullptr);
}

}  // namespace
}  // namespace engine::testing
