// A temporary bundle folder with the file utilities pointed at it, and a fresh armature data
// manager for each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/platform/FileUtilsApple.h"

namespace test {

// Gives armature tests their input and an isolated place to load it from. Fixture text read here
// can be passed to the fixture class's write, whose returned path lies under the per-test root
// that SetUp registers and TearDown deletes. A fixture that can't be opened comes back as an empty
// string, not an error.
inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(VELMORA_TEST_FIXTURES) + "/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ArmatureFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-armature-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so the pattern must be a mutable buffer and
        // afterwards holds the real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        engine::FileUtilsApple::setBundlePath(root_);
        engine::FileUtilsApple::setDataPath(root_ + "/data");
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::install();
        authoring::ArmatureDataManager::destroyInstance();
    }
    void TearDown() override {
        authoring::ArmatureDataManager::destroyInstance();
        // Clears objects still waiting in the autorelease pool, so none carries over into the next
        // test.
        engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::setBundlePath("");
        engine::FileUtilsApple::setDataPath("");
        // With an error code, a failed removal neither throws nor fails the test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // Writes a file under the bundle folder and returns its full path.
    std::string write(const std::string& relative, const std::string& content) {
        std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the content is flushed
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    static authoring::ArmatureDataManager* manager() { return authoring::ArmatureDataManager::getInstance(); }

    std::string root_;
};

}  // namespace test
