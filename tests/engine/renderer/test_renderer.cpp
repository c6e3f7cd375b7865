/*
 * Drives the renderer with quad, triangle, group and custom commands and checks the outcome
 * through draw statistics, counted GL calls, captured log text and pixels read back. A test
 * initialises commands, adds them to a queue and calls render, which sorts, merges neighbours of
 * one material and flushes them. Queues are filled with pointers to the commands, so commands,
 * vertices and indices have to live until render returns. The host, the visiting camera, the
 * configuration and the shared index array are global state, so tests that touch them reset them.
 */
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "engine/core/Macros.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderCamera.h"

namespace engine::test {
namespace {

// With blending disabled the source replaces what lies beneath it, so a pixel check can expect the
// exact colour of the topmost quad.
const BlendFunc kOpaque = BlendFunc::DISABLE;

TEST_F(RendererTest, BatchesRunsOfOneMaterial) {
    GLuint a = makeSolidTexture(0xFFFFFFFF);
    GLuint b = makeSolidTexture(0xFFFFFFFF);
    GLProgramState* userUniformState =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL);
    // 'A', 'B': two textures; 'S': A but skips batching; 'P': A premultiplied; 'U': user uniforms.
    const struct {
        const char* name;
        std::string items;
        long batches;
    } cases[] = {
        {"two adjacent quads of one material", "AA", 1},
        {"another material between", "ABA", 3},
        {"a skip-batching command stands alone", "ASA", 3},
        {"the command after a skipping one starts anew", "SAA", 2},
        {"another blend function", "AP", 2},
        {"programs with user uniforms never batch", "UU", 2},
        {"long run", "AAAAAAAA", 1},
    };
    for (const auto& c : cases) {
        // Both vectors get their full size up front, because the renderer is given addresses of
        // their elements and a reallocation would leave those dangling.
        std::vector<VertexQuad> quads(c.items.size());
        std::vector<QuadCommand> commands(c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            char m = c.items[i];
            quads[i] = makeQuad(10.0f + i, 10, 20, 20);
            GLuint texture = m == 'B' ? b : a;
            BlendFunc blend = m == 'P' ? BlendFunc::ALPHA_PREMULTIPLIED : kOpaque;
            GLProgramState* state = m == 'U' ? userUniformState : state_;
            // The flag is set before init, so init has to leave it alone; the case ASA gives three
            // batches only if it does.
            commands[i].setSkipBatching(m == 'S');
            commands[i].init(0, texture, state, blend, &quads[i], 1, Mat4::IDENTITY, 0);
            renderer_->addCommand(&commands[i]);
        }
        renderer_->clearDrawStats();
        gl::resetCallCounts();
        renderer_->render();
        EXPECT_EQ(renderer_->getDrawnBatches(), c.batches) << c.name;
        // The renderer's own count is compared with the real number of draw calls, so a wrong
        // statistic cannot hide a missing merge.
        EXPECT_EQ(static_cast<long>(gl::callCount(gl::Function::drawElements)), c.batches) << c.name;
        // Drawn vertices are counted by index: a quad has 4 corners but adds 6, so AAAAAAAA gives
        // 48.
        EXPECT_EQ(renderer_->getDrawnVertices(), static_cast<long>(c.items.size()) * 6) << c.name;
    }
}

TEST_F(RendererTest, FillsTheVertexBufferToExactlyItsSize) {
    GLuint texture = makeSolidTexture(0xFFFFFFFF);
    std::vector<QuadVertex> vertices(Renderer::VBO_SIZE);
    // Six indices are enough for both commands, since it is the vertex count that has to reach the
    // limit here, not the index count.
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    for (int extra : {0, 1}) {
        // Two commands of one material: 65532 + 4 vertices fit one upload, 65532 + 5 do not.
        TrianglesCommand first, second;
        first.init(0, texture, state_, kOpaque, {vertices.data(), indices, Renderer::VBO_SIZE - 4, 6},
                   Mat4::IDENTITY, 0);
        second.init(0, texture, state_, kOpaque, {vertices.data(), indices, 4 + extra, 6}, Mat4::IDENTITY, 0);
        renderer_->addCommand(&first);
        renderer_->addCommand(&second);
        renderer_->clearDrawStats();
        gl::resetCallCounts();
        renderer_->render();
        EXPECT_EQ(renderer_->getDrawnBatches(), 1 + extra) << 65536 + extra << " vertices";
        // Each flush uploads vertices and indices, two bufferData calls. With extra 0 there is one
        // flush and 2 calls; with extra 1 the second command no longer fits, which makes two
        // flushes and 4 calls.
        EXPECT_EQ(gl::callCount(gl::Function::bufferData), 2u + 2u * extra) << "one upload per flush";
    }
}

TEST_F(RendererTest, RefusesACommandLargerThanItsBuffers) {
    GLuint texture = makeSolidTexture(0xFFFFFFFF);
    // The vector really holds VBO_SIZE + 1 vertices, so the declared count never runs past the
    // memory behind it.
    std::vector<QuadVertex> vertices(Renderer::VBO_SIZE + 1);
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    TrianglesCommand huge;
    huge.init(0, texture, state_, kOpaque, {vertices.data(), indices, Renderer::VBO_SIZE + 1, 6},
              Mat4::IDENTITY, 0);
    VertexQuad quad = makeQuad(0, 0, 10, 10);
    QuadCommand small;
    small.init(0, texture, state_, kOpaque, &quad, 1, Mat4::IDENTITY, 0);
    renderer_->addCommand(&huge);
    renderer_->addCommand(&small);
    renderer_->clearDrawStats();
    // The refusal is logged during render, not when the command is added, so only render is
    // captured.
    testing::internal::CaptureStdout();
    renderer_->render();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(renderer_->getDrawnBatches(), 1) << "the refused command is skipped, the others draw";
    // Six is the small quad alone; the refused command must not leak into the statistics.
    EXPECT_EQ(renderer_->getDrawnVertices(), 6);
}

TEST_F(RendererTest, TrianglesCommandsKeepWholeTriangles) {
    QuadVertex vertices[4];
    unsigned short indices[7] = {0, 1, 2, 3, 2, 1, 0};
    TrianglesCommand command;
    command.init(0, 0u, state_, kOpaque, {vertices, indices, 4, 7}, Mat4::IDENTITY, 0);
    // The count is rounded down to a multiple of three: 7 indices make two triangles, and the
    // seventh index is dropped.
    EXPECT_EQ(command.getIndexCount(), 6);
}

TEST(RenderCommandMaterial, IdIsXXH32OfProgramTextureAndBlend) {
    // No GL needed: a state over a program that was never built has no user uniforms.
    auto* program = new GLProgram();
    GLProgramState* state = GLProgramState::create(program);
    QuadVertex vertices[3];
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand command;
    command.init(0, 7u, state, BlendFunc::ALPHA_PREMULTIPLIED, {vertices, indices, 3, 3}, Mat4::IDENTITY, 0);
    // Four 32-bit little-endian words are hashed with seed 0: program name 0, as the program was
    // never built, texture 7, then the source and destination blend factors 0x0001 and 0x0303.
    // Changing the order or width of these fields changes every material id.
    const unsigned char bytes[16] = {0, 0, 0, 0, 7, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0x03, 0, 0};
    EXPECT_EQ(command.getMaterialID(), XXH32(bytes, sizeof bytes, 0));
    EXPECT_FALSE(command.isSkipBatching());
    program->release();
}

TEST(QuadCommandIndices, SharedIndexArrayGrowsByAQuarterUpToTheLimit) {
    // The index array is shared by all quad commands in the process, so without this reset the
    // first capacity would depend on which tests ran before.
    QuadCommand::resetSharedIndices();
    std::vector<VertexQuad> quads(12000);
    const struct {
        long quads;
        // The last step is cut because 10922 quads need 65532 indices and one more would need
        // 65538, beyond 65536. A quarter on top of 65532 would be 81915, so the cap decides the
        // capacity.
        int capacity;
    } steps[] = {
        {1, 2560},      // first growth: at least 2048 indices, x 1.25
        {400, 2560},    // 2400 indices fit
        {500, 3750},    // 3000 x 1.25
        {12000, 65536}  // more than 10922 quads are cut to 10922, the array stops at 65536
    };
    std::vector<QuadCommand> commands(std::size(steps));
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < std::size(steps); ++i) {
        // No texture or program state is needed, as only the index array is under test; that lets
        // this run without a GL context.
        commands[i].init(0, 0u, nullptr, BlendFunc::DISABLE, quads.data(), steps[i].quads, Mat4::IDENTITY, 0);
        EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), steps[i].capacity) << steps[i].quads << " quads";
    }
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(commands.back().getIndexCount(), 10922 * 6);
    EXPECT_NE(log.find("refused"), std::string::npos);
    // Each array keeps the pattern 0 1 2 3 2 1 per quad.
    const unsigned short* indices = commands.back().getIndices();
    // The second quad is read because its indices show the offset: each quad adds 4 to the
    // pattern, so 0 1 2 3 2 1 becomes 4 5 6 7 6 5.
    EXPECT_EQ(std::vector<unsigned short>(indices + 6, indices + 12),
              (std::vector<unsigned short>{4, 5, 6, 7, 6, 5}));
}

