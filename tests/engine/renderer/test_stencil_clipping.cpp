#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "RendererTestSupport.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/StencilStateManager.h"

namespace engine::test {
namespace {

// Queues what a clipping container queues: before, the stencil shape, after-stencil, the
// children, after-children, each step a custom command around the shape's and children's
// quad commands.
class StencilTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        if (IsSkipped())
            return;
        StencilStateManager::resetLayer();
        white_ = makeSolidTexture(0xFFFFFFFF);
    }

    StencilStateManager& openClip(float x, float y, float w, float h, bool inverted = false) {
        auto& manager = managers_.emplace_back();
        manager.setInverted(inverted);
        custom([&manager] { manager.onBeforeVisit(); });
        quad(x, y, w, h, Color4B(255, 255, 255, 255));
        custom([&manager] { manager.onAfterDrawStencil(); });
        return manager;
    }
    void closeClip(StencilStateManager& manager) {
        custom([&manager] { manager.onAfterVisit(); });
    }
    void custom(std::function<void()> step) {
        auto& command = customs_.emplace_back();
        command.init(0);
        command.func = std::move(step);
        renderer_->addCommand(&command);
    }
    void quad(float x, float y, float w, float h, Color4B color) {
        quads_.push_back(std::make_unique<VertexQuad>(makeQuad(x, y, w, h, color)));
        auto& command = quadCommands_.emplace_back();
        command.init(0, white_, state_, BlendFunc::DISABLE, quads_.back().get(), 1, Mat4::IDENTITY, 0);
        renderer_->addCommand(&command);
    }
    void fill(Color4B color) { quad(0, 0, kWidth, kHeight, color); }

    GLuint white_ = 0;
    std::deque<StencilStateManager> managers_;
    std::deque<CustomCommand> customs_;
    std::deque<QuadCommand> quadCommands_;
    std::deque<std::unique_ptr<VertexQuad>> quads_;
};

TEST_F(StencilTest, ChildrenDrawOnlyInsideTheShape) {
    auto& clip = openClip(50, 50, 100, 100);
    fill(Color4B(255, 0, 0, 255));
    closeClip(clip);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0xFF0000FFu, 0);
    EXPECT_PIXEL_NEAR(pixel(20, 100), 0x00000000u, 0) << "outside the shape";
    EXPECT_PIXEL_NEAR(pixel(160, 160), 0x00000000u, 0);
    EXPECT_FALSE(gl::isEnabled(GL_STENCIL_TEST)) << "the stencil test is off again";
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
}

TEST_F(StencilTest, NestedClipsIntersect) {
    auto& outer = openClip(0, 0, 128, 256);
    auto& inner = openClip(64, 0, 128, 256);
    fill(Color4B(0, 255, 0, 255));
    closeClip(inner);
    fill(Color4B(0, 0, 255, 128));  // drawn after the inner clip: only the outer one applies
    closeClip(outer);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(32, 10), 0x0000FF80u, 0) << "outer only";
    EXPECT_PIXEL_NEAR(pixel(96, 10), 0x0000FF80u, 0) << "the later child covers the nested one";
    EXPECT_PIXEL_NEAR(pixel(160, 10), 0x00000000u, 0) << "inner only: outside the outer clip";
}

TEST_F(StencilTest, NestedChildDrawsWhereBothBitsAreSet) {
    auto& outer = openClip(0, 0, 128, 256);
    auto& inner = openClip(64, 0, 128, 256);
    fill(Color4B(0, 255, 0, 255));
    closeClip(inner);
    closeClip(outer);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(32, 10), 0x00000000u, 0);
    EXPECT_PIXEL_NEAR(pixel(96, 10), 0x00FF00FFu, 0);
    EXPECT_PIXEL_NEAR(pixel(160, 10), 0x00000000u, 0);
}

