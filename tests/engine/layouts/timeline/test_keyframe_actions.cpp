// Keyframe actions of the older layout form: key frames turned into eased engine actions, the
// action node's sequences and time-line seeking, and the manager that keeps them per file.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <functional>
#include <string>

#include "../BinaryDocumentBuilder.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/timeline/ActionFrame.h"
#include "engine/layouts/timeline/ActionManagerEx.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/EaseActions.h"
#include "engine/scene/PropertyActions.h"
#include "engine/ui/Widget.h"

namespace authoring {
namespace {

using testing::BinaryDocumentBuilder;
using BNode = BinaryDocumentBuilder::Node;
using Members = std::vector<std::pair<std::string, BNode>>;

// A parse error is recorded with EXPECT, not ASSERT, because ASSERT can only return from a void
// function. The document is handed back even after an error, so a broken literal shows up as this
// failure first, with the text printed, and then as whatever the caller makes of the result.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// Every test gets a root widget with one child that carries action tag 11. Action entries name
// their widget by tag, so an entry with tag 11 read against root_ must resolve to child_.
class KeyframeActionTest : public ::testing::Test {
  protected:
    // The retain gives the test its own reference to root_, paired with the release in TearDown.
    // child_ is a plain pointer that relies on being a child of root_, so a test must not remove
    // it from there and go on using it.
    void SetUp() override {
        root_ = engine::ui::Widget::create();
        root_->retain();
        child_ = engine::ui::Widget::create();
        child_->setActionTag(11);
        root_->addChild(child_);
    }
    // The manager goes first, while the widgets its actions were read against still exist.
    // Draining the pool comes last and drops the nodes and objects the tests handed over with
    // autorelease, so nothing of them carries over into the next test.
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        root_->release();
        engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    // An action node on the child read from one "actionnodelist" entry.
    ActionNode* nodeFrom(const std::string& frameList, float unitTime = 0.1f) {
        // The list is wrapped into a full entry with the tag of child_, so tests write only the
        // frames.
        rapidjson::Document json = parse(R"({"ActionTag": 11, "actionframelist": )" + frameList + "}");
        auto* node = new ActionNode();
        // The pool owns the node from here on. The returned pointer is good until the pool is
        // cleared in TearDown, and callers must not delete it.
        node->autorelease();
        // The parsed document is a local and is gone when this helper returns, so the node has to
        // take everything it needs from it during this call.
        node->initWithDictionary(json, root_);
        // Frame numbers turn into seconds through this value: at the default 0.1, ten frames last
        // one second. It is set after reading and before any test asks for the spawn.
        node->setUnitTime(unitTime);
        return node;
    }

    // Owned through the retain in SetUp.
    engine::ui::Widget* root_ = nullptr;
    engine::ui::Widget* child_ = nullptr;
};

// Checks that time runs between neighbouring key frames. With 0.1 s a frame, 10 to 20 gives (20 -
// 10) * 0.1 = 1 s and 20 to 50 gives 3 s. The stretch before the first key frame adds nothing,
// otherwise the total would be 5 s.
TEST_F(KeyframeActionTest, KeyFramesChainIntoTimedMoves) {
    ActionNode* node = nodeFrom(R"([{"frameid": 10, "positionx": 10, "positiony": 1},
                                    {"frameid": 20, "positionx": 20, "positiony": 2},
                                    {"frameid": 50, "positionx": 50, "positiony": 5}])");
    EXPECT_EQ(node->getObject(), child_);
    engine::Spawn* spawn = node->getActionSpawn();
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 4.0f);  // 1 s to the frame at 20, 3 s to the frame at 50

