// The timeline action cache: action tables read from csb layouts (one converted at build time
// from the authoring XML, others built in the test), the loader hook, and the JSON form.
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../LayoutTestSupport.h"
#include "engine/layouts/timeline/TimelineActionCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"

namespace engine::testing {
namespace {

using authoring::timeline::ActionTimeline;
using authoring::timeline::AlphaFrame;
using authoring::timeline::ColorFrame;
using authoring::timeline::InnerActionFrame;
using authoring::timeline::Timeline;
using authoring::timeline::TimelineActionCache;

// A file that cannot be opened gives an empty vector and no error, because the iterators of a
// failed stream are at their end at once. The first test asserts that the bytes are not empty
// before it uses them.
std::vector<uint8_t> readConverted(const std::string& name) {
    std::ifstream in(std::string(VELMORA_CONVERTED_LAYOUTS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A layout whose action table stores the speed only when given.
std::vector<uint8_t> layoutWithSpeed(std::optional<float> speed) {
    flatbuffers::FlatBufferBuilder b;
    // The vector is finished before the table builder below opens: FlatBuffers cannot build one
    // object inside another that is still open. It is empty because the speed test needs no
    // timelines.
    auto timelines = b.CreateVector(std::vector<flatbuffers::Offset<authoring::TimelineTable>>());
    authoring::TimelineActionTableBuilder action(b);
    action.add_duration(30);
    action.add_timelines(timelines);
    if (speed) {
        // FlatBuffers leaves out a scalar that equals its schema default, and the reader then
        // cannot tell it from one that was never stored. Forcing defaults for this one field keeps
        // a stored speed in the buffer whatever its value; it is switched off again so that the
        // remaining tables are written as usual.
        b.ForceDefaults(true);
        action.add_speed(*speed);
        b.ForceDefaults(false);
    }
    // The action table must be closed before the file table opens, and the file then refers to it
    // by offset.
    auto actionOffset = action.Finish();
    authoring::LayoutFileTableBuilder file(b);
    file.add_action(actionOffset);
    b.Finish(file.Finish());
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// An action of `timelines` "Position" timelines of `frames` frames each. Shared: every entry of
// both lists points at one table. `easingPoints`: each frame's easing table has that many points
// (one table for all frames).
std::vector<uint8_t> positionFrames(int timelines, int frames, bool shared, int easingPoints = 0) {
    flatbuffers::FlatBufferBuilder b;
    // Stays a null offset when no points are asked for, and FlatBuffers leaves a null offset out
    // of the frame table, so such frames have no easing table at all.
    flatbuffers::Offset<authoring::EasingTable> easing;
    if (easingPoints > 0) {
        const std::vector<authoring::OptionVec2> points(static_cast<size_t>(easingPoints),
                                                        authoring::OptionVec2(0.5f, 0.5f));
        // Written once; the frames below store the same offset. The buffer grows by one copy of
        // the points, while reading it copies the points once per frame.
        easing = authoring::CreateEasingTableDirect(b, -1, &points);
    }
    // Frame `index` sits at that frame index and moves to x = index, so unshared frames differ
    // from one another in both.
    auto frame = [&](int index) {
        const authoring::OptionVec2 position(float(index), 0.0f);
        return authoring::CreateTimelineFrameTable(
            b, authoring::CreatePointFrameTable(b, index, true, &position, easing));
    };
    auto timeline = [&](int tag) {
        std::vector<flatbuffers::Offset<authoring::TimelineFrameTable>> list;
        // Built in both modes. When frames are not shared the list does not point at this table,
        // so it adds to the buffer's size but not to the frames an action gets.
        const auto one = frame(0);
        for (int i = 0; i < frames; ++i)
            list.push_back(shared ? one : frame(i));
        return authoring::CreateTimelineTableDirect(b, "Position", tag, &list);
    };
    std::vector<flatbuffers::Offset<authoring::TimelineTable>> list;
    // As with the frames, the unshared form leaves this first timeline out of the list. In the
    // shared form, 100 timelines of 100 frames store one timeline table and one frame table, yet
    // are read as 10,000 frames.
    const auto one = timeline(0);
    for (int i = 0; i < timelines; ++i)
        list.push_back(shared ? one : timeline(i));
    auto action = authoring::CreateTimelineActionTableDirect(b, 60, 1.0f, &list);
    // The layout gets a proper root node besides its action, because one test also loads these
    // bytes as a nested layout. The options field is declared as OptionsData, so the offset of the
    // node options is wrapped again from its raw value `.o`; no stored data changes.
    auto root = authoring::CreateNodeTreeTableDirect(
        b, "Node", nullptr,
        authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(
                                             authoring::CreateNodeOptionsTableDirect(b, "root").o)));
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0, root, action));
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// An action of one "FrameEvent" timeline of `frames` frames, each its own table naming one event
// string of `length` bytes.
std::vector<uint8_t> sharedEventFrames(int frames, size_t length) {
    flatbuffers::FlatBufferBuilder b;
    // The string is stored once and its offset reused, so file size hardly depends on how many
    // frames name it, while the text copied on reading is frames times length.
    const auto event = b.CreateString(std::string(length, 'e'));
    std::vector<flatbuffers::Offset<authoring::TimelineFrameTable>> list;
    for (int i = 0; i < frames; ++i) {
        // Two tables per frame, in this order: the event table is finished first, since the holder
        // that refers to it cannot be open at the same time.
        authoring::EventFrameTableBuilder frame(b);
        frame.add_frameIndex(i);
        frame.add_value(event);
        const auto table = frame.Finish();
        authoring::TimelineFrameTableBuilder holder(b);
        holder.add_eventFrame(table);
        list.push_back(holder.Finish());
    }
    std::vector<flatbuffers::Offset<authoring::TimelineTable>> timelines{
        authoring::CreateTimelineTableDirect(b, "FrameEvent", 1, &list)};
    // Frame indices run from 0 to frames - 1, so a duration of `frames` covers them all.
    auto action = authoring::CreateTimelineActionTableDirect(b, frames, 1.0f, &timelines);
    auto root = authoring::CreateNodeTreeTableDirect(b, "Node");
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0, root, action));
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// What a document reading `bytes` may copy: 1 MB and eight times its size.
std::string byteAllowance(const std::vector<uint8_t>& bytes) {
    // The sum must match the limit in the refusal message to the byte. For a file of 170,000 bytes
    // it is 1,048,576 + 1,360,000 = 2,408,576.
    return std::to_string((size_t{1} << 20) + 8 * bytes.size());
}

// Counts frames as built, not as stored: two shared timelines of four shared frames give 8, though
// the file holds one frame table.
size_t framesOf(ActionTimeline* action) {
    size_t count = 0;
    for (Timeline* timeline : action->getTimelines())
        count += static_cast<size_t>(timeline->getFrames().size());
    return count;
}

class TimelineCacheTest : public LayoutTest {
  protected:
    // The cache is a singleton that keeps actions by file name. Destroying it after each test
    // stops a later test that uses the same name, such as "animated_panel.csb" or "inner.csb",
    // from being answered with this test's action.
    void TearDown() override {
        TimelineActionCache::destroyInstance();
        LayoutTest::TearDown();
    }
    // The name is the cache key as well as a label: if an action is already cached under it, the
    // bytes are ignored. Different bytes need a different name, or the cache destroyed in between.
    static ActionTimeline* actionOf(const std::vector<uint8_t>& bytes, const std::string& name) {
        return TimelineActionCache::getInstance()->createActionWithDataBuffer(bytes.data(), bytes.size(),
                                                                              name);
    }
    // `position` counts from 0 among the timelines with this tag, not among all of them. The tag
    // is compared first, and `seen` goes up only on a match. Gives null when there are too few
    // matches.
    static Timeline* timelineFor(ActionTimeline* action, int tag, size_t position) {
        size_t seen = 0;
        for (Timeline* timeline : action->getTimelines()) {
            if (timeline->getActionTag() == tag && seen++ == position) {
                return timeline;
            }
        }
        return nullptr;
    }
};

// The frame kind a timeline holds, by name.
std::string kindOf(Timeline* timeline) {
    using namespace authoring::timeline;
    // Only the first frame is looked at, so a timeline is named by it alone, and one without
    // frames is "none".
    if (timeline->getFrames().empty()) {
        return "none";
    }
    Frame* frame = timeline->getFrames().at(0);
    // The first cast that succeeds decides the name. A frame class deriving from another one in
    // this chain would have to be tested before its base. The names returned are the layout's
    // property names, not the class names, so that the sorted order can be read off the expected
    // lists.
    if (dynamic_cast<InnerActionFrame*>(frame))
        return "ActionValue";
    if (dynamic_cast<AlphaFrame*>(frame))
        return "Alpha";
    if (dynamic_cast<AnchorPointFrame*>(frame))
        return "AnchorPoint";
    if (dynamic_cast<ColorFrame*>(frame))
        return "CColor";
    if (dynamic_cast<TextureFrame*>(frame))
        return "FileData";
    if (dynamic_cast<EventFrame*>(frame))
        return "FrameEvent";
    if (dynamic_cast<PositionFrame*>(frame))
        return "Position";
    if (dynamic_cast<ScaleFrame*>(frame))
        return "Scale";
    return "other";
}

TEST_F(TimelineCacheTest, ConvertedLayoutGivesItsActionTables) {
    const std::vector<uint8_t> bytes = readConverted("animated_panel.csb");
    ASSERT_FALSE(bytes.empty());
    ActionTimeline* action = actionOf(bytes, "animated_panel.csb");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 60);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1.0f);

