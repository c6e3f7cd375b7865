/*
 * Tests the default frame buffer object, the camera background brushes, the renderer's record of
 * cleared depth and the line primitives, by drawing and reading pixels back. Depth and stencil
 * contents are not read directly: a test draws a quad with the depth or stencil test on and sees
 * whether it appears. GL state outlives a single draw, so tests that change the depth, stencil or
 * culling state or the bound frame buffer put much of it back by hand. Batch counts are checked
 * after clearDrawStats, so they cover only the draw in question.
 */
#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/RenderCamera.h"
#include "engine/renderer/TextureCube.h"

namespace engine::test {
namespace {

using experimental::FrameBuffer;
using FrameBufferTest = RendererTest;

TEST_F(FrameBufferTest, ClearAllClearsTheDefaultAndRebindsThePrevious) {
    // With a null view the call creates nothing and just reports the current default, which is how
    // the last line of the test sees that the object is gone.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr) << "no GL view, no default frame buffer";
    auto* view = reinterpret_cast<GLView*>(this);  // only its presence counts
    FrameBuffer* fb = FrameBuffer::getOrCreateDefaultFBO(view);
    ASSERT_NE(fb, nullptr);
    // Keeps the object alive through the test, independent of the autorelease pool that is cleared
    // at the end.
    fb->retain();
    EXPECT_EQ(fb->getFBO(), context().framebuffer());
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(view), fb);

    fb->setClearColor(Color4F(0, 0, 1, 1));
    // Leaves depth 0.25 and stencil 3 behind, so the quad drawn later would be rejected if
    // clearAllFBOs did not reset both.
    gl::clearDepthf(0.25f);
    gl::clearStencil(3);
    gl::clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The renderer's own clear leaves depth writes off; the frame buffers still clear depth.
    renderer_->clear();
    GLuint other = 0;
    gl::genFramebuffers(1, &other);
    // With another frame buffer bound, clearAllFBOs has to switch to the default one to clear it
    // and then bind this one again.
    gl::bindFramebuffer(GL_FRAMEBUFFER, other);
    FrameBuffer::clearAllFBOs();
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), other);
    // Rebinds before deleting: deleting a bound frame buffer makes GL fall back to name 0, which
    // is not the context's own one, and the pixel below would be read from the wrong place.
    gl::bindFramebuffer(GL_FRAMEBUFFER, context().framebuffer());
    gl::deleteFramebuffers(1, &other);
    EXPECT_PIXEL_NEAR(pixel(5, 5), 0x0000FFFFu, 0);

    // Depth is 1 and stencil 0 again: a quad at depth 0.5 passes a LESS test, and a
    // stencil EQUAL 0 test.
    gl::enable(GL_DEPTH_TEST);
    gl::enable(GL_STENCIL_TEST);
    gl::stencilFunc(GL_EQUAL, 0, 0xFF);
    VertexQuad quad = makeQuad(0, 0, 20, 20, Color4B(255, 255, 0, 255));
    for (QuadVertex* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
        v->vertices.z = -512;  // depth 0.25 in the fixture's projection
    QuadCommand command;
    command.init(0, makeSolidTexture(0xFFFFFFFF), state_, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY, 0);
    // The renderer manages the depth test itself, so it has to be told as well as GL; it is
    // switched off again after the draw.
    renderer_->setDepthTest(true);
    renderer_->addCommand(&command);
    renderer_->render();
    renderer_->setDepthTest(false);
    gl::disable(GL_STENCIL_TEST);
    EXPECT_PIXEL_NEAR(pixel(5, 5), 0xFFFF00FFu, 0);
    // The order matters: clearing the pool drops the autoreleased reference, and the release after
    // it drops the one taken by retain. Only then can the default be null again.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    fb->release();
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr) << "gone with its last reference";
}

