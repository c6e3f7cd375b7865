// ParticleSystemQuad: the drawable particle system. Every live particle becomes one textured,
// coloured and rotated square in a quad array (one per particle of capacity, owned), rewritten
// in place after each update and drawn with one quad command through the shared 16-bit indices.
#pragma once

#include <string>

#include "engine/core/Rect.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/scene/ParticleSystem.h"

namespace engine {

class ParticleSystemQuad : public ParticleSystem {
  public:
    // A system read from a particle plist, autoreleased; null when it cannot be loaded.
    static ParticleSystemQuad* create(const std::string& plistFile);
    // An empty system with room for n particles, autoreleased.
    static ParticleSystemQuad* createWithTotalParticles(int n);
    static ParticleSystemQuad* create();

    ParticleSystemQuad() = default;
    ~ParticleSystemQuad() override;

    bool initWithCapacity(int numberOfParticles) override;
    // Grows the storage when n exceeds it (a failed allocation changes nothing), then recomputes
    // the emission rate and resets the system. n is capped at kMaxParticles.
    void setTotalParticles(int n) override;
    void setTexture(Texture2D* texture) override;
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void refreshTexCoords();
    void setTexCoordsFromRect(const Rect& rect);

    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void writeParticleQuads() override;

    const VertexQuad* getQuads() const { return quads_; }

  protected:
    VertexQuad* quads_ = nullptr;  // owned (malloc), one per allocated particle
    QuadCommand quadCommand_;
};

}  // namespace engine
