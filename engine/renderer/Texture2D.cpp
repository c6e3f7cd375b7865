/*
 * Turns raw pixels, decoded images, rendered text or an existing GL name into one owned GL
 * texture, and keeps its size, format, filtering and alpha facts beside it. On the GL thread,
 * images, raw data and text all end in initWithMipmaps, which builds the object through
 * makeTextureObject. A worker thread calls uploadOnWorker instead, which uses the same helper on
 * its own context and fills an Upload that initWithUpload later adopts on the GL thread. A bitmap
 * of opaque texels is kept for single-level RGBA8888 uploads and is replaced or dropped when the
 * contents change, so isOpaqueRegion can answer without reading back from GL.
 */
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextureGL.h"

namespace engine {

namespace {

// AUTO keeps an image's own render format in initWithImage and leaves rendered text as RGBA8888.
std::atomic<PixelFormat> gDefaultAlphaPixelFormat{PixelFormat::AUTO};
// Pixels per content unit: getContentSize divides by it and initWithString multiplies by it. The
// setter keeps it above zero, so the division never meets a zero.
std::atomic<float> gContentScaleFactor{1.0f};

}  // namespace

Texture2D::Texture2D() = default;

// The GL name is owned, including one handed in through initWithGLName or initWithUpload, so it is
// deleted here. The alpha texture and the program are only references and are released.
Texture2D::~Texture2D() {
    if (alphaTexture_ != nullptr) {
        alphaTexture_->release();
    }
    textureGL::releaseProgram(program_);
    if (name_ != 0) {
        textureGL::deleteTexture(name_);
    }
}

std::string Texture2D::getDescription() const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer,
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", name_,
                  static_cast<long>(pixelsWide_), static_cast<long>(pixelsHigh_), maxS_, maxT_);
    return buffer;
}

// Picks the largest GL unpack alignment that divides the row's byte length, so GL expects no
// padding after tightly packed rows. Five pixels at 32 bits are 20 bytes and give 4; three pixels
// at 16 bits are 6 bytes and give 2; three pixels at 24 bits are 9 bytes and give 1.
int Texture2D::unpackAlignmentFor(int pixelsWide, int bitsPerPixel) {
    // The product is taken in 64 bits because width times bits could overflow an int.
    const std::int64_t bytesPerRow = std::int64_t(pixelsWide) * bitsPerPixel / 8;
    if (bytesPerRow % 8 == 0) {
        return 8;
    }
    if (bytesPerRow % 4 == 0) {
        return 4;
    }
    if (bytesPerRow % 2 == 0) {
        return 2;
    }
    return 1;
}

namespace {

// The opaque-texel bits of one RGBA8888 level (see Texture2D::opaqueTexels_).
void noteOpaqueTexels(std::vector<std::uint64_t>& bits, const unsigned char* pixels, int width, int height,
                      std::int64_t stride) {
    // Each row starts on a fresh 64-bit word, so a width of 100 takes (100 + 63) / 64 = 2 words.
    // isOpaqueRegion computes the same row size and must stay in step with this.
    const std::size_t words = (static_cast<std::size_t>(width) + 63) / 64;
    bits.assign(words * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + stride * y;
        std::uint64_t* rowBits = bits.data() + words * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            // Alpha is the fourth byte, and only exactly 255 counts as opaque. Texel 70 lands in
            // word 1, bit 6.
            if (row[4 * x + 3] == 255)
                rowBits[x / 64] |= std::uint64_t{1} << (x % 64);
        }
    }
}

}  // namespace

// Versions come from one process-wide counter rather than one per texture, so two textures do not
// get the same number. Relaxed order is enough, since only the uniqueness of the number matters
// and no other data is published with it.
void Texture2D::contentChanged() {
    static std::atomic<std::uint64_t> next{1};
    contentVersion_ = next.fetch_add(1, std::memory_order_relaxed);
}

