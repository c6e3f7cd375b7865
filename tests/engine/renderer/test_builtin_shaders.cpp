/*
 * Draws solid-coloured quads through the built-in shader programs and compares the pixels read
 * back with values worked out on the CPU. The tests share drawQuads, which lays out one quad per
 * texture from left to right, so quad i is sampled at its centre, x = 20 i + 10. Blending is off,
 * so a pixel holds the shader's own output, alpha included. The tolerances of one or two steps
 * absorb rounding in the GPU and in the 8-bit textures.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RendererTestSupport.h"
#include "engine/renderer/GLProgram.h"

namespace engine::test {
namespace {

// The same formula as GLSL's smoothstep, clamped outside the edges. With the edges 0.46 and 0.54,
// a sample of 110/255 (0.43) gives 0, 140/255 (0.55) gives 1 and 0.5 gives t = 0.5, so 0.25 * 2 =
// 0.5.
float smoothstep(float edge0, float edge1, float x) {
    float t = std::fmin(std::fmax((x - edge0) / (edge1 - edge0), 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}

using BuiltinShaderTest = RendererTest;

// Draws one 20 x 20 quad per texture at x = 20 i with the state, blending off.
void drawQuads(Renderer& renderer, GLProgramState* state, const std::vector<GLuint>& textures) {
    // Both vectors get their full size at once, because init and addCommand are given addresses of
    // elements, which must stay valid until render returns.
    std::vector<VertexQuad> quads(textures.size());
    std::vector<QuadCommand> commands(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        quads[i] = makeQuad(20.0f * i, 0, 20, 20);
        commands[i].init(0, textures[i], state, BlendFunc::DISABLE, &quads[i], 1, Mat4::IDENTITY, 0);
        renderer.addCommand(&commands[i]);
    }
    renderer.render();
}

TEST_F(BuiltinShaderTest, DistanceFieldAlphaFollowsTheEdge) {
    // The state from the cache is shared, so the text colour is set on a clone and does not reach
    // other users of it.
    GLProgramState* state =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL)
            ->clone();
    state->setUniformVec4("u_textColor", Vec4(1.0f, 0.5f, 0.0f, 0.8f));
    const uint8_t alphas[] = {0, 110, 128, 140, 255};
    std::vector<GLuint> textures;
    for (uint8_t a : alphas)
        textures.push_back(makeSolidTexture(0xFFFFFF00u | a));
    drawQuads(*renderer_, state, textures);
    for (size_t i = 0; i < std::size(alphas); ++i) {
        float alpha = smoothstep(0.46f, 0.54f, alphas[i] / 255.0f) * 0.8f;
        // The colour is the text colour, FF 80 00, even where the alpha is 0, since nothing is
        // blended. The samples 140 and 255 reach the full text alpha: 0.8 * 255 = 204.
        uint32_t expected = 0xFF800000u | static_cast<uint32_t>(std::lround(alpha * 255));
        EXPECT_PIXEL_NEAR(pixel(20 * static_cast<int>(i) + 10, 10), expected, 2)
            << "sample alpha " << int(alphas[i]);
    }
    // At the edge itself (sample alpha 0.5) the text alpha is halved.
    EXPECT_NEAR(smoothstep(0.46f, 0.54f, 0.5f), 0.5f, 1e-6);
}

TEST_F(BuiltinShaderTest, AlphaTestThresholdIsSettable) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(
        GLProgramCache::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    ASSERT_NE(program->getUniform(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), nullptr);
    // 127/255 lies below 0.5, 130/255 above it.
    std::vector<GLuint> textures = {makeSolidTexture(0x4080C07Fu), makeSolidTexture(0x4080C082u)};
    // The two alphas are 0.498 and 0.510, so 0 keeps both, 0.5 splits them and 0.52 drops both. A
    // dropped fragment leaves the cleared value 0.
    const struct {
        float threshold;
        bool keepsLow, keepsHigh;
    } cases[] = {{0.0f, true, true}, {0.5f, false, true}, {0.52f, false, false}};
    for (const auto& c : cases) {
        GLProgramState* state = GLProgramState::create(program);
        state->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, c.threshold);
        // Without a clear for each threshold, a dropped quad would show the pixels of the case
        // before.
        gl::clear(GL_COLOR_BUFFER_BIT);
        drawQuads(*renderer_, state, textures);
        EXPECT_PIXEL_NEAR(pixel(10, 10), c.keepsLow ? 0x4080C07Fu : 0u, 1) << "threshold " << c.threshold;
        EXPECT_PIXEL_NEAR(pixel(30, 10), c.keepsHigh ? 0x4080C082u : 0u, 1) << "threshold " << c.threshold;
    }
}

TEST_F(BuiltinShaderTest, GrayScaleUsesLuminanceWeights) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithProgramName(GLProgramCache::SHADER_NAME_POSITION_GRAYSCALE);
    drawQuads(*renderer_, state, {makeSolidTexture(0xFF0000FFu), makeSolidTexture(0x00FF00FFu)});
    // 0.2126 * 255 is about 54, or 0x36, and 0.7152 * 255 about 182, or 0xB6.
    EXPECT_PIXEL_NEAR(pixel(10, 10), 0x363636FFu, 2);  // 0.2126
    EXPECT_PIXEL_NEAR(pixel(30, 10), 0xB6B6B6FFu, 2);  // 0.7152
}

}  // namespace
}  // namespace engine::test