TEST_F(RendererTest, GlobalOrderDecidesWhatIsOnTop) {
    GLuint white = makeSolidTexture(0xFFFFFFFF);
    // Order -1 red at x 0..100, order 0 green at 50..150, order 1 blue at 100..200, added in
    // reverse; then two order-0 quads keep their adding order.
    VertexQuad quads[5] = {makeQuad(100, 0, 100, 50, Color4B(0, 0, 255, 255)),
                           makeQuad(50, 0, 100, 50, Color4B(0, 255, 0, 255)),
                           makeQuad(0, 0, 100, 50, Color4B(255, 0, 0, 255)),
                           makeQuad(0, 100, 100, 50, Color4B(255, 255, 0, 255)),
                           makeQuad(50, 100, 100, 50, Color4B(0, 255, 255, 255))};
    // The orders belong to the quads above by position: blue 1, green 0, red -1, then yellow and
    // cyan both 0. Drawing in adding order would leave red on top at x 75.
    const float orders[5] = {1, 0, -1, 0, 0};
    QuadCommand commands[5];
    for (int i = 0; i < 5; ++i) {
        commands[i].init(orders[i], white, state_, kOpaque, &quads[i], 1, Mat4::IDENTITY, 0);
        renderer_->addCommand(&commands[i]);
    }
    renderer_->render();
    // Pixels read as red, green, blue, alpha from the highest byte down, so 0xFF0000FF is opaque
    // red.
    EXPECT_PIXEL_NEAR(pixel(25, 25), 0xFF0000FFu, 1);
    EXPECT_PIXEL_NEAR(pixel(75, 25), 0x00FF00FFu, 1) << "order 0 over order -1";
    EXPECT_PIXEL_NEAR(pixel(125, 25), 0x0000FFFFu, 1) << "order 1 over order 0";
    EXPECT_PIXEL_NEAR(pixel(75, 125), 0x00FFFFFFu, 1) << "equal orders: the later added on top";
}

