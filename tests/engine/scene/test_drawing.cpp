// Drawing nodes through the renderer on the shared GL context: colour layers, gradients, draw
// nodes and atlas nodes, with their geometry checked and their pixels read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/AtlasNode.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine::testing {
namespace {

// Colours read back from the framebuffer are packed as 0xRRGGBBAA, so opaque red is 0xFF0000FF.
// kClear is zero in alpha too, which lets a test tell an untouched pixel from one painted opaque
// black.
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;

// Gives each test its own Renderer, registered with the Director under a 2D projection the size of
// the test surface. Scene units therefore match pixels, and a node placed at (20, 30) can be
// checked with pixel() at those coordinates. A test either draws a scene through runScene() and
// renderScene(), or counts a node's commands without drawing.
class DrawingTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so it has to be checked
        // again here before the renderer is built.
        if (IsSkipped())
            return;
        Director* director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        director->setWinSize(Size(kWidth, kHeight));
        renderer_ = std::make_unique<Renderer>();
        renderer_->initGLView();
        director->setRenderer(renderer_.get());
        Camera::setDefaultViewport(Viewport(0, 0, kWidth, kHeight));
    }
    // The order matters. Pooled objects go first, while the Director and renderer still exist; the
    // second drain takes whatever the Director's destruction left in the pool. The Director was
    // given only a raw pointer to the renderer, so the renderer is freed after it, and the base
    // class goes last.
    void TearDown() override {
        drainPool();
        Director::destroyInstance();
        drainPool();
        renderer_.reset();
        GLTest::TearDown();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    Scene* runScene() {
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // The Director applies the scene it was handed in setNextScene(). No main loop runs in
        // these tests, so the switch is made by hand.
        Director::getInstance()->setNextScene();
        return scene;
    }
    void renderScene(Scene* scene) { scene->render(renderer_.get(), Mat4::IDENTITY, nullptr); }
    // Commands a node queues in one visit (the queue is emptied afterwards).
    size_t commandsQueuedBy(Node* node) {
        // visit() only queues, so the count has to be read before clean(). Emptying the queue lets
        // a test measure the same node again without adding the earlier commands to the new count.
        node->visit(renderer_.get(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
        size_t count = renderer_->getRenderQueue(0).size();
        renderer_->clean();
        return count;
    }

    std::unique_ptr<Renderer> renderer_;
};

// ---- Colour layers ----

TEST_F(DrawingTest, LayerColourIsDrawnAndBlended) {
    Scene* scene = runScene();
    // Red covers x 20 to 119 and y 30 to 79; blue covers x 100 to 139 and y 60 to 99. They overlap
    // only from (100, 60) to (119, 79). Pixel (119, 35) is in red's last column, and (125, 40)
    // lies right of red but below blue.
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 100, 50);
    red->setPosition(20, 30);
    scene->addChild(red);
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 128), 40, 40);
    blue->setPosition(100, 60);
    scene->addChild(blue);
    renderScene(scene);

    EXPECT_PIXEL_NEAR(pixel(30, 40), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(119, 35), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(10, 10), kClear, 0);
    EXPECT_PIXEL_NEAR(pixel(125, 40), kClear, 0);
    // Half-transparent blue over red, and over nothing (alpha is blended the same way).
    EXPECT_PIXEL_NEAR(pixel(110, 70), 0x7F0080BF, 3);
    // Blue's alpha is 128/255, about 0.502. Over red that leaves 127 of red, adds 128 of blue, and
    // gives alpha 128 x 0.502 + 255 x 0.498 = 191 (0xBF). Over the clear background blue is again
    // 128, but alpha is only 128 x 0.502 = 64 (0x40).
    EXPECT_PIXEL_NEAR(pixel(130, 90), 0x00008040, 3);
}

TEST_F(DrawingTest, LayerColourCornersFollowItsSize) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 0, 0);
    // The layer starts empty, so the corners below are right only if setContentSize() recomputes
    // them. They run bottom-left, bottom-right, top-left, top-right, with y pointing up.
    layer->setContentSize(Size(100, 50));
    const Vec2* corners = layer->getSquareVertices();
    EXPECT_EQ(corners[0], Vec2(0, 0));
    EXPECT_EQ(corners[1], Vec2(100, 0));
    EXPECT_EQ(corners[2], Vec2(0, 50));
    EXPECT_EQ(corners[3], Vec2(100, 50));
    EXPECT_EQ(layer->getSquareColors()[3], Color4F(1, 0, 0, 1));
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Without arguments the layer takes the window size that SetUp() gave the Director.
    EXPECT_EQ(LayerColor::create()->getContentSize(), Size(kWidth, kHeight));
    EXPECT_EQ(commandsQueuedBy(layer), 1u);
}

