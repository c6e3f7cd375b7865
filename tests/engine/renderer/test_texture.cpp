// Texture2D on the real GL context: unpack alignment and filters read back from GL, level
// uploads, the maximum texture size, format conversion on upload, text textures, and the
// refusals of uploads that would read past their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TextureGLTest.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/renderer/ImageFixtures.h"

namespace {

using engine::Image;
using engine::PixelFormat;
using engine::Texture2D;
using fixtures::Bytes;

// The default alpha format is static and outlives a test, so it is put back to AUTO after each
// one; the conversion test sets it to RGBA4444, which would otherwise change the uploads of later
// tests.
class TextureTest : public engine::test::TextureGLTest {
  protected:
    void TearDown() override {
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::AUTO);
        engine::test::GLTest::TearDown();
    }

    // Leaves the texture bound to GL_TEXTURE_2D. Filters and wraps belong to the texture object,
    // so the value read is that of the given name whatever was bound before.
    static GLint texParameter(GLuint name, GLenum parameter) {
        GLint value = 0;
        engine::gl::bindTexture(GL_TEXTURE_2D, name);
        engine::gl::getTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        return value;
    }

    // The alignment is context state, not texture state: it shows what the last upload set, so
    // read it before another upload runs.
    static GLint unpackAlignment() {
        GLint value = 0;
        engine::gl::getIntegerv(GL_UNPACK_ALIGNMENT, &value);
        return value;
    }

    // RGBA bytes of level 0 of a colour-renderable texture, read through a frame buffer.
    std::vector<uint8_t> readTexture(const Texture2D* texture) {
        GLuint fbo = 0;
        engine::gl::genFramebuffers(1, &fbo);
        engine::gl::bindFramebuffer(GL_FRAMEBUFFER, fbo);
        engine::gl::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                         texture->getName(), 0);
        std::vector<uint8_t> pixels(std::size_t(texture->getPixelsWide()) * texture->getPixelsHigh() * 4);
        // Rows are packed without padding, so readPixels writes exactly the width x height x 4
        // bytes the vector holds, for odd widths too.
        engine::gl::pixelStorei(GL_PACK_ALIGNMENT, 1);
        engine::gl::readPixels(0, 0, texture->getPixelsWide(), texture->getPixelsHigh(), GL_RGBA,
                               GL_UNSIGNED_BYTE, pixels.data());
        // Deleting the bound frame buffer drops the binding to 0, so the context's own default is
        // bound again for whatever draws or reads next.
        engine::gl::deleteFramebuffers(1, &fbo);
        context().bindDefaultFramebuffer();
        return pixels;
    }
};

// The caller owns the returned image and must release it. The check is an EXPECT because ASSERT
// macros need a void function; after a failed decode the image still comes back.
Image* decode(const Bytes& bytes) {
    auto* image = new Image;
    EXPECT_TRUE(image->initWithImageData(bytes.data(), static_cast<int64_t>(bytes.size())));
    return image;
}

TEST_F(TextureTest, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        int width;
        PixelFormat format;
        int expected;
    };
    // The expected alignment is the largest of 8, 4, 2 and 1 that divides the bytes in a row: 9
    // gives 1, while 8 gives 8.
    const Case cases[] = {
        {3, PixelFormat::RGB888, 1},    // 9 bytes a row
        {2, PixelFormat::RGBA8888, 8},  // 8 bytes
        {1, PixelFormat::RGBA8888, 4},  // 4 bytes
        {1, PixelFormat::RGB565, 2},    // 2 bytes
        {3, PixelFormat::A8, 1},        // 3 bytes
    };
    for (const Case& c : cases) {
        Texture2D* texture = new Texture2D;
        // Three rows at four bytes a pixel, the widest format in the table. Narrower ones get more
        // than they need: A8 at width 3 uses 9 of the 36 bytes.
        const Bytes data(std::size_t(c.width) * 3 * 4, 0x7F);
        ASSERT_TRUE(texture->initWithData(data.data(), static_cast<int64_t>(data.size()), c.format, c.width,
                                          3, engine::Size(float(c.width), 3)));
        EXPECT_EQ(unpackAlignment(), c.expected) << c.width << " x " << static_cast<int>(c.format);
        EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(engine::gl::getError(), static_cast<GLenum>(GL_NO_ERROR));
        texture->release();
    }
}