TEST_F(StencilTest, InvertedClipDrawsOutsideTheShape) {
    auto& clip = openClip(50, 50, 100, 100, true);
    fill(Color4B(255, 255, 0, 255));
    closeClip(clip);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0x00000000u, 0);
    EXPECT_PIXEL_NEAR(pixel(20, 100), 0xFFFF00FFu, 0);
}

TEST_F(StencilTest, NinthNestedClipIsRefused) {
    // Eight clips nest (one stencil bit each), all covering x 0..200; the ninth (x 100..256)
    // has no bit left: it is refused, its shape draws nothing, its children stay inside the
    // eight enclosing clips.
    std::vector<StencilStateManager*> open;
    for (int i = 0; i < 8; ++i)
        open.push_back(&openClip(0, 0, 200, 256));
    open.push_back(&openClip(100, 0, 156, 256));
    fill(Color4B(255, 0, 255, 255));
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        closeClip(**it);
    testing::internal::CaptureStdout();
    renderer_->render();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
    EXPECT_PIXEL_NEAR(pixel(50, 10), 0xFF00FFFFu, 0) << "inside the eight enclosing clips";
    EXPECT_PIXEL_NEAR(pixel(150, 10), 0xFF00FFFFu, 0);
    EXPECT_PIXEL_NEAR(pixel(220, 10), 0x00000000u, 0) << "outside them";
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    EXPECT_FALSE(gl::isEnabled(GL_STENCIL_TEST));
}

TEST_F(StencilTest, UnbalancedAfterVisitIsIgnored) {
    // A close with no open before it, then a clip closed twice: neither may pop a layer it did
    // not push (the next clip would shift by -1).
    StencilStateManager stray;
    custom([&stray] { stray.onAfterVisit(); });
    auto& clip = openClip(50, 50, 100, 100);
    fill(Color4B(255, 0, 0, 255));
    closeClip(clip);
    closeClip(clip);
    renderer_->render();
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0xFF0000FFu, 0);
    EXPECT_PIXEL_NEAR(pixel(20, 100), 0x00000000u, 0) << "the clip still uses the first bit";
}

