// Armatures built from registered data: bone trees, the world pose, movements stepped with a fixed
// frame time, displays; and an armature read from a file and drawn on the shared GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/Bone.h"
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/layouts/armature/DisplayManager.h"
#include "engine/layouts/armature/Skin.h"
#include "engine/layouts/armature/Tween.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Easing.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

using namespace authoring;

namespace {

// Builds armatures from data put together in memory, steps them by hand and compares bones,
// tweens, events and displays with worked numbers. The usual path is to register an armature and
// its empty animation with the shared manager, add movements to that animation, create the
// armature by name, play a movement and call update. One update of this length advances a movement
// by one frame at normal speed, so expected positions can be counted in frames. Registration has
// to precede creation, because the bones are built from what the manager holds at that moment.
// Later tests read a file and check drawn pixels.
constexpr float kFrame = 1.0f / 60.0f;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kClear = 0x00000000;

// One keyframe in short form. The constructor is not explicit and defaults all but the index, so a
// braced list such as {{0}, {29, 10.0f}} reads as two keys, the second with x 10.
struct Key {
    Key(int index, float x = 0.0f, float skewX = 0.0f, float tweenRotate = 0.0f, int display = 0,
        std::string event = {})
        : index(index),
          x(x),
          skewX(skewX),
          tweenRotate(tweenRotate),
          display(display),
          event(std::move(event)) {}
    int index;
    float x;
    float skewX;
    float tweenRotate;
    int display;
    std::string event;
};

// Extends the sprite file fixture with helpers that register data. The manager is destroyed around
// each test, so names such as "robot" or "mover" can be registered again by another test.
class ArmatureRuntimeTest : public engine::testing::SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        ArmatureDataManager::destroyInstance();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            // Pooled armatures are released before the manager goes, the same order the reader
            // tests keep.
            drainPool();
            ArmatureDataManager::destroyInstance();
        }
        SpriteFilesTest::TearDown();
    }
    static ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }

    // Registers an armature and an empty animation of that name; bones are (name, parent).
    ArmatureData* registerArmature(const std::string& name, float version,
                                   std::initializer_list<std::pair<const char*, const char*>> bones) {
        ArmatureData* armature = ArmatureData::create();
        armature->name = name;
        armature->dataVersion = version;
        for (const auto& [bone, parent] : bones) {
            BoneData* data = BoneData::create();
            data->name = bone;
            data->parentName = parent;
            armature->addBoneData(data);
            // The creating reference is given up once the armature data has taken the bone. The
            // same pattern of create, add, release is used for each data object in these helpers.
            data->release();
        }
        manager()->addArmatureData(name, armature);
        armature->release();
        // The animation is registered under the armature's own name because addMovement looks it
        // up by that name; without it the lookup would have nothing to add to.
        AnimationData* animation = AnimationData::create();
        animation->name = name;
        manager()->addAnimationData(name, animation);
        animation->release();
        // The pointer is borrowed: the manager holds the data, so it stays usable until that entry
        // is removed or the manager is destroyed. Tests use it to add displays or scales before
        // creating the armature.
        return armature;
    }
    // Adds a movement with one track of keyframes for a bone.
    MovementData* addMovement(const std::string& armature, const std::string& name, int duration,
                              int durationTo, bool loop, const std::string& bone,
                              std::initializer_list<Key> keys) {
        MovementData* movement = MovementData::create();
        movement->name = name;
        movement->duration = duration;
        movement->durationTo = durationTo;
        movement->loop = loop;
        MovementBoneData* track = MovementBoneData::create();
        track->name = bone;
        for (const Key& key : keys) {
            FrameData* frame = FrameData::create();
            frame->frameIndex = key.index;
            frame->x = key.x;
            frame->skewX = key.skewX;
            frame->tweenRotate = key.tweenRotate;
            frame->displayIndex = key.display;
            frame->eventName = key.event;
            track->addFrameData(frame);
            frame->release();
        }
        movement->addMovementBoneData(track);
        track->release();
        manager()->getAnimationData(armature)->addMovement(movement);
        movement->release();
        return movement;
    }
    // Runs whole updates one after another, so events and keyframes are met in order instead of
    // being skipped by one large time step.
    static void step(Armature* armature, int frames) {
        for (int i = 0; i < frames; ++i)
            armature->update(kFrame);
    }
    // Writes the picture, its sheet and the armature file side by side in anim/, since the
    // armature file lists the sheet, and returns the full path that addArmatureFile and
    // removeArmatureFile take.
    std::string putWalker() {
        // The single frame covers the whole 16 by 16 picture in solid red, so a pixel is either
        // plainly skin or plainly background.
        putSolidPng("anim/walker.png", 16, 16, kRed);
        putSheet(
            "anim/walker.plist",
            key("block.png", dict(key("frame", str("{{0,0},{16,16}}")) + key("sourceSize", str("{16,16}")))),
            format(1));
        std::ifstream in(std::string(VELMORA_TEST_FIXTURES) + "/fixtures/walker.json");
        return put("anim/walker.json", std::string(std::istreambuf_iterator<char>(in), {}));
    }
};

TEST_F(ArmatureRuntimeTest, AnEmptyNameMakesTheRegisteredEmptyArmature) {
    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_NE(manager()->getArmatureData("new_armature"), nullptr);
    EXPECT_NE(manager()->getAnimationData("new_armature"), nullptr);
    EXPECT_EQ(armature->getContentSize(), engine::Size(0, 0)) << "nothing shown, nothing measured";

    Armature* unknown = Armature::create("ghost");
    ASSERT_NE(unknown, nullptr) << "an unregistered name gives an empty armature, not a crash";
    EXPECT_TRUE(unknown->getBoneDic().empty());
    // With no animation data behind the name, playing and updating must pass without touching a
    // missing movement.
    unknown->getAnimation()->play("walk");
    unknown->update(kFrame);
    ::testing::internal::CaptureStdout();
    // The newline has to come out as \x0a, so that a name can never spread its message over two
    // log lines.
    Armature::create("ghost\nArmature: forged");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Armature: no armature data named \"ghost\\x0aArmature: forged\" is registered\n")
        << "a name from a file is logged escaped";
}