    // The master steps its timelines in property-name order, whatever the file's order; an
    // unknown property keeps an empty timeline. Clones regroup them by action tag.
    auto kindsOf = [](ActionTimeline* a) {
        // Gives one entry per timeline in stepping order, so comparing the lists checks both the
        // order and the number of timelines.
        std::vector<std::string> kinds;
        for (Timeline* timeline : a->getTimelines()) {
            kinds.push_back(kindOf(timeline));
        }
        return kinds;
    };
    // Passes no bytes, so it relies on the call to actionOf above having cached the master under
    // this same name.
    ActionTimeline* master =
        TimelineActionCache::getInstance()->loadAnimationWithDataBuffer(nullptr, 0, "animated_panel.csb");
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(kindsOf(master),
              (std::vector<std::string>{"ActionValue", "Alpha", "AnchorPoint", "CColor", "FileData",
                                        "FrameEvent", "Position", "Scale", "none"}));
    // The clone puts the timelines of one action tag together and keeps the name order inside each
    // group, so the names start again after "Scale". The fixed positions used below (1, 3, 4, 5
    // and 6) and their static casts depend on this list; a change to the order means changing them
    // too.
    EXPECT_EQ(kindsOf(action),
              (std::vector<std::string>{"AnchorPoint", "Position", "Scale", "ActionValue", "Alpha", "CColor",
                                        "FileData", "FrameEvent", "none"}));
    const auto& timelines = action->getTimelines();

