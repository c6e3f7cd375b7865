/*
 * Checks the Configuration singleton in two stages: the values it has before any GPU query, and
 * those that gatherGPUInfo adds from a live GL context. Each test first destroys the instance, so
 * it starts from a fresh one whatever ran before. The GL tests compare the stored keys with the
 * getters and with the context's own extension list. The first test uses no GL fixture, because it
 * needs no context.
 */
#include <gtest/gtest.h>

#include <string>

#include "GLTestFixture.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"

namespace engine::test {
namespace {

TEST(Configuration, BuildKeysAndDefaultsBeforeAnyGPUQuery) {
    Configuration::destroyInstance();
    Configuration* conf = Configuration::getInstance();
    EXPECT_EQ(conf->getValue("engine.version").asString(), "engine-3.12");
    EXPECT_EQ(conf->getValue("engine.build_type").asString(), "RELEASE");
    EXPECT_TRUE(conf->getValue("engine.compiled_with_gl_state_cache").asBool());
    // The default passed is true, so the answer false can only come from a stored value.
    EXPECT_FALSE(conf->getValue("engine.compiled_with_profiler", Value(true)).asBool());
    // A key nobody wrote answers the caller's default itself.
    EXPECT_EQ(conf->getValue("engine.fps", Value(60)).asInt(), 60);
    // Until gatherGPUInfo has run, capabilities are false and the texture limit is 0, while the
    // light limit already has a usable default of 1.
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    EXPECT_EQ(conf->getMaxPointLightsInShader(), 1);
    Configuration::destroyInstance();
}

using ConfigurationGL = GLTest;

TEST_F(ConfigurationGL, GathersTheRealContextsStringsLimitsAndExtensions) {
    Configuration::destroyInstance();
    Configuration* conf = Configuration::getInstance();
    // Takes an error left pending by earlier calls out of the queue, so that the check after
    // gathering sees only what gathering caused.
    gl::getError();
    conf->gatherGPUInfo();
    // The samples limit is not an ES 2.0 query: gathering leaves no GL error behind.
    EXPECT_EQ(gl::getError(), static_cast<GLenum>(GL_NO_ERROR));

    std::string version = conf->getValue("gl.version").asString();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(version.rfind("OpenGL ES 2.0", 0), 0u) << version;
    EXPECT_FALSE(conf->getValue("gl.vendor").asString().empty());
    EXPECT_FALSE(conf->getValue("gl.renderer").asString().empty());
    EXPECT_GE(conf->getValue("gl.max_texture_size").asInt(), 2048);
    // The limit is kept both as a key and behind a getter; the two must agree.
    EXPECT_EQ(conf->getValue("gl.max_texture_size").asInt(), conf->getMaxTextureSize());
    EXPECT_GE(conf->getValue("gl.max_texture_units").asInt(), 8);
    EXPECT_EQ(conf->getValue("gl.max_samples_allowed").asInt(), conf->getMaxSamplesAllowed());

    // Mesa offers what the renderer uses on its fast path.
    EXPECT_TRUE(conf->supportsShareableVAO());
    EXPECT_TRUE(conf->getValue("gl.supports_vertex_array_object").asBool());
    EXPECT_TRUE(conf->getValue("gl.supports_OES_map_buffer").asBool());
    EXPECT_TRUE(conf->getValue("gl.supports_OES_packed_depth_stencil").asBool());
    EXPECT_TRUE(conf->supportsNPOT());
    // ETC1 and S3TC are always decoded in software here, whatever the driver says.
    EXPECT_FALSE(conf->supportsETC());
    EXPECT_FALSE(conf->supportsS3TC());
    EXPECT_TRUE(conf->supportsMapBuffer());
}

// Each capability key is a boolean that says whether its extension's name occurs in the context's
// own extension list, read here straight from GL.
TEST_F(ConfigurationGL, CapabilityKeysFollowTheContextsExtensionList) {
    Configuration::destroyInstance();
    Configuration* conf = Configuration::getInstance();
    conf->gatherGPUInfo();
    const char* raw = reinterpret_cast<const char*>(gl::getString(GL_EXTENSIONS));
    // Must come before the string is built, as a std::string cannot be made from a null pointer.
    ASSERT_NE(raw, nullptr);
    const std::string extensions = raw;
    struct Case {
        const char* key;
        // Searched as a substring, so a name without its vendor prefix, such as
        // vertex_array_object, matches the extension of any vendor.
        const char* extension;
    };
    const Case cases[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture"},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc"},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA888"},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer"},
        {"gl.supports_vertex_array_object", "vertex_array_object"},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer"},
        {"gl.supports_OES_depth24", "GL_OES_depth24"},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil"},
    };
    int present = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const bool expected = extensions.find(c.extension) != std::string::npos;
        // Adds 1 for a true answer and 0 for a false one.
        present += expected;
        const Value& value = conf->getValue(c.key);
        // The type is asserted first, so a key that is absent or holds something else fails here
        // and not through whatever asBool would make of it.
        ASSERT_EQ(value.getType(), Value::Type::BOOLEAN);
        EXPECT_EQ(value.asBool(), expected);
    }
    EXPECT_GE(present, 3) << "Mesa names several of them, so the table checks both answers";
    EXPECT_TRUE(conf->getValue("gl.supports_NPOT").asBool());
    // Only these getters are compared with their keys. supportsETC and supportsS3TC answer false
    // even where the key reports the extension, so a driver that has it would make such a
    // comparison fail.
    EXPECT_EQ(conf->supportsPVRTC(), conf->getValue("gl.supports_PVRTC").asBool());
    EXPECT_EQ(conf->supportsATITC(), conf->getValue("gl.supports_ATITC").asBool());
    EXPECT_EQ(conf->supportsBGRA8888(), conf->getValue("gl.supports_BGRA8888").asBool());
    Configuration::destroyInstance();
}

}  // namespace
}  // namespace engine::test