TEST_F(ArmatureRuntimeTest, BonesAreBuiltParentsFirstAndTakeTheFirstPose) {
    // The list puts children before their parents on purpose: "hand" comes first and needs "arm",
    // which needs "torso". The last two entries name each other.
    registerArmature("robot", 0.2f,
                     {{"hand", "arm"}, {"arm", "torso"}, {"torso", ""}, {"a", "b"}, {"b", "a"}});
    addMovement("robot", "wave", 10, 0, true, "arm", {{0, 5.0f}, {9, 7.0f}});
    Armature* robot = Armature::create("robot");
    ASSERT_NE(robot, nullptr);
    Bone* torso = robot->getBone("torso");
    Bone* arm = robot->getBone("arm");
    Bone* hand = robot->getBone("hand");
    ASSERT_TRUE(torso && arm && hand);
    EXPECT_EQ(hand->getParentBone(), arm);
    EXPECT_EQ(arm->getParentBone(), torso);
    EXPECT_TRUE(robot->getTopBoneList().contains(torso));
    EXPECT_FALSE(robot->getTopBoneList().contains(hand));
    // Nothing has been played yet, so the value 5 shows that creation itself applied the pose, and
    // the world info shows that it was also carried through the bone tree.
    EXPECT_EQ(arm->getTweenData()->x, 5.0f) << "first keyframe of the first movement";
    EXPECT_EQ(arm->getWorldInfo()->x, 5.0f);
    // Bones naming each other as parent: built, but as top bones instead of a loop.
    ASSERT_NE(robot->getBone("a"), nullptr);
    ASSERT_NE(robot->getBone("b"), nullptr);
    // At least one of the pair must lack a parent; if both had one, a walk up the parents would
    // not end and neither bone could be reached from the top list.
    EXPECT_TRUE(robot->getBone("a")->getParentBone() == nullptr ||
                robot->getBone("b")->getParentBone() == nullptr);
}

TEST_F(ArmatureRuntimeTest, ChangeBoneParentToNothingKeepsTheBoneUpdated) {
    registerArmature("robot", 0.2f, {{"torso", ""}, {"arm", "torso"}, {"hand", "arm"}});
    Armature* robot = Armature::create("robot");
    Bone* torso = robot->getBone("torso");
    Bone* arm = robot->getBone("arm");
    torso->setPosition(10, 0);
    arm->setPosition(1, 0);
    torso->setTransformDirty(true);  // moving a bone's node leaves that to the caller
    // A step of zero time recomputes the world poses without advancing an animation. The arm's
    // local 1 is added to the torso's 10, giving 11.
    robot->update(0);
    EXPECT_EQ(arm->getWorldInfo()->x, 11.0f);

    // An empty parent name detaches the bone. It has to enter the top bone list at the same time,
    // because update reaches the bones from that list downwards.
    robot->changeBoneParent(arm, "");
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_FALSE(torso->getChildrenBone().contains(arm));
    EXPECT_TRUE(robot->getTopBoneList().contains(arm)) << "a bone without parent is a top bone";
    arm->setPosition(3, 0);
    arm->setTransformDirty(true);
    robot->update(0);
    EXPECT_EQ(arm->getWorldInfo()->x, 3.0f) << "the armature's update still reaches it";
    EXPECT_EQ(robot->getBone("hand")->getWorldInfo()->x, 3.0f) << "and its children";

    // Accepting this would close a loop between arm and hand, so the call leaves the arm where it
    // was, as a top bone.
    robot->changeBoneParent(arm, "hand");
    EXPECT_EQ(arm->getParentBone(), nullptr) << "a bone cannot move under its own child";
    // Gaining a parent also takes the bone off the top list; staying on it would have the bone
    // updated by two routes.
    robot->changeBoneParent(arm, "torso");
    EXPECT_EQ(arm->getParentBone(), torso);
    EXPECT_FALSE(robot->getTopBoneList().contains(arm));
}

TEST_F(ArmatureRuntimeTest, WorldScaleAddsTheBindPoseOnlyForCombinedData) {
    struct Case {
        float version;
        float expected;
    };
    // With a bind scale of 2 and a tween scale of 0.5, combined data (0.3) gives 2 + 0.5 - 1 =
    // 1.5, while the older form (0.2) uses the tween's 0.5 alone.
    for (const Case& c : {Case{0.3f, 1.5f}, Case{0.2f, 0.5f}}) {
        // The version becomes part of the name, giving "scaled3" and "scaled2", so the two cases
        // do not share registered data.
        const std::string name = "scaled" + std::to_string(static_cast<int>(c.version * 10));
        ArmatureData* data = registerArmature(name, c.version, {{"bone", ""}});
        data->getBoneData("bone")->scaleX = 2.0f;
        Armature* armature = Armature::create(name);
        Bone* bone = armature->getBone("bone");
        // The pose is written straight into the tween data, as a playing movement would do, and
        // the bone is marked dirty so the next update takes it up.
        bone->getTweenData()->scaleX = 0.5f;
        bone->setTransformDirty(true);
        armature->update(0);
        EXPECT_FLOAT_EQ(bone->getWorldInfo()->scaleX, c.expected) << "data version " << c.version;
    }
}