    auto* color = static_cast<ColorFrame*>(timelines.at(5)->getFrames().at(0));
    EXPECT_EQ(color->getColor().r, 20);  // bytes a=10, r=20, g=30, b=40: alpha unused
    EXPECT_EQ(color->getColor().g, 30);
    EXPECT_EQ(color->getColor().b, 40);
    EXPECT_EQ(color->getTweenType(), 0);  // no easing table: linear

    // An alpha above 255 wraps and is not clamped: 300 - 256 = 44.
    auto* alpha = static_cast<AlphaFrame*>(timelines.at(4)->getFrames().at(0));
    EXPECT_EQ(alpha->getAlpha(), 44);     // 300 in 8 bits
    EXPECT_EQ(alpha->getTweenType(), 0);  // its easing table is not read

    auto* inner = static_cast<InnerActionFrame*>(timelines.at(3)->getFrames().at(0));
    EXPECT_TRUE(inner->isEnterWithName());
    EXPECT_EQ(inner->getInnerActionType(), 1);
    EXPECT_EQ(inner->getSingleFrameIndex(), 4);

    auto* texture = static_cast<authoring::timeline::TextureFrame*>(timelines.at(6)->getFrames().at(0));
    EXPECT_EQ(texture->getTextureName(), "");  // its sprite sheet does not exist

