// Lifetimes around the renderer: program states and attribute values across an in-place relink of
// the lit programs, group commands made while rendering, and group ids that belong to the renderer
// that handed them out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"

namespace engine::test {
namespace {

using RendererLifetimeTest = RendererTest;

TEST_F(RendererLifetimeTest, RelinkedLightProgramKeepsItsStatesUsable) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache->getGLProgram(GLProgramCache::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(program, nullptr);
    RefPtr<GLProgramState> state = GLProgramState::create(program);
    state->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
    static const float positions[12] = {};
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
    state->apply(Mat4::IDENTITY);

    // Every lit program built (each is built when first asked for), so the reload relinks all five.
    for (int type = GLProgramCache::TYPE_3D_POSITION_NORMAL;
         type <= GLProgramCache::TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE; ++type)
        ASSERT_NE(cache->getGLProgram(GLProgramCache::KEYS[type]), nullptr);
    gl::resetCallCounts();
    cache->reloadLightPrograms();
    EXPECT_EQ(gl::callCount(gl::Function::deleteProgram), 5u) << "the five lit programs' old GL programs";
    EXPECT_EQ(cache->getGLProgram(GLProgramCache::SHADER_3D_POSITION_NORMAL), program);

    // The state looks the new records up again: the set value and the attribute pointer survive.
    state->apply(Mat4::IDENTITY);
    GLProgramState::UniformValue* color = state->getUniformValue("u_color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getUniform(), program->getUniform("u_color"));
    EXPECT_NE(state->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_POSITION), 0u);
    GLfloat sent[4] = {};
    gl::getUniformfv(program->getProgram(), program->getUniform("u_color")->location, sent);
    EXPECT_EQ(sent[0], 1.0f);
    EXPECT_EQ(sent[1], 0.0f);
}

TEST_F(RendererLifetimeTest, GroupMadeWhileRenderingLeavesTheWalkedQueueInPlace) {
    // A custom command that makes group commands (a node building its children's groups late)
    // adds render queues while queue 0 is being walked.
    std::vector<std::unique_ptr<GroupCommand>> made;
    CustomCommand maker;
    maker.init(0);
    maker.func = [&] {
        for (int i = 0; i < 40; ++i)
            made.push_back(std::make_unique<GroupCommand>());
    };
    int after = 0;
    CustomCommand next;
    next.init(0);
    next.func = [&] { ++after; };
    renderer_->addCommand(&maker);
    renderer_->addCommand(&next);
    renderer_->render();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(renderer_->getRenderQueueCount(), 41u);
}

// A custom command's function frees a command queued after it (in its own list or a later one),
// or its own command; a command may also go between the visit and the render. A freed command is
// never read, and a function that frees its own command finishes on its own captures.
TEST_F(RendererLifetimeTest, CommandsFreedWhileQueuedAreSkipped) {
    const struct {
        const char* name;
        float laterZ;
        bool self;
        bool beforeRender;
    } cases[] = {
        {"a later command in the same list", 0, false, false},
        {"a command in a later list", 1, false, false},
        {"its own command", 0, true, false},
        {"a command freed before the render", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = std::make_unique<CustomCommand>();
        auto later = std::make_unique<CustomCommand>();
        first->init(0);
        later->init(c.laterZ);
        int ran = 0;
        later->func = [&ran] { ++ran; };
        first->func = [&, capture = std::string(32, 'c')] {
            ++ran;
            if (c.self)
                first.reset();
            else
                later.reset();
            EXPECT_EQ(capture.size(), 32u);
        };
        renderer_->addCommand(first.get());
        renderer_->addCommand(later.get());
        if (c.beforeRender)
            later.reset();
        renderer_->render();
        EXPECT_EQ(ran, c.self ? 2 : 1);
        // A command that lived keeps its function for the next frame.
        if (first) {
            EXPECT_TRUE(first->func);
        }
    }
}

// A state of its own for a program drawn on pre-transformed vertices with a tint uniform.
RefPtr<GLProgramState> tintedState(GLProgram* program) {
    auto state = RefPtr<GLProgramState>::adopt(new GLProgramState());
    EXPECT_TRUE(state->init(program));
    return state;
}

// A uniform callback sets its own uniform again, or its node lets go of the state it runs in (a
// new state in its place), while the renderer applies it: the callback finishes on its own
// captures, the state lives through its apply, and the command draws with what it was queued with.
TEST_F(RendererLifetimeTest, UniformCallbacksThatSetTheirUniformOrReplaceTheirState) {
    auto program = RefPtr<GLProgram>::adopt(new GLProgram());
    ASSERT_TRUE(program->initWithByteArrays(R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_color;
void main() {
    gl_Position = GE_PMatrix * a_position;
    v_color = a_color;
}
)",
                                            R"(
uniform vec4 u_tint;
varying lowp vec4 v_color;
void main() { gl_FragColor = u_tint * v_color; }
)"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    const GLuint texture = makeSolidTexture(0xFFFFFFFF);
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "the state replaced" : "its own uniform set");
        RefPtr<GLProgramState> state = tintedState(program);  // the node's, held by it alone
        int calls = 0;
        state->setUniformCallback("u_tint", [&, replace, capture = std::string(32, 'c')](
                                                GLProgram* used, const GLProgram::UniformRecord* uniform) {
            ++calls;
            used->setUniform4f(uniform->location, 0, 1, 0, 1);
            if (replace)
                state = tintedState(program);
            else
                state->setUniformVec4("u_tint", Vec4(0, 1, 0, 1));
            EXPECT_EQ(capture.size(), 32u);
        });
        VertexQuad quad = makeQuad(0, 0, 16, 16);
        QuadCommand command;
        command.init(0, texture, state, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY, 0);
        renderer_->addCommand(&command);
        renderer_->render();
        EXPECT_EQ(calls, 1);
        EXPECT_PIXEL_NEAR(pixel(8, 8), 0x00FF00FF, 2);
    }
}

// A sprite's uniform callback renders (a node drawing itself from inside the frame): that render is
// refused with one line, and the batch whose callback ran and the batch after it draw whole.
TEST_F(RendererLifetimeTest, UniformCallbackThatRendersLeavesTheFrameWhole) {
    auto program = RefPtr<GLProgram>::adopt(new GLProgram());
    ASSERT_TRUE(program->initWithByteArrays(R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_color;
void main() {
    gl_Position = GE_PMatrix * a_position;
    v_color = a_color;
}
)",
                                            R"(
uniform vec4 u_tint;
varying lowp vec4 v_color;
void main() { gl_FragColor = u_tint * v_color; }
)"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    const GLuint texture = makeSolidTexture(0xFFFFFFFF);
    RefPtr<GLProgramState> state = tintedState(program);
    int calls = 0;
    state->setUniformCallback("u_tint", [&](GLProgram* used, const GLProgram::UniformRecord* uniform) {
        ++calls;
        used->setUniform4f(uniform->location, 0, 1, 0, 1);
        if (calls == 1)
            renderer_->render();  // once: a render it allowed would run this callback again
    });
    VertexQuad first = makeQuad(0, 0, 16, 16);
    VertexQuad second = makeQuad(16, 0, 16, 16);
    QuadCommand tinted;
    tinted.init(0, texture, state, BlendFunc::DISABLE, &first, 1, Mat4::IDENTITY, 0);
    QuadCommand plain;
    plain.init(
        0, texture,
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
        BlendFunc::DISABLE, &second, 1, Mat4::IDENTITY, 0);
    renderer_->addCommand(&tinted);
    renderer_->addCommand(&plain);
    ::testing::internal::CaptureStdout();
    renderer_->render();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, "Renderer: a render started while a frame is being drawn is refused\n");
    EXPECT_PIXEL_NEAR(pixel(8, 8), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(24, 8), 0xFFFFFFFF, 2);
    EXPECT_FALSE(renderer_->isRendering());
}

TEST(GroupCommandOwnership, IdsGoBackToTheRendererThatGaveThem) {
    RenderHost* host = RenderHost::getCurrent();
    auto first = std::make_unique<Renderer>();
    host->setRenderer(first.get());
    auto fromFirst = std::make_unique<GroupCommand>();
    EXPECT_EQ(fromFirst->getRenderQueueID(), 1);

    Renderer second;
    host->setRenderer(&second);
    fromFirst.reset();  // the id is the first renderer's, not the current one's
    GroupCommand a;
    GroupCommand b;
    EXPECT_NE(a.getRenderQueueID(), b.getRenderQueueID()) << "two live groups never share a queue";
    EXPECT_EQ(second.getRenderQueueCount(), 3u);

    // A group that outlives its renderer gives its id back to nobody; init takes one from the
    // current renderer.
    host->setRenderer(first.get());
    auto orphan = std::make_unique<GroupCommand>();
    host->setRenderer(&second);
    first.reset();
    orphan->init(0);
    EXPECT_EQ(orphan->getRenderQueueID(), 3);
    orphan.reset();
    GroupCommand reused;
    EXPECT_EQ(reused.getRenderQueueID(), 3);
    host->setRenderer(nullptr);
}

}  // namespace
}  // namespace engine::test
