#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "board/CustomImages.h"

namespace {

platform::Image solid(int w, int h, uint32_t argb) {
    std::vector<uint32_t> px(size_t(w) * h, argb);
    return *platform::Image::fromARGB32(w, h, px.data());
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char t[] = "/tmp/velmora-custom-XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(CustomImages, CardBackIsFittedWithARoundedWhiteBorder) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveCustomImage(solid(400, 300, 0xFF0000FF), true, dir.path, &error)) << error;
    auto stored = platform::Image::load((dir.path / kCustomCardBackFile).string());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth(), 200);
    EXPECT_EQ(stored->pixelHeight(), 290);
    auto border = stored->pixelAt(3, 145), inside = stored->pixelAt(100, 145), corner = stored->pixelAt(0, 0);
    EXPECT_GT(border.red, 0.9);
    EXPECT_GT(border.green, 0.9);
    EXPECT_GT(inside.blue, 0.9);
    EXPECT_LT(inside.red, 0.1);
    EXPECT_LT(corner.alpha, 0.5);
    // A second pick replaces the file.
    ASSERT_TRUE(SaveCustomImage(solid(50, 50, 0xFF00FF00), true, dir.path, &error));
    EXPECT_GT(platform::Image::load((dir.path / kCustomCardBackFile).string())->pixelAt(100, 145).green, 0.9);
}

TEST(CustomImages, NoImageKeepsTheStoredOneAndAFailedWriteIsReported) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveCustomImage(solid(64, 64, 0xFF0000FF), false, dir.path, &error));
    auto before = std::filesystem::file_size(dir.path / kCustomWallpaperFile);
    EXPECT_FALSE(SaveCustomImage(platform::Image{}, false, dir.path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(std::filesystem::file_size(dir.path / kCustomWallpaperFile), before);
    error.clear();
    EXPECT_FALSE(SaveCustomImage(solid(64, 64, 0xFF0000FF), true, dir.path / "missing" / "dir", &error));
    EXPECT_NE(error.find("could not write"), std::string::npos);
}

}  // namespace