    const auto& position = timelines.at(1)->getFrames();
    ASSERT_EQ(position.size(), 3);
    EXPECT_EQ(position.at(0)->getTweenType(), 0);
    EXPECT_EQ(position.at(1)->getTweenType(), -1);  // an easing table without a type: custom curve
    // The custom curve's points come out as one flat list of floats, here four values.
    EXPECT_EQ(position.at(1)->getEasingParams(), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(position.at(2)->getTweenType(), 0);  // no easing table: linear
    EXPECT_EQ(position.at(1)->getFrameIndex(), 30u);

    // Two ranges of one name: the first one's stays.
    EXPECT_EQ(action->getAnimationInfo("intro").startIndex, 0);
    EXPECT_EQ(action->getAnimationInfo("intro").endIndex, 30);
    EXPECT_EQ(action->getAnimationInfo("outro").endIndex, 60);
}

TEST_F(TimelineCacheTest, LoadedLayoutAnimatesThroughTheLoader) {
    // Connects the timeline cache to CSLoader; the tests that expect the loader to give an action
    // do this first.
    authoring::timeline::attachTimelinesToLoader();
    const std::vector<uint8_t> bytes = readConverted("animated_panel.csb");
    Node* root = CSLoader::getInstance()->createNodeFromBytes(bytes.data(), bytes.size(), nullptr,
                                                              "animated_panel.csb");
    ASSERT_NE(root, nullptr);
    Data data;
    data.copy(bytes.data(), static_cast<int64_t>(bytes.size()));
    auto* action =
        dynamic_cast<ActionTimeline*>(CSLoader::getInstance()->createTimeline(data, "animated_panel.csb"));
    ASSERT_NE(action, nullptr);
    Node* mover = root->getChildByName("mover");
    ASSERT_NE(mover, nullptr);

    std::vector<std::string> events;
    // The callback gets the base Frame type, and the static cast holds because event frames are
    // what this callback reports.
    action->setFrameEventCallFunc([&](authoring::timeline::Frame* frame) {
        events.push_back(static_cast<authoring::timeline::EventFrame*>(frame)->getEvent());
    });
    // The action is given its target and stepped by hand, without a scheduler, so the number of
    // steps alone decides the frame it reaches.
    action->startWithTarget(root);
    action->gotoFrameAndPlay(0, 60, false);
    for (int i = 0; i < 15; ++i) {
        action->step(1.0f / 60.0f);  // fixed frame steps
    }
    // Fifteen steps of a sixtieth of a second at speed 1 make frame 15. That is before the
    // position key at frame 30, and the event has not fired yet.
    EXPECT_EQ(action->getCurrentFrame(), 15);
    EXPECT_NEAR(mover->getPositionX(), 150.0f, 1e-3f);
    EXPECT_NEAR(mover->getPositionY(), 30.0f, 1e-3f);
    EXPECT_NEAR(mover->getScaleX(), 1.25f, 1e-5f);
    EXPECT_NEAR(mover->getScaleY(), 1.5f, 1e-5f);
    EXPECT_TRUE(events.empty());
    // Ten more steps reach frame 25, so the event lies between frames 16 and 25. The exact
    // comparison also shows that it fires once and not again on the steps after it.
    for (int i = 0; i < 10; ++i) {
        action->step(1.0f / 60.0f);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"halfway"}));
    Node* tinted = root->getChildByName("tinted");
    EXPECT_EQ(tinted->getColor().g, 30);
    // The wrapped alpha of the first test (300 stored as 44) reaches the node's opacity.
    EXPECT_EQ(tinted->getOpacity(), 44);
}