// True only when every texel of the half-open box [x0, x1) by [y0, y1) has alpha 255. Whenever
// that is not known, it answers false: no bitmap, a mipmapped texture, a box that is empty or
// reaches outside the texture.
bool Texture2D::isOpaqueRegion(int x0, int y0, int x1, int y1) const {
    if (opaqueTexels_.empty() || hasMipmaps_ || x0 < 0 || y0 < 0 || x1 > pixelsWide_ || y1 > pixelsHigh_ ||
        x0 >= x1 || y0 >= y1)
        return false;
    const std::size_t words = (static_cast<std::size_t>(pixelsWide_) + 63) / 64;
    for (int y = y0; y < y1; ++y) {
        const std::uint64_t* row = opaqueTexels_.data() + words * static_cast<std::size_t>(y);
        // Tests up to 64 texels per step. For x from 60 to 130 the spans are 4 texels in word 0,
        // all 64 of word 1 and 2 in word 2.
        for (int x = x0; x < x1;) {
            const int bit = x % 64;
            const int span = std::min(64 - bit, x1 - x);
            // Shifting a 64-bit value by 64 is undefined, so a full word gets its mask directly. A
            // span of 64 implies that bit is 0.
            const std::uint64_t mask = (span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1))
                                       << bit;
            if ((row[x / 64] & mask) != mask)
                return false;
            x += span;
        }
    }
    return true;
}

namespace {

// Makes a texture object of the levels on the current context and answers its name; 0 on failure,
// with nothing left behind. On the GL thread the name is bound through the state cache; on another
// thread's context with plain GL (the state cache is the GL thread's). The opaque-texel bits of a
// single RGBA8888 level go to `opaqueTexels` (cleared otherwise).
GLuint makeTextureObject(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                         const PixelFormatInfo* info, int pixelsWide, int pixelsHigh, bool antialias,
                         bool onGLThread, std::vector<std::uint64_t>& opaqueTexels) {
    opaqueTexels.clear();
    // The widths of a mipmap chain shrink level by level, so an alignment taken from the base
    // width need not fit the smaller ones; 1 fits them all. The align value in the upload loop
    // repeats this choice and must match it.
    if (mipmapsNum == 1 && !info->compressed) {
        gl::pixelStorei(GL_UNPACK_ALIGNMENT, Texture2D::unpackAlignmentFor(pixelsWide, info->bpp));
    } else {
        gl::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    GLuint name = 0;
    gl::genTextures(1, &name);
    // Every failure after the name exists leaves through here. The name is deleted by the same
    // route it was bound, because textureGL tracks the GL thread's bindings.
    auto discard = [&name, &opaqueTexels, onGLThread] {
        if (onGLThread) {
            textureGL::deleteTexture(name);
        } else {
            gl::deleteTextures(1, &name);
        }
        opaqueTexels.clear();
        return GLuint(0);
    };
    if (onGLThread) {
        textureGL::bindTexture2D(name);
    } else {
        gl::bindTexture(GL_TEXTURE_2D, name);
    }
    // A mipmap filter on a texture with only one level would make it incomplete in GL, and it
    // would not sample its pixels.
    if (mipmapsNum == 1) {
        gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, antialias ? GL_LINEAR : GL_NEAREST);
    } else {
        gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          antialias ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, antialias ? GL_LINEAR : GL_NEAREST);
    // OpenGL ES 2.0 needs clamp-to-edge for sizes that are not powers of two, unless an extension
    // lifts that limit.
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An error here is only logged. Reading it also clears it, so it is not mistaken for an upload
    // error in the loop below.
    GLenum err = gl::getError();
    if (err != GL_NO_ERROR) {
        engineLog("OpenGL error 0x%04X in %s %s %d\n", err, __FILE__, __func__, __LINE__);
    }
    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info->compressed) {
            gl::compressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, level.len,
                                     level.address);
        } else {
            // Never hand GL fewer bytes than the level's rows need.
            const std::int64_t rowBytes = std::int64_t(width) * info->bpp / 8;
            const int align = mipmapsNum == 1 ? Texture2D::unpackAlignmentFor(pixelsWide, info->bpp) : 1;
            const std::int64_t stride = (rowBytes + align - 1) / align * align;
            // The last row needs no padding after it, so only height - 1 full strides are counted.
            // A 5 x 3 level at 32 bits has rows of 20 bytes and needs 20 * 2 + 20 = 60.
            const std::int64_t needed = stride * (height - 1) + rowBytes;
            if (level.address == nullptr || level.len < needed) {
                return discard();
            }
            gl::texImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, info->format, info->type,
                           level.address);
            // This scan reads every row, so it has to come after the length check above.
            if (mipmapsNum == 1 && pixelFormat == PixelFormat::RGBA8888)
                noteOpaqueTexels(opaqueTexels, level.address, width, height, stride);
        }
        err = gl::getError();
        if (err != GL_NO_ERROR) {
            engineLog("OpenGL error 0x%04X in %s %s %d\n", err, __FILE__, __func__, __LINE__);
            return discard();
        }
        // Each level halves the one before, rounding down but never below 1: 5 x 2, then 2 x 1,
        // then 1 x 1.
        width = std::max(1, width >> 1);
        height = std::max(1, height >> 1);
    }
    if (!onGLThread) {
        // Unbound, the object is the GL thread's to use once the upload is done.
        gl::bindTexture(GL_TEXTURE_2D, 0);
        gl::finish();
    }
    return name;
}

}  // namespace