TEST_F(TextureTest, FiveLevelsUseMipmapFiltersAndAliasingSticks) {
    std::vector<Bytes> levels;
    std::vector<engine::MipmapInfo> infos;
    // Sides 16, 8, 4, 2 and 1 make the whole chain for a 16 x 16 base, five levels in all, each
    // filled with its own side as the byte value.
    for (int side = 16; side >= 1; side /= 2) {
        levels.emplace_back(std::size_t(side) * side * 4, static_cast<unsigned char>(side));
    }
    for (Bytes& level : levels) {
        // The infos hold bare pointers into the byte vectors, so levels must stay alive and
        // unchanged until the upload is done.
        infos.push_back({level.data(), static_cast<int>(level.size())});
    }
    Texture2D* texture = new Texture2D;
    ASSERT_TRUE(texture->initWithMipmaps(infos.data(), 5, PixelFormat::RGBA8888, 16, 16));
    EXPECT_TRUE(texture->hasMipmaps());
    // A chain takes alignment 1 although the base row of 64 bytes divides by 8, unlike the
    // single-level uploads in the test above.
    EXPECT_EQ(unpackAlignment(), 1);
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    // Aliasing swaps the filter within a level to nearest but keeps the mipmap part, so the
    // smaller levels stay in use.
    texture->setAliasTexParameters();
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    texture->release();

    // Aliasing asked for before any upload only clears the flag; the upload then uses NEAREST.
    Texture2D* alias = new Texture2D;
    alias->setAliasTexParameters();
    EXPECT_EQ(alias->getName(), 0u);
    // 1024 bytes are 16 x 16 pixels of 4 bytes. With a single level the minifying filter has no
    // mipmap part, hence plain GL_NEAREST.
    ASSERT_TRUE(
        alias->initWithData(levels[0].data(), 1024, PixelFormat::RGBA8888, 16, 16, engine::Size(16, 16)));
    EXPECT_EQ(texParameter(alias->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    alias->release();
}

TEST_F(TextureTest, ImagesUpToTheMaximumSizeAreAccepted) {
    const int maxSize = engine::Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    // One row is enough to reach the limit at little cost in memory. The image accepts both
    // widths, so the refusal of maxSize + 1 comes from the texture.
    for (int width : {maxSize, maxSize + 1}) {
        const Bytes row(std::size_t(width) * 4, 0x40);
        Image* image = new Image;
        ASSERT_TRUE(image->initWithRawData(row.data(), static_cast<int64_t>(row.size()), width, 1, 8));
        Texture2D* texture = new Texture2D;
        EXPECT_EQ(texture->initWithImage(image), width == maxSize) << width;
        EXPECT_EQ(texture->getName() != 0, width == maxSize) << "nothing uploaded when refused";
        texture->release();
        image->release();
    }
}

TEST_F(TextureTest, DefaultFormatConvertsOnUploadAndI8StaysI8) {
    // Four bits for each of the four channels make the 16 bits per pixel checked below, down from
    // 32 in the source image.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    const Bytes px = {255, 128, 0, 255};
    Image* image = new Image;
    ASSERT_TRUE(image->initWithRawData(px.data(), 4, 1, 1, 8));
    Texture2D* texture = new Texture2D;
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 16);
    texture->release();
    image->release();

    // Under AUTO the picture picks its own format: a grey PNG without alpha becomes one intensity
    // byte per texel, and there is no alpha to premultiply by.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::AUTO);
    fixtures::PngOptions grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    Image* greyImage = decode(fixtures::encodePng(2, 2, {1, 2, 3, 4}, grey));
    Texture2D* greyTexture = new Texture2D;
    ASSERT_TRUE(greyTexture->initWithImage(greyImage));
    EXPECT_EQ(greyTexture->getPixelFormat(), PixelFormat::I8);
    EXPECT_FALSE(greyTexture->hasPremultipliedAlpha());
    greyTexture->release();
    greyImage->release();
}

TEST_F(TextureTest, UploadedPixelsReadBackAndPremultiplicationFollowsTheImage) {
    const Bytes rgba = {200, 100, 50, 128, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255};
    Image* image = decode(fixtures::encodePng(2, 2, rgba));
    Texture2D* texture = new Texture2D;
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getContentSizeInPixels().width, 2);
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getPath(), "");
    const std::vector<uint8_t> pixels = readTexture(texture);
    // The first texel is stored multiplied by its alpha of 128: 200 x 128 / 255 is about 100.4,
    // 100 gives 50.2 and 50 gives 25.1, read back as 100, 50 and 25. Alpha itself is unchanged.
    // The ints make a failure print as numbers.
    EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]}),
              (std::vector<int>{100, 50, 25, 128}));
    // rfind with position 0 tests for a prefix. The GL name that follows differs between runs, so
    // the text is checked in two pieces around it.
    EXPECT_EQ(texture->getDescription().rfind("<Texture2D | Name = ", 0), 0u);
    EXPECT_NE(texture->getDescription().find("| Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>"),
              std::string::npos);
    texture->release();
    image->release();
}

