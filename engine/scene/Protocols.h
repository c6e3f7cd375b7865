// The second bases of drawing nodes: BlendProtocol (a blend function, the renderer's BlendFunc)
// and TextureProtocol (a texture as well).
#pragma once

#include "engine/renderer/RendererTypes.h"

namespace engine {

class BlendProtocol {
  public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

class Texture2D;

class TextureProtocol : public BlendProtocol {
  public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace engine