TEST_F(ArmatureRuntimeTest, MovementEventsAtTheEndsOfTransitionAndPasses) {
    registerArmature("mover", 0.2f, {{"bone", ""}});
    // Ten frames of transition and then thirty of the movement: START is due at update 10 and
    // COMPLETE at 10 + 30 = 40.
    addMovement("mover", "once", 30, 10, false, "bone", {{0}, {29, 10.0f}});
    addMovement("mover", "loop", 20, 0, true, "bone", {{0}, {19, 10.0f}});
    Armature* mover = Armature::create("mover");
    std::vector<std::pair<MovementEventType, int>> events;
    // Captured by reference and used as the loop counter below, so each event is recorded with the
    // number of the update that raised it.
    int frame = 0;
    mover->getAnimation()->setMovementEventCallFunc(
        [&](Armature* armature, MovementEventType type, const std::string& movement) {
            EXPECT_EQ(armature, mover);
            EXPECT_FALSE(movement.empty());
            events.emplace_back(type, frame);
        });

    mover->getAnimation()->play("once");
    // Five updates more than the movement needs, which would show a second COMPLETE if one were
    // raised.
    for (frame = 1; frame <= 45; ++frame)
        mover->update(kFrame);
    EXPECT_EQ(events, (std::vector<std::pair<MovementEventType, int>>{{START, 10}, {COMPLETE, 40}}));
    EXPECT_TRUE(mover->getAnimation()->isComplete());

    events.clear();
    // Set back before play, because a movement without transition raises START inside the play
    // call itself; that event is therefore recorded at 0.
    frame = 0;
    mover->getAnimation()->play("loop");
    for (frame = 1; frame <= 45; ++frame)
        mover->update(kFrame);
    EXPECT_EQ(events, (std::vector<std::pair<MovementEventType, int>>{
                          {START, 0}, {LOOP_COMPLETE, 20}, {LOOP_COMPLETE, 40}}))
        << "durationTo 0 starts at once; a loop never completes";
}

TEST_F(ArmatureRuntimeTest, MovementListsPlayEachEntryOnce) {
    registerArmature("lister", 0.2f, {{"bone", ""}});
    addMovement("lister", "a", 5, 0, true, "bone", {{0}, {4}});
    addMovement("lister", "b", 5, 0, true, "bone", {{0}, {4}});
    Armature* lister = Armature::create("lister");
    ArmatureAnimation* animation = lister->getAnimation();
    // Both movements are marked as looping, yet the list must move on after one pass of five
    // frames. The last argument decides whether the list as a whole repeats.
    animation->playWithNames({"a", "b"}, 0, false);
    EXPECT_EQ(animation->getCurrentMovementID(), "a");
    step(lister, 5);
    EXPECT_EQ(animation->getCurrentMovementID(), "b") << "each entry plays once, looping movement or not";
    // Entry "b" needs five frames; the other five would bring a change back to "a" if the list
    // repeated.
    step(lister, 10);
    EXPECT_EQ(animation->getCurrentMovementID(), "b");
    EXPECT_TRUE(animation->isComplete()) << "the list ends";

    // Index 1 is "b" and index 0 is "a". Two entries of five frames each bring the list back to
    // "b" after ten updates.
    animation->playWithIndexes({1, 0}, 0, true);
    step(lister, 10);
    EXPECT_EQ(animation->getCurrentMovementID(), "b") << "a looping list starts again";
}

TEST_F(ArmatureRuntimeTest, TweenRotateAddsWholeTurnsToTheStep) {
    registerArmature("spinner", 0.2f, {{"bone", ""}});
    // The key at frame 10 has skewX 0.5 and one extra turn, so the step between the keys is 0.5
    // plus a full turn on skewX and minus a full turn on skewY.
    addMovement("spinner", "spin", 11, 0, false, "bone", {{0}, {Key{10, 0.0f, 0.5f, 1.0f}}});
    Armature* spinner = Armature::create("spinner");
    spinner->getAnimation()->play("spin");
    const Tween* tween = spinner->getBone("bone")->getTween();
    EXPECT_NEAR(tween->getBetween()->skewX, 0.5f + 6.2831855f, 1e-5f);
    EXPECT_NEAR(tween->getBetween()->skewY, -6.2831855f, 1e-5f);
    // Five of the ten frames: an even pace would give about 6.78 / 2 = 3.39. The bounds are wide
    // and only tell a turning bone from one that ignored the extra turn, which would stay below
    // 0.5.
    step(spinner, 5);
    const float skew = spinner->getBone("bone")->getTweenData()->skewX;
    EXPECT_GT(skew, 1.0f) << "half way the bone has turned well past the keyframe's own 0.5";
    EXPECT_LT(skew, 0.5f + 6.2831855f);
}