    // The start is put at 0, away from every key frame's value, so the positions read below can
    // only come from the actions.
    child_->setPosition(engine::Vec2(0.0f, 0.0f));
    spawn->startWithTarget(child_);
    // A first step of zero uses up no time, so the steps of 1 s and 3 s after it end exactly where
    // the two moves end.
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
    // A step of zero is enough here: the value must be in place at the very start, with no time
    // having passed.
    single->getActionSpawn()->step(0.0f);
    EXPECT_FLOAT_EQ(child_->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(child_->getScaleY(), 3.0f);
}

// The keys present in an entry decide which kinds of frame it gives. This one has a position, an
// opacity and a colour key but no scale key, so three lists get one frame each and the scale list
// stays empty. Frame number and easing are read once for the entry and given to the frames made
// from it.
TEST_F(KeyframeActionTest, OneEntryGivesAFrameOfEachKindItNames) {
    ActionNode* node = nodeFrom(
        R"([{"frameid": 4, "tweenType": 26, "tweenParameter": [0.5, 1], "positionx": 3, "opacity": 300,
                      "colorr": 256}])");
    const auto& moves = node->getFrames(kKeyframeMove);
    const auto& fades = node->getFrames(kKeyframeFade);
    const auto& tints = node->getFrames(kKeyframeTint);
    // These stop the test on a wrong count, because the at(0) calls below need an element to be
    // there.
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
    // The argument of update is progress from 0 to 1, not seconds, so this goes straight to the
    // end value. 300 - 256 leaves the 44 expected below.
    fade->update(1.0f);
    EXPECT_EQ(child_->getOpacity(), 44);
}

// Samples the mapping from easing number to ease class, then looks at the values of two of them,
// and last at how a rotation depends on its source frame.
TEST_F(KeyframeActionTest, EasingTypesChooseTheEaseAction) {
    using Check = std::function<bool(engine::ActionInterval*)>;
    // The argument is a null pointer that is never dereferenced; it only carries the type T into
    // the lambda. The check that comes back uses dynamic_cast, so it also accepts classes derived
    // from T.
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
    // 0 and the values just beyond the range, 31 and -2, must give the bare move with no wrapper,
    // while -1 is a case of its own and gives the bezier ease. The other rows pick single types
    // out of 1 to 30.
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
        // A new frame for each row keeps the easing of one row from reaching the next.
        ActionMoveFrame frame;
        frame.setEasingType(c.type);
        frame.setPosition(engine::Vec2(100.0f, 0.0f));
        engine::ActionInterval* action = frame.getAction(1.0f);
        // EXPECT lets the remaining rows run after a mismatch, and the message tells which type it
        // was.
        EXPECT_TRUE(c.check(action)) << "type " << c.type;
    }
    ActionMoveFrame elastic;
    elastic.setEasingType(23);
    // The static_cast is unchecked and relies on type 23 giving an elastic ease. No easing
    // parameter was set on this frame, so 0.3 is the period used when none is given.
    EXPECT_FLOAT_EQ(static_cast<engine::EaseElastic*>(elastic.getAction(1.0f))->getPeriod(), 0.3f);

    // The quartic ease-out feeds the inner action 1 - (1 - t)^4.
    ActionMoveFrame quartic;
    quartic.setEasingType(11);
    quartic.setPosition(engine::Vec2(100.0f, 0.0f));
    engine::ActionInterval* eased = quartic.getAction(1.0f);
    child_->setPosition(engine::Vec2(0.0f, 0.0f));
    eased->startWithTarget(child_);
    // At t = 0.5 the remaining part is 0.5^4 = 0.0625, so the move stands at 93.75 of 100. A plain
    // linear move would stand at 50.
    eased->update(0.5f);
    EXPECT_NEAR(child_->getPositionX(), 100.0f * (1.0f - 0.0625f), 1e-3f);

    // Rotation from a source frame turns by the difference.
    ActionRotationFrame from;
    from.setRotation(30.0f);
    ActionRotationFrame to;
    to.setRotation(90.0f);
    // From 30 to 90 degrees the turn is 60, a relative action that does not depend on the angle
    // the widget has when it starts.
    auto* by = dynamic_cast<engine::RotateBy*>(to.getAction(2.0f, &from));
    ASSERT_NE(by, nullptr);
    // With no source frame there is no angle to subtract, so the action turns to the frame's own
    // 90 degrees instead.
    EXPECT_NE(dynamic_cast<engine::RotateTo*>(to.getAction(2.0f, nullptr)), nullptr);
}