TEST_F(TextureTest, UploadsThatWouldReadPastTheirBytesFail) {
    Texture2D* texture = new Texture2D;
    // One byte short of the 16 that 2 x 2 RGBA8888 pixels need.
    const Bytes shortData(15, 0);
    EXPECT_FALSE(
        texture->initWithData(shortData.data(), 15, PixelFormat::RGBA8888, 2, 2, engine::Size(2, 2)));
    EXPECT_FALSE(texture->initWithData(shortData.data(), 15, PixelFormat::ETC, 2, 2, engine::Size(2, 2)))
        << "no table row";
    EXPECT_FALSE(texture->initWithMipmaps(nullptr, 0, PixelFormat::RGBA8888, 2, 2));
    // At 4 bits a pixel, 8 x 8 needs exactly these 32 bytes, so the length is right and the
    // refusal has to come from the missing device support.
    const Bytes pvrtc(32, 0);
    EXPECT_FALSE(texture->initWithData(pvrtc.data(), 32, PixelFormat::PVRTC4, 8, 8, engine::Size(8, 8)))
        << "compressed data without device support";
    // All the uploads above failed, so the texture still has no storage that a partial update
    // could write into.
    EXPECT_FALSE(texture->updateWithData(shortData.data(), 0, 0, 1, 1)) << "no GL name yet";
    texture->release();
}

TEST_F(TextureTest, TextTexturesAndAlignmentCodes) {
    engine::TextRenderStyle style;
    style.fontName = "Helvetica";
    style.fontSize = 16;
    Texture2D* texture = new Texture2D;
    // A refused string leaves the object usable: the same texture takes the real text two lines
    // further down.
    EXPECT_FALSE(texture->initWithString("", style));
    EXPECT_FALSE(texture->initWithString(nullptr, style));
    ASSERT_TRUE(texture->initWithString("Options", style));
    // Glyph widths depend on the system's font rendering, so only a lower bound is checked.
    EXPECT_GT(texture->getPixelsWide(), 20);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    texture->release();

    struct Case {
        engine::TextHAlignment h;
        engine::TextVAlignment v;
        int code;
    };
    // The high hex digit is the vertical alignment (1 top, 2 bottom, 3 centre) and the low one the
    // horizontal (1 left, 2 right, 3 centre). Bottom with centre is therefore 0x23, and centre
    // with right 0x32.
    const Case cases[] = {{engine::TextHAlignment::CENTER, engine::TextVAlignment::BOTTOM, 0x23},
                          {engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP, 0x11},
                          {engine::TextHAlignment::RIGHT, engine::TextVAlignment::CENTER, 0x32}};
    for (const Case& c : cases) {
        style.alignment = c.h;
        style.vertAlignment = c.v;
        EXPECT_EQ(Texture2D::textAlignmentCode(style), c.code);
    }
    // A value outside the known vertical alignments has no digit, so the whole code becomes -1.
    style.vertAlignment = static_cast<engine::TextVAlignment>(7);
    EXPECT_EQ(Texture2D::textAlignmentCode(style), -1);
}

TEST_F(TextureTest, NinePatchInsetsPerFrameAndWhole) {
    Texture2D* texture = new Texture2D;
    EXPECT_FALSE(texture->isContain9PatchInfo());
    // These ints lend two distinct addresses to act as frame keys; their values play no part.
    int frameA = 0, frameB = 0;
    // A null frame records the inset of the whole texture, which is also the fallback for frames
    // that have none of their own.
    texture->addSpriteFrameCapInset(nullptr, engine::Rect(1, 2, 3, 4));
    texture->addSpriteFrameCapInset(&frameA, engine::Rect(5, 6, 7, 8));
    EXPECT_TRUE(texture->isContain9PatchInfo());
    EXPECT_EQ(texture->getSpriteFrameCapInset(&frameA).origin.x, 5);
    EXPECT_EQ(texture->getSpriteFrameCapInset(&frameB).origin.x, 1)
        << "frames without an entry get the whole";
    EXPECT_EQ(texture->getSpriteFrameCapInset(nullptr).size.height, 4);
    texture->release();
}

}  // namespace