// Keys at frames 0 and 10, x 0 -> 100 and red 0 -> 201. Tweened keys move both by one fraction
// (red truncated); held keys (easing 10000, not tweened, as files mark them) jump to each key's
// pose when it is reached and keep it.
TEST_F(ArmatureRuntimeTest, HeldKeysJumpAndTweenedKeysMoveTheColourWithThePose) {
    registerArmature("mover", 0.2f, {{"bone", ""}});
    // Both passes use the same armature data and add a movement of their own to it. Their first
    // keys are alike, so the new armature starts from the same pose in each pass.
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "tweened");
        const std::string name = held ? "held" : "tweened";
        MovementData* movement =
            addMovement("mover", name, 20, 0, false, "bone", {{0}, {10, 100.0f}, {19, 100.0f}});
        MovementBoneData* track = movement->getMovementBoneData("bone");
        for (int i = 0; i < 3; ++i) {
            FrameData* key = track->getFrameData(i);
            key->hasColorInfo = true;
            // An odd range makes truncation visible: at x 50 the red would be 100.5 and has to
            // read 100, not 101.
            key->r = i == 0 ? 0 : 201;
            if (held) {
                // Both fields are set because files mark a held key with the pair.
                key->tweenEasing = 10000;
                key->tweenFrame = false;
            }
        }
        Armature* mover = Armature::create("mover");
        mover->getAnimation()->play(name);
        step(mover, 5);
        const FrameData* pose = mover->getBone("bone")->getTweenData();
        if (held) {
            EXPECT_EQ(pose->x, 0.0f);
            EXPECT_EQ(pose->r, 0);
        } else {
            ASSERT_GT(pose->x, 40.0f);
            ASSERT_LT(pose->x, 60.0f);
            // The expected red is worked out from the x actually reached, so the check holds
            // however rounding places x within its bounds, provided both used the same fraction.
            EXPECT_EQ(pose->r, static_cast<int>(pose->x / 100.0f * 201.0f))
                << "the pose's fraction, truncated";
        }
        // Update 11 in total, one frame beyond the key at 10. The third key repeats x 100 and the
        // same red, so the tweened movement stays there as well.
        step(mover, 6);
        EXPECT_NEAR(mover->getBone("bone")->getTweenData()->x, 100.0f, 1e-3f) << "past the second key";
        EXPECT_EQ(mover->getBone("bone")->getTweenData()->r, 201);
    }
}

TEST_F(ArmatureRuntimeTest, FrameEventsReachTheListenerButNotAJump) {
    registerArmature("hitter", 0.2f, {{"bone", ""}});
    addMovement("hitter", "hit", 20, 0, false, "bone", {{0}, Key{5, 0, 0, 0, 0, "hit"}, {19}});
    Armature* hitter = Armature::create("hitter");
    std::vector<std::pair<std::string, int>> events;
    // The origin is the frame index of the key that carries the event, not the frame playback has
    // reached. The last argument is left unchecked.
    hitter->getAnimation()->setFrameEventCallFunc([&](Bone* bone, const std::string& name, int origin, int) {
        EXPECT_EQ(bone, hitter->getBone("bone"));
        events.emplace_back(name, origin);
    });
    hitter->getAnimation()->play("hit");
    // Fifteen frames pass the key at 5 once and stop short of the movement's end, so exactly one
    // event is expected.
    step(hitter, 15);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"hit", 5}}));

    events.clear();
    // Starting again puts playback ahead of the key at 5, so the jump to 12 really does cross it.
    hitter->getAnimation()->play("hit");
    hitter->getAnimation()->gotoAndPlay(12);
    EXPECT_TRUE(events.empty()) << "jumping over a keyframe raises no event";
    // The movement has duration 20, so its frames run from 0 to 19: 20 is the first one too far
    // and -1 lies before the start.
    hitter->getAnimation()->gotoAndPlay(20);
    hitter->getAnimation()->gotoAndPlay(-1);
    EXPECT_TRUE(hitter->getAnimation()->isPlaying()) << "frames outside the movement are ignored";
}

TEST_F(ArmatureRuntimeTest, IndexesOutsideTheListsAreRefused) {
    registerArmature("shower", 0.2f, {{"bone", ""}});
    // The first key asks for display 7 on a bone that has none at all; the second asks for display
    // 0, which does not exist either.
    addMovement("shower", "bad", 10, 0, false, "bone", {{0, 0, 0, 0, 7}, {9, 0, 0, 0, 0}});
    Armature* shower = Armature::create("shower");
    DisplayManager* displays = shower->getBone("bone")->getDisplayManager();
    shower->getAnimation()->play("bad");
    step(shower, 3);
    // The value -1 means nothing is shown. A refused index leaves it in place instead of being
    // stored.
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1) << "display 7 of a bone without displays is refused";
    EXPECT_EQ(displays->getDecorativeDisplayByIndex(7), nullptr);
    // The index is already -1, so neither call changes a display; the second differs in its force
    // flag alone, which has to be kept.
    displays->changeDisplayWithIndex(-1, false);
    displays->changeDisplayWithIndex(-1, true);
    EXPECT_TRUE(displays->isForceChangeDisplay()) << "the same index only stores the force flag";

    shower->getAnimation()->playWithIndex(0);
    EXPECT_EQ(shower->getAnimation()->getCurrentMovementID(), "bad");
    // The animation holds one movement, so 0 is the sole valid index. Neither this call nor the
    // list that contains 9 may replace the current movement by something that does not exist.
    shower->getAnimation()->playWithIndex(4);
    shower->getAnimation()->playWithIndexes({0, 9});
    EXPECT_EQ(shower->getAnimation()->getCurrentMovementID(), "bad");
    // An unknown name, unlike a bad index, leaves the animation without movement data, and the
    // updates that follow have to cope with that.
    shower->getAnimation()->play("missing");
    EXPECT_EQ(shower->getAnimation()->getMovementData(), nullptr);
    step(shower, 2);
}

TEST_F(ArmatureRuntimeTest, ArmaturesThatShowThemselvesStop) {
    // The armature's only bone shows a display that names the same armature, so building it
    // naively would never end.
    ArmatureData* data = registerArmature("nest", 0.2f, {{"bone", ""}});
    ArmatureDisplayData* display = ArmatureDisplayData::create();
    display->displayName = "nest";
    data->getBoneData("bone")->addDisplayData(display);
    display->release();
    Armature* nest = Armature::create("nest");
    ASSERT_NE(nest, nullptr) << "a description naming itself builds once, not for ever";
    // The display entry itself is kept, so indexes into the list stay valid; what is absent is the
    // node it would show.
    EXPECT_EQ(nest->getBone("bone")->getDisplayManager()->getDecorativeDisplayByIndex(0)->getDisplay(),
              nullptr);
    // Selecting that entry by force and updating must both accept a display without a node.
    nest->getBone("bone")->changeDisplayWithIndex(0, true);
    nest->update(kFrame);
}

