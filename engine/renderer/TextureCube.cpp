/*
 * Builds one cube-map GL texture from six image files. create() allocates the object and runs
 * init(), which tries to decode all six faces first, then makes the GL name, converts and uploads
 * the usable faces, and hands the name to the base class. The order of the six paths is the order
 * of the GL face targets, so it must not change. Both init() and setTexParameters() leave no cube
 * map bound when they return.
 */
#include "engine/renderer/TextureCube.h"

#include <GLES2/gl2.h>

#include <cstdlib>

#include "engine/core/FileUtils.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextureGL.h"

namespace engine {

namespace {

// Returns null when the path does not resolve or the picture does not decode. Otherwise the caller
// owns one reference, which init() gives back after the uploads.
Image* createCubeFaceImage(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files != nullptr ? files->fullPathForFilename(path) : std::string();
    if (fullPath.empty()) {
        return nullptr;
    }
    auto* image = new Image;
    if (!image->initWithImageFile(fullPath)) {
        image->release();
        return nullptr;
    }
    return image;
}

}  // namespace

TextureCube* TextureCube::create(const std::string& positiveX, const std::string& negativeX,
                                 const std::string& positiveY, const std::string& negativeY,
                                 const std::string& positiveZ, const std::string& negativeZ) {
    auto* cube = new TextureCube;
    if (!cube->init(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ)) {
        cube->release();
        return nullptr;
    }
    cube->autorelease();
    return cube;
}

TextureCube::TextureCube() = default;
TextureCube::~TextureCube() = default;

bool TextureCube::init(const std::string& positiveX, const std::string& negativeX,
                       const std::string& positiveY, const std::string& negativeY,
                       const std::string& positiveZ, const std::string& negativeZ) {
    imagePaths_ = {positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ};
    textureGL::applyConfigurationToImages();
    Image* images[6];
    for (int i = 0; i < 6; ++i) {
        images[i] = createCubeFaceImage(imagePaths_[i]);
    }
    GLuint handle = 0;
    gl::genTextures(1, &handle);
    textureGL::bindTextureCube(handle);
    // RGB rows are tightly packed, so a row of 5 pixels has 15 bytes. With its default alignment
    // of 4, GL would read each row as 16 bytes and shear the picture.
    gl::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uploadedFaces_ = 0;
    for (int i = 0; i < 6; ++i) {
        Image* image = images[i];
        if (image == nullptr || image->getWidth() <= 0 || image->getHeight() <= 0) {
            continue;
        }
        const PixelFormat source = image->getRenderFormat();
        const PixelFormatInfo* info = pixelFormatInfo(source);
        if (info == nullptr || info->compressed || info->bpp < 8) {
            continue;
        }
        const PixelFormat target = info->alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
        unsigned char* data = nullptr;
        std::size_t length = 0;
        const PixelFormat got = convertDataToFormat(image->getData(), std::size_t(image->getDataLen()),
                                                    source, target, &data, &length);
        const std::size_t needed =
            std::size_t(image->getWidth()) * image->getHeight() * (target == PixelFormat::RGBA8888 ? 4 : 3);
        // GL reads the whole level from data without knowing its length, so a failed or short
        // conversion must not reach it. A 5 x 5 RGB888 face needs 75 bytes.
        if (got == target && length >= needed) {
            gl::texImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0,
                           target == PixelFormat::RGBA8888 ? GL_RGBA : GL_RGB, image->getWidth(),
                           image->getHeight(), 0, target == PixelFormat::RGBA8888 ? GL_RGBA : GL_RGB,
                           GL_UNSIGNED_BYTE, data);
            ++uploadedFaces_;
        }
        // The conversion can hand back the image's own buffer, which the image still owns. Only a
        // separate buffer is freed here.
        if (data != image->getData()) {
            std::free(data);
        }
    }
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so without a
    // plain filter the texture would be incomplete.
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    adoptName(handle);
    textureGL::bindTextureCube(0);
    for (Image* image : images) {
        if (image != nullptr) {
            image->release();
        }
    }
    return true;
}

// A mipmap filter in params needs levels that init() does not upload.
void TextureCube::setTexParameters(const TexParams& params) {
    textureGL::bindTextureCube(getName());
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    gl::texParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
    textureGL::bindTextureCube(0);
}

}  // namespace engine
