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

}  // namespace
}  // namespace engine::test