TEST_F(ArmatureRuntimeTest, ARemovedBoneLeavesThePlayingMovement) {
    registerArmature("shedder", 0.2f, {{"body", ""}, {"tail", "body"}});
    addMovement("shedder", "wag", 10, 0, true, "tail", {{0}, {9, 4.0f}});
    Armature* shedder = Armature::create("shedder");
    shedder->getAnimation()->play("wag");
    Bone* body = shedder->getBone("body");
    Bone* tail = shedder->getBone("tail");
    // The armature is in the autorelease pool, and the drain below would free it together with the
    // removed bone; the extra reference keeps it alive until the release at the end.
    shedder->retain();
    shedder->removeBone(tail, false);
    // The tween has to leave the list at the moment of removal, because the list would otherwise
    // lead to a tween that goes away with its bone.
    EXPECT_TRUE(shedder->getAnimation()->getTweenList().empty());
    drainPool();  // the removed bone and its tween are gone
    // Twelve updates go past the ten frames of the looping movement, so the end of a pass is also
    // handled with no tween left.
    step(shedder, 12);
    EXPECT_TRUE(body->getChildrenBone().empty());
    shedder->release();
}

TEST_F(ArmatureRuntimeTest, SpeedScaleReachesEveryTween) {
    registerArmature("runner", 0.2f, {{"bone", ""}});
    MovementData* run = addMovement("runner", "run", 10, 0, true, "bone", {{0}, {9}});
    // The movement's own scale multiplies the animation's: 1.5 * 2 = 3.
    run->scale = 1.5f;
    Armature* runner = Armature::create("runner");
    runner->getAnimation()->play("run");
    // Set after play, so the new speed has to be passed on to a tween that is already running.
    runner->getAnimation()->setSpeedScale(2.0f);
    EXPECT_FLOAT_EQ(runner->getAnimation()->getProcessScale(), 3.0f);
    EXPECT_FLOAT_EQ(runner->getBone("bone")->getTween()->getProcessScale(), 3.0f);
}

// A looping movement whose track has a start delay: the transition heads for the pose at
// (1 - delay) of the track and the first pass starts there. Keys x 20 at frame 0 and x 100 at 40,
// duration 41, durationTo 10, durationTween 40: with delay 0.25 the pass starts at frame 30
// (x 20 + 0.75 * 80 = 80); with no delay at frame 0 (x 20). Half way through the transition the
// pose (from the first key's, where a new armature stands) has eased out by sin(pi / 4) of the way.
TEST_F(ArmatureRuntimeTest, AStartDelayStartsTheLoopingPassPartWay) {
    registerArmature("delayer", 0.2f, {{"bone", ""}});
    struct Case {
        const char* movement;
        float delay;
        float target;      // pose at the end of the transition
        float startFrame;  // of the first pass
        float afterOne;    // pose one frame into the pass
    };
    // The keys rise by 80 over 40 frames, 2 per frame, so one frame into the pass x is 20 + 2 = 22
    // without delay and 80 + 2 = 82 with it.
    for (const Case& c :
         {Case{"plain", 0.0f, 20.0f, 0.0f, 22.0f}, Case{"delayed", 0.25f, 80.0f, 30.0f, 82.0f}}) {
        SCOPED_TRACE(c.movement);
        MovementData* movement =
            addMovement("delayer", c.movement, 41, 10, true, "bone", {{0, 20.0f}, {40, 100.0f}});
        // Kept apart from the duration of 41, because the helper leaves it unset: 40 is the
        // distance between the first and the last key, so a frame divided by it is the fraction of
        // the track.
        movement->durationTween = 40;
        movement->getMovementBoneData("bone")->delay = c.delay;
        Armature* delayer = Armature::create("delayer");
        const Bone* bone = delayer->getBone("bone");
        ASSERT_EQ(bone->getTweenData()->x, 20.0f) << "a new armature takes the first key's pose";
        delayer->getAnimation()->play(c.movement);
        step(delayer, 5);
        // Five of the ten transition frames. For the delayed movement that is 20 + 0.7071 * 60,
        // about 62.4; for the plain one the target equals the start and the pose stays at 20.
        EXPECT_NEAR(bone->getTweenData()->x, 20.0f + 0.70710678f * (c.target - 20.0f), 1e-3f);
        step(delayer, 5);
        const Tween* tween = bone->getTween();
        EXPECT_EQ(tween->getLoopType(), 0);
        // The current frame and the percentage have to agree at the start of the pass: (1 - 0.25)
        // * 40 = 30, and 30 / 40 = 0.75.
        EXPECT_FLOAT_EQ(tween->getCurrentFrame(), c.startFrame);
        EXPECT_FLOAT_EQ(tween->getCurrentPercent(), c.startFrame / 40.0f);
        EXPECT_NEAR(bone->getTweenData()->x, c.target, 1e-3f);
        step(delayer, 1);
        EXPECT_NEAR(bone->getTweenData()->x, c.afterOne, 1e-3f);
    }
}

