// Texture2D: one GL ES 2 texture made from a decoded Image, raw bytes or a text rendered by the
// device services; converts pixels to the wanted format, uploads every mip level and answers size,
// format and filtering questions. Main (GL) thread only (uploadOnWorker excepted). Owns its GL
// name, retains its program and its ETC1 alpha companion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/renderer/PixelFormat.h"

namespace engine {

class GLProgram;
class Image;
struct TextRenderStyle;

class Texture2D : public Ref {
  public:
    using PixelFormat = engine::PixelFormat;
    using PixelFormatInfo = engine::PixelFormatInfo;
    using PixelFormatInfoMap = engine::PixelFormatInfoMap;
    using MipmapInfo = engine::MipmapInfo;

    struct TexParams {
        std::uint32_t minFilter;
        std::uint32_t magFilter;
        std::uint32_t wrapS;
        std::uint32_t wrapT;
    };

    // Cap insets of nine-patch images: the whole texture's and per sprite frame (by identity).
    struct NinePatchInfo {
        Rect capInsetSize;
        std::unordered_map<const void*, Rect> capInsetMap;
    };

    Texture2D();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    virtual std::string getDescription() const;

    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    bool initWithData(const void* data, std::int64_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // Adopts an existing GL texture of width x height pixels (the texture then owns it).
    bool initWithGLName(std::uint32_t name, int pixelsWide, int pixelsHigh, bool premultipliedAlpha = true);
    bool initWithImage(Image* image);
    // False when the image is unusable or its upload failed.
    bool initWithImage(Image* image, PixelFormat format);
    bool initWithString(const char* text, const TextRenderStyle& style);

    // A texture object made on another thread's context that shares the GL thread's objects (the
    // texture cache's loader), for the GL thread to take over.
    struct Upload {
        std::uint32_t name = 0;
        int pixelsWide = 0;
        int pixelsHigh = 0;
        PixelFormat pixelFormat = PixelFormat::NONE;
        bool premultipliedAlpha = false;
        std::string filePath;
        std::vector<std::uint64_t> opaqueTexels;  // as isOpaqueRegion reads them
    };
    // On that thread, with its context current: what initWithImage(image, format) would upload, for
    // a picture of one uncompressed level; finished (glFinish) before it answers. False makes
    // nothing: the GL thread then makes the texture from the image itself.
    static bool uploadOnWorker(Image* image, PixelFormat format, int maxTextureSize, Upload& out);
    // On the GL thread: takes over the texture object (the texture then owns it).
    bool initWithUpload(Upload&& upload);
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    std::uint32_t getName() const { return name_; }
    // In points (pixels divided by the content scale factor).
    Size getContentSize() const;
    const Size& getContentSizeInPixels() const { return contentSize_; }
    bool hasPremultipliedAlpha() const { return hasPremultipliedAlpha_; }
    std::uint32_t getAlphaTextureName() const;
    Texture2D* getAlphaTexture() const { return alphaTexture_; }
    int getBitsPerPixelForFormat() const;
    PixelFormat getPixelFormat() const { return pixelFormat_; }
    float getMaxS() const { return maxS_; }
    float getMaxT() const { return maxT_; }
    void setMaxS(float v) { maxS_ = v; }
    void setMaxT(float v) { maxT_ = v; }
    bool hasMipmaps() const { return hasMipmaps_; }
    bool isAntialiasEnabled() const { return antialiasEnabled_; }
    GLProgram* getGLProgram() const { return program_; }
    void setGLProgram(GLProgram* program);
    const std::string& getPath() const { return filePath_; }
    void setAlphaTexture(Texture2D* texture);
    // The same with an existing GL texture of this texture's size, which the companion takes over.
    void setAlphaTextureName(std::uint32_t name);

    void setTexParameters(const TexParams& params);
    void setAliasTexParameters();
    void setAntiAliasTexParameters();

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    static const PixelFormatInfoMap& getPixelFormatInfoMap() { return pixelFormatInfoMap(); }
    // The content scale factor used by getContentSize and initWithString (pixels per point).
    static void setContentScaleFactor(float scale);
    static float getContentScaleFactor();

    static PixelFormat convertDataToFormat(const unsigned char* data, std::size_t dataLen,
                                           PixelFormat original, PixelFormat target, unsigned char** outData,
                                           std::size_t* outDataLen) {
        return engine::convertDataToFormat(data, dataLen, original, target, outData, outDataLen);
    }

    void addSpriteFrameCapInset(const void* spriteFrame, const Rect& capInsets);
    bool isContain9PatchInfo() const { return ninePatchInfo_ != nullptr; }
    const Rect& getSpriteFrameCapInset(const void* spriteFrame) const;

    // True when every texel of columns x0..x1-1 and rows y0..y1-1 (rows in upload order, the
    // first row at texture coordinate 0) is known to be fully opaque: an RGBA8888 texture of one
    // level, uploaded whole (a partial update forgets what was known). A range reaching outside
    // the texture is not known.
    bool isOpaqueRegion(int x0, int y0, int x1, int y1) const;
    // Changes whenever the texels may have changed (an upload, an update, a new GL name), to a
    // number no texture of this process had before: a drawing node that keeps what it learnt of
    // the texels (isOpaqueRegion) compares it, and not the texture's address, which a new
    // texture can reuse.
    std::uint64_t contentVersion() const { return contentVersion_; }

    // GL_UNPACK_ALIGNMENT for one uncompressed level of this width.
    static int unpackAlignmentFor(int pixelsWide, int bitsPerPixel);
    // The renderer alignment code for a text style (0x11 to 0x33), or -1 for an unknown vertical.
    static int textAlignmentCode(const TextRenderStyle& style);

  protected:
    // Takes over a GL name made by a subclass (the old one is deleted).
    void adoptName(std::uint32_t name);

  private:
    PixelFormat pixelFormat_ = PixelFormat::AUTO;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    std::uint32_t name_ = 0;
    float maxS_ = 0;
    float maxT_ = 0;
    Size contentSize_;
    bool hasPremultipliedAlpha_ = false;
    bool hasMipmaps_ = false;
    GLProgram* program_ = nullptr;  // retained when set
    bool antialiasEnabled_ = true;
    std::unique_ptr<NinePatchInfo> ninePatchInfo_;
    std::string filePath_;
    Texture2D* alphaTexture_ = nullptr;  // retained
    // One bit per texel, set where alpha is 255 (rows of (pixelsWide_ + 63) / 64 words); empty
    // when unknown. Lets a drawing node tell that part of its picture hides what lies under it.
    std::vector<std::uint64_t> opaqueTexels_;
    std::uint64_t contentVersion_ = 0;
    void contentChanged();
};

}  // namespace engine