// A clip whose rectangle lands axis-aligned on the screen with no edge near a pixel centre clips
// with the scissor: the same pixels as the stencil shape of that rectangle, no stencil pass. Other
// clips keep the stencil. Each case draws the stencil clip, then the same clip through
// useScissorForRect, and compares the two pictures.
TEST_F(StencilTest, AxisAlignedRectangleClipsWithTheScissorToTheStencilsPixels) {
    struct Case {
        const char* name;
        float x, y, w, h;  // the rectangle on the screen (pixels)
        float scale;       // of the model-view: the rectangle is (w, h) / scale at (x, y)
        float degrees;     // turned by the model-view (about the rectangle's corner)
        bool inverted;
        bool scissor;
    };
    const Case cases[] = {
        {"fractional edges", 20.3f, 30.7f, 40.45f, 20.2f, 1, 0, false, true},
        {"scaled", 40.2f, 10.6f, 36, 24, 0.75f, 0, false, true},
        {"reaching past the frame", -10.25f, 200.2f, 300, 100, 1, 0, false, true},
        {"edge on a pixel centre", 20.5f, 30.25f, 40, 20, 1, 0, false, false},
        {"turned", 100, 100, 40, 20, 1, 30, false, false},
        {"quarter turn", 100.25f, 60.25f, 40, 20, 1, 90, false, true},
        {"inverted", 20.3f, 30.7f, 40.45f, 20.2f, 1, 0, true, false},
    };
    auto frame = [&](bool viaScissor, const Case& c, bool* chose) {
        Mat4 modelView, turn, scale;
        Mat4::createTranslation(c.x, c.y, 0, &modelView);
        Mat4::createRotationZ(c.degrees * 3.14159265f / 180, &turn);
        Mat4::createScale(c.scale, c.scale, 1, &scale);
        modelView = modelView * turn * scale;
        auto& manager = managers_.emplace_back();
        manager.setInverted(c.inverted);
        *chose = viaScissor && manager.useScissorForRect(modelView, c.w / c.scale, c.h / c.scale);
        custom([&manager] { manager.onBeforeVisit(); });
        if (!*chose) {
            // The stencil shape: the rectangle's corners through the model-view.
            Vec3 corners[4] = {
                {0, 0, 0}, {c.w / c.scale, 0, 0}, {0, c.h / c.scale, 0}, {c.w / c.scale, c.h / c.scale, 0}};
            for (Vec3& corner : corners)
                modelView.transformPoint(&corner);
            quads_.push_back(std::make_unique<VertexQuad>(makeQuad(0, 0, 1, 1)));
            quads_.back()->bl.vertices = corners[0];
            quads_.back()->br.vertices = corners[1];
            quads_.back()->tl.vertices = corners[2];
            quads_.back()->tr.vertices = corners[3];
            auto& command = quadCommands_.emplace_back();
            command.init(0, white_, state_, BlendFunc::DISABLE, quads_.back().get(), 1, Mat4::IDENTITY, 0);
            renderer_->addCommand(&command);
        }
        custom([&manager] { manager.onAfterDrawStencil(); });
        fill(Color4B(255, 0, 0, 255));
        custom([&manager] { manager.onAfterVisit(); });
        gl::clearColor(0, 0, 0, 0);
        gl::clear(GL_COLOR_BUFFER_BIT);
        renderer_->render();
        EXPECT_FALSE(gl::isEnabled(GL_SCISSOR_TEST)) << "the scissor test is off again";
        EXPECT_FALSE(gl::isEnabled(GL_STENCIL_TEST));
        return context().readPixels(0, 0, kWidth, kHeight);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool chose = false;
        const std::vector<uint8_t> stencil = frame(false, c, &chose);
        const std::vector<uint8_t> scissor = frame(true, c, &chose);
        EXPECT_EQ(chose, c.scissor);
        int differing = 0, kept = 0;
        for (size_t i = 0; i < stencil.size(); i += 4) {
            differing += stencil[i] != scissor[i];
            kept += stencil[i] != 0;
        }
        EXPECT_EQ(differing, 0) << "pixels the two clips disagree on";
        EXPECT_GT(kept, 100) << "the clip keeps its rectangle";
    }
}

TEST_F(StencilTest, ScissorClipInsideAnotherKeepsWhatBothAllow) {
    Mat4 outerView, innerView;
    Mat4::createTranslation(10.2f, 10.2f, 0, &outerView);
    Mat4::createTranslation(60.2f, 0.2f, 0, &innerView);
    auto& outer = managers_.emplace_back();
    auto& inner = managers_.emplace_back();
    ASSERT_TRUE(outer.useScissorForRect(outerView, 100, 100));  // pixels 10..109
    ASSERT_TRUE(inner.useScissorForRect(innerView, 100, 50));   // pixels 60..159 x 0..49
    custom([&outer] { outer.onBeforeVisit(); });
    custom([&inner] { inner.onBeforeVisit(); });
    fill(Color4B(0, 255, 0, 255));
    custom([&inner] { inner.onAfterVisit(); });
    fill(Color4B(0, 0, 255, 255));  // after the inner clip: the outer one only
    custom([&outer] { outer.onAfterVisit(); });
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(80, 40), 0x0000FFFFu, 0) << "the later child covers the nested one";
    EXPECT_PIXEL_NEAR(pixel(120, 40), 0x00000000u, 0) << "inner only: outside the outer clip";
    EXPECT_PIXEL_NEAR(pixel(80, 5), 0x00000000u, 0) << "below the outer clip";
    EXPECT_PIXEL_NEAR(pixel(30, 80), 0x0000FFFFu, 0) << "the outer box is back after the inner clip";
    EXPECT_FALSE(gl::isEnabled(GL_SCISSOR_TEST));
}

}  // namespace
}  // namespace engine::test