TEST_F(TimelineCacheTest, NestedLayoutStartsItsTimelinePaused) {
    authoring::timeline::attachTimelinesToLoader();
    // Written as inner.csb although the outer layout names inner.xml: the reference to the
    // authoring file ends up at the converted one beside it.
    writeFile("inner.csb",
              convertLayout(
                  R"(<LayoutFile><Animation Duration="20"><Timeline ActionTag="2" Property="ZOrder">
                                  <Frame FrameIndex="0" Value="4"/></Timeline></Animation>
                                  <ObjectData ctype="NodeObjectData" Name="inner"><Children>
                                  <AbstractNodeData ctype="NodeObjectData" Name="leaf" ActionTag="2"/>
                                  </Children></ObjectData></LayoutFile>)"));
    Node* root = load(R"(<ObjectData ctype="NodeObjectData" Name="outer"><Children>
        <AbstractNodeData ctype="ProjectNodeObjectData" Name="nested" Tag="9" InnerActionSpeed="2">
        <FileData Path="inner.xml"/></AbstractNodeData></Children></ObjectData>)");
    ASSERT_NE(root, nullptr);
    Node* nested = root->getChildByName("nested");
    ASSERT_NE(nested, nullptr);
    // The nested timeline runs as an action on the nested node and carries the node's own tag, 9,
    // which is how it is found here.
    auto* inner = dynamic_cast<ActionTimeline*>(nested->getActionByTag(9));
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->isPlaying());
    EXPECT_EQ(inner->getCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(inner->getTimeSpeed(), 2.0f);
    // Although paused, the timeline has applied its frame 0: the leaf has the z order 4 that only
    // the animation sets.
    EXPECT_EQ(nested->getChildByName("leaf")->getLocalZOrder(), 4);
}

TEST_F(TimelineCacheTest, TextureFramesKeepTheSpritesBlending) {
    auto* texture = new Texture2D();
    texture->autorelease();
    // 4 by 4 pixels of four bytes each, 64 bytes in all, as RGBA8888 needs.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()),
                                      PixelFormat::RGBA8888, 4, 4, Size(4.0f, 4.0f)));
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(texture, Rect(0.0f, 0.0f, 4.0f, 4.0f), false, Vec2(0.0f, 0.0f), Size(4.0f, 4.0f)),
        "tile");

    // A sprite frame by name, and a name that is no frame (then read as an image file).
    for (const std::string name : {"tile", "no-such-image.png"}) {
        Sprite* sprite = Sprite::create();
        ASSERT_NE(sprite, nullptr);
        // Set before the frame runs, because the test is whether a change of texture leaves the
        // sprite's blending as it was.
        sprite->setBlendFunc(BlendFunc::ADDITIVE);
        auto* frame = authoring::timeline::TextureFrame::create();
        frame->setTextureName(name);
        frame->setNode(sprite);
        // The frame is passed as its own next frame, which is enough for a texture, as there is
        // nothing to tween towards.
        frame->onEnter(frame, 0);
        // Compares two truths: "tile" must give the sprite the new texture, and the unknown name
        // must not.
        EXPECT_EQ(sprite->getTexture() == texture, name == "tile") << name;
        EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ADDITIVE) << name;
    }
    // Not a sprite: ignored.
    Node* plain = Node::create();
    // Nothing is expected of the plain node afterwards; the test passes if entering the frame on
    // it returns normally.
    auto* frame = authoring::timeline::TextureFrame::create();
    frame->setTextureName("tile");
    frame->setNode(plain);
    frame->onEnter(frame, 0);
}

TEST_F(TimelineCacheTest, MissingSpeedPlaysAtNormalSpeed) {
    struct Case {
        std::optional<float> stored;
        float expected;
    };
    // The stored 0 is the case that matters: it must stay 0, while a speed that is absent becomes
    // 1. A reader that took 0 for "not given" would fail on it.
    for (const Case& c : {Case{std::nullopt, 1.0f}, Case{0.0f, 0.0f}, Case{2.5f, 2.5f}}) {
        // Each case needs its own name, such as "speed2.500000.csb", or the cache would answer the
        // later cases with the first action.
        const std::string name = "speed" + std::to_string(c.expected) + ".csb";
        ActionTimeline* action = actionOf(layoutWithSpeed(c.stored), name);
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->getTimeSpeed(), c.expected);
        EXPECT_EQ(action->getDuration(), 30);
    }
}