TEST_F(RendererTest, CommandsAtOtherPlacesStillMergeAndDrawWhereTheyBelong) {
    GLuint white = makeSolidTexture(0xFFFFFFFF);
    VertexQuad quad = makeQuad(0, 0, 20, 20, Color4B(255, 0, 255, 255));
    QuadCommand commands[3];
    // All three commands share one quad at the origin and differ only in their matrix. A single
    // draw call can place them apart only if each matrix has been applied to the vertices before
    // they are batched.
    for (int i = 0; i < 3; ++i) {
        Mat4 mv;
        Mat4::createTranslation(40.0f * i, 60.0f, 0, &mv);
        commands[i].init(0, white, state_, kOpaque, &quad, 1, mv, 0);
        renderer_->addCommand(&commands[i]);
    }
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_PIXEL_NEAR(pixel(40 * i + 10, 70), 0xFF00FFFFu, 1) << "quad " << i;
    // The quads cover x 0 to 20, 40 to 60 and 80 to 100, so x 30 lies in a gap and must stay
    // untouched.
    EXPECT_PIXEL_NEAR(pixel(30, 70), 0x00000000u, 0);
}

TEST_F(RendererTest, GroupQueueDrawsAtTheGroupsPlace) {
    GLuint white = makeSolidTexture(0xFFFFFFFF);
    VertexQuad red = makeQuad(0, 0, 60, 60, Color4B(255, 0, 0, 255));
    VertexQuad green = makeQuad(20, 20, 60, 60, Color4B(0, 255, 0, 255));
    VertexQuad blue = makeQuad(40, 40, 60, 60, Color4B(0, 0, 255, 255));
    QuadCommand redCommand, greenCommand, blueCommand;
    GroupCommand group;
    // Id 0 is the main queue, so a group that got it would file its contents among the ordinary
    // commands.
    ASSERT_GT(group.getRenderQueueID(), 0);
    group.init(0);
    redCommand.init(0, white, state_, kOpaque, &red, 1, Mat4::IDENTITY, 0);
    greenCommand.init(0, white, state_, kOpaque, &green, 1, Mat4::IDENTITY, 0);
    blueCommand.init(0, white, state_, kOpaque, &blue, 1, Mat4::IDENTITY, 0);
    renderer_->addCommand(&redCommand);
    renderer_->addCommand(&group);
    // From here to popGroup, added commands go to the group's queue. The group command itself was
    // added before the push and so marks the group's place in the main queue, between red and
    // blue.
    renderer_->pushGroup(group.getRenderQueueID());
    renderer_->addCommand(&greenCommand);
    renderer_->popGroup();
    renderer_->addCommand(&blueCommand);
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(10, 10), 0xFF0000FFu, 1);
    // At (30, 30) only red and green overlap, as blue starts at 40; at (70, 70) red has ended at
    // 60 and green and blue overlap. Each sample therefore tests one pair.
    EXPECT_PIXEL_NEAR(pixel(30, 30), 0x00FF00FFu, 1) << "the group's quad over the one before it";
    EXPECT_PIXEL_NEAR(pixel(70, 70), 0x0000FFFFu, 1) << "the quad after the group over the group's";
    // Rendering also empties the group's queue, so the next frame starts without pointers to old
    // commands.
    EXPECT_EQ(renderer_->getRenderQueue(group.getRenderQueueID()).size(), 0u);
}

