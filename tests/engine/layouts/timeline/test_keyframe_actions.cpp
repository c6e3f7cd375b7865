// Keyframe actions of the older layout form: key frames turned into eased engine actions, the
// action node's sequences and time-line seeking, and the manager that keeps them per file.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <functional>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/timeline/ActionFrame.h"
#include "engine/layouts/timeline/ActionManagerEx.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/EaseActions.h"
#include "engine/scene/PropertyActions.h"
#include "engine/ui/Widget.h"

namespace authoring {
namespace {

rapidjson::Document parse(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

class KeyframeActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = engine::ui::Widget::create();
        root_->retain();
        child_ = engine::ui::Widget::create();
        child_->setActionTag(11);
        root_->addChild(child_);
    }
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        root_->release();
        engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    // An action node on the child read from one "actionnodelist" entry.
    ActionNode* nodeFrom(const std::string& frameList, float unitTime = 0.1f) {
        rapidjson::Document json = parse(R"({"ActionTag": 11, "actionframelist": )" + frameList + "}");
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(json, root_);
        node->setUnitTime(unitTime);
        return node;
    }

    engine::ui::Widget* root_ = nullptr;
    engine::ui::Widget* child_ = nullptr;
};

TEST_F(KeyframeActionTest, KeyFramesChainIntoTimedMoves) {
    ActionNode* node = nodeFrom(R"([{"frameid": 10, "positionx": 10, "positiony": 1},
                                    {"frameid": 20, "positionx": 20, "positiony": 2},
                                    {"frameid": 50, "positionx": 50, "positiony": 5}])");
    EXPECT_EQ(node->getObject(), child_);
    engine::Spawn* spawn = node->getActionSpawn();
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 4.0f);  // 1 s to the frame at 20, 3 s to the frame at 50

    child_->setPosition(engine::Vec2(0.0f, 0.0f));
    spawn->startWithTarget(child_);
    spawn->step(0.0f);
    spawn->step(1.0f);
    EXPECT_NEAR(child_->getPositionX(), 20.0f, 1e-3f);  // the frame at 10 is never set
    spawn->step(3.0f);
    EXPECT_NEAR(child_->getPositionX(), 50.0f, 1e-3f);
    EXPECT_NEAR(child_->getPositionY(), 5.0f, 1e-3f);

    // A single key frame sets its value at once.
    ActionNode* single = nodeFrom(R"([{"frameid": 7, "scalex": 2, "scaley": 3}])");
    ASSERT_NE(single->getActionSpawn(), nullptr);
    EXPECT_LT(single->getActionSpawn()->getDuration(), 1e-6f);  // the shortest interval there is
    single->getActionSpawn()->startWithTarget(child_);
    single->getActionSpawn()->step(0.0f);
    EXPECT_FLOAT_EQ(child_->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(child_->getScaleY(), 3.0f);
}

TEST_F(KeyframeActionTest, OneEntryGivesAFrameOfEachKindItNames) {
    ActionNode* node = nodeFrom(
        R"([{"frameid": 4, "tweenType": 26, "tweenParameter": [0.5, 1], "positionx": 3, "opacity": 300,
                      "colorr": 256}])");
    const auto& moves = node->getFrames(kKeyframeMove);
    const auto& fades = node->getFrames(kKeyframeFade);
    const auto& tints = node->getFrames(kKeyframeTint);
    ASSERT_EQ(moves.size(), 1);
    ASSERT_EQ(fades.size(), 1);
    ASSERT_EQ(tints.size(), 1);
    EXPECT_TRUE(node->getFrames(kKeyframeScale).empty());
    for (ActionFrame* frame : {moves.at(0), fades.at(0)}) {
        EXPECT_EQ(frame->getFrameIndex(), 4);
        EXPECT_EQ(frame->getEasingType(), 26);
        EXPECT_EQ(frame->getEasingParameter(), (std::vector<float>{0.5f, 1.0f}));
    }
    // Colour channels are kept in 8 bits; green and blue absent read as 0.
    EXPECT_EQ(static_cast<ActionTintFrame*>(tints.at(0))->getColor().r, 0);
    // The fade's opacity reaches the widget in 8 bits (300 -> 44).
    fades.at(0)->setEasingType(0);
    engine::ActionInterval* fade = fades.at(0)->getAction(1.0f);
    ASSERT_NE(dynamic_cast<engine::FadeTo*>(fade), nullptr);
    fade->startWithTarget(child_);
    fade->update(1.0f);
    EXPECT_EQ(child_->getOpacity(), 44);
}

