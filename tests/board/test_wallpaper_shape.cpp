// A picked photo as the wallpaper keeps its shape: it fills the table, cut evenly at the two sides
// that overflow, on the phone and the tablet, upright and on its side, as picked and as stored and
// shown again at the next launch. Virtual clock, temporary data folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "board/BoardController.h"
#include "board/ImagePicker.h"
#include "board/MenuController.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/View.h"
#include "table/VUZLayer.h"
#include "tests/board/BoardTestFixture.h"
#include "tests/board/PhotoFixture.h"

namespace {

// A photo of rings, 1200 x 900: grey rings on dark blue about its middle, one of them (radius 150)
// magenta, the one the test measures.
platform::Image rings() {
    auto ctx = platform::GraphicsContext::createBitmap(1200, 900, 1);
    ctx->setFillColor(platform::Color{0, 0.1, 0.3, 1});
    ctx->fillRect({0, 0, 1200, 900});
    platform::LineStyle line;
    line.width = 14;
    for (double r = 50; r < 700; r += 50) {
        ctx->setStrokeColor(r == 150 ? platform::Color{1, 0, 1, 1} : platform::Color{0.6, 0.6, 0.6, 1});
        ctx->strokePath(platform::Path::ellipse({600 - r, 450 - r, 2 * r, 2 * r}), line);
    }
    return ctx->takeImage();
}

// The box of the magenta ring's pixels in a picture; empty when none shows.
platform::Rect ringBox(const platform::Image& picture) {
    int x0 = picture.pixelWidth(), y0 = picture.pixelHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x) {
            const platform::Color c = picture.pixelAt(x, y);
            if (c.red > 0.7 && c.blue > 0.7 && c.green < 0.3) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    if (x1 < 0)
        return {};
    return {double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

class WallpaperShapeTest : public BoardTestFixture {
  protected:
    void SetUp() override { setUpBoard("velmora-wallpaper", platform::DeviceProfile::phone()); }
    void resetProgramState() override {
        resetBoardProgramState();
        ImagePicker::setShared(nullptr);
    }
    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.01);
    }
    BoardController* controller() const { return delegate->controller().get(); }
    MenuController& menus() const { return *controller()->menuController(); }
    // The pick arrives, its picture is written on the save thread, and the main thread takes the
    // report on a later turn.
    void letThePickLand() {
        clock.advance(0.01);
        platform::SaveQueue::shared().waitUntilDone();
        clock.advance(0.1);
    }
    // The program started again on the same data folder.
    void relaunch() {
        delegate.reset();
        newProcess();
        launch();
    }
    // The table's picture with only the wallpaper showing (whatever lies on it hidden).
    platform::Image wallpaperShown() {
        {
            platform::TransactionScope quiet(true);
            for (const auto& layer : controller()->getTopLayer()->sublayers())
                layer->setHidden(true);
        }
        return platform::Compositor::renderImage(*delegate->window()->layer(),
                                                 delegate->window()->bounds().size, 1, clock.now());
    }
};

TEST_F(WallpaperShapeTest, APickedPhotoKeepsItsShapeOnEveryShape) {
    const std::string photo = (dir / "rings.png").string();
    ASSERT_TRUE(rings().writePNG(photo));
    struct Shape {
        const char* name;
        platform::DeviceProfile device;
        bool landscape;
    };
    const Shape shapes[] = {
        {"phone upright", platform::DeviceProfile::phone(), false},
        {"phone on its side", platform::DeviceProfile::phone(), true},
        {"tablet upright", platform::DeviceProfile::tablet(), false},
        {"tablet on its side", platform::DeviceProfile::tablet(), true},
    };
    for (const Shape& s : shapes) {
        useDevice(s.device, s.landscape);
        delegate.reset();
        newProcess();
        launch();
        auto picker = std::make_shared<PathImagePicker>();
        ImagePicker::setShared(picker);
        picker->queuePath(photo);
        controller()->setWallpaperforChoice(10, {});
        letThePickLand();
        ASSERT_EQ(controller()->getWallpaperChoice(), 10) << s.name;
        for (const char* when : {"as picked", "as stored (the next launch's wallpaper)"}) {
            SCOPED_TRACE(::testing::Message() << s.name << ", " << when);
            if (when != std::string("as picked"))
                controller()->applyWallpaper();
            const platform::Image shown = wallpaperShown();
            const platform::Rect ring = ringBox(shown);
            ASSERT_FALSE(ring.isEmpty());
            // Round: as wide as high (to the ring's width at its edges, and a pixel).
            EXPECT_NEAR(ring.width() / ring.height(), 1, 0.03) << ring.width() << " x " << ring.height();
            // Cut evenly: the photo's middle at the table's.
            const auto top = controller()->getTopLayer();
            const platform::Rect table = top->convertRectToLayer(top->bounds(), nullptr);
            EXPECT_NEAR(ring.midX(), table.midX(), 1.5);
            EXPECT_NEAR(ring.midY(), table.midY(), 1.5);
        }
    }
}

// A photo of an odd size, picked as the wallpaper and as the card back, is the photo cover-fitted
// right after the pick, as after a relaunch, within a few levels, top to bottom. The picker reads it
// reduced (2731 x 1995 at three eighths: 1025 x 749 pixels for 1024.125 x 748.125; 720 x 477 at five
// eighths: 299 rows for 298.125), and a layer's fill of those pixels would stretch it by the part of
// a pixel the last row and column stand for. Each is compared with its cover fit worked out here
// from the file's whole decode: the screen's (the stored picture's size, then the table's), and
// inside its white border the back the cards are drawn with.
TEST_F(WallpaperShapeTest, APickedPhotoIsThePhotoCoverFittedRightAfterThePickAsAfterARelaunch) {
    using namespace photo_fixture;
    platform::DeviceProfile tablet = platform::DeviceProfile::tablet();
    tablet.scale = 1;  // a pixel a point keeps the rows cheap
    useDevice(tablet, true);
    auto write = [&](const char* name, int w, int h) {
        const std::vector<uint8_t> bytes = photoLike(w, h).encodeJPEG(0.95);
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return std::make_pair(path.string(), platform::Image::decode(bytes));
    };
    const auto [wallpaperPath, wallpaperPhoto] = write("wide.jpg", 2731, 1995);
    const auto [backPath, backPhoto] = write("small.jpg", 720, 477);
    ASSERT_TRUE(wallpaperPhoto && backPhoto);
    launch();
    auto picker = std::make_shared<PathImagePicker>();
    ImagePicker::setShared(picker);
    picker->queuePath(wallpaperPath);
    controller()->setWallpaperforChoice(10, {});
    letThePickLand();
    picker->queuePath(backPath);
    menus().pickImageAndEdit(true, {});
    letThePickLand();
    ASSERT_EQ(controller()->getWallpaperChoice(), 10);
    ASSERT_EQ(controller()->getCardBack(), 1);
    ASSERT_TRUE(controller()->customImage());
    const platform::Image wallpaperPicked = wallpaperShown();
    const platform::Image backPicked = *controller()->customImage();
    relaunch();
    ASSERT_TRUE(controller()->customImage());
    const platform::Image wallpaperRelaunched = wallpaperShown();
    const platform::Image backRelaunched = *controller()->customImage();

    const auto top = controller()->getTopLayer();
    const platform::Rect table = top->convertRectToLayer(top->bounds(), nullptr);
    const int tableX = int(std::lround(table.minX())), tableY = int(std::lround(table.minY()));
    const int tableW = int(std::lround(table.width())), tableH = int(std::lround(table.height()));
    const platform::PixelRect screen = ScreenFitSize(), back = CardFaceFitSize();
    const Rgb wallpaperFit =
        coverFitOf(coverFitOf(*wallpaperPhoto, screen.width, screen.height), tableW, tableH);
    const Rgb backFit = coverFitOf(*backPhoto, back.width, back.height);
    const struct {
        const char* what;
        const platform::Image& picked;
        const platform::Image& relaunched;
        const Rgb& fit;
        int inset, atX, atY;
        bool luma;  // the wallpaper is stored as a JPEG
    } cases[] = {
        {"the wallpaper on the table", wallpaperPicked, wallpaperRelaunched, wallpaperFit, 0, tableX, tableY,
         true},
        {"the card back", backPicked, backRelaunched, backFit, 12, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int left = c.inset, right = c.fit.width - c.inset, top = c.inset,
                  bottom = c.fit.height - c.inset;
        const int band = (bottom - top) / 5;
        for (const auto& [when, shown] :
             {std::pair<const char*, const platform::Image&>{"right after the pick", c.picked},
              {"after a relaunch", c.relaunched}}) {
            const double all = meanLevels(shown, c.fit, left, right, top, bottom, c.luma, c.atX, c.atY);
            const double first = meanLevels(shown, c.fit, left, right, top, top + band, c.luma, c.atX, c.atY);
            const double last =
                meanLevels(shown, c.fit, left, right, bottom - band, bottom, c.luma, c.atX, c.atY);
            EXPECT_LT(all, 3.0) << when << ": mean levels from the cover fit (top " << first << ", bottom "
                                << last << ")";
            EXPECT_LT(last, first + 1.0) << when << ": the bottom strays further than the top";
        }
        // Right after the pick as after a relaunch.
        const double apart = meanLevels(c.picked, rgbOf(c.relaunched), c.atX + left, c.atX + right,
                                        c.atY + top, c.atY + bottom, false, 0, 0);
        EXPECT_LT(apart, 1.0) << "mean levels between the picked and the relaunched";
    }
}

}  // namespace
