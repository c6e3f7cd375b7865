// Cube maps from six face files: every face uploaded and read back, linear filtering, a JPEG
// face as RGB, and faces that do not resolve left out without failing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TextureGLTest.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/TextureCube.h"
#include "tests/engine/renderer/ImageFixtures.h"

namespace {

using fixtures::Bytes;

// Writes face images into a temporary folder that serves as the resource bundle, builds cube maps
// from them by name, and reads texels back from the GPU to check the upload. SetUp must finish
// before put is called, because the files go into root_ and the names resolve against the bundle
// path set there. The helper facePixel then attaches one face of the finished texture to a frame
// buffer and returns its corner pixel as 0xRRGGBBAA.
class TextureCubeTest : public engine::test::TextureGLTest {
  protected:
    void SetUp() override {
        engine::test::TextureGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-cube-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        engine::FileUtilsApple::setBundlePath(root_);
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::install();
    }
    void TearDown() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::setBundlePath("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        engine::test::GLTest::TearDown();
    }
    std::string put(const std::string& name, const Bytes& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its name is returned.
        std::ofstream(root_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return name;
    }
    // Pixel (0, 0) of one face, read through a frame buffer.
    uint32_t facePixel(GLuint cube, int face) {
        GLuint fbo = 0;
        engine::gl::genFramebuffers(1, &fbo);
        engine::gl::bindFramebuffer(GL_FRAMEBUFFER, fbo);
        // The six face targets are consecutive enum values in the order +X, -X, +Y, -Y, +Z, -Z, so
        // face must lie in 0..5.
        engine::gl::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                         GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube, 0);
        uint8_t p[4] = {0, 0, 0, 0};
        engine::gl::readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        engine::gl::deleteFramebuffers(1, &fbo);
        context().bindDefaultFramebuffer();
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    std::string root_;
};

TEST_F(TextureCubeTest, SixFacesUploadWithLinearFiltering) {
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        Bytes rgba(8 * 8 * 4, 255);
        // Only red is overwritten; face i gets i * 40, at most 200, so a swapped or repeated face
        // shows up as a wrong colour.
        for (std::size_t p = 0; p < rgba.size(); p += 4)
            rgba[p] = static_cast<unsigned char>(i * 40);
        names.push_back(put("face" + std::to_string(i) + ".png", fixtures::encodePng(8, 8, rgba)));
    }
    engine::TextureCube* cube =
        engine::TextureCube::create(names[0], names[1], names[2], names[3], names[4], names[5]);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getUploadedFaceCount(), 6);
    for (int i = 0; i < 6; ++i) {
        // Face 2, for example, has red 80 and must read back as 0x50FFFFFF.
        EXPECT_PIXEL_NEAR(facePixel(cube->getName(), i), (uint32_t(i * 40) << 24) | 0x00FFFFFF, 1) << i;
    }
    GLint filter = 0;
    engine::gl::bindTexture(GL_TEXTURE_CUBE_MAP, cube->getName());
    engine::gl::getTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    engine::gl::bindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(engine::gl::getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureCubeTest, JpegFaceIsRgbAndMissingFacesAreSkipped) {
    const std::string jpeg = put("sky.jpg", fixtures::encodeJpeg(8, 8, Bytes(8 * 8 * 3, 200), 3));
    engine::TextureCube* cube = engine::TextureCube::create(jpeg, "missing.png", jpeg, jpeg, jpeg, jpeg);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getUploadedFaceCount(), 5);
    // Grey 200 is 0xC8; the tolerance of 3 covers JPEG loss, and alpha reads as 255 because an RGB
    // texture stores none.
    EXPECT_PIXEL_NEAR(facePixel(cube->getName(), 0), 0xC8C8C8FFu, 3);
}

}  // namespace