TEST_F(TimelineCacheTest, OneReadPerFileAndAFreshCloneEachRequest) {
    const std::vector<uint8_t> bytes = readConverted("animated_panel.csb");
    ActionTimeline* first = actionOf(bytes, "panel.csb");
    // The second request does not read its bytes again: even none give the cached action.
    ActionTimeline* second =
        TimelineActionCache::getInstance()->createActionWithDataBuffer(nullptr, 0, "panel.csb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(first->getTimelines().size(), second->getTimelines().size());
    // Compares the timelines by address as well: two clones sharing a timeline would disturb each
    // other when played on different nodes.
    for (ptrdiff_t i = 0; i < first->getTimelines().size(); ++i) {
        EXPECT_NE(first->getTimelines().at(i), second->getTimelines().at(i));
        EXPECT_EQ(first->getTimelines().at(i)->getFrames().size(),
                  second->getTimelines().at(i)->getFrames().size());
    }
}

// The frames an action builds are charged to its document as they are built, each entry of a
// shared list again, with the easing points they copy; an action over the budget is refused
// whole (and not cached) with one line.
TEST_F(TimelineCacheTest, FramesAreChargedAsTheyAreBuilt) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t frames;    // 0: refused
        std::string log;  // after "TimelineActionCache: <name> refused: "
    };
    // These two are kept in variables because the expected message is worked out from the size of
    // the same bytes. Their 2,000 and 4,000 frames are far below the limit of 16384, so the byte
    // count is what refuses them.
    const std::vector<uint8_t> sharedEasing = positionFrames(1, 2000, false, 5000);
    const std::vector<uint8_t> sharedEvent = sharedEventFrames(4000, 16384);
    // The cases separate three limits. 100 x 100 = 10,000 shared frames are below 16384 but far
    // too many for so small a file; 20,000 separate frames pass the node count; the long shared
    // data passes the byte count. The first and last cases show that modest sharing is still
    // accepted.
    const Case cases[] = {
        {"a little sharing", positionFrames(2, 4, true), 8, ""},
        // 10,000 frames from about a kilobyte.
        {"shared lists", positionFrames(100, 100, true), 0,
         "not a sound layout, or its tables are reached more often than its size allows"},
        {"many frames", positionFrames(1, 20000, false), 0, "node count over 16384"},
        // 2,000 frames each copying one table of 5,000 easing points: 80 MB from 170 KB.
        {"shared easing", sharedEasing, 0, "byte count over " + byteAllowance(sharedEasing)},
        // 4,000 event frames each copying one 16 KB string: 64 MB from 170 KB.
        {"shared event string", sharedEvent, 0, "byte count over " + byteAllowance(sharedEvent)},
        {"short event strings", sharedEventFrames(4000, 16), 4000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        ActionTimeline* action = actionOf(c.bytes, "frames.csb");
        const std::string log = ::testing::internal::GetCapturedStdout();
        if (c.frames != 0) {
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(framesOf(action), c.frames);
            // An accepted action prints nothing, so any output at all fails the case.
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(action, nullptr);
            EXPECT_EQ(log, std::string("TimelineActionCache: frames.csb refused: ") + c.log + "\n");
            EXPECT_FALSE(TimelineActionCache::getInstance()->hasAction("frames.csb"));
        }
        // All cases use the name "frames.csb". Without this, the action accepted in the first case
        // would answer the second one and its bytes would not be read. Draining the pool then lets
        // go of the autoreleased actions before the next case.
        TimelineActionCache::destroyInstance();
        drainPool();
    }

    // The JSON form charges its frames the same way.
    std::string json = R"({"action": {"timelines": [{"frameType": "VisibleFrame", "frames": [)";
    // Joins 20,000 empty objects with commas, leaving the comma out before the first since JSON
    // does not allow one there.
    for (int i = 0; i < 20000; ++i)
        json += i == 0 ? "{}" : ",{}";
    json += "]}]}}";
    TimelineActionCache* cache = TimelineActionCache::getInstance();
    // Without a reader for this frame type the timeline would be skipped and there would be no
    // frames to charge.
    cache->registerFrameReader("VisibleFrame", [](const rapidjson::Value&) -> authoring::timeline::Frame* {
        return authoring::timeline::VisibleFrame::create();
    });
    ::testing::internal::CaptureStdout();
    ActionTimeline* action = cache->createAction("frames.json", json);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(action, nullptr);
    EXPECT_EQ(log, "TimelineActionCache: frames.json refused: node count over 16384\n");
}

