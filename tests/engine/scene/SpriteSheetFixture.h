// Shared set-up of the sprite tests that load files: the GL fixture, a fresh director with a
// renderer and a 256 x 256 2D window, a temporary resource folder as the bundle, and helpers that
// write PNG images and sprite-sheet property lists into it. Caches are dropped after each test.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/renderer/ImageFixtures.h"

namespace engine::testing {

// A GL view of the fixture's frame buffer size, so culling knows the visible rectangle.
class FixtureGLView : public GLView {
  public:
    // Frame size and design resolution are equal, so EXACT_FIT scales by 1 on both axes. The view
    // is autoreleased: a caller that keeps it past the next pool drain must retain it.
    static FixtureGLView* create(float width, float height) {
        auto* view = new FixtureGLView();
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
        view->autorelease();
        return view;
    }
    // No window stands behind this view, so the platform hooks do nothing and it reports itself
    // ready.
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Gives each test its own resource folder, director and renderer, and takes them down in reverse
// dependency order. Tests write files with the put helpers, load them by name, and use runScene
// and renderScene to draw without a main loop. The GL view is created for every test but reaches
// the director only through attachGLView.
class SpriteFilesTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skipped test leaves root_ empty, which TearDown reads as a sign that nothing below was
        // set up.
        if (IsSkipped())
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-sprites-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        FileUtilsApple::setBundlePath(root_);
        FileUtilsApple::setDataPath(root_ + "/data");
        // The old instance is dropped after the paths are set and before the Apple implementation
        // is installed, so no file lookup state carries over from an earlier test.
        FileUtils::destroyInstance();
        FileUtilsApple::install();
        Director* director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        director->setWinSize(Size(kWidth, kHeight));
        renderer_ = std::make_unique<Renderer>();
        renderer_->initGLView();
        // The director gets a plain pointer; the fixture's unique_ptr stays the owner, so the
        // renderer has to outlive the director.
        director->setRenderer(renderer_.get());
        Camera::setDefaultViewport(Viewport(0, 0, kWidth, kHeight));
        view_ = FixtureGLView::create(kWidth, kHeight);
        // Without this reference the first drainPool would free the view while view_ still points
        // to it.
        view_->retain();
    }
    void TearDown() override {
        if (!root_.empty()) {
            // Autoreleased nodes go first, while the director and caches they may use still exist.
            // The second drain, after the director is destroyed, releases whatever was
            // autoreleased in between. Only then are the view and the renderer given up.
            drainPool();
            SpriteFrameCache::destroyInstance();
            Director::destroyInstance();
            drainPool();
            view_->release();
            renderer_.reset();
            FileUtils::destroyInstance();
            FileUtilsApple::setBundlePath("");
            FileUtilsApple::setDataPath("");
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
        GLTest::TearDown();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    std::string put(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::path(root_) / name;
        // Lets name contain subfolders, such as "sheets/a.png".
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The result is the full path in the temporary folder, not the name passed in.
        return path.string();
    }
    // A PNG of w x h pixels; pixel(x, y) gives 0xRRGGBBAA with y from the top.
    template <typename F>
    std::string putPng(const std::string& name, int w, int h, F pixel) {
        fixtures::Bytes rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = pixel(x, y);
                // Takes the bytes from the top down, so 0xFF000080 is stored as FF, 00, 00, 80:
                // red at half alpha.
                for (int shift : {24, 16, 8, 0})
                    rgba.push_back(static_cast<unsigned char>(c >> shift));
            }
        const fixtures::Bytes png = fixtures::encodePng(w, h, rgba);
        return put(name, std::string(png.begin(), png.end()));
    }
    std::string putSolidPng(const std::string& name, int w = 64, int h = 64, uint32_t rgba = 0xFFFFFFFF) {
        return putPng(name, w, h, [rgba](int, int) { return rgba; });
    }
    // A sheet: frames is the inner XML of the "frames" dictionary, metadata that of "metadata"
    // (omitted when empty).
    std::string putSheet(const std::string& name, const std::string& frames, const std::string& metadata) {
        // The pieces are inserted as they are, without XML escaping, so callers pass well-formed
        // markup, normally built with the helpers below.
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
            "version=\"1.0\"><dict><key>frames</key><dict>" +
            frames + "</dict>";
        if (!metadata.empty())
            xml += "<key>metadata</key><dict>" + metadata + "</dict>";
        xml += "</dict></plist>\n";
        return put(name, xml);
    }
    // The value must already be wrapped in its own element: key("format", integer(2)) gives
    // <key>format</key><integer>2</integer>.
    static std::string key(const std::string& k, const std::string& v) { return "<key>" + k + "</key>" + v; }
    static std::string str(const std::string& v) { return "<string>" + v + "</string>"; }
    // std::to_string prints six decimals, so 1.5 is written as 1.500000.
    static std::string num(double v) { return "<real>" + std::to_string(v) + "</real>"; }
    static std::string integer(long v) { return "<integer>" + std::to_string(v) + "</integer>"; }
    static std::string boolean(bool v) { return v ? "<true/>" : "<false/>"; }
    static std::string dict(const std::string& inner) { return "<dict>" + inner + "</dict>"; }
    static std::string format(int f) { return key("format", integer(f)); }

    static std::string base64(const fixtures::Bytes& bytes) {
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            // Three bytes form one 24-bit group, cut into four 6-bit letters. Missing bytes count
            // as zero bits here and are shown by padding below: the single byte 0x4D gives "TQ==".
            uint32_t n = uint32_t(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                n |= uint32_t(bytes[i + 1]) << 8;
            if (i + 2 < bytes.size())
                n |= bytes[i + 2];
            out += alphabet[(n >> 18) & 63];
            out += alphabet[(n >> 12) & 63];
            out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
        }
        return out;
    }
    // Deflated bytes in a gzip (gzip = true) or zlib wrapper.
    static fixtures::Bytes deflate(const fixtures::Bytes& bytes, bool gzip) {
        // Zero-initialising the stream leaves the allocator fields null, which makes zlib use its
        // default allocators.
        z_stream z{};
        // The window bits choose the wrapper: 15 is a 32 KB window with a zlib header, and adding
        // 16 to it, 31, asks for a gzip header instead.
        EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY),
                  Z_OK);
        // deflateBound needs the initialised stream, and its upper bound is what allows a single
        // Z_FINISH call to consume everything.
        fixtures::Bytes out(deflateBound(&z, static_cast<uLong>(bytes.size())));
        z.next_in = const_cast<Bytef*>(bytes.data());
        z.avail_in = static_cast<uInt>(bytes.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // The :: is required, since the member function of the same name hides zlib's deflate.
        EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
        // Cuts the buffer from the upper bound down to the bytes really produced.
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

    Scene* runScene() {
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // Called by hand because no main loop runs here to make the switch.
        Director::getInstance()->setNextScene();
        return scene;
    }
    void renderScene(Scene* scene) { scene->render(renderer_.get(), Mat4::IDENTITY, nullptr); }

    // Culling reads the visible rectangle from the director's GL view.
    void attachGLView() {
        Director::getInstance()->setOpenGLView(view_);
        // The renderer and the default viewport are set again after the view is attached, so the
        // fixture's own values are the ones in force.
        Director::getInstance()->setRenderer(renderer_.get());
        Camera::setDefaultViewport(Viewport(0, 0, kWidth, kHeight));
    }

    // Holds one reference from SetUp to TearDown; null when SetUp returned early.
    FixtureGLView* view_ = nullptr;
    // Empty until the folder exists; TearDown uses it as its "was set up" flag.
    std::string root_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine::testing