// The indices are taken over all kinds of frame together, and not from the order of the list: the
// lowest, 3, belongs to the opacity frame that is listed second, and the highest, 12, to a move
// frame. A node without frames answers 0 for both.
TEST_F(KeyframeActionTest, FirstAndLastFrameIndices) {
    ActionNode* node = nodeFrom(R"([{"frameid": 5, "positionx": 1}, {"frameid": 3, "opacity": 9},
                                    {"frameid": 12, "positionx": 2}])");
    EXPECT_EQ(node->getFirstFrameIndex(), 3);
    EXPECT_EQ(node->getLastFrameIndex(), 12);
    ActionNode* empty = nodeFrom("[]");
    EXPECT_EQ(empty->getFirstFrameIndex(), 0);
    EXPECT_EQ(empty->getLastFrameIndex(), 0);
}

// Seeking turns the time into a frame number by dividing by the unit time, finds the key frames
// around it and places the widget there directly, without playing anything. The easing used on the
// way is that of the frame being approached, here the one at 20.
TEST_F(KeyframeActionTest, SeekingATimePlacesTheWidget) {
    ActionNode* node = nodeFrom(R"([{"frameid": 10, "positionx": 100},
                                    {"frameid": 20, "tweenType": 4, "positionx": 200}])");
    child_->setPosition(engine::Vec2(0.0f, 0.0f));
    // 1.5 s / 0.1 is frame 15, which lies between the two key frames, so the result is true.
    EXPECT_TRUE(node->updateActionToTimeLine(1.5f));
    // Halfway from the frame at 10 to the frame at 20, through quadratic-in: 100 + 100 * 0.25.
    EXPECT_NEAR(child_->getPositionX(), 125.0f, 1e-3f);
    // 0.5 s is frame 5. The result is false, yet the widget is still moved, to the value of the
    // first key frame, as the next check shows.
    EXPECT_FALSE(node->updateActionToTimeLine(0.5f));  // before the first key frame
    EXPECT_NEAR(child_->getPositionX(), 100.0f, 1e-3f);
    // 2.0 s is frame 20 exactly. The last key frame itself still counts as inside the time line,
    // so this returns true and gives the frame's full value.
    EXPECT_TRUE(node->updateActionToTimeLine(2.0f));
    EXPECT_NEAR(child_->getPositionX(), 200.0f, 1e-3f);
}

// A node that has never been played counts as done. Playing creates its action, a sequence, and
// from then on it is not done; no time is stepped here, so it cannot finish within the test.
TEST_F(KeyframeActionTest, PlayingRunsTheSpawnOnTheWidget) {
    ActionNode* node = nodeFrom(R"([{"frameid": 0, "rotation": 0}, {"frameid": 10, "rotation": 45}])");
    EXPECT_TRUE(node->isActionDoneOnce());
    node->playAction();
    ASSERT_NE(node->getAction(), nullptr);
    EXPECT_NE(dynamic_cast<engine::Sequence*>(node->getAction()), nullptr);
    EXPECT_FALSE(node->isActionDoneOnce());
    // Ends what playAction started before the fixture takes the widgets down.
    node->stopAction();
}

// Action lists are stored under the whole path given, so "ui/menu/Main.json" and "other/Main.json"
// do not collide although the file name is the same.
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
    // The version is a single value of the manager, asked for without a path; here it is the one
    // passed with the second document.
    EXPECT_EQ(manager->getStudioVersionNumber(), 1700);

    // Reading the same path again replaces its objects; no "actionlist" leaves an empty list.
    rapidjson::Document none = parse("{}");
    // Replacing is per path: the "in" action read earlier from this file is gone, while the list
    // of the other file keeps its one object.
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
    // Five frames at 0.2 s give 1 s. With the 0.1 a new object starts with, it would be 0.5 s.
    EXPECT_FLOAT_EQ(slide->getActionNodes().at(0)->getActionSpawn()->getDuration(), 1.0f);
}