TEST_F(DrawingTest, GradientRunsFromTheTopEdgeToTheBottomEdge) {
    LayerGradient* gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    const Color4F* colors = gradient->getSquareColors();
    EXPECT_NEAR(colors[2].r, 1.0f, 1e-5f);  // (0, height)
    EXPECT_NEAR(colors[3].r, 1.0f, 1e-5f);
    EXPECT_NEAR(colors[0].b, 1.0f, 1e-5f);  // (0, 0)
    EXPECT_NEAR(colors[1].b, 1.0f, 1e-5f);

    Scene* scene = runScene();
    scene->addChild(gradient);
    renderScene(scene);
    // Row 0 is the bottom of the picture, so the start colour is expected in the highest row.
    EXPECT_PIXEL_NEAR(pixel(128, kHeight - 1), kRed, 3);
    EXPECT_PIXEL_NEAR(pixel(128, 0), kBlue, 3);
    EXPECT_PIXEL_NEAR(pixel(128, 128), 0x7F0080FF, 4);

    // The colours are read through the pointer taken before this call, so the layer has to update
    // its own array in place.
    gradient->setOpacity(128);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(colors[i].a, 128.0f / 255.0f, 1e-3f);
    // A zero vector has no direction to blend along, so all four corners take the start colour and
    // keep the opacity set above.
    gradient->setVector(Vec2(0, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colors[i], Color4F(1, 0, 0, 128.0f / 255.0f));
}

// ---- Draw nodes ----

TEST_F(DrawingTest, DrawNodeVertexCountsAndGrowth) {
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)};
    struct Case {
        const char* name;
        float borderWidth;
        Color4F borderColor;
        int vertices;
    };
    // A polygon of n vertices is filled with n - 2 triangles, and a visible border adds two
    // triangles per edge. For n = 3 that is 3 + 3 x 6 = 21 vertices. Zero alpha or zero width
    // drops the border and leaves the 3 of the fill.
    for (const Case& c : {Case{"opaque border", 1.0f, Color4F(0, 1, 0, 1), 21},
                          Case{"invisible border", 1.0f, Color4F(0, 1, 0, 0), 3},
                          Case{"no border width", 0.0f, Color4F(0, 1, 0, 1), 3}}) {
        SCOPED_TRACE(c.name);
        DrawNode* node = DrawNode::create();
        EXPECT_TRUE(node->drawPolygon(triangle, 3, Color4F(1, 0, 0, 1), c.borderWidth, c.borderColor));
        EXPECT_EQ(node->getTriangleVertexCount(), c.vertices);
    }

    DrawNode* node = DrawNode::create();
    EXPECT_EQ(node->getTriangleCapacity(), 512);
    EXPECT_EQ(node->getLineCapacity(), 256);
    EXPECT_EQ(node->getPointCapacity(), 64);
    // 171 triangles are 513 vertices: the capacity doubles.
    const Vec2 triangleAgain[3] = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};
    for (int i = 0; i < 171; ++i)
        node->drawPolygon(triangleAgain, 3, Color4F(1, 1, 1, 1), 0, Color4F());
    EXPECT_EQ(node->getTriangleVertexCount(), 513);
    EXPECT_EQ(node->getTriangleCapacity(), 1024);
    // Clearing drops the vertices but keeps the grown buffer, so refilling the node need not
    // allocate again.
    node->clear();
    EXPECT_EQ(node->getTriangleVertexCount(), 0);
    EXPECT_EQ(node->getTriangleCapacity(), 1024);

    node->setLineWidth(5);
    // clear() also puts the line width back to the node's default, which is 2 unless create() is
    // given another.
    node->clear();
    EXPECT_EQ(node->getLineWidth(), 2);
    EXPECT_EQ(DrawNode::create(3)->getLineWidth(), 3);
}