TEST_F(RendererTest, GroupInsideItsOwnQueueIsRefused) {
    GroupCommand group;
    group.init(0);
    CustomCommand marker;
    int runs = 0;
    marker.init(0);
    marker.func = [&runs] { ++runs; };
    renderer_->addCommand(&group);
    renderer_->pushGroup(group.getRenderQueueID());
    renderer_->addCommand(&marker);
    // Following this entry would enter the same queue again without end. The renderer has to
    // notice that the queue is already being drawn, skip the entry and log it, so the marker still
    // runs exactly once.
    renderer_->addCommand(&group);  // a node that files its group command inside its own group
    renderer_->popGroup();
    testing::internal::CaptureStdout();
    renderer_->render();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
}

TEST_F(RendererTest, FrameLeavesDepthCullAndDepthMaskAsItFoundThem) {
    GLuint white = makeSolidTexture(0xFFFFFFFF);
    const struct {
        bool depthTest, cull;
        GLboolean depthWrite;
    } states[] = {{true, true, GL_FALSE}, {false, false, GL_TRUE}};
    // The two rows are opposites in all three settings, so a renderer that merely left some fixed
    // state behind would fail one of them.
    for (const auto& s : states) {
        s.depthTest ? gl::enable(GL_DEPTH_TEST) : gl::disable(GL_DEPTH_TEST);
        s.cull ? gl::enable(GL_CULL_FACE) : gl::disable(GL_CULL_FACE);
        gl::depthMask(s.depthWrite);
        // An opaque 3D command (depth write on, blending off while drawn) and a 2D one.
        VertexQuad quads[2] = {makeQuad(0, 0, 10, 10), makeQuad(20, 0, 10, 10)};
        QuadCommand opaque3D, flat;
        // Opaque has to be chosen before the command is added, because that choice and the 3D flag
        // decide which sub-queue receives it.
        opaque3D.setTransparent(false);
        opaque3D.init(0, white, state_, kOpaque, &quads[0], 1, Mat4::IDENTITY, FLAGS_RENDER_AS_3D);
        flat.init(0, white, state_, kOpaque, &quads[1], 1, Mat4::IDENTITY, 0);
        renderer_->addCommand(&opaque3D);
        renderer_->addCommand(&flat);
        EXPECT_EQ(renderer_->getRenderQueue(0).getSubQueueSize(RenderQueue::OPAQUE_3D), 1u);
        renderer_->render();
        EXPECT_EQ(gl::isEnabled(GL_DEPTH_TEST) == GL_TRUE, s.depthTest);
        EXPECT_EQ(gl::isEnabled(GL_CULL_FACE) == GL_TRUE, s.cull);
        GLboolean depthWrite = GL_FALSE;
        gl::getBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, s.depthWrite);
    }
    // A frame with no commands draws nothing.
    gl::resetCallCounts();
    renderer_->render();
    EXPECT_EQ(gl::callCount(gl::Function::drawElements), 0u);
}