// Each nested copy of a layout gets a clone of its timeline, charged to the outer document: a
// layout nesting an animated one many times is refused once the copies pass the budget.
TEST_F(TimelineCacheTest, NestedTimelineClonesChargeTheOuterDocument) {
    authoring::timeline::attachTimelinesToLoader();
    writeFile("inner.csb", positionFrames(1, 1000, false));
    // The copies differ in name, n0, n1 and so on, but all refer to the same inner file, so its
    // action is cloned once per copy.
    auto nesting = [&](int copies) {
        std::string children;
        for (int i = 0; i < copies; ++i)
            children += R"(<AbstractNodeData ctype="ProjectNodeObjectData" Tag="9" Name="n)" +
                        std::to_string(i) + R"("><FileData Path="inner.xml"/></AbstractNodeData>)";
        return R"(<ObjectData ctype="NodeObjectData" Name="outer"><Children>)" + children +
               "</Children></ObjectData>";
    };
    // Three copies make 3,000 frames, well inside the budget, and the last one has a timeline of
    // its own.
    Node* few = load(nesting(3));
    ASSERT_NE(few, nullptr);
    ASSERT_NE(few->getChildByName("n2"), nullptr);
    EXPECT_NE(few->getChildByName("n2")->getActionByTag(9), nullptr);
    ::testing::internal::CaptureStdout();
    // 20 x 1,000 = 20,000 frames pass 16384, though the inner layout alone is fine. The message
    // names the outer file, test.csb, because the clones are charged to it, and the whole load
    // gives null instead of a layout with some copies left out.
    Node* many = load(nesting(20));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(many, nullptr) << "20 copies of 1,000 frames";
    EXPECT_EQ(log, "CSLoader: test.csb refused: node count over 16384\n");
}

// A file's name reaches the cache's log lines escaped: a newline in it cannot start a made-up line.
TEST_F(TimelineCacheTest, FileNamesAreLoggedEscaped) {
    ::testing::internal::CaptureStdout();
    ActionTimeline* json =
        TimelineActionCache::getInstance()->createAction("a\nTimelineActionCache: forged.json", "{no");
    // Three bytes cannot hold even the four-byte root offset of a FlatBuffer, so this request
    // fails and its name is logged, as with the broken JSON above.
    ActionTimeline* csb = actionOf({1, 2, 3}, "b\nTimelineActionCache: forged.csb");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(json, nullptr);
    EXPECT_EQ(csb, nullptr);
    // Looks for the prefix straight after a real newline, which is how a made-up line would
    // appear. The two checks below want the four characters \x0a in its place, so the name is
    // still logged in full.
    EXPECT_EQ(log.find("\nTimelineActionCache: forged"), std::string::npos) << log;
    EXPECT_NE(log.find("a\\x0aTimelineActionCache: forged.json"), std::string::npos) << log;
    EXPECT_NE(log.find("b\\x0aTimelineActionCache: forged.csb"), std::string::npos) << log;
}

TEST_F(TimelineCacheTest, UnsoundBytesGiveNoAction) {
    std::vector<uint8_t> bytes = readConverted("animated_panel.csb");
    // The first half still begins with the root offset, so the cut has to be noticed by checking
    // what the offsets lead to.
    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(actionOf(bytes, "cut.csb"), nullptr);
    EXPECT_EQ(actionOf({1, 2, 3}, "tiny.csb"), nullptr);
    // A refusal leaves nothing in the cache, so a later request under this name would read its
    // bytes again.
    EXPECT_FALSE(TimelineActionCache::getInstance()->hasAction("cut.csb"));
    // A sound layout without an animation has no action either.
    EXPECT_EQ(actionOf(convertLayout(layoutDocument(R"(<ObjectData ctype="NodeObjectData" Name="r"/>)")),
                       "still.csb"),
              nullptr);
}

