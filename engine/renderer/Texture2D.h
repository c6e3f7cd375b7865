// Texture2D: a GL texture as the renderer uses it: its GL name, an optional separate alpha
// texture (the companion of ETC1 images) and whether its pixels carry premultiplied alpha.
// This is the handle the renderer needs; loading and pixel formats build on it. A texture
// owns its GL names and deletes them (through the GL state cache) when it is destroyed.
#pragma once

#include <GLES2/gl2.h>

#include "engine/core/Ref.h"

namespace engine {

class Texture2D : public Ref {
  public:
    Texture2D();
    ~Texture2D() override;

    // Adopts an existing GL texture of width x height pixels (the texture then owns it).
    bool initWithGLName(GLuint name, int pixelsWide, int pixelsHigh, bool premultipliedAlpha = true);

    GLuint getName() const { return name_; }
    // The separate alpha texture's GL name, 0 when there is none.
    GLuint getAlphaTextureName() const { return alphaTextureName_; }
    void setAlphaTextureName(GLuint name) { alphaTextureName_ = name; }
    bool hasPremultipliedAlpha() const { return hasPremultipliedAlpha_; }
    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }

  protected:
    GLuint name_ = 0;
    GLuint alphaTextureName_ = 0;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    bool hasPremultipliedAlpha_ = true;
};

}  // namespace engine
