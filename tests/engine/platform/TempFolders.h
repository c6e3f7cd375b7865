// A temporary bundle and data folder per test, with the platform file utilities pointed at them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/FileUtils.h"
#include "engine/platform/FileUtilsApple.h"

namespace engine::testing {

// Gives a test its own root folder and a fresh FileUtils instance, and removes both afterwards.
class TempFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing X characters in place, so the pattern has to be a writable
        // string, and afterwards it holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        bundle_ = root_ + "/bundle";
        data_ = root_ + "/data";
        // The bundle folder is created here, while the data folder is merely named.
        std::filesystem::create_directories(bundle_);
        FileUtilsApple::setBundlePath(bundle_);
        FileUtilsApple::setDataPath(data_);
        // Any instance left from earlier is dropped before installing, so getInstance builds one
        // after both paths are set.
        FileUtils::destroyInstance();
        FileUtilsApple::install();
        files_ = FileUtils::getInstance();
        ASSERT_NE(files_, nullptr);
    }

    void TearDown() override {
        FileUtils::destroyInstance();
        FileUtilsApple::setBundlePath("");
        FileUtilsApple::setDataPath("");
        std::error_code ignored;
        // The error_code overload does not throw, so a failed clean-up cannot fail the test.
        std::filesystem::remove_all(root_, ignored);
    }

    // Writes a file at `path` (relative to the bundle unless absolute), creating its folders.
    std::string put(const std::string& path, const std::string& content = "x") const {
        const std::string full = path[0] == '/' ? path : bundle_ + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }

    // Returns an empty string when the file cannot be opened.
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root_;
    std::string bundle_;
    std::string data_;
    FileUtils* files_ = nullptr;
};

}  // namespace engine::testing
