// The second bases of drawing nodes: BlendProtocol (a blend function) and the blend factor pair
// it carries.
#pragma once

#include <cstdint>

namespace engine {

// A pair of GL blend factors (source, destination).
struct BlendFunc {
    uint32_t src = 1;      // GL_ONE
    uint32_t dst = 0x303;  // GL_ONE_MINUS_SRC_ALPHA
    bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    bool operator!=(const BlendFunc& other) const { return !(*this == other); }

    static const BlendFunc DISABLE;                  // (GL_ONE, GL_ZERO)
    static const BlendFunc ALPHA_PREMULTIPLIED;      // (GL_ONE, GL_ONE_MINUS_SRC_ALPHA)
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;  // (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
};

class BlendProtocol {
  public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace engine