// The total is the longest span of a single node, last frame minus first frame, times the unit
// time. It is not the distance from the earliest to the latest frame of all nodes: in the first
// row that would be 30 frames and 3.0 s, not 25 frames and 2.5 s.
TEST_F(KeyframeActionTest, ObjectTotalTimeIsTheLongestSpanInUnitTime) {
    struct Case {
        const char* entry;
        float unitTime;
        float totalTime;
    };
    const Case cases[] = {
        // Spans 0-10 and 5-30: the longest is 25 frames.
        {R"({"unittime": 0.1, "actionnodelist": [
              {"ActionTag": 11, "actionframelist": [{"frameid": 0, "positionx": 0}, {"frameid": 10, "positionx": 1}]},
              {"ActionTag": 11, "actionframelist": [{"frameid": 5, "opacity": 0}, {"frameid": 30, "opacity": 9}]}]})",
         0.1f, 2.5f},
        // Without "unittime" the JSON form's unit time is 0, not the constructor's 0.1.
        {R"({"actionnodelist": [{"ActionTag": 11, "actionframelist": [{"frameid": 0, "rotation": 0},
                                                                       {"frameid": 8, "rotation": 1}]}]})",
         0.0f, 0.0f},
        {R"({"unittime": 0.5})", 0.5f, 0.0f},
        // Frame numbers at the ends of the int range do not overflow the span.
        {R"({"unittime": 1, "actionnodelist": [{"ActionTag": 11, "actionframelist": [
              {"frameid": -2147483648, "rotation": 0}, {"frameid": 2147483647, "rotation": 1}]}]})",
         1.0f, 4294967295.0f},
    };
    for (const Case& c : cases) {
        rapidjson::Document json = parse(c.entry);
        auto* object = new ActionObject();
        object->autorelease();
        // The values before reading are checked as well, since the second row depends on them:
        // reading JSON without "unittime" has to overwrite 0.1 with 0, which also makes that row's
        // total 0.
        EXPECT_FLOAT_EQ(object->getTotalTime(), 0.0f);
        EXPECT_FLOAT_EQ(object->getUnitTime(), 0.1f);
        object->initWithDictionary(json, root_);
        EXPECT_FLOAT_EQ(object->getUnitTime(), c.unitTime) << c.entry;
        // In the last row 2147483647 - (-2147483648) is 4294967295, more than an int can hold. A
        // float cannot hold that number exactly either, so the comparison works on the nearest
        // float, within the few units of rounding EXPECT_FLOAT_EQ allows.
        EXPECT_FLOAT_EQ(object->getTotalTime(), c.totalTime) << c.entry;
        // The object passes its unit time on to each node it builds. For the row without a node
        // list this loop has nothing to check.
        for (ActionNode* node : object->getActionNodes()) {
            EXPECT_FLOAT_EQ(node->getUnitTime(), c.unitTime) << c.entry;
        }
    }
}

// An action node entry of the older binary form: the track of tag 11 with the given frame entries.
BNode binaryNodeEntry(BinaryDocumentBuilder& builder, std::vector<Members> frames) {
    std::vector<BNode> entries;
    // The reference is not const so that each member list can be moved into the builder; frames is
    // the function's own copy. Members is a vector of pairs, not a map, which keeps the keys in
    // the order the test wrote them, and the reader's result depends on that order.
    for (Members& frame : frames) {
        entries.push_back(builder.object("Frame", std::move(frame)));
    }
    return builder.object("Node", {{"ActionTag", BinaryDocumentBuilder::number("11")},
                                   {"actionframelist", BinaryDocumentBuilder::array(std::move(entries))}});
}