TEST_F(KeyframeActionTest, EasingTypesChooseTheEaseAction) {
    using Check = std::function<bool(engine::ActionInterval*)>;
    auto is = [](auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        return Check([](engine::ActionInterval* a) { return dynamic_cast<T*>(a) != nullptr; });
    };
    const auto plain =
        Check([](engine::ActionInterval* a) { return dynamic_cast<engine::MoveTo*>(a) != nullptr; });
    struct Case {
        int type;
        Check check;
    };
    const Case cases[] = {
        {0, plain},
        {31, plain},
        {-2, plain},
        {-1, is(static_cast<engine::EaseBezierAction*>(nullptr))},
        {1, is(static_cast<engine::EaseSineIn*>(nullptr))},
        {11, is(static_cast<EaseQuarticActionOut*>(nullptr))},
        {12, is(static_cast<engine::EaseQuarticActionInOut*>(nullptr))},
        {22, is(static_cast<engine::EaseElasticIn*>(nullptr))},
        {27, is(static_cast<engine::EaseBackInOut*>(nullptr))},
        {30, is(static_cast<engine::EaseBounceInOut*>(nullptr))},
    };
    for (const Case& c : cases) {
        ActionMoveFrame frame;
        frame.setEasingType(c.type);
        frame.setPosition(engine::Vec2(100.0f, 0.0f));
        engine::ActionInterval* action = frame.getAction(1.0f);
        EXPECT_TRUE(c.check(action)) << "type " << c.type;
    }
    ActionMoveFrame elastic;
    elastic.setEasingType(23);
    EXPECT_FLOAT_EQ(static_cast<engine::EaseElastic*>(elastic.getAction(1.0f))->getPeriod(), 0.3f);

    // The quartic ease-out feeds the inner action 1 - (1 - t)^4.
    ActionMoveFrame quartic;
    quartic.setEasingType(11);
    quartic.setPosition(engine::Vec2(100.0f, 0.0f));
    engine::ActionInterval* eased = quartic.getAction(1.0f);
    child_->setPosition(engine::Vec2(0.0f, 0.0f));
    eased->startWithTarget(child_);
    eased->update(0.5f);
    EXPECT_NEAR(child_->getPositionX(), 100.0f * (1.0f - 0.0625f), 1e-3f);

    // Rotation from a source frame turns by the difference.
    ActionRotationFrame from;
    from.setRotation(30.0f);
    ActionRotationFrame to;
    to.setRotation(90.0f);
    auto* by = dynamic_cast<engine::RotateBy*>(to.getAction(2.0f, &from));
    ASSERT_NE(by, nullptr);
    EXPECT_NE(dynamic_cast<engine::RotateTo*>(to.getAction(2.0f, nullptr)), nullptr);
}

TEST_F(KeyframeActionTest, FirstAndLastFrameIndices) {
    ActionNode* node = nodeFrom(R"([{"frameid": 5, "positionx": 1}, {"frameid": 3, "opacity": 9},
                                    {"frameid": 12, "positionx": 2}])");
    EXPECT_EQ(node->getFirstFrameIndex(), 3);
    EXPECT_EQ(node->getLastFrameIndex(), 12);
    ActionNode* empty = nodeFrom("[]");
    EXPECT_EQ(empty->getFirstFrameIndex(), 0);
    EXPECT_EQ(empty->getLastFrameIndex(), 0);
}