// The blend a skin is drawn with: its bone's when the bone has one of its own, else the plain
// alpha blend for a texture without premultiplied alpha under the armature's default, else the
// armature's.
TEST_F(ArmatureRuntimeTest, SkinsDrawWithTheBonesBlendElseTheArmaturesByTheTexture) {
    const std::string path = putWalker();
    ASSERT_TRUE(manager()->addArmatureFile(path));
    Armature* walker = Armature::create("walker");
    ASSERT_NE(walker, nullptr);
    Bone* body = walker->getBone("body");
    auto* skin = dynamic_cast<Skin*>(body->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    attachGLView();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(walker);
    engine::Director::getInstance()->runWithScene(scene);
    // Called by hand, as no main loop runs in the test to take up the queued scene.
    engine::Director::getInstance()->setNextScene();
    // The skin gets its blend while it is being drawn, so reading it without rendering first would
    // return the value from the previous frame.
    auto drawnWith = [&] {
        renderScene(scene);
        return skin->getBlendFunc();
    };
    const engine::BlendFunc plain{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const engine::BlendFunc premultiplied{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // Whether the picture is premultiplied is up to the texture loader, so the expected blend is
    // taken from the texture's own flag.
    const engine::BlendFunc fromDefault = skin->getTexture()->hasPremultipliedAlpha() ? premultiplied : plain;
    engine::BlendFunc b = drawnWith();
    EXPECT_TRUE(b.src == fromDefault.src && b.dst == fromDefault.dst) << "armature default, by the texture";

    body->setBlendFunc(engine::BlendFunc::ADDITIVE);
    b = drawnWith();
    EXPECT_TRUE(b.src == engine::BlendFunc::ADDITIVE.src && b.dst == engine::BlendFunc::ADDITIVE.dst)
        << "the bone's own";

    // The premultiplied blend is the default, so setting it on the bone counts as having no blend
    // of its own and hands the choice back to the armature.
    body->setBlendFunc(premultiplied);
    // Differs from both the plain and the premultiplied blend, so a match can only come from the
    // armature.
    const engine::BlendFunc own{GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    walker->setBlendFunc(own);
    b = drawnWith();
    EXPECT_TRUE(b.src == own.src && b.dst == own.dst) << "the armature's, not the default";
}

TEST_F(ArmatureRuntimeTest, AnArmatureFromAFileDrawsItsSkinAtTheBoneTransform) {
    const std::string path = putWalker();
    ASSERT_TRUE(manager()->addArmatureFile(path));
    Armature* walker = Armature::create("walker");
    ASSERT_NE(walker, nullptr);
    Bone* body = walker->getBone("body");
    ASSERT_NE(body, nullptr);
    auto* skin = dynamic_cast<Skin*>(body->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr) << "the sprite frame of the sheet the file lists";
    EXPECT_EQ(skin->getDisplayName(), "block.png");
    // The armature is measured from what it shows, here one skin of 16 by 16.
    EXPECT_EQ(walker->getContentSize(), engine::Size(16, 16));

    // The file's data goes; the armature keeps what it was built from.
    manager()->removeArmatureFile(path);
    // Removing the file takes its data out of the manager, while the armature already built holds
    // its own reference and goes on playing.
    EXPECT_EQ(manager()->getArmatureData("walker"), nullptr);
    ASSERT_NE(walker->getArmatureData(), nullptr);
    EXPECT_EQ(walker->getArmatureData()->name, "walker");

    attachGLView();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(walker);
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->setNextScene();
    walker->getAnimation()->play("walk");
    renderScene(scene);
    // The skin reaches right and up from the bone's pose, covering x 100 to 116 and y 60 to 76.
    // Two points inside it are red, and the points at x 98 and 118 lie just outside.
    EXPECT_PIXEL_NEAR(pixel(104, 64), kRed, 2) << "the skin at the bone's pose (100, 60)";
    EXPECT_PIXEL_NEAR(pixel(114, 74), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(98, 64), kClear, 2);
    EXPECT_PIXEL_NEAR(pixel(118, 64), kClear, 2);

    // Jumping while paused applies the pose at once: the world x is read without an update in
    // between.
    walker->getAnimation()->gotoAndPause(19);
    EXPECT_FLOAT_EQ(body->getWorldInfo()->x, 140.0f);
    walker->setPosition(0, 20);
    // Wipes the first picture, so red left over at (104, 64) cannot be mistaken for the skin still
    // being drawn there.
    engine::gl::clear(GL_COLOR_BUFFER_BIT);
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(144, 84), kRed, 2) << "the last keyframe moved the bone 40 right, the node 20 up";
    EXPECT_PIXEL_NEAR(pixel(104, 64), kClear, 2);
    DisplayManager* displays = body->getDisplayManager();
    // The point lies inside the moved skin, which now covers x 140 to 156 and y 80 to 96. The next
    // point has the right height but the old x, so it must miss.
    EXPECT_TRUE(displays->containPoint(145, 85)) << "hit tests follow the bone and the node";
    EXPECT_FALSE(displays->containPoint(105, 85));
}

TEST_F(ArmatureRuntimeTest, HostileColoursAndFrameIndicesAreClampedAndPlay) {
    // Channels and keyframe indices at the ends of int used to overflow inside Armature::create
    // (colour products) and while playing (index differences).
    const std::string text = R"({"armature_data":[{"name":"c","version":1.1,"bone_data":[
        {"name":"b","color":{"a":2147483647,"r":-2147483648,"g":99999,"b":128}}]}],
      "animation_data":[{"name":"c","mov_data":[{"name":"m","dr":10,"lp":true,"mov_bone_data":[{"name":"b",
        "frame_data":[{"fi":-2147483648,"color":{"a":-99999,"r":2147483647,"g":0,"b":0}},
                      {"fi":2147483647,"color":{"a":2147483647,"r":-2147483648,"g":255,"b":0}}]}]}]}]})";
    DataInfo info;
    DataReaderHelper::addDataFromJson(text, info);
    const BoneData* data = manager()->getArmatureData("c")->getBoneData("b");
    // Each channel is brought into 0 to 255: the largest int and 99999 become 255, the smallest
    // int becomes 0, and 128 passes unchanged.
    EXPECT_EQ(data->a, 255);
    EXPECT_EQ(data->r, 0);
    EXPECT_EQ(data->g, 255);
    EXPECT_EQ(data->b, 128);
    const MovementBoneData* track =
        manager()->getAnimationData("c")->getMovement("m")->getMovementBoneData("b");
    ASSERT_GE(track->frameList.size(), 2);
    // Indices are held within a thousand million either side of zero, so the difference between
    // two of them is at most 2000000000, which still fits an int.
    EXPECT_EQ(track->getFrameData(0)->frameIndex, -1000000000);
    EXPECT_EQ(track->getFrameData(1)->frameIndex, 1000000000);
    EXPECT_EQ(track->getFrameData(0)->a, 0);

    Armature* armature = Armature::create("c");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("m");
    // Three times the movement's length of ten, so the loop wraps several times with keys that lie
    // far outside the movement.
    step(armature, 30);
    armature->getAnimation()->gotoAndPlay(5);
    step(armature, 30);
}