TEST_F(TimelineCacheTest, JsonFormReadsDurationAndSpeed) {
    TimelineActionCache* cache = TimelineActionCache::getInstance();
    ActionTimeline* action = cache->createAction(
        "a.json", R"({"action": {"duration": 24, "timelines": [{"frameType": "PositionFrame"}]}})");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 24);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1.0f);
    EXPECT_TRUE(action->getTimelines().empty());  // no JSON frame reader is registered

    // An object without an "action" is still valid JSON and gives an action of duration 0; text
    // that does not parse gives null. Callers cannot take a null check as proof that an animation
    // was present.
    ActionTimeline* bare = cache->createAction("b.json", "{}");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getDuration(), 0);
    EXPECT_EQ(cache->createAction("c.json", "{not json"), nullptr);

    // The loader hands the two JSON forms to this reader as text; other extensions get nothing.
    authoring::timeline::attachTimelinesToLoader();
    const std::string text = R"({"action": {"duration": 12}})";
    Data data;
    // The text is copied with its length and without a terminating zero, so the reader has to go
    // by the size.
    data.copy(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()));
    for (const char* name : {"d.json", "d.ExportJson"}) {
        auto* timeline = dynamic_cast<ActionTimeline*>(CSLoader::getInstance()->createTimeline(data, name));
        ASSERT_NE(timeline, nullptr) << name;
        EXPECT_EQ(timeline->getDuration(), 12) << name;
    }
    // The extension is matched by case: "d.JSON" gets nothing even though "d.json" has just been
    // read from the same data.
    EXPECT_EQ(CSLoader::getInstance()->createTimeline(data, "d.JSON"), nullptr);
    EXPECT_EQ(CSLoader::getInstance()->createTimeline(data, "d.txt"), nullptr);
}

TEST_F(TimelineCacheTest, JsonLayoutFileCachesItsTimelineFromTheTextItRead) {
    using authoring::timeline::PositionFrame;
    TimelineActionCache* cache = TimelineActionCache::getInstance();
    // Registered before any layout is loaded, because the timeline is built during loading and not
    // at the later request.
    cache->registerFrameReader(
        "PositionFrame", [](const rapidjson::Value& json) -> authoring::timeline::Frame* {
            PositionFrame* frame = PositionFrame::create();
            // The reader takes only x, with 0 when it is absent or not a number. The frame index
            // and tween flag are not its job: the cache sets them itself, as the checks at the end
            // of the test show.
            frame->setX(json.HasMember("x") && json["x"].IsNumber() ? json["x"].GetFloat() : 0.0f);
            return frame;
        });
    authoring::timeline::attachTimelinesToLoader();
    writeText("menus/panel.json", R"({"nodeTree": {"classname": "Node", "options": {"visible": true}},
        "action": {"duration": 30, "timelines": [{"frameType": "PositionFrame", "actionTag": 7,
          "frames": [{"frameIndex": 0, "x": 1}, {"frameIndex": 30, "tween": true, "x": 9}]}]}})");
    writeText("menus/broken.json", R"({"nodeTree": )");
    // A root of a class without a loader builds no node, but its timeline is cached all the same.
    writeText("menus/unknown.json", R"({"nodeTree": {"classname": "Nonesuch", "options": {}},
        "action": {"duration": 20, "timelines": []}})");

    ASSERT_NE(CSLoader::createNode("menus/panel.json"), nullptr);
    EXPECT_EQ(CSLoader::createNode("menus/broken.json"), nullptr);
    EXPECT_FALSE(cache->hasAction("menus/broken.json")) << "text that is not JSON leaves no timeline";
    EXPECT_EQ(CSLoader::createNode("menus/unknown.json"), nullptr);
    ASSERT_TRUE(cache->hasAction("menus/unknown.json")) << "no root node, yet its timeline is cached";
    // The empty text is not read, since the action is already cached; the duration of 20 can only
    // come from the file loaded above.
    EXPECT_EQ(cache->createAction("menus/unknown.json", "")->getDuration(), 20);
    ASSERT_TRUE(cache->hasAction("menus/panel.json")) << "loading the layout caches its timeline";

    // The cache holds the timeline built from the loaded text: with the file gone and no text
    // given, the request is still answered with every frame.
    std::filesystem::remove(root_ + "/menus/panel.json");
    ActionTimeline* action = cache->createAction("menus/panel.json", "");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 30);
    Timeline* timeline = timelineFor(action, 7, 0);
    ASSERT_NE(timeline, nullptr);
    ASSERT_EQ(timeline->getFrames().size(), 2);
    auto* last = dynamic_cast<PositionFrame*>(timeline->getFrames().at(1));
    ASSERT_NE(last, nullptr);
    // The last frame carries both parts: index 30 and the tween flag set by the cache, and x = 9
    // set by the registered reader.
    EXPECT_EQ(last->getFrameIndex(), 30u);
    EXPECT_TRUE(last->isTween());
    EXPECT_FLOAT_EQ(last->getX(), 9.0f);
}

}  // namespace
}  // namespace engine::testing