// In this form position, scale and colour values are remembered from entry to entry, and so are
// frame number and easing type. Easing parameters start empty in each entry. What a frame holds
// therefore depends on what was stored before it.
TEST_F(KeyframeActionTest, BinaryNodeReadsEntriesInStoredOrder) {
    using B = BinaryDocumentBuilder;
    B builder;
    BNode entry = binaryNodeEntry(
        builder, {{{"frameid", B::number("2")},
                   {"tweenType", B::number("11")},
                   {"tweenParameter", B::array({B::keyValue("", 6, "0.25"), B::keyValue("", 6, "0.5")})},
                   {"positionx", B::number("30")},
                   {"positiony", B::number("40")},
                   {"colorr", B::number("10")}},
                  // No frame id or easing: the entry before's carry over; parameters do not.
                  {{"opacity", B::number("300")},
                   {"colorb", B::number("7")},
                   {"colorg", B::number("8")},
                   {"colorr", B::number("9")},
                   {"positiony", B::number("1")}},
                  // "scaley" before "scalex": the scale frame takes the x stored so far (none: 0).
                  {{"frameid", B::number("6")}, {"scaley", B::number("3")}, {"scalex", B::number("5")}}});
    // Declared before the document, so the buffer is destroyed after it and outlives every read
    // made through it.
    std::vector<uint8_t> bytes = builder.build(entry);
    BinaryLayoutDocument document;
    ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
    auto* node = new ActionNode();
    node->autorelease();
    node->initWithBinary(&document, document.root(), root_);
    EXPECT_EQ(node->getActionTag(), 11);
    EXPECT_EQ(node->getObject(), child_);

    const auto& moves = node->getFrames(kKeyframeMove);
    // The third entry has no position key and adds no move frame. The second has only "positiony",
    // which is enough for one.
    ASSERT_EQ(moves.size(), 2);
    auto* first = static_cast<ActionMoveFrame*>(moves.at(0));
    EXPECT_EQ(first->getPosition(), engine::Vec2(30, 40));
    EXPECT_EQ(first->getFrameIndex(), 2);
    EXPECT_EQ(first->getEasingType(), 11);
    EXPECT_EQ(first->getEasingParameter(), (std::vector<float>{0.25f, 0.5f}));
    auto* second = static_cast<ActionMoveFrame*>(moves.at(1));
    // Position (30, 1) mixes two entries: x = 30 comes from the first, y = 1 from the second.
    EXPECT_EQ(second->getPosition(), engine::Vec2(30, 1)) << "x is the one stored last";
    EXPECT_EQ(second->getFrameIndex(), 2);
    EXPECT_EQ(second->getEasingType(), 11);
    EXPECT_TRUE(second->getEasingParameter().empty());

    const auto& tints = node->getFrames(kKeyframeTint);
    // One tint frame for each entry with colour keys: the three channels of the second entry make
    // a single frame, although they are stored blue first and red last.
    ASSERT_EQ(tints.size(), 2);
    // Only "colorr" given: green and blue 255.
    EXPECT_EQ(static_cast<ActionTintFrame*>(tints.at(0))->getColor(), engine::Color3B(10, 255, 255));
    EXPECT_EQ(static_cast<ActionTintFrame*>(tints.at(1))->getColor(), engine::Color3B(9, 8, 7));
    ASSERT_EQ(node->getFrames(kKeyframeFade).size(), 1);
    // The frame keeps 300 as it was read; the cut to 8 bits comes only when the value reaches the
    // widget.
    EXPECT_EQ(static_cast<ActionFadeFrame*>(node->getFrames(kKeyframeFade).at(0))->getOpacity(), 300);

    const auto& scales = node->getFrames(kKeyframeScale);
    // "scaley" is the key that makes the frame, with x still 0 at that moment. The "scalex" of 5
    // stored after it neither adds a second frame nor changes the one already made.
    ASSERT_EQ(scales.size(), 1);
    EXPECT_FLOAT_EQ(static_cast<ActionScaleFrame*>(scales.at(0))->getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<ActionScaleFrame*>(scales.at(0))->getScaleY(), 3.0f);
    EXPECT_EQ(scales.at(0)->getFrameIndex(), 6);
    EXPECT_EQ(node->getLastFrameIndex(), 6);
}

