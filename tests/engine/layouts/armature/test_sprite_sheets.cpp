/*
 * Checks how the sprite sheets an armature file lists come and go with it. The fixture writes a
 * sheet, a particle plist and their images; the tests add armature files through the manager,
 * remove them again and look in the sprite frame cache. Frames stay cached while a loaded file
 * still lists their sheet and leave with the last such file.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/layouts/armature/ArmatureDataManager.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

using namespace authoring;

namespace {

class ArmatureSheetTest : public engine::testing::SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        // The manager is shared by the whole program, so it is dropped before and after each test;
        // a file record left by an earlier test could still hold the sheet.
        ArmatureDataManager::destroyInstance();
        const std::string frame = dict(key("frame", str("{{0,0},{4,4}}")) + key("sourceSize", str("{4,4}")));
        putSolidPng("hero/sheet.png", 8, 8);
        putSheet("hero/sheet.plist", key("hero_body", frame) + key("hero_arm", frame), format(1));
        putSolidPng("hero/spark.png", 8, 8);
        put("hero/spark.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>particleLifespan</key>"
            "<real>1</real></dict></plist>");
    }
    void TearDown() override {
        ArmatureDataManager::destroyInstance();
        SpriteFilesTest::TearDown();
    }
    std::string armatureFile(const std::string& name, const std::string& sheets) {
        // The sheets text goes into the array as it stands, so callers pass quoted,
        // comma-separated names.
        return put(name,
                   "{\"armature_data\":[{\"name\":\"" + name + "\"}],\"config_file_path\":[" + sheets + "]}");
    }
    static ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }
};

TEST_F(ArmatureSheetTest, SheetsBesideTheFileAreHeldUntilTheFileGoes) {
    std::string path = armatureFile("hero/a.json", "\"sheet.png\", \"spark.png\", \"missing.png\"");
    ASSERT_TRUE(manager()->addArmatureFile(path));
    const std::string sheet = root_ + "/hero/sheet.plist";
    EXPECT_EQ(manager()->getFileRecord(path)->plistFiles, std::vector<std::string>{sheet})
        << "particle and missing sheets are skipped";
    engine::SpriteFrame* body = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_body");
    ASSERT_NE(body, nullptr);
    // This extra reference keeps the frame alive once the cache lets go of it, so its count can
    // still be read after the removal.
    body->retain();
    const uint32_t held = body->getReferenceCount();
    EXPECT_TRUE(SpriteFrameCacheHelper::getInstance()->holds(sheet));

    manager()->removeArmatureFile(path);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_body"), nullptr);
    EXPECT_FALSE(SpriteFrameCacheHelper::getInstance()->holds(sheet));
    EXPECT_LT(body->getReferenceCount(), held) << "the helper's reference is given back";
    body->release();
}

TEST_F(ArmatureSheetTest, ASheetAnotherFileListsStaysLoaded) {
    std::string first = armatureFile("hero/a.json", "\"sheet.png\"");
    // The name has no extension here, yet it must lead to the same plist as "sheet.png" does.
    std::string second = armatureFile("hero/b.json", "\"sheet\"");
    ASSERT_TRUE(manager()->addArmatureFile(first));
    ASSERT_TRUE(manager()->addArmatureFile(second));
    manager()->removeArmatureFile(first);
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_arm"), nullptr);
    manager()->removeArmatureFile(second);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_arm"), nullptr);
}

}  // namespace