// The arguments are checked before the old object is touched, so a rejected call leaves the
// texture as it was. The caller keeps ownership of the level data.
bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh) {
    if (mipmaps == nullptr || mipmapsNum < 1 || pixelsWide <= 0 || pixelsHigh <= 0) {
        return false;
    }
    const PixelFormatInfo* info = pixelFormatInfo(pixelFormat);
    if (info == nullptr) {
        return false;
    }
    if (info->compressed && !textureGL::supportsAnyCompressedFormat()) {
        return false;
    }
    // The old object goes before the new one is made, so a failed upload leaves the texture
    // without a name rather than with its former pixels.
    if (name_ != 0) {
        textureGL::deleteTexture(name_);
        name_ = 0;
    }
    name_ = makeTextureObject(mipmaps, mipmapsNum, pixelFormat, info, pixelsWide, pixelsHigh,
                              antialiasEnabled_, true, opaqueTexels_);
    // The version moves on even when the upload failed, because the earlier contents are already
    // gone.
    contentChanged();
    if (name_ == 0) {
        return false;
    }
    contentSize_ = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    pixelFormat_ = pixelFormat;
    maxS_ = 1.0f;
    maxT_ = 1.0f;
    // Raw levels do not say whether their colour is premultiplied. initWithImage and
    // initWithString set the flag after this returns, so they must not set it earlier.
    hasPremultipliedAlpha_ = false;
    hasMipmaps_ = mipmapsNum > 1;
    setGLProgram(textureGL::programNamed("ShaderPositionTexture"));
    return true;
}

// Writes its result to out instead of to a texture, so the GL thread can adopt it later. The size
// limit is passed in, where initWithImage asks textureGL for it. Images with mipmaps or compressed
// data are refused, and on any failure out.name is not written.
bool Texture2D::uploadOnWorker(Image* image, PixelFormat format, int maxTextureSize, Upload& out) {
    if (image == nullptr || image->getData() == nullptr || image->getNumberOfMipmaps() > 1) {
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize) {
        return false;
    }
    const PixelFormat renderFormat = image->getRenderFormat();
    const PixelFormatInfo* info = pixelFormatInfo(renderFormat);
    if (info == nullptr || info->compressed) {
        return false;
    }
    const PixelFormat target =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;
    unsigned char* converted = nullptr;
    std::size_t convertedLength = 0;
    const PixelFormat uploadFormat =
        convertDataToFormat(image->getData(), static_cast<std::size_t>(image->getDataLen()), renderFormat,
                            target, &converted, &convertedLength);
    const PixelFormatInfo* uploadInfo = pixelFormatInfo(uploadFormat);
    GLuint name = 0;
    // MipmapInfo holds its length as an int, so a longer buffer is refused before the cast below.
    // A refused buffer still reaches the free below.
    if (uploadInfo != nullptr && !uploadInfo->compressed && convertedLength <= INT32_MAX) {
        MipmapInfo level{converted, static_cast<int>(convertedLength)};
        // The two flags ask for linear filtering and for the plain GL path that leaves the GL
        // thread's state cache alone.
        name = makeTextureObject(&level, 1, uploadFormat, uploadInfo, width, height, true, false,
                                 out.opaqueTexels);
    }
    // The conversion may answer the image's own buffer, which the image still owns. Only a
    // different pointer is a new allocation to be freed here.
    if (converted != image->getData()) {
        std::free(converted);
    }
    if (name == 0) {
        return false;
    }
    // Another context sees a shared object's new contents only once the commands that made them
    // have completed: finish here, before the GL thread is handed the name.
    gl::finish();
    out.name = name;
    out.pixelsWide = width;
    out.pixelsHigh = height;
    out.pixelFormat = uploadFormat;
    out.premultipliedAlpha = image->hasPremultipliedAlpha();
    out.filePath = image->getFilePath();
    return true;
}

