/*
 * Checks the image and layer helpers the table draws with: scaling, cropping and rounding
 * pictures, placing text, replacing animations, moving layers between parents and loading bundle
 * pictures. The image tests build plain one-colour pictures in memory, so sizes and single pixels
 * can be compared with exact numbers. The layer tests hang their layers under the fixture's root
 * and move time by advancing the fixture's clock. The last test swaps the bundle folder and clears
 * the image cache, both shared by the process, so it puts them back at its end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Paths.h"
#include "tests/table/TableFixture.h"

namespace {

// The top byte of argb is alpha, so the default colour is opaque. The result is dereferenced
// unchecked, so w and h must be sizes fromARGB32 accepts.
platform::Image solid(int w, int h, std::uint32_t argb = 0xff336699) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(w * h), argb);
    return *platform::Image::fromARGB32(w, h, pixels.data());
}

class LayersTest : public TableTest {};

}  // namespace

TEST_F(LayersTest, ScaleImageBySizes) {
    struct Row {
        int w, h;
        double factor;
        int outW, outH;
    };
    // Halves round up: 101 x 51 at 0.5 is 50.5 x 25.5, giving 51 x 26. A factor of 100 acts as a
    // target size, not a multiplier: 300 becomes 100 and 200 * 100 / 300 = 66.7 becomes 67. Zero
    // and negative factors leave the size alone.
    const Row rows[] = {
        {101, 51, 0.5, 51, 26}, {300, 200, 100, 100, 67}, {30, 20, 0, 30, 20}, {30, 20, -1, 30, 20}};
    for (const auto& row : rows) {
        auto out = ScaleImageBy(solid(row.w, row.h), row.factor);
        EXPECT_EQ(out.pixelWidth(), row.outW) << row.factor;
        EXPECT_EQ(out.pixelHeight(), row.outH) << row.factor;
    }
    EXPECT_TRUE(ScaleImageBy(platform::Image(), 2).isNull());
}

TEST_F(LayersTest, CoverFitsCropTheCentre) {
    // Covering 200 x 290 from a 100 x 100 source needs the larger ratio, 2.9, which gives 290 x
    // 290. The 90 surplus columns split evenly, so x is 45, counted in scaled pixels and not
    // source pixels.
    auto rect = CoverFitRect(100, 100, 200, 290);
    EXPECT_EQ(rect.x, 45);
    EXPECT_EQ(rect.y, 0);
    auto face = FitImageToCardFace(solid(100, 100));
    EXPECT_EQ(face.pixelWidth(), 200);
    EXPECT_EQ(face.pixelHeight(), 290);
    auto screen = FitImageToScreen(solid(400, 100));
    EXPECT_EQ(screen.pixelWidth(), 2048);  // tablet profile: scale 2
    EXPECT_EQ(screen.pixelHeight(), 1536);
}

TEST_F(LayersTest, RoundedImageClampsTheRadius) {
    // The radius of 100 is cut to 10, half the shorter side. The top edge's straight part
    // therefore starts at x = 10, the column sampled below; the wide tolerance there allows for a
    // softened edge.
    auto out = MakeRoundedImage(solid(40, 20), false, 100, 40, 20);
    ASSERT_EQ(out.pixelWidth(), 40);
    EXPECT_NEAR(out.pixelAt(0, 0).alpha, 0, 0.01) << "corner cut away";
    EXPECT_NEAR(out.pixelAt(20, 10).alpha, 1, 0.01);
    EXPECT_NEAR(out.pixelAt(10, 1).alpha, 1, 0.2)
        << "a radius of half the height: the top edge is kept at the arc";
}

TEST_F(LayersTest, TextLayerAlignmentAndPlacement) {
    struct Row {
        int mask;
        const char* mode;
    };
    for (const Row& row :
         {Row{5, "center"}, Row{2, "center"}, Row{1, "right"}, Row{0, "left"}, Row{4, "left"}})
        EXPECT_EQ(VUZTextLayer::alignmentModeFor(row.mask), row.mode) << row.mask;

    auto panel = platform::Layer::make();
    panel->setBounds({0, 0, 200, 100});
    panel->setBorderWidth(2);
    auto font = platform::Font::system(12);
    auto left = VUZTextLayer::textLayerInSuperlayer(panel, "Score", font, 0);
    EXPECT_EQ(left->superlayer(), panel.get());
    EXPECT_DOUBLE_EQ(left->position().x, 2 + 4) << "border plus a third of the point size";
    // The inset of 6 (border 2 plus 12 / 3) is taken from both sides, hence 12 off the width.
    EXPECT_DOUBLE_EQ(left->bounds().width(), 200 - 12);
    EXPECT_DOUBLE_EQ(left->position().y, 2);
    EXPECT_DOUBLE_EQ(left->bounds().height(), font.ascender() - font.descender());

    auto centred = VUZTextLayer::textLayerInSuperlayer(panel, "Moves", font, 5 | 8 | 16);
    EXPECT_DOUBLE_EQ(centred->position().x, 0);
    // 96 is the panel's height of 100 less the 2-point border at top and bottom; what the line of
    // text leaves of it is shared equally above and below.
    double free = 96 - (font.ascender() - font.descender());
    EXPECT_DOUBLE_EQ(centred->position().y, std::floor(2 + free / 2)) << "16 wins over 8";
    EXPECT_EQ(centred->alignmentMode(), "center");
}

TEST_F(LayersTest, OnlyTheCurrentAnimationsStopClearsIt) {
    auto layer = VUZLayer::make();
    root->addSublayer(layer);
    std::vector<bool> stops;
    layer->animateAndBlock("position", platform::Point{0, 0}, platform::Point{10, 10}, 0.2,
                           [&](bool finished) { stops.push_back(finished); });
    // Same key as the animation still running, so this one takes its place and the first callback
    // gets false. That late stop must not release the hold, which now belongs to the second
    // animation.
    layer->animateAndBlock("position", platform::Point{10, 10}, platform::Point{20, 20}, 0.2,
                           [&](bool finished) { stops.push_back(finished); });
    EXPECT_EQ(layer->position(), (platform::Point{20, 20}));
    clock.advance(0.05);
    EXPECT_EQ(stops, std::vector<bool>{false}) << "the first was replaced";
    EXPECT_TRUE(layer->hasCurrentAnimation());
    EXPECT_EQ(HeldAnimatingLayer(), layer);
    // 0.35 s have now passed in all, beyond the second animation's 0.2 s.
    clock.advance(0.3);
    EXPECT_EQ(stops, (std::vector<bool>{false, true}));
    EXPECT_FALSE(layer->hasCurrentAnimation());
    EXPECT_EQ(HeldAnimatingLayer(), nullptr);
}

TEST_F(LayersTest, ReparentKeepsTheScreenPlace) {
    auto loose = platform::Layer::make();
    loose->setPosition({7, 9});
    auto target = platform::Layer::make();
    target->setFrame({100, 50, 300, 300});
    root->addSublayer(target);
    ReparentLayerInPlace(loose, target, -1);
    EXPECT_EQ(loose->position(), (platform::Point{7, 9})) << "no superlayer: the value is kept";

    auto from = platform::Layer::make();
    from->setFrame({10, 10, 300, 300});
    root->addSublayer(from);
    auto card = platform::Layer::make();
    card->setPosition({40, 40});
    from->addSublayer(card);
    // The card sits at 10 + 40 = 50 on both axes in root. Less the target's origin of (100, 50),
    // that is (-50, 0). Both parents hang under root, which gives the conversion a common space.
    ReparentLayerInPlace(card, target, 0);
    EXPECT_EQ(card->superlayer(), target.get());
    EXPECT_EQ(target->sublayers().front(), card);
    EXPECT_EQ(card->position(), (platform::Point{-50, 0}));
}

// Bundle pictures: a file that is gone says so once; one that is there but unreadable names the
// file and is looked up again once it changes; one whose data fails at its first draw draws
// transparent, names the file, and draws once the file is put right.
TEST_F(LayersTest, BundlePicturesThatFailAreNamedAndTriedAgain) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/velmora-pictures-XXXXXX";
    const std::string bundle = mkdtemp(pattern);
    platform::Paths::shared().setBundleDir(bundle);
    ClearImageCache();
    const std::vector<std::uint8_t> png = solid(4, 2, 0xffff0000).encodePNG();
    // The stream is a temporary, closed at the end of its statement, so the time stamped
    // afterwards is not overwritten by a late flush. The offset in seconds sets a rewritten file's
    // time apart from the first one's, even when both writes fall within the same clock tick.
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes, int secondsLater) {
        const std::string path = bundle + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(secondsLater));
        return path;
    };
    // Returns what the call wrote to stderr. Captures can't be nested, so a call passed in must
    // not use logged itself.
    auto logged = [](auto&& call) {
        ::testing::internal::CaptureStderr();
        call();
        return ::testing::internal::GetCapturedStderr();
    };

    std::string log = logged([] { EXPECT_TRUE(GetCGImageNamed("gone.png").isNull()); });
    EXPECT_NE(log.find("Couldn't find bundle image resource 'gone.png'"), std::string::npos) << log;
    EXPECT_EQ(logged([] { GetCGImageNamed("gone.png"); }), "") << "a missing picture is logged once";

    const std::string garbled = write("garbled.png", std::vector<std::uint8_t>(64, 7), 0);
    log = logged([] { EXPECT_TRUE(GetCGImageNamed("garbled.png").isNull()); });
    EXPECT_EQ(log.find("Couldn't find"), std::string::npos) << "the file is there: " << log;
    EXPECT_NE(log.find(garbled), std::string::npos) << log;
    EXPECT_EQ(logged([] { GetCGImageNamed("garbled.png"); }), "") << "unchanged: not read again";
    write("garbled.png", png, 1);
    EXPECT_EQ(GetCGImageNamed("garbled.png").rawPixelAt(0, 0), 0xffff0000u);

    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so a cut at 45 keeps the size
    // readable but not the pixels.
    const std::string cut = write("cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 45), 0);
    const platform::Image picture = GetCGImageNamed("cut.png");
    ASSERT_EQ(picture.pixelWidth(), 4) << "the header is enough to look it up";
    log = logged([&] { EXPECT_EQ(picture.rawPixelAt(0, 0), 0u); });
    EXPECT_NE(log.find(cut), std::string::npos) << log;
    write("cut.png", png, 1);
    // Reads through the same picture object as before, with no new lookup by name.
    EXPECT_EQ(picture.rawPixelAt(0, 0), 0xffff0000u) << "a later draw tries the changed file";

    // Clears the cache and the folder setting before the files go, so later tests don't get
    // pictures from the deleted folder.
    ClearImageCache();
    platform::Paths::reset();
    std::filesystem::remove_all(bundle);
}