TEST_F(FrameBufferTest, DepthBrushWritesDepthButNoColour) {
    // Depth 0 is in clip space; the default depth range maps it to (0 + 1) / 2 = 0.5 in the
    // window.
    auto* brush = CameraBackgroundDepthBrush::create(0.0f);
    ASSERT_NE(brush, nullptr);
    gl::clearColor(0, 1, 0, 1);
    gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    brush->drawForCamera(nullptr);
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0x00FF00FFu, 0) << "colour untouched";
    GLint stencilMask = 0;
    gl::getIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    // The low eight bits are all set, so writes to an 8-bit stencil buffer are not masked after
    // the brush has drawn.
    EXPECT_EQ(stencilMask, 0xFFFFF);
    EXPECT_FALSE(gl::isEnabled(GL_DEPTH_TEST)) << "depth test back as it was";
    // Depth 0 (window depth 0.5) now hides a quad drawn farther away (window depth 0.75).
    gl::enable(GL_DEPTH_TEST);
    gl::depthFunc(GL_LESS);
    // Covers 90 to 110 on both axes, so the sampled pixel (100, 100) lies well inside it. It stays
    // green only if the depth written by the brush rejects the red quad.
    VertexQuad quad = makeQuad(90, 90, 20, 20, Color4B(255, 0, 0, 255));
    for (QuadVertex* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
        v->vertices.z = -512;
    QuadCommand command;
    command.init(0, makeSolidTexture(0xFFFFFFFF), state_, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY, 0);
    renderer_->setDepthTest(true);
    renderer_->addCommand(&command);
    renderer_->render();
    renderer_->setDepthTest(false);
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0x00FF00FFu, 0);
}

// A camera's depth background right after the frame's clear would write the cleared depth again;
// the renderer knows the depth is untouched until anything draws.
TEST_F(FrameBufferTest, TheRendererKnowsTheDepthIsUntouchedSinceTheClear) {
    EXPECT_FALSE(renderer_->depthClearedTo(1.0f)) << "no clear yet";
    gl::clearDepthf(1.0f);
    renderer_->clear();
    EXPECT_TRUE(renderer_->depthClearedTo(1.0f));
    EXPECT_FALSE(renderer_->depthClearedTo(0.5f)) << "another depth must still be written";
    // No command was added, yet the record is dropped: render does not look at whether anything
    // was really drawn.
    renderer_->render();
    EXPECT_FALSE(renderer_->depthClearedTo(1.0f)) << "anything drawn may have written depth";
    renderer_->clear();
    // The call alone must drop the record, with no render in between, for code that writes depth
    // outside the render queue.
    renderer_->noteDepthWritten();
    EXPECT_FALSE(renderer_->depthClearedTo(1.0f));
}

// A camera reduced to a transform that the test sets directly; the other two overrides give fixed,
// simple answers.
class TurnedCamera : public RenderCamera {
  public:
    float getDepthInView(const Mat4&) const override { return 0; }
    Vec2 project(const Vec3& p) const override { return Vec2(p.x, p.y); }
    Mat4 getNodeToWorldTransform() const override { return transform; }
    Mat4 transform;
};

