// The armature node reader: authoring XML converted to its options table, and armatures loaded
// from a layout that names an armature data file in the bundle folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/ArmatureNodeReader.h"
#include "tests/engine/layouts/LayoutTestSupport.h"

namespace engine::testing {

namespace {

using authoring::Armature;
using authoring::ArmatureNodeReader;

// Checks the armature node reader at three levels: the name it derives from a path, the options
// table it writes from XML, and the nodes a loaded layout ends up with. SetUp copies the walker
// fixture to anim/walker.json, so the layouts built here can name it by a relative path. The
// armature data manager is shared by whatever runs in the process, so it is destroyed before and
// after each test, and data registered by one test cannot satisfy the next.
class ArmatureReaderTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped())
            return;
        // Runs after the skip check, and before the file is written or a layout loaded, so each
        // test starts with no registered armature data and with the readers in place.
        authoring::ArmatureDataManager::destroyInstance();
        authoring::registerArmatureReaders();
        std::ifstream in(std::string(VELMORA_TEST_FIXTURES) + "/fixtures/walker.json");
        // The stream iterators copy the bytes as they are, whitespace included. A fixture that
        // cannot be opened yields an empty file rather than an error here.
        writeText("anim/walker.json", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    void TearDown() override {
        if (!IsSkipped()) {
            // Autoreleased nodes are let go while the manager they were built from still exists;
            // destroying the manager comes second.
            drainPool();
            authoring::ArmatureDataManager::destroyInstance();
        }
        LayoutTest::TearDown();
    }
    // The attributes and the path are pasted in unescaped, so callers pass text that is already
    // valid inside XML.
    static std::string armatureElement(const std::string& name, const std::string& attributes,
                                       const std::string& path = "anim/walker.json") {
        return "<AbstractNodeData ctype=\"ArmatureNodeObjectData\" Name=\"" + name + "\" " + attributes +
               "><FileData Type=\"Normal\" Path=\"" + path + "\"/></AbstractNodeData>";
    }
    Node* loadArmatures(const std::string& children) {
        return load("<ObjectData Name=\"root\"><Children>" + children + "</Children></ObjectData>");
    }
};

TEST_F(ArmatureReaderTest, ArmatureNamesComeFromTheFileName) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Both kinds of slash separate folders, and the extension is looked for after the last one:
    // the dot in "dir.old/hero" belongs to the folder and leaves "hero" whole.
    for (const Case& c :
         {Case{"anim/hero.ExportJson", "hero"}, Case{"hero", "hero"}, Case{"dir.old/hero", "hero"},
          Case{"a\\b\\knight.csb", "knight"}, Case{"x/y.z/w.json", "w"}})
        EXPECT_EQ(ArmatureNodeReader::armatureNameFromPath(c.path), c.name) << c.path;
}

TEST_F(ArmatureReaderTest, FlagsAreTrueOnlyForTheTextTrue) {
    struct Case {
        const char* attributes;
        bool loop;
        bool autoPlay;
        const char* movement;
    };
    // The comparison is case sensitive, so "true" reads as false just like an absent attribute.
    for (const Case& c :
         {Case{"IsLoop=\"True\" IsAutoPlay=\"True\" CurrentAnimationName=\"walk\"", true, true, "walk"},
          Case{"IsLoop=\"true\"", false, false, ""}, Case{"", false, false, ""}}) {
        // The armature type sits on the root element itself, which lets rootOptions reach the
        // table without walking through children.
        const auto bytes = convertLayout(layoutDocument(
            "<ObjectData ctype=\"ArmatureNodeObjectData\" Name=\"a\" " + std::string(c.attributes) + "/>"));
        const auto* options = rootOptions<authoring::ArmatureNodeOptionsTable>(bytes);
        ASSERT_NE(options, nullptr) << c.attributes;
        EXPECT_EQ(options->isLoop(), c.loop) << c.attributes;
        EXPECT_EQ(options->isAutoPlay(), c.autoPlay) << c.attributes;
        ASSERT_NE(options->currentAnimationName(), nullptr) << "always written";
        EXPECT_EQ(options->currentAnimationName()->str(), c.movement);
        ASSERT_NE(options->fileData(), nullptr) << "always written";
        EXPECT_EQ(options->fileData()->path()->str(), "");
    }
    // A table that lacks the flags reads them as true.
    flatbuffers::FlatBufferBuilder builder;
    // No field is set, so the accessors return the schema's defaults. Because those are true, the
    // converter has to store false explicitly for an absent attribute, as the cases above check.
    builder.Finish(authoring::CreateArmatureNodeOptionsTable(builder));
    const auto* bare = flatbuffers::GetRoot<authoring::ArmatureNodeOptionsTable>(builder.GetBufferPointer());
    EXPECT_TRUE(bare->isLoop());
    EXPECT_TRUE(bare->isAutoPlay());
}

