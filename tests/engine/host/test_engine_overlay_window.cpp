// The engine's frame in the desktop window on the GPU path: what lies above the engine's surface in
// the view tree (a prompt over an open menu) shows over the frame, as the tree orders them, and the
// frame is drawn over the table on the GPU again once nothing does. Runs on the display (Xvfb in
// CI) or SDL's offscreen driver; without OpenGL ES there it is skipped and the program fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/host/EngineOverlay.h"
#include "engine/platform/GLContext.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GEEAGLView.h"
#include "engine/scene/GLViewImpl.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "tests/GLRequired.h"

namespace engine::testing {
namespace {

// The table: a green 160 x 240 window at one pixel per point; the engine's host view is 128 x 128
// at (16, 100), design 128 x 128. The engine draws a red 32 x 32 square at design (16, 16), GL y
// up: window x 32..64, y 180..212.
class EngineOverlayWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }

    // The table's window, its GL context and the engine on it, all made anew.
    void open() {
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::RunLoop::resetMain();
        platform::ApplicationState::reset();
        GEDirectorCaller::destroy();
        GEDirectorCaller::sharedDirectorCaller()->setStepMode(true);
        root = platform::View::make({0, 0, 160, 240});
        root->layer()->setBackgroundColor(platform::Color::rgba(0, 1, 0));
        host = platform::View::make({16, 100, 128, 128});
        host->setHidden(true);
        root->addSubview(host);
        std::string error;
        window = platform::SdlWindow::open(root, {160, 240}, 1, "test", &error);
        if (!window && std::getenv("DISPLAY"))
            FAIL() << "the display took no window: " << error;
        if (!window)
            GTEST_SKIP() << "no display: " << error;
        if (!window->usesGL() || !window->makeGLCurrent())
            VELMORA_SKIP_WITHOUT_GL("the window has no OpenGL ES");
        context = GLContext::createSharedWithCurrent(surfaceWidth, 128, &error, !gpuFromStart);
        ASSERT_NE(context, nullptr) << error;
        overlay = EngineOverlay::start(host, {1.0f, context.get(), 0x88F0u, gpuFromStart}, &error);
        ASSERT_NE(overlay, nullptr) << error;
        // The menus fit the GL view to the screen (here the surface's width) as they start.
        overlay->glView()->setFrameSize(static_cast<float>(surfaceWidth), 128);
        overlay->glView()->setDesignResolutionSize(static_cast<float>(surfaceWidth), 128,
                                                   ResolutionPolicy::SHOW_ALL);
        Director::getInstance()->setProjection(Director::Projection::_2D);
        Scene* scene = Scene::create();
        square = LayerColor::create(Color4B(255, 0, 0, 255), 32, 32);
        square->setPosition(Vec2(16, 16));
        scene->addChild(square);
        Director::getInstance()->runWithScene(scene);
        // As the windowed host wires it.
        if (!overlay->presentsOnGPU())
            overlay->setPresentsOnGPU(true);
        window->setGpuOverlaySource([] {
            platform::SdlWindow::GpuOverlay shown;
            if (auto* running = EngineOverlay::shared()) {
                if (!running->presentsOnGPU())
                    running->setPresentsOnGPU(true);
                auto frame = running->gpuFrame();
                shown = {frame.texture, frame.frame, frame.visible, frame.generation};
            }
            return shown;
        });
        overlay->setShown(true);
        GEDirectorCaller::sharedDirectorCaller()->step();
    }
    void close() {
        if (window)
            window->setGpuOverlaySource(nullptr);
        EngineOverlay::shutdown();
        GEDirectorCaller::destroy();
        context.reset();
        window.reset();
        platform::ApplicationState::reset();
        platform::RunLoop::resetMain();
        overlay = nullptr;
        square = nullptr;
    }
    platform::Color shown(int x, int y) {
        window->present();
        platform::Image shot = window->screenshot();
        return shot ? shot.pixelAt(x, y) : platform::Color{};
    }
    static void expectColour(const platform::Color& c, double r, double g, double b, const char* what) {
        EXPECT_NEAR(c.red, r, 0.02) << what;
        EXPECT_NEAR(c.green, g, 0.02) << what;
        EXPECT_NEAR(c.blue, b, 0.02) << what;
    }

