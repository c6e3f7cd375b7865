// A picked photo as the wallpaper keeps its shape: it fills the table, cut evenly at the two sides
// that overflow, on the phone and the tablet, upright and on its side, as picked and as stored and
// shown again at the next launch. Virtual clock, temporary data folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/BoardController.h"
#include "board/ImagePicker.h"
#include "board/MenuController.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/View.h"
#include "tests/board/BoardTestFixture.h"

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
        clock.advance(0.01);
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

}  // namespace