// Ownership of the name passes to this texture. The Upload still holds the number, so the caller
// must neither delete it nor adopt it a second time.
bool Texture2D::initWithUpload(Upload&& upload) {
    if (upload.name == 0) {
        return false;
    }
    adoptName(upload.name);
    filePath_ = upload.filePath;
    contentSize_ = Size(static_cast<float>(upload.pixelsWide), static_cast<float>(upload.pixelsHigh));
    pixelsWide_ = upload.pixelsWide;
    pixelsHigh_ = upload.pixelsHigh;
    pixelFormat_ = upload.pixelFormat;
    maxS_ = 1.0f;
    maxT_ = 1.0f;
    hasPremultipliedAlpha_ = upload.premultipliedAlpha;
    // Holds because uploadOnWorker refuses images with more than one level.
    hasMipmaps_ = false;
    opaqueTexels_ = std::move(upload.opaqueTexels);
    contentChanged();
    setGLProgram(textureGL::programNamed("ShaderPositionTexture"));
    return true;
}

// Wraps the buffer as a single level for initWithMipmaps. The const_cast only satisfies the
// field's type, as the upload just reads the bytes. The content size argument is ignored: the
// content size comes from the pixel size.
bool Texture2D::initWithData(const void* data, std::int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
    if (dataLen < 0 || dataLen > INT32_MAX) {
        return false;
    }
    MipmapInfo level{static_cast<unsigned char*>(const_cast<void*>(data)), static_cast<int>(dataLen)};
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Takes ownership of a texture object made elsewhere. Its pixels were never seen here, so the
// opaque bitmap is emptied and isOpaqueRegion answers false. A name of 0 lets go of the current
// object and returns false.
bool Texture2D::initWithGLName(std::uint32_t name, int pixelsWide, int pixelsHigh, bool premultipliedAlpha) {
    adoptName(name);
    opaqueTexels_.clear();
    contentChanged();
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    contentSize_ = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    maxS_ = 1.0f;
    maxT_ = 1.0f;
    hasPremultipliedAlpha_ = premultipliedAlpha;
    return name != 0;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, getDefaultAlphaPixelFormat());
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr) {
        return false;
    }
    filePath_ = image->getFilePath();
    const int width = image->getWidth();
    const int height = image->getHeight();
    const int maxSize = textureGL::maxTextureSize();
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        return false;
    }
    const PixelFormat renderFormat = image->getRenderFormat();
    const PixelFormatInfo* info = pixelFormatInfo(renderFormat);
    if (info == nullptr || image->getData() == nullptr) {
        return false;
    }
    const PixelFormat target =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;
    bool uploaded;
    // The requested format applies only to the last branch. Mipmapped and compressed images are
    // uploaded in the format they already have.
    if (image->getNumberOfMipmaps() > 1) {
        uploaded =
            initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, width, height);
    } else if (info->compressed) {
        uploaded = initWithData(image->getData(), image->getDataLen(), renderFormat, width, height,
                                Size(float(width), float(height)));
    } else {
        unsigned char* out = nullptr;
        std::size_t outLength = 0;
        const PixelFormat converted =
            convertDataToFormat(image->getData(), static_cast<std::size_t>(image->getDataLen()), renderFormat,
                                target, &out, &outLength);
        uploaded = initWithData(out, static_cast<std::int64_t>(outLength), converted, width, height,
                                Size(float(width), float(height)));
        if (out != image->getData()) {
            std::free(out);
        }
    }
    // Has to follow the upload, because initWithMipmaps resets this flag.
    hasPremultipliedAlpha_ = image->hasPremultipliedAlpha();
    // A failed upload is a failure: callers must not cache or hand on a texture without pixels.
    return uploaded;
}