    std::shared_ptr<platform::View> root;
    std::shared_ptr<platform::View> host;
    std::unique_ptr<platform::SdlWindow> window;
    std::unique_ptr<GLContext> context;
    EngineOverlay* overlay = nullptr;
    LayerColor* square = nullptr;  // owned by the running scene
    // The lent context's width (the screen's pixels), and whether the overlay is told at its
    // start that it presents on the GPU, as the windowed host starts it.
    int surfaceWidth = 128;
    bool gpuFromStart = false;
};

// As the windowed host starts it: the context made at the screen's pixels (narrower than the
// square host view), the overlay told at its start that the window draws its frame on the GPU.
class EngineOverlayWindowFromStartTest : public EngineOverlayWindowTest {
  protected:
    EngineOverlayWindowFromStartTest() {
        surfaceWidth = 96;
        gpuFromStart = true;
    }
};

TEST_F(EngineOverlayWindowTest, AViewAboveTheSurfaceShowsOverTheEnginesFrame) {
    expectColour(shown(40, 190), 1, 0, 0, "the engine's square over the table");
    expectColour(shown(100, 120), 0, 1, 0, "the table through the clear surface");

    // A prompt added over the open menu, half over the square.
    auto prompt = platform::View::make({48, 196, 60, 30});
    prompt->layer()->setBackgroundColor(platform::Color::rgba(0, 0, 1));
    root->addSubview(prompt);
    expectColour(shown(56, 204), 0, 0, 1, "the prompt above the engine's surface");
    expectColour(shown(40, 190), 1, 0, 0, "the square beside the prompt");
    expectColour(shown(100, 120), 0, 1, 0, "the table beside both");

    // The engine's next frames still show while the prompt is up.
    square->setColor(Color3B(255, 255, 0));
    GEDirectorCaller::sharedDirectorCaller()->step();
    expectColour(shown(40, 190), 1, 1, 0, "a new frame under the prompt");
    expectColour(shown(56, 204), 0, 0, 1, "the prompt over the new frame");

    // Gone: the frame is drawn over the table on the GPU again, not kept in the table's picture.
    prompt->removeFromSuperview();
    expectColour(shown(56, 204), 1, 1, 0, "the square where the prompt was");
    EXPECT_TRUE(overlay->gpuFrame().visible);
    platform::Image table = EngineOverlay::snapshot(*root, 1);
    ASSERT_TRUE(table);
    expectColour(table.pixelAt(40, 190), 0, 1, 0, "the table's own picture without the frame");
}

// The engine ended and started again in one process, on a window and a GL context made anew,
// draws its frame: nothing the first start made in its context (programs and their states, the
// state cache's idea of what is bound) is taken for the second's.
TEST_F(EngineOverlayWindowTest, AStartOnAContextMadeAnewDrawsItsFrame) {
    expectColour(shown(40, 190), 1, 0, 0, "the first start's square");
    close();
    open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(IsSkipped());
    expectColour(shown(40, 190), 1, 0, 0, "the second start's square on the GPU");
    // Read back into the table's picture under a view, too.
    auto prompt = platform::View::make({100, 100, 20, 20});
    root->addSubview(prompt);
    expectColour(shown(40, 190), 1, 0, 0, "the second start's square read back");
}

// The surface is made once, at the size it shows: not at the host view's square and again at the
// window's first frame (a whole frame buffer cleared twice more on a rasteriser on the CPU).
TEST_F(EngineOverlayWindowFromStartTest, SurfaceIsMadeOnceAtTheSizeItShows) {
    window->present();
    EXPECT_EQ(context->width(), 96);
    EXPECT_EQ(context->height(), 128);
    EXPECT_EQ(context->storageMade(), 1) << "the surface was made again after its creation";
    // Shown on the host view's bottom left at that size.
    const EngineOverlay::GpuFrame frame = overlay->gpuFrame();
    EXPECT_TRUE(frame.visible);
    EXPECT_EQ(frame.frame, (platform::Rect{16, 100, 96, 128}));
}

}  // namespace
}  // namespace engine::testing

// The display drivers SDL loads keep allocations to process exit; they are not this code's leaks.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