// Unlike the JSON form, which falls back to a unit time of 0, a missing "unittime" here leaves the
// 0.1 the object was constructed with. Only a loop value of "1" switches looping on.
TEST_F(KeyframeActionTest, BinaryObjectKeepsItsDefaultsWhereKeysAreMissing) {
    using B = BinaryDocumentBuilder;
    struct Case {
        const char* label;
        bool withUnitTime;
        const char* loop;
        bool withNodes;
        bool loops;
        float unitTime;
        float totalTime;
    };
    // Totals are written as a product with 25, the longer of the two spans 0-10 and 5-30 built
    // below.
    const Case cases[] = {
        {"full", true, "1", true, true, 0.2f, 0.2f * 25.0f},
        {"loop true is no loop", true, "true", true, false, 0.2f, 0.2f * 25.0f},
        {"no unittime keeps 0.1", false, "0", true, false, 0.1f, 0.1f * 25.0f},
        {"no node list keeps total 0", true, "1", false, true, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        B builder;
        Members members = {{"name", B::text("slide")}, {"loop", B::number(c.loop)}};
        // The unit time is always stored ahead of the node list here, so no row covers the
        // opposite order.
        if (c.withUnitTime) {
            members.emplace_back("unittime", B::number("0.2"));
        }
        if (c.withNodes) {
            // Both nodes use tag 11 and so drive the same widget, one its rotation and the other
            // its opacity.
            members.emplace_back(
                "actionnodelist",
                B::array(
                    {binaryNodeEntry(builder, {{{"frameid", B::number("0")}, {"rotation", B::number("0")}},
                                               {{"frameid", B::number("10")}, {"rotation", B::number("9")}}}),
                     binaryNodeEntry(builder,
                                     {{{"frameid", B::number("5")}, {"opacity", B::number("0")}},
                                      {{"frameid", B::number("30")}, {"opacity", B::number("9")}}})}));
        }
        std::vector<uint8_t> bytes = builder.build(builder.object("Action", std::move(members)));
        BinaryLayoutDocument document;
        ASSERT_TRUE(document.load(bytes.data(), bytes.size())) << c.label;
        auto* object = new ActionObject();
        object->autorelease();
        object->initWithBinary(&document, document.root(), root_);
        EXPECT_EQ(object->getName(), "slide") << c.label;
        EXPECT_EQ(object->getLoop(), c.loops) << c.label;
        EXPECT_FLOAT_EQ(object->getUnitTime(), c.unitTime) << c.label;
        // The total follows the unit time actually in use: 25 frames give 5 s at 0.2 and 2.5 s at
        // 0.1.
        EXPECT_FLOAT_EQ(object->getTotalTime(), c.totalTime) << c.label;
        EXPECT_EQ(object->getActionNodes().size(), c.withNodes ? 2 : 0) << c.label;
        for (ActionNode* node : object->getActionNodes()) {
            EXPECT_FLOAT_EQ(node->getUnitTime(), c.unitTime) << c.label;
            EXPECT_EQ(node->getObject(), child_) << c.label;
        }
    }
}

// The older UI reader hands each document's "animation" section to the manager, in both forms.
TEST_F(KeyframeActionTest, OlderUiReaderHandsTheAnimationToTheManager) {
    using B = BinaryDocumentBuilder;
    // This has to come before the widgets are created, since the reader passes animations on only
    // to what is attached to it. The last line of the test undoes it.
    attachOlderActionsToReader();
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    WidgetPropertiesReader0300 properties;

    // The tag sits on the child image, not on the root, and the key is spelled "actiontag" in
    // widget options but "ActionTag" in an action node.
    rapidjson::Document json =
        parse(R"({"widgetTree": {"classname": "ImageView", "options": {"width": 10, "height": 10},
        "children": [{"classname": "ImageView", "options": {"actiontag": 7}}]},
        "animation": {"actionlist": [{"name": "fade", "unittime": 0.5, "actionnodelist": [
            {"ActionTag": 7, "actionframelist": [{"frameid": 0, "opacity": 0}, {"frameid": 4, "opacity": 255}]}]}]}})");
    // The last argument is the path the manager files the actions under, and the lookup below has
    // to use the same string.
    engine::ui::Widget* root = properties.createWidgetFromJson(json, "", "ui/fade.json");
    ASSERT_NE(root, nullptr);
    ActionObject* fade = manager->getActionByName("ui/fade.json", "fade");
    ASSERT_NE(fade, nullptr);
    // Four frames at 0.5 s.
    EXPECT_FLOAT_EQ(fade->getTotalTime(), 2.0f);
    ASSERT_EQ(fade->getActionNodes().size(), 1);
    EXPECT_EQ(fade->getActionNodes().at(0)->getObject(), root->getChildren().at(0));
    EXPECT_EQ(manager->getStudioVersionNumber(), GUIReader::kStudioVersion);

    // The binary form; an animation without "actionlist" stores an empty list and keeps the version.
    for (bool withList : {true, false}) {
        // The pass with a list runs first. The second pass reads the same path again without one,
        // so the empty list it expects also shows that the earlier "spin" was replaced.
        B builder;
        // Here the root widget itself carries tag 7, so the action node must resolve to the very
        // widget that is returned.
        BNode widget =
            builder.object("W", {{"classname", B::text("ImageView")},
                                 {"options", builder.object("O", {{"actiontag", B::number("7")}})}});
        Members animation;
        if (withList) {
            BNode node = builder.object(
                "Node",
                {{"ActionTag", B::number("7")},
                 {"actionframelist",
                  B::array({builder.object("F", {{"frameid", B::number("2")}, {"rotation", B::number("9")}}),
                            builder.object(
                                "F", {{"frameid", B::number("12")}, {"rotation", B::number("90")}})})}});
            animation.emplace_back(
                "actionlist", B::array({builder.object("Action", {{"name", B::text("spin")},
                                                                  {"unittime", B::number("0.25")},
                                                                  {"actionnodelist", B::array({node})}})}));
        } else {
            // An unrelated member keeps the animation object present and not empty while
            // "actionlist" is missing.
            animation.emplace_back("other", B::number("1"));
        }
        BNode document = builder.object(
            "Doc",
            {{"widgetTree", widget}, {"animation", builder.object("Animation", std::move(animation))}});
        std::vector<uint8_t> bytes = builder.build(document, true);
        BinaryLayoutDocument binary;
        ASSERT_TRUE(binary.load(bytes.data(), bytes.size()));
        engine::ui::Widget* image =
            properties.createWidgetFromBinaryDocument(&binary, binary.root(), "ui/spin.csd");
        ASSERT_NE(image, nullptr);
        if (withList) {
            ASSERT_EQ(manager->getActionList("ui/spin.csd").size(), 1);
            ActionObject* spin = manager->getActionByName("ui/spin.csd", "spin");
            ASSERT_NE(spin, nullptr);
            // Frames 2 to 12 at 0.25 s each.
            EXPECT_FLOAT_EQ(spin->getTotalTime(), 2.5f);
            ASSERT_EQ(spin->getActionNodes().size(), 1);
            EXPECT_EQ(spin->getActionNodes().at(0)->getObject(), image);
        } else {
            EXPECT_TRUE(manager->getActionList("ui/spin.csd").empty());
        }
        EXPECT_EQ(manager->getStudioVersionNumber(), GUIReader::kStudioVersion);
    }
    // The reader is a singleton and outlives this test, while TearDown destroys the manager.
    // Clearing the provider keeps later tests from handing their animations to it.
    GUIReader::getInstance()->setActionProvider(nullptr);
}

}  // namespace
}  // namespace authoring