TEST_F(RendererTest, DrawsWithoutVertexArrayObjects) {
    Configuration::getInstance()->setSupportsShareableVAO(false);
    {
        // This renderer is built after the setting is switched off and destroyed before it is
        // switched back on, so its set-up and clean-up both run without vertex array objects.
        Renderer plain;
        plain.initGLView();
        VertexQuad quads[2] = {makeQuad(0, 0, 10, 10, Color4B(255, 0, 0, 255)),
                               makeQuad(20, 0, 10, 10, Color4B(0, 0, 255, 255))};
        QuadCommand commands[2];
        GLuint white = makeSolidTexture(0xFFFFFFFF);
        for (int i = 0; i < 2; ++i) {
            commands[i].init(0, white, state_, kOpaque, &quads[i], 1, Mat4::IDENTITY, 0);
            plain.addCommand(&commands[i]);
        }
        // The counts are cleared after set-up, so the zero below speaks for the frame alone.
        gl::resetCallCounts();
        plain.render();
        EXPECT_EQ(plain.getDrawnBatches(), 1);
        EXPECT_EQ(gl::callCount(gl::Function::bindVertexArrayOES), 0u);
    }
    Configuration::getInstance()->setSupportsShareableVAO(true);
    EXPECT_PIXEL_NEAR(pixel(5, 5), 0xFF0000FFu, 1);
    EXPECT_PIXEL_NEAR(pixel(25, 5), 0x0000FFFFu, 1);
}

// A camera looking straight at the window: world points are window points.
class FlatCamera : public RenderCamera {
  public:
    // Element 14 is the z translation. The camera looks along negative z, so a node at z -7 has
    // depth 7 and a larger depth means farther away.
    float getDepthInView(const Mat4& transform) const override { return -transform.m[14]; }
    Vec2 project(const Vec3& p) const override { return Vec2(p.x, p.y); }
    Mat4 getNodeToWorldTransform() const override { return Mat4::IDENTITY; }
};

// Gives the renderer a window of 100 by 100 and the camera that counts as the scene's default. The
// camera is only pointed to, so it must outlive the host.
class SceneHost : public RenderHost {
  public:
    explicit SceneHost(const RenderCamera* camera) : camera_(camera) {}
    Size getVisibleSize() const override { return Size(100, 100); }
    const RenderCamera* getRunningSceneDefaultCamera() const override { return camera_; }

  private:
    const RenderCamera* camera_;
};

TEST(RendererVisibility, CullsAgainstTheVisibleRectOfTheDefaultCamera) {
    FlatCamera camera, other;
    SceneHost host(&camera);
    Renderer renderer;
    const Size size(20, 20);
    auto at = [](float x, float y) {
        Mat4 m;
        Mat4::createTranslation(x, y, 0, &m);
        return m;
    };
    // This check has to come before the host is set, as it covers the case where there is no
    // default camera to cull against.
    EXPECT_TRUE(renderer.checkVisibility(at(500, 500), size)) << "no running scene: never culled";
    RenderHost::setCurrent(&host);
    RenderCamera::setVisitingCamera(&camera);
    EXPECT_TRUE(renderer.checkVisibility(at(10, 10), size));
    // The matrix places the lower left corner, so the 20 by 20 node at x -18 has its centre at -8,
    // within 10 of the left edge, and is kept. At x -35 the centre is -25, and at y 125 it is 135
    // against a limit of 110, so both are culled.
    EXPECT_TRUE(renderer.checkVisibility(at(-18, 50), size)) << "the centre within half a size of the edge";
    EXPECT_FALSE(renderer.checkVisibility(at(-35, 50), size));
    EXPECT_FALSE(renderer.checkVisibility(at(50, 125), size));
    RenderCamera::setVisitingCamera(&other);
    EXPECT_TRUE(renderer.checkVisibility(at(500, 500), size)) << "other cameras never cull";

    // 3D commands take their depth from the visiting camera.
    QuadCommand command;
    VertexQuad quad;
    // The matrix constructor takes its values row by row, so -7 ends up as the z translation and
    // the camera reports depth 7.
    command.init(0, 0u, nullptr, BlendFunc::DISABLE, &quad, 1,
                 at(0, 0) * Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -7, 0, 0, 0, 1), FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getDepth(), 7.0f);
    // Camera and host are locals of this test, so the global pointers to them have to be cleared
    // before they go out of scope.
    RenderCamera::setVisitingCamera(nullptr);
    RenderHost::setCurrent(nullptr);
}