TEST_F(ArmatureRuntimeTest, AnEasingThatGivesNaNHoldsTheBoneAtItsKey) {
    // A custom curve whose points are not numbers eases every fraction to NaN; the tween once
    // wrote it into the pose (and, cast to int, into the colour).
    registerArmature("eased", 0.2f, {{"bone", ""}});
    MovementData* movement = addMovement("eased", "m", 11, 0, false, "bone", {{0, 10.0f}, {10, 100.0f}});
    MovementBoneData* track = movement->getMovementBoneData("bone");
    for (int i = 0; i < 2; ++i) {
        FrameData* key = track->getFrameData(i);
        key->hasColorInfo = true;
        key->r = i == 0 ? 50 : 201;
    }
    FrameData* first = track->getFrameData(0);
    // The easing belongs to the key a step starts from, so setting it on the first key is enough
    // to affect the whole stretch up to frame 10.
    first->tweenEasing = static_cast<int>(engine::easing::EaseType::CUSTOM);
    // The parameters are a bare array without a length of its own, so the count has to match the
    // eight floats allocated below.
    first->easingParamCount = 8;
    first->easingParams = std::make_unique<float[]>(8);
    std::fill_n(first->easingParams.get(), 8, std::nanf(""));

    Armature* armature = Armature::create("eased");
    armature->getAnimation()->play("m");
    // Five of ten frames, where a working curve would have moved x off 10. A fraction that is not
    // a number has to leave both x and red at the first key's values.
    step(armature, 5);
    const FrameData* pose = armature->getBone("bone")->getTweenData();
    EXPECT_EQ(pose->x, 10.0f);
    EXPECT_EQ(pose->r, 50);
}

TEST_F(ArmatureRuntimeTest, AFiftyThousandBoneChainIsBuiltWithoutRecursion) {
    // Registered without bones; the loop below adds them through the borrowed pointer before the
    // armature is created.
    ArmatureData* armature = registerArmature("chain", 2.0f, {});
    constexpr int kBones = 50000;
    for (int i = 0; i < kBones; ++i) {
        BoneData* data = BoneData::create();
        data->name = "b" + std::to_string(i);
        // Each bone names the one before it, which makes a single chain with b0 as its root.
        // Following it by recursion would need a call depth of 50,000.
        data->parentName = i == 0 ? "" : "b" + std::to_string(i - 1);
        armature->addBoneData(data);
        data->release();
    }
    // More bones than an armature may have by default: the caller gives the document a larger budget.
    engine::DocumentLimits limits = kArmatureLimits;
    limits.maxNodes = 100000;
    // The larger budget applies while this object lives, so it has to be declared before create
    // and outlast it.
    engine::DocumentScope scope("Test", "chain", limits);
    ::testing::internal::CaptureStdout();
    Armature* chain = Armature::create("chain");
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getBoneDic().size(), static_cast<size_t>(kBones));
    // The whole output is compared, so the notice must appear once for the armature and not once
    // for each bone that was moved to the top.
    EXPECT_EQ(log, "Armature: bones of chain chained deeper than 256 levels become top bones\n");
    // Every bone lies at most 256 levels deep, so the walks over bones stay shallow.
    size_t deepest = 0;
    for (const auto& entry : chain->getBoneDic()) {
        size_t depth = 0;
        // The bone itself is counted, so a top bone has depth 1.
        for (Bone* bone = entry.second; bone; bone = bone->getParentBone())
            ++depth;
        deepest = std::max(deepest, depth);
    }
    // Exact equality shows that the limit is really reached and that the chain is not cut shorter
    // than it needs to be.
    EXPECT_EQ(deepest, 256u);
    step(chain, 2);
}