TEST_F(KeyframeActionTest, SeekingATimePlacesTheWidget) {
    ActionNode* node = nodeFrom(R"([{"frameid": 10, "positionx": 100},
                                    {"frameid": 20, "tweenType": 4, "positionx": 200}])");
    child_->setPosition(engine::Vec2(0.0f, 0.0f));
    EXPECT_TRUE(node->updateActionToTimeLine(1.5f));
    // Halfway from the frame at 10 to the frame at 20, through quadratic-in: 100 + 100 * 0.25.
    EXPECT_NEAR(child_->getPositionX(), 125.0f, 1e-3f);
    EXPECT_FALSE(node->updateActionToTimeLine(0.5f));  // before the first key frame
    EXPECT_NEAR(child_->getPositionX(), 100.0f, 1e-3f);
    EXPECT_TRUE(node->updateActionToTimeLine(2.0f));
    EXPECT_NEAR(child_->getPositionX(), 200.0f, 1e-3f);
}

TEST_F(KeyframeActionTest, PlayingRunsTheSpawnOnTheWidget) {
    ActionNode* node = nodeFrom(R"([{"frameid": 0, "rotation": 0}, {"frameid": 10, "rotation": 45}])");
    EXPECT_TRUE(node->isActionDoneOnce());
    node->playAction();
    ASSERT_NE(node->getAction(), nullptr);
    EXPECT_NE(dynamic_cast<engine::Sequence*>(node->getAction()), nullptr);
    EXPECT_FALSE(node->isActionDoneOnce());
    node->stopAction();
}

TEST_F(KeyframeActionTest, ManagerKeepsEachFilePathApart) {
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    rapidjson::Document first =
        parse(R"({"actionlist": [{"name": "in", "unittime": 0.1, "actionnodelist": []}]})");
    rapidjson::Document second =
        parse(R"({"actionlist": [{"name": "out", "loop": true, "actionnodelist": []}]})");
    manager->initWithDictionary("ui/menu/Main.json", first, root_);
    manager->initWithDictionary("other/Main.json", second, root_, 1700);
    // Two folders with a file of the same name keep their own animations.
    ASSERT_EQ(manager->getActionList("ui/menu/Main.json").size(), 1);
    EXPECT_NE(manager->getActionByName("ui/menu/Main.json", "in"), nullptr);
    ASSERT_NE(manager->getActionByName("other/Main.json", "out"), nullptr);
    EXPECT_TRUE(manager->getActionByName("other/Main.json", "out")->getLoop());
    EXPECT_EQ(manager->getStudioVersionNumber(), 1700);

    // Reading the same path again replaces its objects; no "actionlist" leaves an empty list.
    rapidjson::Document none = parse("{}");
    manager->initWithDictionary("ui/menu/Main.json", none, root_);
    EXPECT_TRUE(manager->getActionList("ui/menu/Main.json").empty());
    EXPECT_EQ(manager->getActionList("other/Main.json").size(), 1);

    // Action objects build their nodes with the object's unit time.
    rapidjson::Document withNodes = parse(
        R"({"actionlist": [{"name": "slide", "unittime": 0.2, "actionnodelist": [
              {"ActionTag": 11, "actionframelist": [{"frameid": 0, "positionx": 0}, {"frameid": 5, "positionx": 9}]}]}]})");
    manager->initWithDictionary("slide.json", withNodes, root_);
    ActionObject* slide = manager->getActionByName("slide.json", "slide");
    ASSERT_NE(slide, nullptr);
    ASSERT_EQ(slide->getActionNodes().size(), 1);
    EXPECT_FLOAT_EQ(slide->getActionNodes().at(0)->getActionSpawn()->getDuration(), 1.0f);
}

}  // namespace
}  // namespace authoring