TEST_F(FrameBufferTest, SkyBoxShowsTheFaceTheCameraLooksAt) {
    // A cube map of six one-pixel faces: +X red, -X green, +Y blue, -Y yellow, +Z white, -Z cyan.
    const uint32_t faces[6] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0x00FFFFFF};
    GLuint cubeName = 0;
    gl::genTextures(1, &cubeName);
    gl::bindTexture(GL_TEXTURE_CUBE_MAP, cubeName);
    for (int face = 0; face < 6; ++face) {
        // Splits 0xRRGGBBAA into bytes, red first; the alpha is 255 for each face.
        uint8_t rgba[4] = {uint8_t(faces[face] >> 24), uint8_t(faces[face] >> 16), uint8_t(faces[face] >> 8),
                           255};
        // The six face targets have consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, which
        // is the order of the colours above.
        gl::texImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       rgba);
    }
    // The default minifying filter reads mipmaps; this one reads just the single level uploaded.
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::bindTexture(GL_TEXTURE_CUBE_MAP, 0);
    auto* cube = new TextureCube();
    cube->initWithGLName(cubeName, 1, 1);

    EXPECT_EQ(CameraBackgroundSkyBoxBrush::create("no/such/+x.png", "-x", "+y", "-y", "+z", "-z"), nullptr);
    CameraBackgroundSkyBoxBrush* brush = CameraBackgroundSkyBoxBrush::create();
    ASSERT_NE(brush, nullptr);
    brush->setTexture(cube);
    // Gives up the test's own reference, so from here the brush has to keep the cube map alive.
    cube->release();

    TurnedCamera camera;
    // An unturned camera looks along -Z and sees cyan. Half a turn about Y shows +Z, white, and a
    // quarter turn takes -Z to -X, green.
    const struct {
        float degrees;
        uint32_t centre;
    } cases[] = {{0, 0x00FFFFFFu}, {180, 0xFFFFFFFFu}, {90, 0x00FF00FFu}};
    for (const auto& c : cases) {
        Mat4::createRotationY(c.degrees * 3.14159265f / 180.0f, &camera.transform);
        camera.transform.m[12] = 500;  // the camera's position does not move the sky
        gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer_->clearDrawStats();
        brush->drawForCamera(&camera);
        EXPECT_PIXEL_NEAR(pixel(kWidth / 2, kHeight / 2), c.centre, 1) << c.degrees << " degrees";
        EXPECT_EQ(renderer_->getDrawnBatches(), 1);
    }
    brush->setActive(false);
    gl::clear(GL_COLOR_BUFFER_BIT);
    brush->drawForCamera(&camera);
    EXPECT_PIXEL_NEAR(pixel(kWidth / 2, kHeight / 2), 0u, 0) << "an inactive sky box draws nothing";
    EXPECT_FALSE(brush->isValid());
    // Returns culling, the depth test and the depth function to GL's defaults, so the sky box's
    // state does not reach later drawing.
    gl::disable(GL_CULL_FACE);
    gl::disable(GL_DEPTH_TEST);
    gl::depthFunc(GL_LESS);
}

TEST_F(FrameBufferTest, DrawPolyDrawsLinesAndCountsOneBatch) {
    DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
    // The half coordinates are pixel centres, so the edges fall exactly on rows and columns 10 and
    // 50. The closing edge runs down column 10, where pixel (10, 30) tells a closed outline from
    // an open one.
    const Vec2 square[4] = {Vec2(10.5f, 10.5f), Vec2(50.5f, 10.5f), Vec2(50.5f, 50.5f), Vec2(10.5f, 50.5f)};
    const struct {
        bool closed;
        GLenum mode;
        bool closingEdge;
    } cases[] = {{true, GL_LINE_LOOP, true}, {false, GL_LINE_STRIP, false}};
    for (const auto& c : cases) {
        gl::clear(GL_COLOR_BUFFER_BIT);
        renderer_->clearDrawStats();
        DrawPrimitives::drawPoly(square, 4, c.closed);
        EXPECT_EQ(renderer_->getDrawnBatches(), 1);
        // Four vertices in both cases: a line loop closes itself without repeating the first
        // point.
        EXPECT_EQ(renderer_->getDrawnVertices(), 4);
        EXPECT_PIXEL_NEAR(pixel(30, 10), 0xFFFFFFFFu, 0) << "the first edge";
        EXPECT_EQ(pixel(10, 30) == 0xFFFFFFFFu, c.closingEdge) << (c.closed ? "closed" : "open");
    }
    // No points: a draw of nothing still counts one batch; after free the program comes back.
    DrawPrimitives::free();
    renderer_->clearDrawStats();
    DrawPrimitives::drawPoly(square, 0, true);
    EXPECT_EQ(renderer_->getDrawnBatches(), 1);
    EXPECT_EQ(renderer_->getDrawnVertices(), 0);
    DrawPrimitives::free();
}

}  // namespace
}  // namespace engine::test