// Nested armature displays multiply what an armature builds: every armature (registered with
// bones, with none, or not registered at all), bone and display counts against the document's
// budget, and an armature that would pass it is refused before anything is built, in one line.
TEST_F(ArmatureRuntimeTest, NestedArmatureDisplaysStayWithinTheBudget) {
    // An armature of `bones` bones, each showing `displays` displays of `kind` named `shown`.
    auto add = [&](const std::string& name, int bones, int displays, DisplayType kind,
                   const std::string& shown) {
        ArmatureData* armature = registerArmature(name, 2.0f, {});
        for (int i = 0; i < bones; ++i) {
            BoneData* data = BoneData::create();
            data->name = "b" + std::to_string(i);
            for (int d = 0; d < displays; ++d) {
                // The two display classes need a cast to their common base, since the conditional
                // operator cannot find one by itself.
                DisplayData* display = kind == CS_DISPLAY_ARMATURE
                                           ? static_cast<DisplayData*>(ArmatureDisplayData::create())
                                           : static_cast<DisplayData*>(SpriteDisplayData::create());
                display->displayName = shown;
                data->addDisplayData(display);
                display->release();
            }
            armature->addBoneData(data);
            data->release();
        }
    };
    struct Case {
        const char* name;
        std::function<void()> registerData;
    };
    const Case cases[] = {
        // Eight armatures of eight bones, each bone showing the next: 8^7 armatures.
        {"registered",
         [&] {
             // Level 0 is "outer" and shows "outer1", and so on down to "outer7", which has bones
             // but no displays and so ends the nesting.
             for (int level = 0; level < 8; ++level)
                 add(level == 0 ? "outer" : "outer" + std::to_string(level), 8, level < 7 ? 1 : 0,
                     CS_DISPLAY_ARMATURE, "outer" + std::to_string(level + 1));
         }},
        // 10,000 armatures without bones.
        {"no bones",
         [&] {
             add("hollow", 0, 0, CS_DISPLAY_ARMATURE, "");
             // 100 bones with 100 displays each ask for 10,000 nested armatures, well over the
             // limit of 4096 although a nested one is empty.
             add("outer", 100, 100, CS_DISPLAY_ARMATURE, "hollow");
         }},
        // 10,000 armatures of a name nothing registered (each would log a line of its own).
        {"not registered", [&] { add("outer", 100, 100, CS_DISPLAY_ARMATURE, "ghost"); }},
        // 64 copies of an armature with 200 sprite displays: 12,800 skins.
        {"displays",
         [&] {
             // The total is what counts: "inner" alone, with one bone and 200 displays, would fit
             // the budget, but 64 copies of it do not.
             add("inner", 1, 200, CS_DISPLAY_SPRITE, "block.png");
             add("outer", 64, 1, CS_DISPLAY_ARMATURE, "inner");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case registers its own "outer", so the data of the case before has to go first.
        ArmatureDataManager::destroyInstance();
        c.registerData();
        ::testing::internal::CaptureStdout();
        Armature* outer = Armature::create("outer");
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(outer, nullptr);
        // Comparing the complete output also proves that nothing was logged for the nested names,
        // as would happen if building had begun before the refusal.
        EXPECT_EQ(
            log,
            "Armature: outer refused: with its nested armatures it builds over 4096 armatures, bones and "
            "displays\n");
        drainPool();
    }
    // A small nesting still builds: 8 bones showing 8 armatures of 8 bones.
    ArmatureDataManager::destroyInstance();
    // Counted in full this is 1 armature, 8 bones and 8 displays, plus 8 leaves of 1 + 8: 89 in
    // all, far below the limit.
    add("leaf", 8, 0, CS_DISPLAY_SPRITE, "");
    add("small", 8, 1, CS_DISPLAY_ARMATURE, "leaf");
    Armature* small = Armature::create("small");
    ASSERT_NE(small, nullptr);
    // The last bone is the one looked at, as it would be the first to go without its display if
    // building stopped part way.
    DecorativeDisplay* shown = small->getBone("b7")->getDisplayManager()->getDecorativeDisplayByIndex(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(dynamic_cast<Armature*>(shown->getDisplay()), nullptr);
}

TEST_F(ArmatureRuntimeTest, FrameEventListenersMayRemoveBonesOrReinitialiseTheArmature) {
    for (bool reinit : {false, true}) {
        registerArmature("ev", 2.0f, {{"a", ""}, {"b", ""}});
        // The same event name sits at frame 5 on both bones, so one update queues two events and
        // the listener runs while the second is still waiting.
        addMovement("ev", "m", 20, 0, true, "a", {Key(0), Key(5, 0, 0, 0, 0, "hit"), Key(20)});
        MovementBoneData* second = MovementBoneData::create();
        second->name = "b";
        // addMovement builds a movement with a single track, so the second bone's track is put
        // together here with the same key positions and attached to the same movement.
        for (int index : {0, 5, 20}) {
            FrameData* frame = FrameData::create();
            frame->frameIndex = index;
            frame->eventName = index == 5 ? "hit" : "";
            second->addFrameData(frame);
            frame->release();
        }
        manager()->getAnimationData("ev")->getMovement("m")->addMovementBoneData(second);
        second->release();

        Armature* armature = Armature::create("ev");
        ASSERT_NE(armature, nullptr);
        // The pool is drained while the armature is still in use, so the test holds a reference of
        // its own.
        armature->retain();
        std::vector<std::string> heard;
        armature->getAnimation()->setFrameEventCallFunc([&](Bone* bone, const std::string& name, int, int) {
            // Recorded first, because the code below may remove bones or replace the animation
            // that is making this call.
            heard.push_back(bone->getName() + ":" + name);
            if (reinit) {
                armature->init("ev");  // replaces the animation that is draining its queue
            } else {
                for (const char* other : {"a", "b"})
                    if (bone->getName() != other && armature->getBone(other))
                        armature->removeBone(armature->getBone(other), true);
            }
        });
        armature->getAnimation()->play("m");
        drainPool();
        // Ten updates pass frame 5, where both events fall due. Whichever is delivered first must
        // prevent the other: its bone is gone, or the animation that queued it has been replaced.
        step(armature, 10);
        EXPECT_EQ(heard.size(), 1u) << "reinit " << reinit << ": the other bone's event is dropped";
        // Shows that the armature can still be updated after the change made from inside the
        // callback.
        step(armature, 10);
        armature->release();
        drainPool();
        // The second pass registers "ev" again, so the first pass's data, with its extra track,
        // must be gone by then.
        ArmatureDataManager::destroyInstance();
    }
}

}  // namespace