TEST_F(ArmatureReaderTest, LoadedArmaturesPlayOrPoseTheirMovement) {
    // Five siblings in one layout: two that load the fixture, one whose file does not exist, and
    // two whose paths lead to the existing fixture in a form the reader refuses.
    Node* root = loadArmatures(
        armatureElement("playing", "IsLoop=\"True\" IsAutoPlay=\"True\" CurrentAnimationName=\"walk\"") +
        armatureElement("posed", "CurrentAnimationName=\"walk\"") +
        armatureElement("missing", "IsAutoPlay=\"True\"", "anim/nothing.json") +
        armatureElement("absolute", "IsAutoPlay=\"True\"", root_ + "/anim/walker.json") +
        armatureElement("climbing", "IsAutoPlay=\"True\"", "anim/../anim/walker.json"));
    ASSERT_NE(root, nullptr);

    auto* playing = dynamic_cast<Armature*>(root->getChildByName("playing"));
    ASSERT_NE(playing, nullptr) << "the layout's node name replaces the armature name";
    EXPECT_NE(playing->getBone("body"), nullptr);
    EXPECT_EQ(playing->getAnimation()->getCurrentMovementID(), "walk");
    EXPECT_TRUE(playing->getAnimation()->isPlaying());
    // The two loop types bound a range, so the check holds whether the animation is still in its
    // transition or already in the looping pass.
    EXPECT_GE(playing->getAnimation()->getLoopType(), authoring::ANIMATION_TO_LOOP_FRONT)
        << "auto-play with loop loops whatever the movement says";
    EXPECT_LE(playing->getAnimation()->getLoopType(), authoring::ANIMATION_LOOP_FRONT);

    auto* posed = dynamic_cast<Armature*>(root->getChildByName("posed"));
    ASSERT_NE(posed, nullptr);
    EXPECT_TRUE(posed->getAnimation()->isPause()) << "without auto-play: frame 0, paused";
    EXPECT_EQ(posed->getAnimation()->getLoopType(), authoring::ANIMATION_MAX)
        << "the movement's own loop flag (false) is used";

    auto* missing = dynamic_cast<Armature*>(root->getChildByName("missing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->getBoneDic().empty()) << "a missing file leaves the empty armature";
    // Both paths resolve to a file that exists, so an empty armature here comes from the path
    // being refused and not from a failed read.
    for (const char* name : {"absolute", "climbing"}) {
        auto* refused = dynamic_cast<Armature*>(root->getChildByName(name));
        ASSERT_NE(refused, nullptr) << name;
        EXPECT_TRUE(refused->getBoneDic().empty()) << name << ": only resource paths are read";
    }

    const auto& paths = FileUtils::getInstance()->getSearchPaths();
    // A count of exactly one shows both that loading added the folder and that the second node did
    // not add it again. The entry ends in a slash, which the comparison needs.
    const std::string folder = root_ + "/anim/";
    EXPECT_EQ(std::count(paths.begin(), paths.end(), folder), 1) << "two armature nodes list the folder once";
    // The file record is kept under the full path, not under the relative one written in the
    // layout.
    EXPECT_NE(authoring::ArmatureDataManager::getInstance()->getFileRecord(root_ + "/anim/walker.json"),
              nullptr);
}

}  // namespace

}  // namespace engine::testing
