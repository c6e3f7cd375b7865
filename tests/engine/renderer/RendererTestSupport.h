// Helpers of the renderer tests: a renderer installed on the built-in render host, and
// quads in pixel coordinates (the fixture's projection maps 1 unit to 1 pixel).
#pragma once

#include <memory>

#include "GLTestFixture.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/Renderer.h"

namespace engine::test {

inline VertexQuad makeQuad(float x, float y, float w, float h, Color4B color = Color4B(255, 255, 255, 255)) {
    VertexQuad q;
    q.tl.vertices = Vec3(x, y + h, 0);
    q.bl.vertices = Vec3(x, y, 0);
    q.tr.vertices = Vec3(x + w, y + h, 0);
    q.br.vertices = Vec3(x + w, y, 0);
    q.tl.texCoords = Tex2F{0, 1};
    q.bl.texCoords = Tex2F{0, 0};
    q.tr.texCoords = Tex2F{1, 1};
    q.br.texCoords = Tex2F{1, 0};
    q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = color;
    return q;
}

class RendererTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        renderer_ = std::make_unique<Renderer>();
        renderer_->initGLView();
        RenderHost::getCurrent()->setRenderer(renderer_.get());
        state_ = GLProgramState::getOrCreateWithProgramName(
            GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state_, nullptr);
    }
    void TearDown() override {
        if (renderer_)
            RenderHost::getCurrent()->setRenderer(nullptr);
        renderer_.reset();
        GLTest::TearDown();
    }

    std::unique_ptr<Renderer> renderer_;
    GLProgramState* state_ = nullptr;  // shared, owned by the cache
};

}  // namespace engine::test