// Packs both alignments into one number: the high digit is 1 for top, 2 for bottom, 3 for centre,
// and the low digit is 1 for left, 3 for centre, 2 for anything else. Centred both ways gives
// 0x33. An unknown vertical value gives -1, which initWithString treats as failure.
int Texture2D::textAlignmentCode(const TextRenderStyle& style) {
    int code;
    switch (style.vertAlignment) {
        case TextVAlignment::TOP:
            code = 0x10;
            break;
        case TextVAlignment::CENTER:
            code = 0x30;
            break;
        case TextVAlignment::BOTTOM:
            code = 0x20;
            break;
        default:
            return -1;
    }
    switch (style.alignment) {
        case TextHAlignment::CENTER:
            return code + 3;
        case TextHAlignment::LEFT:
            return code + 1;
        default:
            return code + 2;
    }
}

bool Texture2D::initWithString(const char* text, const TextRenderStyle& style) {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    const int align = textAlignmentCode(style);
    if (align < 0) {
        return false;
    }
    // The style is in content units while the text is drawn in pixels, so a scaled copy is made
    // and the caller's style stays unchanged. The font size is cut to an int: 15 at scale 1.5
    // becomes 22.
    const float scale = getContentScaleFactor();
    TextRenderStyle scaled = style;
    scaled.fontSize = static_cast<int>(style.fontSize * scale);
    scaled.dimensions = Size(style.dimensions.width * scale, style.dimensions.height * scale);
    scaled.stroke.strokeSize = style.stroke.strokeSize * scale;
    scaled.shadow.shadowEnabled = false;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text, scaled, align, width, height, premultiplied);
    if (data.isNull()) {
        return false;
    }
    PixelFormat format = PixelFormat::RGBA8888;
    unsigned char* out = data.getBytes();
    std::size_t outLength = static_cast<std::size_t>(data.getSize());
    const PixelFormat wanted = getDefaultAlphaPixelFormat();
    // Without a conversion, out keeps pointing into data, which frees its own bytes; the
    // comparison after the upload then skips the free.
    if (wanted != PixelFormat::AUTO && wanted != PixelFormat::RGBA8888) {
        format =
            convertDataToFormat(data.getBytes(), outLength, PixelFormat::RGBA8888, wanted, &out, &outLength);
    }
    const bool ok = initWithData(out, static_cast<std::int64_t>(outLength), format, width, height,
                                 Size(float(width), float(height)));
    if (out != data.getBytes()) {
        std::free(out);
    }
    hasPremultipliedAlpha_ = premultiplied;
    return ok;
}

// Replaces a rectangle of level 0. The bytes must already be in the texture's pixel format, as
// nothing is converted here.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (name_ == 0) {
        return false;
    }
    // The new texels are not scanned for alpha, so the whole bitmap is dropped and isOpaqueRegion
    // answers false until a later full upload fills it again.
    opaqueTexels_.clear();
    contentChanged();
    const PixelFormatInfo* info = pixelFormatInfo(pixelFormat_);
    if (info == nullptr || info->compressed) {
        return false;
    }
    textureGL::bindTexture2D(name_);
    gl::texSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    return true;
}

// The stored size is in pixels and is divided by the current scale on each call: 200 pixels at
// scale 2 give 100.
Size Texture2D::getContentSize() const {
    const float scale = getContentScaleFactor();
    return Size(contentSize_.width / scale, contentSize_.height / scale);
}

// Adopting the name already held must not delete it, hence the second test.
void Texture2D::adoptName(std::uint32_t name) {
    if (name_ != 0 && name_ != name) {
        textureGL::deleteTexture(name_);
    }
    name_ = name;
}

