/*
 * Compiles and links small shaders through GLProgram, then checks what reaches GL by counting
 * calls or reading uniform values back. The program tests cover how uniforms and attributes are
 * found after linking, how repeated values are held back, and how failures are reported. The cache
 * tests destroy the GLProgramCache instance first, so each starts with no program built. Tests
 * that need a frame time or an event dispatcher make a stack-allocated RenderHost current, and
 * must clear it again before that object goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/RenderHost.h"

namespace engine::test {
namespace {

// Semicolons part the entries and empty ones are dropped, so "A;;B" and "A;B;" give the same text.
// One newline leads the whole text, not each entry, and an empty list gives no text at all.
TEST(GLProgramDefines, ListBecomesDefineLines) {
    const struct {
        const char* list;
        const char* text;
    } cases[] = {
        {"", ""},
        {"A", "\n#define A\n"},
        {"A;B 1", "\n#define A\n#define B 1\n"},
        {"A;;B", "\n#define A\n#define B\n"},
        {"A;B;", "\n#define A\n#define B\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLProgram::makeDefineText(c.list), c.text) << "list \"" << c.list << "\"";
}

class GLProgramTest : public GLTest {
  protected:
    // A linked program; the caller releases it.
    GLProgram* build(const char* vertex, const char* fragment, const std::string& defines = "") {
        auto* program = new GLProgram();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer. A failed build is therefore reported here while the
        // test runs on with the program.
        EXPECT_TRUE(program->initWithByteArrays(vertex, fragment, defines));
        EXPECT_TRUE(program->link());
        // Uniform locations exist only once a program is linked, so this must follow link().
        program->updateUniforms();
        return program;
    }
};

// GE_MVPMatrix is not declared in this source. GLSL refuses undeclared names, so the shader
// compiles only because initWithByteArrays supplies the declaration.
const char* const kVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = GE_MVPMatrix * a_position; }
)";

TEST_F(GLProgramTest, UniformCacheSkipsUnchangedValues) {
    GLProgram* program = build(kVertex, R"(
uniform float u_value;
uniform vec4 u_other;
void main() { gl_FragColor = vec4(u_value) + u_other; }
)");
    // GL's uniform calls act on the program in use, so it is made current before any value is set.
    program->use();
    GLint value = program->getUniformLocation("u_value");
    GLint other = program->getUniformLocation("u_other");
    gl::resetCallCounts();
    program->setUniform1f(value, 0.25f);
    program->setUniform1f(value, 0.25f);
    EXPECT_EQ(gl::callCount(gl::Function::uniform1f), 1u) << "the same float twice: one GL call";
    program->setUniform1f(value, 0.5f);
    EXPECT_EQ(gl::callCount(gl::Function::uniform1f), 2u);

    // A 4-float value at a location that held one float grows the cached bytes and is sent.
    program->setUniform1f(other, 1.0f);
    // The first component equals the float already cached for this location. Comparing only those
    // four bytes would find no change and wrongly hold the vector back.
    program->setUniform4f(other, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(gl::callCount(gl::Function::uniform4f), 1u);
    program->setUniform4f(other, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(gl::callCount(gl::Function::uniform4f), 1u);
    // A location GL does not know is ignored.
    program->setUniform1f(-1, 3.0f);
    // Three calls in all: 0.25 and 0.5 to u_value and 1.0 to u_other. The call with location -1
    // added none.
    EXPECT_EQ(gl::callCount(gl::Function::uniform1f), 3u);
    // Sending a single float to the vec4 u_other is a GL error. Reading it here clears it, so that
    // it does not linger for later code.
    gl::getError();
    program->release();
}

TEST_F(GLProgramTest, RecordsUserUniformsAndAttributes) {
    GLProgram* program = build(R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() { v_texCoord = a_texCoord; gl_Position = GE_MVPMatrix * a_position; }
)",
                               R"(
uniform vec4 u_lights[3];
uniform vec4 GE_AmbientColor;
uniform float GE_alpha_value;
varying vec2 v_texCoord;
void main() { gl_FragColor = u_lights[0] + u_lights[2] + GE_AmbientColor * GE_alpha_value + vec4(v_texCoord, 0, 0); }
)");
    // An array is recorded under its plain name.
    ASSERT_NE(program->getUniform("u_lights"), nullptr);
    // The shader reads elements 0 and 2 but not 1. The size counts up to the highest element used,
    // so it is 3.
    EXPECT_EQ(program->getUniform("u_lights")->size, 3);
    // The built-ins are not user uniforms; the alpha-test threshold is (so it can be set).
    EXPECT_EQ(program->getUniform("GE_AmbientColor"), nullptr);
    EXPECT_EQ(program->getUniform("GE_MVPMatrix"), nullptr);
    EXPECT_NE(program->getUniform("GE_alpha_value"), nullptr);
    // A built-in left out of the user uniforms is still reached through its enum value. The shader
    // reads GE_AmbientColor, so the linker keeps it and its location is not -1.
    EXPECT_NE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_AMBIENT_COLOR), -1);
    EXPECT_FALSE(program->usesTime());
    EXPECT_TRUE(program->usesMVP());
    // Attributes land on the engine's fixed locations.
    ASSERT_NE(program->getVertexAttrib("a_texCoord"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_texCoord")->index, GLuint(GLProgram::VERTEX_ATTRIB_TEX_COORD));
    program->release();
}

TEST_F(GLProgramTest, ProgramWithoutMVPNeverSendsOne) {
    GLProgram* program = build(R"(
attribute vec4 a_position;
void main() { gl_Position = GE_PMatrix * a_position; }
)",
                               "void main() { gl_FragColor = vec4(1.0); }");
    program->use();
    gl::resetCallCounts();
    // The first call sends GE_PMatrix, and the second finds the same value cached. Every 4 x 4
    // matrix goes through the counted function, so a total of one also shows that no model-view or
    // combined matrix was sent.
    program->applyBuiltinUniforms(Mat4::IDENTITY);
    program->applyBuiltinUniforms(Mat4::IDENTITY);
    EXPECT_EQ(gl::callCount(gl::Function::uniformMatrix4fv), 1u) << "only GE_PMatrix, and only once";
    program->release();
}

// A host at frame 120 with a 0.05 s interval: shader time 6 s.
class SixSecondsHost : public RenderHost {
  public:
    uint32_t getTotalFrames() const override { return 120; }
    float getAnimationInterval() const override { return 0.05f; }
};

// The normal matrix is the inverse transpose of the model-view's linear part (translation left
// out); the time uniforms are t / 10, t, 2t, 4t and t / 8, t / 4, t / 2 with sin t and cos t.
TEST_F(GLProgramTest, NormalMatrixAndTimeUniformsFollowTheirFormulas) {
    // All four built-ins are added into gl_Position so that the linker keeps them. An unused
    // uniform would be dropped and could not be read back.
    GLProgram* program = build(R"(
attribute vec4 a_position;
void main() {
    gl_Position = a_position + vec4(GE_NormalMatrix * vec3(1.0), 0.0) + GE_Time + GE_SinTime + GE_CosTime;
}
)",
                               "void main() { gl_FragColor = vec4(1.0); }");
    // Asserted before the host is made current, so that leaving early here cannot leave a pointer
    // to a stack object behind.
    ASSERT_TRUE(program->usesTime());
    SixSecondsHost host;
    // The time uniforms are worked out from the current host while they are applied, so it has to
    // be set before applyBuiltinUniforms.
    RenderHost::setCurrent(&host);
    program->use();
    // Scale x by 2, turn 90 degrees about z, move by (7, 8, 9): the linear part A is
    // [[0, -1, 0], [2, 0, 0], [0, 0, 1]], its inverse transpose [[0, -1, 0], [0.5, 0, 0], [0, 0, 1]].
    Mat4 mv(0, -1, 0, 7, 2, 0, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1);
    program->applyBuiltinUniforms(mv);
    RenderHost::setCurrent(nullptr);

    auto read = [&](const char* name, int count) {
        // The fill value is far from all the expected ones, so an element that GL did not write
        // fails the comparison.
        std::vector<float> values(static_cast<size_t>(count), -100.0f);
        gl::getUniformfv(program->getProgram(), gl::getUniformLocation(program->getProgram(), name),
                         values.data());
        return values;
    };
    auto near = [](const std::vector<float>& actual, const std::vector<float>& expected) {
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
    };
    {
        SCOPED_TRACE("GE_NormalMatrix, column by column");
        // GL returns matrices column by column. The columns of [[0, -1, 0], [0.5, 0, 0], [0, 0,
        // 1]] are (0, 0.5, 0), (-1, 0, 0) and (0, 0, 1).
        near(read("GE_NormalMatrix", 9), {0, 0.5f, 0, -1, 0, 0, 0, 0, 1});
    }
    {
        SCOPED_TRACE("GE_Time");
        near(read("GE_Time", 4), {0.6f, 6, 12, 24});
    }
    {
        SCOPED_TRACE("GE_SinTime");
        // With t = 6 the first three are 6 / 8 = 0.75, 6 / 4 = 1.5 and 6 / 2 = 3. They are the
        // same in GE_CosTime, and only the last element differs.
        near(read("GE_SinTime", 4), {0.75f, 1.5f, 3, static_cast<float>(std::sin(6.0))});
    }
    {
        SCOPED_TRACE("GE_CosTime");
        near(read("GE_CosTime", 4), {0.75f, 1.5f, 3, static_cast<float>(std::cos(6.0))});
    }
    program->release();
}

TEST_F(GLProgramTest, CompileAndLinkFailuresAreReported) {
    // A vertex shader that does not compile stops before the fragment shader.
    auto* bad = new GLProgram();
    gl::resetCallCounts();
    EXPECT_FALSE(bad->initWithByteArrays("void main() { gl_Position = undefined_thing; }", "void main() {}"));
    EXPECT_EQ(gl::callCount(gl::Function::compileShader), 1u);
    bad->release();

    auto* missing = new GLProgram();
    // The vertex source is the one that compiles in other tests, so the refusal comes from the
    // null fragment source.
    EXPECT_FALSE(missing->initWithByteArrays(kVertex, nullptr));
    missing->release();

    // Both stages compile, but the varying the fragment reads is never written: no link.
    auto* unlinked = new GLProgram();
    ASSERT_TRUE(unlinked->initWithByteArrays(kVertex, R"(
varying vec3 v_missing;
void main() { gl_FragColor = vec4(v_missing, 1.0); }
)"));
    EXPECT_FALSE(unlinked->link());
    EXPECT_FALSE(unlinked->isLinked());
    // The vertex shader uses a_position, which a successful link would have recorded. An empty
    // list shows that a failed link records nothing.
    EXPECT_TRUE(unlinked->getVertexAttribs().empty());
    unlinked->release();
}

using GLProgramCacheTest = GLTest;

TEST_F(GLProgramCacheTest, AllBuiltInProgramsLinkOnMesa) {
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (int type = 0; type < GLProgramCache::TYPE_MAX; ++type) {
        GLProgram* program = cache->getGLProgram(GLProgramCache::KEYS[type]);
        ASSERT_NE(program, nullptr) << GLProgramCache::KEYS[type];
        EXPECT_TRUE(program->isLinked()) << GLProgramCache::KEYS[type] << " did not link";
    }
    // Keys are matched exactly. This one ends in _NoMV, and the longer spelling on the next line
    // finds nothing.
    EXPECT_NE(cache->getGLProgram("ShaderPositionTextureColorAlphaTest_NoMV"), nullptr);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColorAlphaTest_NoMVP"), nullptr);
    // "a_texcoord" of the anti-aliased primitives sits on the texture-coordinate location.
    const GLProgram::AttributeRecord* texcoord =
        cache->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR)
            ->getVertexAttrib("a_texcoord");
    ASSERT_NE(texcoord, nullptr);
    EXPECT_EQ(texcoord->index, GLuint(GLProgram::VERTEX_ATTRIB_TEX_COORD));
}

// Each built-in program is linked the first time it is asked for and kept; a light reload
// rebuilds only the lit programs already built.
TEST_F(GLProgramCacheTest, BuiltInProgramsLinkWhenFirstAskedFor) {
    GLProgramCache::destroyInstance();
    gl::resetCallCounts();
    GLProgramCache* cache = GLProgramCache::getInstance();
    EXPECT_EQ(gl::callCount(gl::Function::linkProgram), 0u) << "nothing linked before a program is asked for";
    GLProgram* first = cache->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isLinked());
    EXPECT_EQ(cache->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR), first);
    EXPECT_EQ(gl::callCount(gl::Function::linkProgram), 1u);
    // Asked for before the reload so that exactly one lit program exists by then. The reload
    // should rebuild that one and leave the unlit program above alone.
    cache->getGLProgram(GLProgramCache::SHADER_3D_POSITION_NORMAL);
    cache->reloadLightPrograms();
    // One link for the unlit program, one for the lit one and one more for its reload.
    EXPECT_EQ(gl::callCount(gl::Function::linkProgram), 3u) << "the one lit program built, linked again";
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    EXPECT_EQ(gl::callCount(gl::Function::linkProgram), 3u);
}

// Hands out a dispatcher of its own. The host does not release it, so the test that uses the host
// must.
class DispatcherHost : public RenderHost {
  public:
    EventDispatcher* getEventDispatcher() const override { return dispatcher_; }
    EventDispatcher* dispatcher_ = new EventDispatcher();
};

TEST_F(GLProgramCacheTest, LoadedConfigurationRebuildsLightProgramsInPlace) {
    DispatcherHost host;
    host.dispatcher_->setEnabled(true);
    RenderHost::setCurrent(&host);
    // The old cache goes only after the host is current, so that the new one finds this dispatcher
    // and can listen for the configuration event on it.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* before = cache->getGLProgram(GLProgramCache::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->getUniform("u_PointLightSourceColor")->size, 1);

    // The second number is the count of point lights and the third that of spot lights, as the
    // array sizes checked below show.
    Configuration::getInstance()->setMaxLightsInShader(1, 2, 0);
    host.dispatcher_->dispatchCustomEvent("config_file_loaded");
    GLProgram* after = cache->getGLProgram(GLProgramCache::SHADER_3D_POSITION_NORMAL);
    EXPECT_EQ(before, after) << "the same object under the same key";
    EXPECT_TRUE(after->isLinked());
    EXPECT_EQ(after->getUniform("u_PointLightSourceColor")->size, 2) << "MAX_POINT_LIGHT_NUM 2";
    EXPECT_EQ(after->getUniform("u_SpotLightSourceColor"), nullptr) << "no spot lights: arrays left out";
    // First asked for here, so it is built from the start with the new counts. It must link
    // without the spot light arrays too.
    EXPECT_TRUE(cache->getGLProgram(GLProgramCache::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE)->isLinked());

    // The Configuration instance is shared, so the counts are put back to one each for the tests
    // that follow.
    Configuration::getInstance()->setMaxLightsInShader(1, 1, 1);
    GLProgramCache::destroyInstance();  // stops listening before the dispatcher goes
    host.dispatcher_->release();
    RenderHost::setCurrent(nullptr);
}

}  // namespace
}  // namespace engine::test
