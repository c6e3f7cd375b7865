// The GL test fixture shared by every engine test program that draws: one GL context
// (EGL surfaceless on Mesa, 256 x 256 frame buffer) made on first use and kept for the whole
// program. Each test starts from the same GL state: default frame buffer bound and cleared to
// transparent black, blend/depth/stencil/cull off, no program, buffers or textures bound, the
// GL state cache and the default render-state block reset, the built-in render host with an
// orthographic projection of the frame buffer (1 unit = 1 pixel, origin bottom left) and the
// GL call counters at zero. When EGL cannot start, each GL test is skipped with the reason and
// the program then fails, naming it, unless VELMORA_GL_TESTS_OPTIONAL=1 (tests/GLRequired.h).
// llvmpipe's thread count is fixed (LP_NUM_THREADS, 2 unless already set).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/GLContext.h"

namespace engine::test {

class GLTest : public ::testing::Test {
  public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 256;

    // The shared context, or null (with sharedContextError() saying why, and the program failing
    // at its end). A fixture that asks for it without deriving from GLTest skips its test on null.
    static GLContext* sharedContext();
    static const std::string& sharedContextError();

  protected:
    void SetUp() override;
    void TearDown() override;

    GLContext& context() { return *sharedContext(); }
    // 0xRRGGBBAA of one pixel, (x, y) from the bottom-left corner.
    uint32_t pixel(int x, int y) const { return sharedContext()->readPixel(x, y); }
    // A GL texture of width x height RGBA8 pixels (rows bottom-up), linear filtering,
    // clamped; deleted at the end of the test unless the caller deletes it first.
    GLuint makeTexture(int width, int height, const std::vector<uint8_t>& rgba);
    GLuint makeSolidTexture(uint32_t rgba, int width = 4, int height = 4);

  private:
    std::vector<GLuint> textures_;
};

// True when the two 0xRRGGBBAA colours differ by at most tolerance in every channel.
bool colorsNear(uint32_t a, uint32_t b, int tolerance = 2);
std::string colorText(uint32_t rgba);

}  // namespace engine::test

// Pixel check with a small tolerance and a readable message.
#define EXPECT_PIXEL_NEAR(actual, expected, tolerance)                             \
    EXPECT_PRED_FORMAT3(                                                           \
        [](const char*, const char*, const char*, uint32_t a, uint32_t e, int t) { \
            if (::engine::test::colorsNear(a, e, t))                               \
                return ::testing::AssertionSuccess();                              \
            return ::testing::AssertionFailure()                                   \
                   << "pixel " << ::engine::test::colorText(a) << ", expected "    \
                   << ::engine::test::colorText(e) << " (tolerance " << t << ")";  \
        },                                                                         \
        actual, expected, tolerance)