std::uint32_t Texture2D::getAlphaTextureName() const {
    return alphaTexture_ != nullptr ? alphaTexture_->getName() : 0;
}

int Texture2D::getBitsPerPixelForFormat() const {
    return bitsPerPixel(pixelFormat_);
}

// Holds a reference on the program. The new one is retained before the old one is released.
void Texture2D::setGLProgram(GLProgram* program) {
    if (program == program_) {
        return;
    }
    textureGL::retainProgram(program);
    textureGL::releaseProgram(program_);
    program_ = program;
}

void Texture2D::setAlphaTexture(Texture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    // Retained before the release below: if the same texture is set again, releasing first could
    // destroy it.
    texture->retain();
    if (alphaTexture_ != nullptr) {
        alphaTexture_->release();
    }
    alphaTexture_ = texture;
    hasPremultipliedAlpha_ = true;
}

void Texture2D::setAlphaTextureName(std::uint32_t name) {
    if (name == 0) {
        return;
    }
    // The wrapper owns the given name from here on, so the caller must not delete it. Its size and
    // alpha flag are copied from this texture.
    auto* alpha = new Texture2D;
    alpha->initWithGLName(name, pixelsWide_, pixelsHigh_, hasPremultipliedAlpha_);
    setAlphaTexture(alpha);
    // Gives up the creation reference; the one taken by setAlphaTexture keeps the wrapper alive.
    alpha->release();
}

void Texture2D::setTexParameters(const TexParams& params) {
    // Texture parameters go to whichever object is bound, so this bind has to come first.
    textureGL::bindTexture2D(name_);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
}

void Texture2D::setAliasTexParameters() {
    if (!antialiasEnabled_) {
        return;
    }
    // The flag is stored even when there is no GL object yet, and initWithMipmaps passes it on
    // when it creates one.
    antialiasEnabled_ = false;
    if (name_ == 0) {
        return;
    }
    textureGL::bindTexture2D(name_);
    // The mipmap variant is chosen only when the texture has further levels, as in
    // makeTextureObject.
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      hasMipmaps_ ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters() {
    if (antialiasEnabled_) {
        return;
    }
    antialiasEnabled_ = true;
    if (name_ == 0) {
        return;
    }
    textureGL::bindTexture2D(name_);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      hasMipmaps_ ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    gDefaultAlphaPixelFormat = format;
}

PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return gDefaultAlphaPixelFormat.load();
}

void Texture2D::setContentScaleFactor(float scale) {
    // Zero, negative and NaN values all fail the comparison and become 1.
    gContentScaleFactor = scale > 0 ? scale : 1.0f;
}

float Texture2D::getContentScaleFactor() {
    return gContentScaleFactor.load();
}

// A null frame sets the inset for the whole texture; any other pointer serves only as a key and is
// not dereferenced. Setting the same key again overwrites its inset.
void Texture2D::addSpriteFrameCapInset(const void* spriteFrame, const Rect& capInsets) {
    if (!ninePatchInfo_) {
        ninePatchInfo_ = std::make_unique<NinePatchInfo>();
        ninePatchInfo_->capInsetMap.max_load_factor(1.0f);
    }
    if (spriteFrame == nullptr) {
        ninePatchInfo_->capInsetSize = capInsets;
    } else {
        ninePatchInfo_->capInsetMap[spriteFrame] = capInsets;
    }
}

// Looks for the frame's own inset first, then the one for the whole texture, and answers a zero
// rectangle when no inset was ever added. The reference points into this texture's storage or at
// the static zero, so it should not be kept beyond the texture's life.
const Rect& Texture2D::getSpriteFrameCapInset(const void* spriteFrame) const {
    static const Rect kZero;
    if (!ninePatchInfo_) {
        return kZero;
    }
    if (spriteFrame != nullptr) {
        auto it = ninePatchInfo_->capInsetMap.find(spriteFrame);
        if (it != ninePatchInfo_->capInsetMap.end()) {
            return it->second;
        }
    }
    return ninePatchInfo_->capInsetSize;
}

}  // namespace engine