TEST_F(DrawingTest, DrawNodeRefusesDegeneratePolygonsAndKeepsBordersFinite) {
    DrawNode* node = DrawNode::create();
    const Vec2 one[1] = {Vec2(5, 5)};
    EXPECT_FALSE(node->drawPolygon(one, 1, Color4F(1, 0, 0, 1), 1, Color4F(0, 1, 0, 1)));
    EXPECT_FALSE(node->drawPolygon(nullptr, 3, Color4F(1, 0, 0, 1), 1, Color4F(0, 1, 0, 1)));
    EXPECT_EQ(node->getTriangleVertexCount(), 0);

    // Two vertices: each border edge doubles back on the other.
    const Vec2 segment[2] = {Vec2(10, 10), Vec2(50, 10)};
    // Two vertices enclose no area, so the 12 vertices are all border: 2 edges x 6. The edge
    // normals are exact opposites with a dot product of -1, so a corner join that divides by 1
    // plus that product would divide by zero.
    EXPECT_TRUE(node->drawPolygon(segment, 2, Color4F(1, 0, 0, 1), 2, Color4F(0, 1, 0, 1)));
    ASSERT_EQ(node->getTriangleVertexCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const V2F_C4B_T2F& v = node->getTriangleVertices()[i];
        EXPECT_TRUE(std::isfinite(v.vertices.x) && std::isfinite(v.vertices.y)) << "vertex " << i;
        EXPECT_TRUE(std::isfinite(v.texCoords.u) && std::isfinite(v.texCoords.v)) << "vertex " << i;
    }
}

TEST_F(DrawingTest, DrawNodeQueuesOneCommandPerNonEmptyArray) {
    DrawNode* empty = DrawNode::create();
    EXPECT_EQ(commandsQueuedBy(empty), 0u);
    DrawNode* lines = DrawNode::create();
    lines->drawLine(Vec2(0, 0), Vec2(10, 10), Color4F(1, 1, 1, 1));
    EXPECT_EQ(commandsQueuedBy(lines), 1u);
    const Vec2 square[4] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    // The borderless polygon fills the triangle array while the earlier line stays in the line
    // array, hence two commands. The point array is still empty and adds none.
    lines->drawPolygon(square, 4, Color4F(1, 1, 1, 1), 0, Color4F());
    EXPECT_EQ(commandsQueuedBy(lines), 2u);
}

TEST_F(DrawingTest, DrawNodePolygonAndBorderAreDrawn) {
    Scene* scene = runScene();
    DrawNode* node = DrawNode::create();
    const Vec2 square[4] = {Vec2(40, 40), Vec2(140, 40), Vec2(140, 140), Vec2(40, 140)};
    node->drawPolygon(square, 4, Color4F(1, 0, 0, 1), 4, Color4F(0, 1, 0, 1));
    node->drawLine(Vec2(200, 10), Vec2(200, 250), Color4F(0, 0, 1, 1));
    scene->addChild(node);
    renderScene(scene);

    EXPECT_PIXEL_NEAR(pixel(90, 90), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(90, 141), kGreen, 2);  // the border straddles the edge
    EXPECT_PIXEL_NEAR(pixel(38, 90), kGreen, 2);
    EXPECT_PIXEL_NEAR(pixel(90, 150), kClear, 0);
    EXPECT_PIXEL_NEAR(pixel(200, 128), kBlue, 2);
    EXPECT_GE(renderer_->getDrawnBatches(), 2);

    // A second frame without changes draws the same.
    node->setPosition(10, 0);
    // Without this clear, pixels left from the first frame could satisfy the check below.
    gl::clear(GL_COLOR_BUFFER_BIT);
    renderScene(scene);
    // The square's right edge moves from x = 140 to 150. Pixel 145 was beyond the border in the
    // first frame, so red here shows that the new position was used.
    EXPECT_PIXEL_NEAR(pixel(145, 90), kRed, 2);
}

// ---- Atlas nodes ----

TEST_F(DrawingTest, AtlasNodeCountsItemsAndScalesItsColour) {
    // The new texture starts with a reference owned by the test, which is given up by release() at
    // the end.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithGLName(makeSolidTexture(0xFFFFFFFF, 256, 128), 256, 128, true));
    AtlasNode* node = AtlasNode::create(texture, 16, 32, 10);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getItemsPerRow(), 16);
    EXPECT_EQ(node->getItemsPerColumn(), 4);
    EXPECT_EQ(node->getQuadsToDraw(), 10);
    // Only whole items count: 256 / 15 is 17.07, so 17 fit in a row.
    EXPECT_EQ(AtlasNode::create(texture, 15, 32, 1)->getItemsPerRow(), 17);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(AtlasNode::create(nullptr, 16, 16, 1), nullptr);

    node->setColor(Color3B(255, 255, 255));
    node->setOpacity(128);
    // With a premultiplied texture the displayed colour is scaled by opacity, 255 x 128 / 255 =
    // 128, while getColor() still returns the colour that was set. Turning the modification off
    // brings the unscaled colour back.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(node->getColor(), Color3B(255, 255, 255));
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 255, 255));
    EXPECT_EQ(commandsQueuedBy(node), 1u);
    texture->release();
}

}  // namespace
}  // namespace engine::testing
