#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "board/CustomImages.h"
#include "platform/foundation/DeviceProfile.h"
#include "table/VUZLayer.h"
#include "tests/board/PhotoFixture.h"

namespace {

using photo_fixture::coverFitOf;
using photo_fixture::meanLevels;
using photo_fixture::photoLike;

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

TEST(CustomImages, NoImageKeepsTheStoredOneAndAFailedWriteSaysWhy) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveCustomImage(solid(64, 64, 0xFF0000FF), false, dir.path, &error));
    auto before = std::filesystem::file_size(dir.path / kCustomWallpaperFile);
    EXPECT_FALSE(SaveCustomImage(platform::Image{}, false, dir.path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(std::filesystem::file_size(dir.path / kCustomWallpaperFile), before);
    error.clear();
    std::ofstream(dir.path / "a file") << "where the folder should be";
    EXPECT_FALSE(SaveCustomImage(solid(64, 64, 0xFF0000FF), true, dir.path / "a file", &error));
    EXPECT_EQ(error, "the picture could not be stored: the disk could not be written (Not a directory).");
}

// A photo picked for the card back or the wallpaper, as the picker reads it (decoded reduced for
// what it becomes) and as it is stored, is the photo cover-fitted, within a few levels, top to
// bottom: a reduced decode's last row stands for part of a pixel, and the fit places the photo to a
// fraction of a pixel. Each photo is compared with its cover fit worked out here from the file's
// whole decode; the card back is compared inside its white border.
TEST(CustomImages, PickedPhotosAreStoredAsThePhotoCoverFitted) {
    TempDir dir;
    // The wallpaper: the screen's 1024 x 768 points, here at a pixel a point.
    platform::DeviceProfile profile = platform::DeviceProfile::phone();
    profile.scale = 1;
    platform::DeviceProfile::setCurrent(profile);
    const struct {
        int width, height;
        bool png, cardBack;
    } cases[] = {
        {720, 477, false, true},     // read at five eighths: 299 rows for 298.125
        {1203, 803, false, true},    // three eighths, both sides partly a pixel
        {333, 501, false, true},     // portrait, five eighths
        {150, 100, false, true},     // enlarged
        {1001, 701, true, true},     // a PNG read by halves: the last row and column half a pixel
        {2731, 1999, false, false},  // the wallpaper, at three eighths: 1025 x 750 for 1024.125 x 749.625
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.png ? " PNG" : " JPEG") +
                     (c.cardBack ? " card back" : " wallpaper"));
        const platform::Image photo = photoLike(c.width, c.height);
        const std::vector<uint8_t> bytes = c.png ? photo.encodePNG() : photo.encodeJPEG(0.95);
        const auto path = dir.path / (c.png ? "photo.png" : "photo.jpg");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The photo as its file holds it, whole, and as the picker reads it.
        const auto whole = platform::Image::decode(bytes);
        const auto picked = platform::Image::loadFitting(path.string(), CustomImageTarget(c.cardBack));
        ASSERT_TRUE(whole && picked);
        std::string error;
        ASSERT_TRUE(SaveCustomImage(*picked, c.cardBack, dir.path, &error)) << error;
        const auto stored = platform::Image::load(
            (dir.path / (c.cardBack ? kCustomCardBackFile : kCustomWallpaperFile)).string());
        ASSERT_TRUE(stored);
        const platform::PixelRect size = c.cardBack ? CardFaceFitSize() : ScreenFitSize();
        ASSERT_EQ(stored->pixelWidth(), size.width);
        ASSERT_EQ(stored->pixelHeight(), size.height);
        const photo_fixture::Rgb expected = coverFitOf(*whole, size.width, size.height);
        // Inside the card's border and its rounded corners; the wallpaper whole, its luma (JPEG 0.9).
        const int inset = c.cardBack ? 12 : 0;
        const int left = inset, right = size.width - inset, top = inset, bottom = size.height - inset;
        const int band = (bottom - top) / 5;
        const bool luma = !c.cardBack;
        const double all = meanLevels(*stored, expected, left, right, top, bottom, luma);
        const double first = meanLevels(*stored, expected, left, right, top, top + band, luma);
        const double last = meanLevels(*stored, expected, left, right, bottom - band, bottom, luma);
        EXPECT_LT(all, 3.0) << "mean levels from the cover fit (top " << first << ", bottom " << last << ")";
        EXPECT_LT(last, first + 1.0) << "the bottom strays further than the top (" << first << " at the top)";
    }
    platform::DeviceProfile::reset();
}

}  // namespace
