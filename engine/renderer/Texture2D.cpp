#include "engine/renderer/Texture2D.h"

#include "engine/renderer/GLStateCache.h"

namespace engine {

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (alphaTextureName_)
        GLStateCache::deleteTexture(alphaTextureName_);
    if (name_)
        GLStateCache::deleteTexture(name_);
}

bool Texture2D::initWithGLName(GLuint name, int pixelsWide, int pixelsHigh, bool premultipliedAlpha) {
    if (name_ && name_ != name)
        GLStateCache::deleteTexture(name_);
    name_ = name;
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    hasPremultipliedAlpha_ = premultipliedAlpha;
    return name != 0;
}

}  // namespace engine