// Transparent 3D commands are drawn after the opaque ones, farthest first, with depth writes off
// and blending on; the opaque one is drawn with depth writes on, whatever the order they came in.
TEST_F(RendererTest, TransparentThreeDCommandsAreDrawnFarToNear) {
    FlatCamera camera;
    RenderCamera::setVisitingCamera(&camera);
    std::vector<std::string> drawn;
    // Makes a callback that reads depth write and blending when the command is drawn, not when it
    // is added. The name is copied into it, while drawn is captured by reference and must outlive
    // the render call.
    auto record = [&drawn](const std::string& name) {
        return [&drawn, name] {
            GLboolean depthWrite = GL_TRUE;
            gl::getBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
            drawn.push_back(name + (depthWrite ? " write" : "") + (gl::isEnabled(GL_BLEND) ? " blend" : ""));
        };
    };
    struct Entry {
        const char* name;
        float depth;
        bool transparent;
    };
    const Entry entries[] = {{"near", 1, true}, {"far", 9, true}, {"opaque", 3, false}, {"middle", 5, true}};
    CustomCommand commands[4];
    for (int i = 0; i < 4; ++i) {
        Mat4 at;
        // The depth is negated because the camera negates z again: the entry with depth 9 sits at
        // z -9 and is measured as 9.
        Mat4::createTranslation(0, 0, -entries[i].depth, &at);
        commands[i].setTransparent(entries[i].transparent);
        commands[i].init(0, at, FLAGS_RENDER_AS_3D);
        commands[i].func = record(entries[i].name);
        renderer_->addCommand(&commands[i]);
    }
    // The depths are stored in the commands by now, so sorting during render no longer needs the
    // camera. Clearing it before the 3D commands are initialised would take away what their depths
    // are measured from.
    RenderCamera::setVisitingCamera(nullptr);
    EXPECT_EQ(renderer_->getRenderQueue(0).getSubQueueSize(RenderQueue::TRANSPARENT_3D), 3u);
    renderer_->render();
    // Depths 9, 5 and 1 come out in that order although they were added as 1, 9, 5; the opaque
    // command goes first in spite of being added third.
    EXPECT_EQ(drawn, (std::vector<std::string>{"opaque write", "far blend", "middle blend", "near blend"}));
}

TEST(GroupCommandIds, ReleasedIdsAreReused) {
    Renderer renderer;
    // Group commands get their queue id from the current host's renderer, so it has to be set
    // before the first one is constructed.
    RenderHost::getCurrent()->setRenderer(&renderer);
    int firstId;
    int secondId;
    {
        GroupCommand first;
        firstId = first.getRenderQueueID();
        GroupCommand second;
        secondId = second.getRenderQueueID();
        EXPECT_NE(secondId, firstId);
        first.init(0);
        EXPECT_EQ(first.getRenderQueueID(), firstId) << "init keeps the command's id";
    }
    // Free ids are a stack: second went first, so first's id is on top and comes back first.
    GroupCommand again;
    EXPECT_EQ(again.getRenderQueueID(), firstId);
    GroupCommand andAgain;
    EXPECT_EQ(andAgain.getRenderQueueID(), secondId);
    // Three queues are the main one and those of the two ids handed out first; a fourth would mean
    // that a released id had been ignored.
    EXPECT_EQ(renderer.getRenderQueueCount(), 3u) << "no queue made for a reused id";
    // The renderer is local to this test, so the host must not keep pointing to it.
    RenderHost::getCurrent()->setRenderer(nullptr);
}

