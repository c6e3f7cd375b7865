/*
 * Checks GLProgramState, which holds uniform values, textures and vertex attributes on the CPU
 * side and sends them to its program when apply() is called. States asked for by program name are
 * shared through a cache, while create() and clone() give separate ones. Uniform values in GL
 * belong to the program, so states that share one overwrite each other there, and a test must
 * apply a state before it reads its values back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

namespace engine::test {
namespace {

using GLProgramStateTest = GLTest;

TEST_F(GLProgramStateTest, SharedStatesComeFromTheCache) {
    GLProgramState* a = GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_LABEL_NORMAL);
    GLProgramState* b = GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GLProgramState::getOrCreateWithProgramName("NoSuchProgram"), nullptr);

    // Destroying the cache lets go of its states: the next request builds a new one.
    a->retain();
    const uint32_t held = a->getReferenceCount();
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(a->getReferenceCount(), held - 1) << "the cache released its state";
    GLProgramState* fresh =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, a);
    a->release();
}

// Units are given out in the order samplers are first set: u_first gets 4 and u_second 5. Setting
// u_first again swaps the texture but keeps unit 4.
TEST_F(GLProgramStateTest, SamplersTakeUnitsFromFourAndKeepThem) {
    auto* program = new GLProgram();
    ASSERT_TRUE(
        program->initWithByteArrays("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                    R"(
uniform sampler2D u_first;
uniform sampler2D u_second;
void main() { gl_FragColor = texture2D(u_first, vec2(0.5)) + texture2D(u_second, vec2(0.5)); }
)"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    GLProgramState* state = GLProgramState::create(program);
    // The state holds its own reference, so the program can still be used below.
    program->release();
    GLuint t1 = makeSolidTexture(0x10000000), t2 = makeSolidTexture(0x00200000),
           t3 = makeSolidTexture(0x00003000);
    state->setUniformTexture("u_first", t1);
    state->setUniformTexture("u_second", t2);
    state->setUniformTexture("u_first", t3);
    state->setUniformFloat("u_color", 1.0f);  // the program has no such uniform: nothing happens
    // The setters above only store values. This call sends the unit numbers and binds the
    // textures.
    state->apply(Mat4::IDENTITY);
    GLint unit = -1;
    gl::getUniformiv(program->getProgram(), program->getUniformLocation("u_first"), &unit);
    EXPECT_EQ(unit, 4);
    gl::getUniformiv(program->getProgram(), program->getUniformLocation("u_second"), &unit);
    EXPECT_EQ(unit, 5);
    GLint bound = 0;
    // The binding query answers for the active unit only, so unit 4 has to be made active first.
    gl::activeTexture(GL_TEXTURE4);
    gl::getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), t3) << "the first sampler's new texture on its old unit";
    gl::activeTexture(GL_TEXTURE0);
    // The direct calls above changed the active unit without the state cache knowing, so its
    // records are dropped.
    GLStateCache::invalidate();
    EXPECT_EQ(state->getUniformValue("u_color"), nullptr);
}

TEST_F(GLProgramStateTest, StateWithoutAttributesLeavesEnablesAlone) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Turns on position, colour and texture coordinate, so that a state which wrongly touched the
    // enables would show up in the counts.
    GLStateCache::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    gl::resetCallCounts();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(gl::callCount(gl::Function::enableVertexAttribArray), 0u);
    EXPECT_EQ(gl::callCount(gl::Function::disableVertexAttribArray), 0u);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // A separate state on the same program, so that the shared one from the cache is not given
    // attributes that other users would see.
    GLProgramState* own = GLProgramState::create(state->getGLProgram());
    // The state stores the pointer and GL reads through it at draw time, so the array is static
    // and outlives the test body. The 8 floats are 4 vertices of 2.
    static const float positions[8] = {};
    own->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    // The program has no such attribute, so this adds neither a flag nor a pointer call, as the
    // next check and the last one show.
    own->setVertexAttribPointer("a_missing", 2, GL_FLOAT, GL_FALSE, 0, positions);
    EXPECT_EQ(own->getVertexAttribsFlags(), uint32_t(GLProgram::VERTEX_ATTRIB_FLAG_POSITION));
    gl::resetCallCounts();
    own->apply(Mat4::IDENTITY);
    // Three attributes were on and this state has only the position, so colour and texture
    // coordinate are turned off.
    EXPECT_EQ(gl::callCount(gl::Function::disableVertexAttribArray), 2u) << "exactly the position stays on";
    EXPECT_EQ(gl::callCount(gl::Function::vertexAttribPointer), 1u);
}

TEST_F(GLProgramStateTest, ClonesKeepTheirOwnValues) {
    GLProgramState* shared =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_LABEL_NORMAL);
    shared->setUniformVec4("u_textColor", Vec4(1, 1, 1, 1));
    GLProgramState* copy = shared->clone();
    // The clone starts with the white copied from the shared state. Only the clone should turn
    // black.
    copy->setUniformVec4("u_textColor", Vec4(0, 0, 0, 1));
    copy->apply(Mat4::IDENTITY);
    GLfloat value[4] = {};
    GLProgram* program = shared->getGLProgram();
    gl::getUniformfv(program->getProgram(), program->getUniformLocation("u_textColor"), value);
    EXPECT_EQ(value[0], 0.0f);
    // Applying the shared state again must bring white back. If the clone shared its storage,
    // black would be read here.
    shared->apply(Mat4::IDENTITY);
    gl::getUniformfv(program->getProgram(), program->getUniformLocation("u_textColor"), value);
    EXPECT_EQ(value[0], 1.0f);
}

// A copied array is the state's own: the sender's array may go at once, and a clone keeps a copy
// of its own, whole after the state it came from is gone.
TEST_F(GLProgramStateTest, CopiedArraysLiveWithTheStateAndItsClones) {
    auto* program = new GLProgram();
    ASSERT_TRUE(
        program->initWithByteArrays("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                    R"(
uniform mediump vec3 u_values[2];
void main() { gl_FragColor = vec4(u_values[0] + u_values[1], 1.0); }
)"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    RefPtr<GLProgramState> state = GLProgramState::create(program);
    // From here on the program lives through the states that refer to it. After the first state
    // goes, the clone alone keeps it.
    program->release();
    {
        // The inner block destroys the vector right after the call, so a state that kept only the
        // pointer would later send freed memory.
        const std::vector<Vec3> sent = {Vec3(1, 2, 3), Vec3(4, 5, 6)};
        state->setUniformVec3vCopied("u_values", 2, sent.data());
    }
    const RefPtr<GLProgramState> copy = state->clone();
    // Drops the references the autorelease pool still holds on both states. Without this, clearing
    // the RefPtr below would not destroy the first state, and the test would prove nothing.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    state = nullptr;  // its copied array goes with it
    copy->apply(Mat4::IDENTITY);
    // Reads the second element, because a copy that took only one Vec3 instead of two would still
    // get the first one right.
    const GLint location = gl::getUniformLocation(program->getProgram(), "u_values[1]");
    ASSERT_GE(location, 0);
    GLfloat value[3] = {};
    gl::getUniformfv(program->getProgram(), location, value);
    EXPECT_EQ(value[0], 4.0f);
    EXPECT_EQ(value[2], 6.0f);
}

// A texture with a separate alpha texture needs a shader that samples both, so three of the names
// map to another program. The label program has no such counterpart in the table and maps to
// itself. With a plain texture each name keeps its own program.
TEST_F(GLProgramStateTest, AlphaTexturesMapToTheirPrograms) {
    auto* plain = new Texture2D();
    auto* withAlpha = new Texture2D();
    withAlpha->setAlphaTextureName(makeSolidTexture(0xFFFFFFFF));
    const struct {
        const char* name;
        const char* mapped;
    } cases[] = {
        {GLProgramCache::SHADER_NAME_POSITION_GRAYSCALE,
         GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP},
        {GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR,
         GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR},
        {GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
         GLProgramCache::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP},
        {GLProgramCache::SHADER_NAME_LABEL_NORMAL, GLProgramCache::SHADER_NAME_LABEL_NORMAL},
    };
    for (const auto& c : cases) {
        // States asked for by name are shared, so comparing the pointers is enough to tell which
        // program was chosen.
        EXPECT_EQ(GLProgramState::getOrCreateWithProgramNameForTexture(c.name, withAlpha),
                  GLProgramState::getOrCreateWithProgramName(c.mapped))
            << c.name;
        EXPECT_EQ(GLProgramState::getOrCreateWithProgramNameForTexture(c.name, plain),
                  GLProgramState::getOrCreateWithProgramName(c.name))
            << c.name;
    }
    plain->release();
    withAlpha->release();  // deletes the alpha texture too
}

}  // namespace
}  // namespace engine::test
