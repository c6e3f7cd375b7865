/*
 * Checks the armature data layer, from single data objects and pose maths up to whole files. The
 * first tests fill objects by hand and compare fields; the later ones give XML, JSON or binary
 * input to the readers, which register what they decode in the shared manager, and then look the
 * results up by name. Binary input comes from a BinaryValue tree serialised by
 * writeBinaryDocument, and some tests patch its bytes afterwards. Because the manager outlives a
 * single load, tests that load the same names in several rounds reset it between them. Expected
 * values for hero.xml and hero.json follow those fixtures and must change with them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "BinaryDocumentWriter.h"
#include "engine/layouts/armature/ArmatureBinaryDocument.h"
#include "engine/layouts/armature/ArmatureData.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/layouts/armature/TransformHelp.h"

using namespace authoring;

namespace {

// Absolute tolerance for values that pass through trigonometry or an added turn; values that are
// only copied or scaled use the exact or FLOAT_EQ checks instead.
constexpr float kTolerance = 1e-4f;

// Owns one reference of a freshly created data object.
template <typename T>
struct Owned {
    // The reference that create() hands out is the one the destructor releases. An Owned must not
    // be copied, since both copies would release the same object.
    T* object = T::create();
    ~Owned() { object->release(); }
    T* operator->() const { return object; }
    T* get() const { return object; }
};

// Walks animation, movement, bone track and keyframe, and gives null as soon as one step is
// missing, so callers need a single null check. The index is the position in the track's list, not
// the frame number: in the hero walk, position 1 of "body" has frameIndex 5.
FrameData* frameOf(const AnimationData* animation, const char* movement, const char* bone, int index) {
    if (!animation || !animation->getMovement(movement))
        return nullptr;
    const MovementBoneData* track = animation->getMovement(movement)->getMovementBoneData(bone);
    return track ? track->getFrameData(index) : nullptr;
}

}  // namespace

TEST(ArmatureDataModel, DefaultsMatchAFreshPose) {
    Owned<BaseData> pose;
    EXPECT_EQ(pose->scaleX, 1.0f);
    EXPECT_FALSE(pose->hasColorInfo);
    EXPECT_EQ(pose->getColor().a, 255);
    Owned<FrameData> frame;
    EXPECT_EQ(frame->duration, 1);
    EXPECT_TRUE(frame->tweenFrame);
    EXPECT_EQ(frame->blendFunc.src, 1u);
    // 771 is 0x303, the same destination value the XML test expects on the third "body" keyframe.
    EXPECT_EQ(frame->blendFunc.dst, 771u);
    Owned<MovementData> movement;
    EXPECT_TRUE(movement->loop);
    Owned<TextureData> texture;
    EXPECT_EQ(texture->pivotX, 0.5f);
    // The component is stored wider than a byte, so 300 is kept in the pose and cut only by
    // getColor(): 300 - 256 = 44.
    pose->r = 300;
    EXPECT_EQ(pose->getColor().r, 44) << "colour components keep their low byte";
}

// subtract(from, to, limit) writes the step from one pose to the other into the object it is
// called on. With the limit on, a skew step beyond half a turn is brought back by one turn, and
// tweenRotate then adds whole turns.
TEST(ArmatureDataModel, SubtractLimitsSkewsAndAddsWholeTurns) {
    struct Case {
        float skew;
        bool limit;
        float tweenRotate;
        float expectedX;
    };
    const float twoPi = 6.2831855f;
    // Since "from" keeps its default skew, the step equals c.skew before limiting. 4.0 lies above
    // pi and becomes -2.283, and -4.0 becomes 2.283. 10.0 loses just one turn and stays at 3.7168,
    // still above pi, so the limit is a single correction and not a full wrap. In the last row the
    // turn removed by the limit is put back by tweenRotate.
    for (const Case& c : std::vector<Case>{{4.0f, true, 0.0f, 4.0f - twoPi},
                                           {4.0f, false, 0.0f, 4.0f},
                                           {10.0f, true, 0.0f, 3.7168f},
                                           {-4.0f, true, 0.0f, -4.0f + twoPi},
                                           {4.0f, true, 1.0f, 4.0f - twoPi + twoPi}}) {
        Owned<BaseData> from, to, difference;
        to->skewX = c.skew;
        to->skewY = c.skew;
        to->tweenRotate = c.tweenRotate;
        difference->subtract(from.get(), to.get(), c.limit);
        EXPECT_NEAR(difference->skewX, c.expectedX, 1e-3f) << c.skew << " limit " << c.limit;
        // tweenRotate turns the two skews in opposite directions: skewX gains a turn and skewY
        // loses one, so they end two turns apart. For the last row skewX is 4.0 and skewY is 4.0 -
        // 12.566 = -8.566.
        EXPECT_NEAR(difference->skewY, c.expectedX - 2 * c.tweenRotate * twoPi, 1e-3f) << c.skew;
    }
    Owned<BaseData> from, to, difference;
    difference->subtract(from.get(), to.get(), true);
    EXPECT_EQ(difference->a, 0) << "no colour on either side gives a zero colour step";
    EXPECT_FALSE(difference->hasColorInfo);
    // Colour on one side is enough for a colour step. The side without it counts with its default
    // of 255, so red gives 55 - 255 = -200. The same result object is used again, so subtract must
    // overwrite the zero step left by the call before.
    to->hasColorInfo = true;
    to->r = 55;
    difference->subtract(from.get(), to.get(), true);
    EXPECT_TRUE(difference->hasColorInfo);
    EXPECT_EQ(difference->r, -200);
}

// copy() takes the timing and easing of a keyframe but leaves out its place in the track and its
// event, so frameIndex and eventName keep the defaults of the target.
TEST(ArmatureDataModel, FrameCopyOwnsItsEasingAndKeepsItsIndex) {
    Owned<FrameData> source, copy;
    source->easingParamCount = 2;
    source->easingParams.reset(new float[2]{0.25f, 0.75f});
    source->frameIndex = 9;
    source->duration = 4;
    source->eventName = "hit";
    copy->copy(source.get());
    // Changed after the copy on purpose: if both frames shared one array, the copy would now read
    // 0 instead of 0.75.
    source->easingParams[1] = 0.0f;
    ASSERT_EQ(copy->easingParamCount, 2);
    EXPECT_EQ(copy->easingParams[1], 0.75f);
    EXPECT_EQ(copy->duration, 4);
    EXPECT_EQ(copy->frameIndex, 0);
    EXPECT_EQ(copy->eventName, "");
    // Only the count is cleared and the source still holds its array, so the count decides what is
    // copied. The target must also drop the array it got from the first copy.
    source->easingParamCount = 0;
    copy->copy(source.get());
    EXPECT_EQ(copy->easingParams, nullptr);
}

// Lookup by name gives the last movement added, while movementNames gets one entry per call. Code
// that walks the names can therefore meet the same movement twice.
TEST(ArmatureDataModel, ReplacedMovementIsListedTwice) {
    Owned<AnimationData> animation;
    Owned<MovementData> first, second;
    first->name = second->name = "walk";
    animation->addMovement(first.get());
    animation->addMovement(second.get());
    EXPECT_EQ(animation->getMovement("walk"), second.get());
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "walk"}));
}

// Converts poses to matrices and back, in the affine and the 4x4 form, then checks the operations
// that relate a child pose to its parent.
TEST(ArmatureTransforms, MatricesAndPosesRoundTrip) {
    BaseData pose;
    pose.scaleX = 2.0f;
    pose.scaleY = 3.0f;
    pose.x = 5.0f;
    pose.y = 7.0f;
    engine::AffineTransform matrix;
    nodeToMatrix(pose, matrix);
    EXPECT_FLOAT_EQ(matrix.a, 2.0f);
    EXPECT_NEAR(matrix.b, 0.0f, kTolerance);
    EXPECT_FLOAT_EQ(matrix.d, 3.0f);
    EXPECT_FLOAT_EQ(matrix.tx, 5.0f);
    BaseData back;
    matrixToNode(matrix, back);
    EXPECT_NEAR(back.skewX, 0.0f, kTolerance);
    EXPECT_FLOAT_EQ(back.scaleY, 3.0f);
    EXPECT_FLOAT_EQ(back.y, 7.0f);

    // A rotation by theta reads as skews (-theta, theta) and converts back, in both matrix forms.
    const float theta = 0.7f;
    // In the 4x4 form, elements 0, 1, 4 and 5 hold the two-dimensional part, column by column:
    // (cos, sin) first, then (-sin, cos). These are the four elements compared after the way back.
    engine::Mat4 rotation;
    rotation.m[0] = std::cos(theta);
    rotation.m[1] = std::sin(theta);
    rotation.m[4] = -std::sin(theta);
    rotation.m[5] = std::cos(theta);
    BaseData rotated;
    matrixToNode(rotation, rotated);
    EXPECT_NEAR(rotated.skewX, -theta, kTolerance);
    EXPECT_NEAR(rotated.skewY, theta, kTolerance);
    EXPECT_NEAR(rotated.scaleX, 1.0f, kTolerance);
    engine::Mat4 again;
    nodeToMatrix(rotated, again);
    for (int i : {0, 1, 4, 5})
        EXPECT_NEAR(again.m[i], rotation.m[i], kTolerance) << "element " << i;

    BaseData child;
    child.x = 30.0f;
    BaseData parent;
    parent.x = 10.0f;
    parent.skewX = -1.5707964f;
    parent.skewY = 1.5707964f;  // a quarter turn
    // The child is rewritten in the parent's space. Its offset from the parent is (30 - 10, 0) =
    // (20, 0), and undoing the parent's quarter turn carries that to (0, -20).
    transformFromParent(child, parent);
    EXPECT_NEAR(child.x, 0.0f, kTolerance);
    EXPECT_NEAR(child.y, -20.0f, kTolerance);

    BaseData target = pose;
    // nodeConcat has to undo nodeSub with the same parent, so x comes back to 5 and skewY to its
    // starting value.
    nodeSub(target, parent);
    nodeConcat(target, parent);
    EXPECT_FLOAT_EQ(target.x, pose.x);
    EXPECT_FLOAT_EQ(target.skewY, pose.skewY);
}

// Loads the XML fixture before each test, so the test bodies start from a registered "hero" and
// only look things up.
class ArmatureXmlTest : public test::ArmatureFilesTest {
  protected:
    // The base SetUp runs first because write() and manager() belong to that fixture. A fatal
    // assertion here keeps the test body from running, so the tests may use animation_ without a
    // null check.
    void SetUp() override {
        ArmatureFilesTest::SetUp();
        // The upper-case extension is part of the test: the file must still go to the XML reader.
        // A file of a kind no reader decodes also reports success, so the check on animation_
        // below is what proves the data was read.
        path_ = write("anim/hero.XML", test::readFixture("hero.xml"));
        ASSERT_TRUE(manager()->addArmatureFile(path_));
        animation_ = manager()->getAnimationData("hero");
        ASSERT_NE(animation_, nullptr);
    }
    std::string path_;
    // Borrowed from the manager without a reference of its own, so it must not be used once the
    // file has been removed or the manager destroyed.
    AnimationData* animation_ = nullptr;
};

// Follows single XML attributes into the fields of keyframes, movements and tracks, including
// values that cannot be converted and fall back to a default.
TEST_F(ArmatureXmlTest, AttributesConvertToThePose) {
    FrameData* head = frameOf(animation_, "walk", "head", 0);
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->skewX, 1.5707963f, kTolerance);
    EXPECT_NEAR(head->skewY, -1.5707963f, kTolerance);
    EXPECT_FLOAT_EQ(head->y, -10.0f);
    EXPECT_EQ(head->tweenEasing, 0) << "a twE that is no integer keeps the default";
    EXPECT_EQ(head->eventName, "step");
    EXPECT_EQ(head->soundName, "tap");

    FrameData* first = frameOf(animation_, "walk", "body", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->blendFunc.src, 0x302u);
    EXPECT_EQ(first->blendFunc.dst, 1u);
    EXPECT_TRUE(first->hasColorInfo);
    EXPECT_EQ(first->a, 101);
    EXPECT_EQ(first->r, 100);
    EXPECT_EQ(first->b, 100);
    // These two keyframes and the "idle" movement below show easings that do parse, next to the
    // unreadable ones on "head" and "walk" that end as 0.
    EXPECT_EQ(frameOf(animation_, "walk", "body", 1)->tweenEasing, 3);
    EXPECT_EQ(frameOf(animation_, "walk", "body", 2)->tweenEasing, 5);
    EXPECT_EQ(frameOf(animation_, "walk", "body", 2)->blendFunc.dst, 0x303u);

    const MovementData* walk = animation_->getMovement("walk");
    EXPECT_EQ(walk->tweenEasing, 0) << "NaN easing";
    EXPECT_EQ(walk->durationTo, 6);
    EXPECT_TRUE(walk->loop);
    EXPECT_FALSE(animation_->getMovement("idle")->loop);
    EXPECT_EQ(animation_->getMovement("idle")->tweenEasing, 3);
    EXPECT_FLOAT_EQ(walk->getMovementBoneData("body")->delay, 2.0f);
    EXPECT_FLOAT_EQ(walk->getMovementBoneData("head")->delay, -0.5f);
}

// Checks what the reader works out for a whole track once its keyframes are read: start indices,
// total length, the rotation fix and the extra keyframe at the end.
TEST_F(ArmatureXmlTest, TrackTimingRotationFixAndClosingFrame) {
    const MovementBoneData* body = animation_->getMovement("walk")->getMovementBoneData("body");
    // Three keyframes come from durations and the fourth closes the track.
    ASSERT_EQ(body->frameList.size(), 4);
    std::vector<int> indices;
    for (const FrameData* frame : body->frameList)
        indices.push_back(frame->frameIndex);
    // Each start is the sum of the durations before it: 5, then 5 + 3 = 8, then 8 + 4 = 12. The
    // closing keyframe sits at 12, which is also the track's duration.
    EXPECT_EQ(indices, (std::vector<int>{0, 5, 8, 12}));
    EXPECT_FLOAT_EQ(body->duration, 12.0f);
    // 170 then -170 degrees: the earlier keyframe loses a turn, and the fix carries down.
    EXPECT_NEAR(body->getFrameData(1)->skewX, -3.3161256f, kTolerance);
    // The fix runs from the last keyframe to the first. 170 degrees is 2.967, more than pi away
    // from -2.967, so it becomes 2.967 - 6.283 = -3.316. Keyframe 0 is then more than pi away from
    // that new value and drops from 0 to -6.283. Run forwards, the fix would have compared 0 with
    // 2.967 and left keyframe 0 alone.
    EXPECT_NEAR(body->getFrameData(0)->skewX, -6.2831855f, kTolerance);
    // The closing keyframe repeats the pose of the last real one, so nothing turns between them.
    EXPECT_NEAR(body->getFrameData(3)->skewX, body->getFrameData(2)->skewX, kTolerance);
}

TEST_F(ArmatureXmlTest, ChildKeyframesBecomeRelativeToTheParentTrack) {
    FrameData* arm = frameOf(animation_, "walk", "arm", 0);
    ASSERT_NE(arm, nullptr);
    EXPECT_NEAR(arm->x, 10.0f, kTolerance) << "parent keyframe 0 sits at the origin";
    EXPECT_EQ(animation_->getMovement("walk")->getMovementBoneData("empty"), nullptr);
}

// Covers entries whose names or sizes lead nowhere: they are left out one by one, while the rest
// of the file still loads.
TEST_F(ArmatureXmlTest, OutsideDataThatNamesNothingIsRefused) {
    EXPECT_EQ(manager()->getAnimationData("ghost"), nullptr) << "its armature is not registered";
    const MovementData* walk = animation_->getMovement("walk");
    EXPECT_EQ(walk->getMovementBoneData("tail"), nullptr) << "the armature has no such bone";
    EXPECT_EQ(walk->getMovementBoneData("head")->frameList.size(), 2) << "the first track of a bone holds";
    EXPECT_EQ(manager()->getArmatureData("hero")->boneDataMap.size(), 3u) << "a nameless bone is refused";
    EXPECT_EQ(manager()->getTextureData("flat.png"), nullptr) << "no height gives no finite pivot";

    const TextureData* body = manager()->getTextureData("body.png");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(body->pivotY, 0.8f);
    ASSERT_EQ(body->contourDataList.size(), 1);
    EXPECT_EQ(body->contourDataList.at(0)->vertexList[1], engine::Vec2(10.0f, -5.0f));

    const BoneData* arm = manager()->getArmatureData("hero")->getBoneData("arm");
    ASSERT_EQ(arm->displayDataList.size(), 2);
    EXPECT_EQ(arm->getDisplayData(1)->displayType, CS_DISPLAY_ARMATURE);
    // The list holds two displays, so position 2 is one past the end and must give null rather
    // than read beyond it.
    EXPECT_EQ(arm->getDisplayData(2), nullptr);
}

// From tool version 2.0 the pose comes from the engine_ attributes. The frame carries both x and
// engine_x with different values, so reading the wrong one would give 99 instead of 7.
TEST_F(ArmatureXmlTest, ToolVersionTwoReadsTheEngineAttributes) {
    std::string text =
        "<s version=\"2.0\"><armatures><armature name=\"v2\"><b name=\"b\"/></armature></armatures>"
        "<animations><animation name=\"v2\"><mov name=\"m\"><b name=\"b\">"
        "<f x=\"99\" engine_x=\"7\" dr=\"1\"/></b></mov></animation></animations></s>";
    DataInfo info;
    info.filename = "v2.xml";
    // Goes straight to the reader with text in memory, so no file is involved. The "hero" data
    // from SetUp stays registered beside "v2".
    DataReaderHelper::addDataFromXml(text, info);
    FrameData* frame = frameOf(manager()->getAnimationData("v2"), "m", "b", 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->x, 7.0f);
}

// Loads nothing up front, unlike the XML fixture, so each test decides what the manager holds; the
// test of unreadable text relies on it being empty.
class ArmatureJsonTest : public test::ArmatureFilesTest {};

// Loads an early-version file with a content scale of 0.5 and checks which values are scaled,
// which defaults apply and how the track is completed.
TEST_F(ArmatureJsonTest, EarlyVersionKeysScaleAndOrder) {
    std::string text = test::readFixture("hero.json");
    // The file goes two folders deep so that paths can be checked: a particle display resolves
    // beside the file, and sheet names that climb out of the folder are dropped.
    ASSERT_TRUE(manager()->addArmatureFile(write("a/b/hero.json", "\xEF\xBB\xBF" + text)));
    const ArmatureData* armature = manager()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr) << "a byte-order mark is skipped";
    const BoneData* body = armature->getBoneData("body");
    EXPECT_FLOAT_EQ(body->x, 10.0f) << "content scale 0.5";
    EXPECT_FLOAT_EQ(body->scaleY, 2.0f);
    EXPECT_FALSE(body->hasColorInfo);
    // getDisplayData returns the base type; the cast yields null if the reader built some other
    // kind of display, and skinData is reached only after that check.
    const auto* sprite = dynamic_cast<const SpriteDisplayData*>(body->getDisplayData(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->skinData.x, 2.0f);
    EXPECT_FLOAT_EQ(sprite->skinData.skewX, 1.0f) << "a JSON skin's missing kX reads 1";
    EXPECT_FLOAT_EQ(sprite->skinData.skewY, 0.25f);
    EXPECT_EQ(body->getDisplayData(2)->displayName, root_ + "/a/b/spark.plist") << "beside the file";
    EXPECT_EQ(armature->getBoneData("arm")->getDisplayData(0)->displayType, 7);

    const AnimationData* animation = manager()->getAnimationData("hero");
    const MovementData* walk = animation->getMovement("walk");
    EXPECT_FLOAT_EQ(walk->scale, 2.0f);
    EXPECT_FALSE(walk->loop);
    // The JSON reader takes sc only when dr is present and otherwise keeps a scale of 1. The
    // binary reader differs: its "walk" has sc and no dr, and still reads 2.
    EXPECT_FLOAT_EQ(animation->getMovement("wave")->scale, 1.0f) << "sc without dr";
    const MovementBoneData* track = walk->getMovementBoneData("body");
    // Two keyframes lasting 4 and 6 frames start at 0 and 4, and the closing one is added at 10,
    // which becomes the track's duration.
    ASSERT_EQ(track->frameList.size(), 3);
    EXPECT_EQ(track->getFrameData(1)->frameIndex, 4);
    EXPECT_EQ(track->getFrameData(2)->frameIndex, 10);
    EXPECT_FLOAT_EQ(track->duration, 10.0f);
    EXPECT_NEAR(track->getFrameData(0)->skewX, 3.0f - 6.2831855f, kTolerance) << "rotation fix below 1.0";
    EXPECT_FLOAT_EQ(track->getFrameData(0)->x, 5.0f);
    // Must stop the test on failure, because the next line reads the fourth easing value straight
    // from the array.
    ASSERT_EQ(track->getFrameData(0)->easingParamCount, 4);
    EXPECT_FLOAT_EQ(track->getFrameData(0)->easingParams[3], 1.0f);
    EXPECT_EQ(track->getFrameData(0)->blendFunc.src, 770u);
    EXPECT_FALSE(track->getFrameData(1)->tweenFrame);

    const TextureData* texture = manager()->getTextureData("body.png");
    EXPECT_FLOAT_EQ(texture->width, 64.0f) << "sizes are not scaled";
    const auto& vertices = texture->contourDataList.at(0)->vertexList;
    // Contour points are kept in reverse of the file's order; the binary test shows the same with
    // a document that lists (1, 2) first.
    EXPECT_EQ(vertices, (std::vector<engine::Vec2>{{5, 6}, {3, 4}, {1, 2}}));
    EXPECT_TRUE(manager()->getFileRecord(root_ + "/a/b/hero.json")->plistFiles.empty())
        << "sheet names leading out of the folder are refused";
}

// Covers what changes with the data version: start indices come from fi, colour is a named member,
// and both the closing keyframe and the rotation fix are gone.
TEST_F(ArmatureJsonTest, LaterVersionsReadFrameIndicesAndColour) {
    std::string text = R"({"armature_data":[{"name":"c","version":1.1,"bone_data":[
        {"name":"b","color":{"a":10,"r":20}}]}],
      "animation_data":[{"name":"c","mov_data":[{"name":"m","mov_bone_data":[{"name":"b","frame_data":[
        {"fi":3,"dr":9,"kX":3.0},{"fi":7,"kX":-3.0}]}]}]}]})";
    DataInfo info;
    DataReaderHelper::addDataFromJson(text, info);
    const BoneData* bone = manager()->getArmatureData("c")->getBoneData("b");
    EXPECT_TRUE(bone->hasColorInfo);
    EXPECT_EQ(bone->a, 10);
    // The colour object gives only a and r, so g keeps its default of 255.
    EXPECT_EQ(bone->g, 255);
    const MovementBoneData* track =
        manager()->getAnimationData("c")->getMovement("m")->getMovementBoneData("b");
    ASSERT_EQ(track->frameList.size(), 2) << "no closing keyframe from 0.3 on";
    EXPECT_EQ(track->getFrameData(0)->frameIndex, 3);
    // The frame has both fi and dr; with fi in use, dr = 9 is ignored and the duration stays at
    // its default of 1.
    EXPECT_EQ(track->getFrameData(0)->duration, 1);
    // The skews 3.0 and -3.0 are 6.0 apart, more than pi, so with the fix this would read -3.283.
    EXPECT_FLOAT_EQ(track->getFrameData(0)->skewX, 3.0f) << "no rotation fix from 1.0 on";
}

TEST_F(ArmatureJsonTest, TextThatIsNoJsonRegistersNothing) {
    DataInfo info;
    // In turn: no text, an unclosed object, a root that is an array, a byte-order mark cut after
    // two bytes, and valid JSON whose armature_data is an object where a list is expected.
    for (const char* text : {"", "{", "[1,2]", "\xEF\xBB", R"({"armature_data":{"name":"x"}})"})
        DataReaderHelper::addDataFromJson(text, info);
    EXPECT_TRUE(manager()->getArmatureDatas().empty());
}

// Names a file gives (its own, and those of its armatures, bones, movements and textures) reach
// log lines escaped: a newline in one cannot start a made-up line.
TEST_F(ArmatureJsonTest, NamesFromFilesAreLoggedEscaped) {
    // In XML the newline must be written as a character reference, which the parser turns into a
    // real one. The file name below reaches the log without a parser, so it holds the newline
    // itself.
    const std::string forged = "x&#10;Armature: forged";
    DataInfo info;
    info.filename = "x\nArmature: forged";
    ::testing::internal::CaptureStdout();
    // Three inputs that fail as a whole, so that each reader reports the file name: JSON with an
    // array root, XML cut after its first character, and 80 zero bytes, fewer than the 88 of a
    // binary header.
    DataReaderHelper::addDataFromJson("[1]", info);
    DataReaderHelper::addDataFromXml("<", info);
    const std::vector<uint8_t> junk(80, 0);
    DataReaderHelper::addDataFromBinary(junk.data(), junk.size(), info);
    // This XML parses, but its parts are nameless, empty or lack sizes, which makes the reader log
    // the names of the armature, animation, movement, bone and texture.
    DataReaderHelper::addDataFromXml("<s><armatures><armature name=\"" + forged +
                                         "\"><b/></armature></armatures>"
                                         "<animations><animation name=\"" +
                                         forged + "\"><mov/><mov name=\"" + forged + "\"><b/><b name=\"" +
                                         forged + "\"/></mov></animation><animation name=\"" + forged +
                                         "-none\"/></animations>"
                                         "<TextureAtlas><SubTexture name=\"" +
                                         forged + "\"/></TextureAtlas></s>",
                                     info);
    // Capturing ends before the checks, so that their own failure messages are not swallowed.
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("\nArmature: forged"), std::string::npos) << log;
    size_t escaped = 0;
    // Searches for the escaped form, where the newline appears as the four characters \x0a. Moving
    // on by one character from each hit counts them all.
    for (size_t at = log.find("x\\x0aArmature: forged"); at != std::string::npos;
         at = log.find("x\\x0aArmature: forged", at + 1))
        ++escaped;
    // A lower bound, so additional log lines do not break the test, while a message that stops
    // naming its source does.
    EXPECT_GE(escaped, 9u) << log;
}

namespace {

using test::BinaryValue;

// Builds the "hero" document for the binary tests. The order of members matters as much as their
// keys, because the binary reader takes some values by position; moving a member can change what
// is read.
BinaryValue binaryHero() {
    BinaryValue sprite = BinaryValue::object(
        "", {BinaryValue::string("name", "body.png"), BinaryValue::number("displayType", "0"),
             BinaryValue::array("skin_data", {BinaryValue::object("", {BinaryValue::number("x", "4"),
                                                                       BinaryValue::number("cX", "2")})})});
    // Two displays that must be dropped: this one has only two members, and the next has three but
    // no displayType.
    BinaryValue shortSprite = BinaryValue::object(
        "", {BinaryValue::string("name", "x.png"), BinaryValue::number("displayType", "0")});
    BinaryValue untyped =
        BinaryValue::object("", {BinaryValue::string("name", "y.png"), BinaryValue::number("z", "0")});
    // The colour has to stay first: for this data version the reader takes it from member 0.
    BinaryValue bone = BinaryValue::object(
        "", {BinaryValue::object("color", {BinaryValue::number("a", "1"), BinaryValue::number("r", "2"),
                                           BinaryValue::number("g", "3"), BinaryValue::number("b", "4")}),
             BinaryValue::string("name", "body"), BinaryValue::number("x", "8"),
             BinaryValue::array("display_data", {sprite, shortSprite, untyped})});
    // Two members are called "name". The reader takes the one at position 2, so "ignored" must not
    // become the armature's name.
    BinaryValue armature = BinaryValue::object(
        "", {BinaryValue::string("name", "ignored"), BinaryValue::number("version", "0.2"),
             BinaryValue::string("name", "hero"), BinaryValue::array("bone_data", {bone})});
    BinaryValue shortArmature =
        BinaryValue::object("", {BinaryValue::string("name", "x"), BinaryValue::number("version", "1")});
    // The lambda is called on the spot, so frame is the finished value with dr 4 and kX 3. The
    // skew of the next keyframe, -3, lies more than pi away and sets off the rotation fix.
    BinaryValue frame = [](const char* dr, const char* kX) {
        return BinaryValue::object("", {BinaryValue::number("dr", dr), BinaryValue::number("kX", kX),
                                        BinaryValue{"tweenFrame", BinaryValue::False, "0", {}},
                                        BinaryValue::array("twEP", {BinaryValue::number("", "0.5")})});
    }("4", "3");
    BinaryValue frame2 =
        BinaryValue::object("", {BinaryValue::number("dr", "6"), BinaryValue::number("kX", "-3")});
    BinaryValue movement = BinaryValue::object(
        "",
        {BinaryValue::string("name", "walk"), BinaryValue::number("sc", "2"),
         BinaryValue{"lp", BinaryValue::True, "1", {}},
         BinaryValue::array("mov_bone_data",
                            {BinaryValue::object("", {BinaryValue::string("name", "body"),
                                                      BinaryValue::array("frame_data", {frame, frame2})})})});
    BinaryValue animation = BinaryValue::object(
        "", {BinaryValue::string("name", "hero"), BinaryValue::array("mov_data", {movement})});
    // The middle vertex has no y, so it must vanish from the contour instead of being read with a
    // made-up coordinate.
    BinaryValue texture = BinaryValue::object(
        "", {BinaryValue::string("name", "body.png"), BinaryValue::number("width", "64"),
             BinaryValue::array(
                 "contour_data",
                 {BinaryValue::object(
                     "", {BinaryValue::array(
                             "vertex", {BinaryValue::object("", {BinaryValue::number("x", "1"),
                                                                 BinaryValue::number("y", "2")}),
                                        BinaryValue::object("", {BinaryValue::number("x", "3")}),
                                        BinaryValue::object("", {BinaryValue::number("x", "5"),
                                                                 BinaryValue::number("y", "6")})})})})});
    // texture_data must stay at position 3, since the test with looping records fetches it by that
    // index.
    return BinaryValue::object("", {BinaryValue::number("content_scale", "0.5"),
                                    BinaryValue::array("armature_data", {armature, shortArmature}),
                                    BinaryValue::array("animation_data", {animation}),
                                    BinaryValue::array("texture_data", {texture})});
}

}  // namespace

class ArmatureBinaryTest : public test::ArmatureFilesTest {};

// Runs the same checks on the stored and the compressed body, which must decode to the same data.
TEST_F(ArmatureBinaryTest, DocumentKeysAndPositions) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed body" : "stored body");
        // Starts each round with an empty manager, so that the second cannot pass on data
        // registered by the first.
        authoring::ArmatureDataManager::destroyInstance();
        std::vector<uint8_t> bytes = test::writeBinaryDocument(binaryHero(), compressed);
        std::string path = write("hero.csb", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(manager()->addArmatureFile(path));

        const ArmatureData* armature = manager()->getArmatureData("hero");
        ASSERT_NE(armature, nullptr) << "member 2 is the name";
        EXPECT_EQ(manager()->getArmatureData("x"), nullptr) << "an armature of two members is refused";
        EXPECT_FLOAT_EQ(armature->dataVersion, 0.2f);
        const BoneData* bone = armature->getBoneData("body");
        ASSERT_NE(bone, nullptr);
        // The document stores 8 and the content scale is 0.5, hence 4. The skin's x goes from 4 to
        // 2 in the same way, while its scale cX stays 2.
        EXPECT_FLOAT_EQ(bone->x, 4.0f);
        EXPECT_TRUE(bone->hasColorInfo) << "below 1.1 member 0 holds the colour";
        EXPECT_EQ(bone->g, 3);
        ASSERT_EQ(bone->displayDataList.size(), 1) << "short and untyped displays are dropped";
        const auto* sprite = dynamic_cast<const SpriteDisplayData*>(bone->getDisplayData(0));
        EXPECT_FLOAT_EQ(sprite->skinData.x, 2.0f);
        EXPECT_FLOAT_EQ(sprite->skinData.scaleX, 2.0f);
        EXPECT_FLOAT_EQ(sprite->skinData.skewX, 0.0f) << "a binary skin's missing kX reads 0";

        const MovementData* walk = manager()->getAnimationData("hero")->getMovement("walk");
        EXPECT_FLOAT_EQ(walk->scale, 2.0f) << "binary reads sc without dr";
        const MovementBoneData* track = walk->getMovementBoneData("body");
        ASSERT_EQ(track->frameList.size(), 3);
        EXPECT_EQ(track->getFrameData(1)->frameIndex, 4);
        EXPECT_EQ(track->getFrameData(2)->frameIndex, 10);
        EXPECT_FALSE(track->getFrameData(0)->tweenFrame);
        EXPECT_EQ(track->getFrameData(0)->easingParamCount, 1);
        // 3 and -3 are 6 apart, more than pi, so the earlier keyframe loses a turn and reads
        // -3.283.
        EXPECT_NEAR(track->getFrameData(0)->skewX, 3.0f - 6.2831855f, kTolerance);

        const TextureData* texture = manager()->getTextureData("body.png");
        EXPECT_FLOAT_EQ(texture->pivotX, 0.5f) << "binary keeps the default pivot";
        EXPECT_EQ(texture->contourDataList.at(0)->vertexList, (std::vector<engine::Vec2>{{5, 6}, {1, 2}}))
            << "reversed, the vertex without y skipped";
        // Both rounds use the same path, and a path already loaded is not read again until it is
        // removed.
        manager()->removeArmatureFile(path);
    }
}

// Gives the reader damaged copies of a good document, then checks through ArmatureBinaryDocument
// how single values are interpreted.
TEST_F(ArmatureBinaryTest, DamagedDocumentsReadNothing) {
    std::vector<uint8_t> good = test::writeBinaryDocument(binaryHero(), true);
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(good.begin(), good.begin() + 40);  // short header
    damaged.emplace_back(good.begin(), good.end() - 10);    // compressed body cut
    std::vector<uint8_t> huge = good;
    // The body size is a little-endian number at byte 64, so byte 67 is its highest: the header
    // now claims at least 0x7f000000 bytes, about 2.1 billion.
    huge[67] = 0x7f;  // body size far beyond the cap
    damaged.push_back(huge);
    std::vector<uint8_t> wildTable = test::writeBinaryDocument(binaryHero(), false);
    wildTable[80] = 0xf0;  // node table far outside the body
    damaged.push_back(wildTable);
    for (const auto& bytes : damaged) {
        DataInfo info;
        DataReaderHelper::addDataFromBinary(bytes.data(), bytes.size(), info);
    }
    // One check after the loop is enough, since data from any of the inputs would still be
    // registered.
    EXPECT_TRUE(manager()->getArmatureDatas().empty());

    ArmatureBinaryDocument document;
    std::vector<uint8_t> stored = test::writeBinaryDocument(
        BinaryValue::object("", {BinaryValue::string("s", "null"), BinaryValue::number("n", "null"),
                                 BinaryValue{"f", BinaryValue::True, "0.5", {}}}));
    ASSERT_TRUE(document.load(stored.data(), stored.size()));
    ArmatureBinaryNode root, child;
    ASSERT_TRUE(document.getRoot(root));
    ASSERT_TRUE(document.getChild(root, 0, child));
    EXPECT_EQ(document.getValue(child), "") << "a string stored as null reads empty";
    ASSERT_TRUE(document.getChild(root, 1, child));
    // Only strings treat the text "null" as empty; a number keeps it as written.
    EXPECT_EQ(document.getValue(child), "null");
    ASSERT_TRUE(document.getChild(root, 2, child));
    // The record is stored with kind True, yet its text "0.5" makes it read as false, so the
    // stored kind alone does not settle a boolean.
    EXPECT_EQ(document.getType(child), ArmatureBinaryDocument::kFalse);
    // The root has three members, so position 3 is past the end and the call must fail.
    EXPECT_FALSE(document.getChild(root, 3, child));
}

// Records may share one text of the pool, as a value or as a record's name: each copy of it is
// charged to the file's budget (eight times the body's bytes and 1 MB), so 256 KB named by a
// hundred textures (a 2 KB file, compressed) is refused after a dozen copies, where it cost 50 MB;
// named by three it still loads.
TEST_F(ArmatureBinaryTest, SharedTextsAreChargedEachTimeTheyAreCopied) {
    // 262,144 bytes. The budget is then a little over 8 x 262,144 + 1,048,576 = 3,145,728 bytes,
    // so three copies fit and a hundred do not.
    const std::string longText(256u << 10, 'n');
    for (bool asName : {false, true}) {
        for (int textures : {3, 100}) {
            SCOPED_TRACE(::testing::Message()
                         << textures << (asName ? " records named" : " values") << " by one text");
            // Without this, the round with 100 textures would find the names left by the round
            // with three and seem to have loaded.
            authoring::ArmatureDataManager::destroyInstance();
            std::vector<BinaryValue> list;
            for (int i = 0; i < textures; ++i) {
                // A texture's record: its name as a value, or a record whose name is the long text.
                const std::string name = asName ? "t" + std::to_string(i) : longText;
                std::vector<BinaryValue> members = {BinaryValue::string("name", name)};
                if (asName)
                    members.push_back(BinaryValue::number(longText, "1"));
                list.push_back(BinaryValue::object("", members));
            }
            // The last argument makes equal texts share one place in the pool. Without it every
            // record would bring its own copy, and the budget would grow along with the body.
            const std::vector<uint8_t> bytes = test::writeBinaryDocument(
                BinaryValue::object("", {BinaryValue::array("texture_data", list)}), true, true);
            // One run of a single letter compresses to very little, so a small file stands for a
            // large amount of text.
            EXPECT_LT(bytes.size(), 8000u);
            DataInfo info;
            info.filename = "shared.csb";
            DataReaderHelper::addDataFromBinary(bytes.data(), bytes.size(), info);
            // Covers both outcomes in one line: the texture must be found with three records and
            // be missing with a hundred.
            EXPECT_EQ(manager()->getTextureData(asName ? "t0" : longText) != nullptr, textures == 3);
        }
    }
}

// Records that point back at records already read (here the texture list's children are the root's
// own) refuse the whole document, where a copy would follow the loop to its budget.
TEST_F(ArmatureBinaryTest, RecordsReadTwiceRefuseTheDocument) {
    // Left uncompressed so that a record can be patched in place; in a compressed body the offsets
    // would not match the file's bytes.
    std::vector<uint8_t> bytes = test::writeBinaryDocument(binaryHero(), false);
    ArmatureBinaryDocument document;
    ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
    ArmatureBinaryNode root, textures;
    ASSERT_TRUE(document.getRoot(root));
    ASSERT_TRUE(document.getChild(root, 3, textures));
    ASSERT_EQ(document.getName(textures), "texture_data");
    // Bytes 12 to 15 of an array's record hold the body offset of its first child, and the body
    // starts right after the header.
    const size_t field = ArmatureBinaryDocument::kHeaderSize + textures.recordOffset + 12;
    // Writes the root's own child offset, lowest byte first as the format stores it. The list
    // still counts one child, which is now the root's first member, content_scale, a record
    // already read.
    for (int i = 0; i < 4; ++i)
        bytes[field + i] = static_cast<uint8_t>(root.childOffset >> (8 * i));

    DataInfo info;
    info.filename = "looping.csb";
    DataReaderHelper::addDataFromBinary(bytes.data(), bytes.size(), info);
    EXPECT_TRUE(manager()->getArmatureDatas().empty()) << "the armature before the loop is not kept either";
}

class ArmatureFileLoading : public test::ArmatureFilesTest {};

// Follows one file through loading, a repeated add, removal and loading again.
TEST_F(ArmatureFileLoading, EachFileReadOnceUntilRemoved) {
    std::string path = write("hero.xml", test::readFixture("hero.xml"));
    ASSERT_TRUE(manager()->addArmatureFile(path));
    ArmatureData* first = manager()->getArmatureData("hero");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(manager()->addArmatureFile(path));
    EXPECT_EQ(manager()->getArmatureData("hero"), first) << "the second add reads nothing";
    EXPECT_TRUE(manager()->isAutoLoadSpriteSheets());

    // Taken before the removal, because the manager drops its own reference there. The object then
    // lives until the release below and must not be touched after it.
    first->retain();  // a live armature's reference
    manager()->removeArmatureFile(path);
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager()->getTextureData("body.png"), nullptr);
    EXPECT_EQ(first->getBoneData("arm")->name, "arm") << "data in use outlives its file";
    first->release();

    ASSERT_TRUE(manager()->addArmatureFile(path));
    // Checks for presence only: the new object may land at the freed address, so comparing it with
    // the old pointer would prove nothing.
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr) << "a removed file is read again";
}

// Both files register "hero", and the one loaded last holds the name. Removing a file may take
// away only entries that are still its own.
TEST_F(ArmatureFileLoading, RemovingAFileKeepsALaterFilesData) {
    std::string older = write("old/hero.xml", test::readFixture("hero.xml"));
    std::string newer = write("new/hero.json", test::readFixture("hero.json"));
    ASSERT_TRUE(manager()->addArmatureFile(older));
    ASSERT_TRUE(manager()->addArmatureFile(newer));
    ArmatureData* later = manager()->getArmatureData("hero");
    manager()->removeArmatureFile(older);
    EXPECT_EQ(manager()->getArmatureData("hero"), later) << "the newer file registered the name since";
    manager()->removeArmatureFile(newer);
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
}

// A load that fails must leave no mark, or the later attempt would be taken for a repeat and
// skipped.
TEST_F(ArmatureFileLoading, FailedLoadIsReportedAndRetried) {
    std::string path = root_ + "/late/hero.xml";
    EXPECT_FALSE(manager()->addArmatureFile(path));
    EXPECT_FALSE(DataReaderHelper::getInstance()->isLoaded(path));
    // The file now appears at the very path that failed before, so the next add has to go back to
    // the disk.
    write("late/hero.xml", test::readFixture("hero.xml"));
    EXPECT_TRUE(manager()->addArmatureFile(path));
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);

    std::string other = write("x/hero.plist", "<plist/>");
    // Success means the file could be read, not that it gave any armature; callers that need data
    // have to look it up.
    EXPECT_TRUE(manager()->addArmatureFile(other)) << "read, nothing decoded";
    EXPECT_TRUE(DataReaderHelper::getInstance()->isLoaded(other));
}