TEST_F(RendererTest, NothingIsDrawnBeforeTheGLViewIsAssigned) {
    Renderer fresh;
    VertexQuad quad = makeQuad(0, 0, 10, 10);
    QuadCommand command;
    command.init(0, 0u, state_, kOpaque, &quad, 1, Mat4::IDENTITY, 0);
    fresh.addCommand(&command);
    gl::resetCallCounts();
    fresh.render();
    EXPECT_EQ(gl::callCount(gl::Function::drawElements), 0u);
    // The queue is emptied even though nothing was drawn; otherwise pointers to this frame's
    // commands would remain for a later one.
    EXPECT_EQ(fresh.getRenderQueue(0).size(), 0u);
}

// A batch whose vertices are all opaque white draws without the colour multiply, with the same
// pixels (a white quad batched with an off-screen tinted one keeps the multiply: the reference);
// a tinted command in the batch keeps its tint.
TEST_F(RendererTest, WhiteBatchesDrawTheSamePixelsWithoutTheColourMultiply) {
    const GLuint picture =
        makeTexture(2, 2, {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 192, 128, 128, 128, 64});
    const GLuint backdrop = makeSolidTexture(0x336699FF);
    const Color4B white(255, 255, 255, 255), red(255, 0, 0, 255);
    // Drawn over a backdrop: the picture's quad at (10.3, 10.7) and, in the same batch, a second
    // quad of the given colour at x (-500: off the frame).
    auto frame = [&](Color4B second, float secondX, GLProgramState* state) {
        VertexQuad quads[3] = {makeQuad(0, 0, kWidth, kHeight), makeQuad(10.3f, 10.7f, 100.5f, 80.2f, white),
                               makeQuad(secondX, 150, 40, 40, second)};
        QuadCommand commands[3];
        commands[0].init(0, backdrop, state_, kOpaque, &quads[0], 1, Mat4::IDENTITY, 0);
        // The two picture quads share texture, state and blend function and so form one batch; the
        // backdrop's texture differs, which is why two batches are expected.
        for (int i = 1; i < 3; ++i)
            commands[i].init(0, picture, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &quads[i], 1,
                             Mat4::IDENTITY, 0);
        for (QuadCommand& command : commands)
            renderer_->addCommand(&command);
        renderer_->clearDrawStats();
        renderer_->render();
        EXPECT_EQ(renderer_->getDrawnBatches(), 2);
        return context().readPixels(0, 0, kWidth, kHeight);
    };
    // The red quad covers x -500 to -460, outside the frame. It changes no pixel itself but forces
    // the multiply on the whole batch, so this image serves as the reference.
    const std::vector<uint8_t> multiplied = frame(red, -500, state_);
    gl::resetCallCounts();
    const std::vector<uint8_t> untinted = frame(white, -500, state_);
    EXPECT_TRUE(untinted == multiplied) << "the white batch's pixels changed";
    // The backdrop (white too) changes to the untinted program and the white batch keeps it; with
    // the multiply it would change back to the sprite program.
    EXPECT_EQ(gl::callCount(gl::Function::useProgram), 1u) << "the white batch kept the sprite program";

    // Now the second quad covers 150 to 190 both ways, with (170, 170) at its middle, so a lost
    // red tint would show up as equal pixels in the two frames.
    frame(white, 150, state_);
    const uint32_t plain = pixel(170, 170);
    frame(red, 150, state_);
    EXPECT_NE(pixel(170, 170), plain) << "the tinted quad lost its tint";
}

#if ENGINE_DEBUG
TEST_F(RendererTest, AddingACommandWhileRenderingIsAnError) {
    // In this style googletest starts the test program again for the death check instead of only
    // forking, which suits a process where other threads may already be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so the failed render leaves nothing behind in this
    // one. The second command is added from inside the first one's callback, the point at which
    // the queues are being walked and must not change.
    EXPECT_DEATH(
        {
            CustomCommand late;
            CustomCommand adder;
            adder.init(0);
            adder.func = [&] { renderer_->addCommand(&late); };
            renderer_->addCommand(&adder);
            renderer_->render();
        },
        "Cannot add command while rendering");
}
#endif

}  // namespace
}  // namespace engine::test
