// The box and sphere renders: every visual particle drawn as a solid box of its width, height
// and depth, or as a sphere of its width, in world space through the entity render's drawing
// step (GPU buffers and one mesh command). The index lists, the GPU buffers and the sphere's
// unit template are made once, at the first draw, for the quota of that moment (again only if
// the quota grows); per frame only the vertices are rewritten and sent.
#pragma once

#include <string>

#include "engine/particles3d/PURender.h"

namespace engine {

class PUParticle3DBoxRender : public PUParticle3DEntityRender {
  public:
    // 8 vertices per box and 16-bit vertex numbers.
    static constexpr unsigned int kMaxQuota = 8192;

    static PUParticle3DBoxRender* create(const std::string& texFile = "");
    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    PURender* clone() override;

  private:
    PUParticle3DBoxRender() : PUParticle3DEntityRender(false) {}
    // False when a GPU buffer cannot be made (the next draw tries again).
    bool reinit(unsigned int quota);
    unsigned int builtQuota_ = 0;
};

class PUSphereRender : public PUParticle3DEntityRender {
  public:
    // 289 vertices per sphere and 16-bit vertex numbers.
    static constexpr unsigned int kMaxQuota = 226;

    static PUSphereRender* create(const std::string& texFile = "");
    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    PURender* clone() override;

    unsigned short getNumberOfRings() const { return numberOfRings_; }
    unsigned short getNumberOfSegments() const { return numberOfSegments_; }
    size_t verticesPerSphere() const {
        return static_cast<size_t>(numberOfRings_ + 1) * (numberOfSegments_ + 1);
    }
    size_t indicesPerSphere() const {
        return static_cast<size_t>(numberOfRings_) * (numberOfSegments_ + 1) * 6;
    }

  private:
    PUSphereRender() : PUParticle3DEntityRender(false) {}
    // The unit sphere and the index lists of count spheres.
    void buildBuffers(unsigned int count);

    unsigned short numberOfRings_ = 16;
    unsigned short numberOfSegments_ = 16;
    // One unit sphere: every particle's sphere is the same, placed by its own matrix.
    std::vector<VertexInfo> vertexTemplate_;
    unsigned int builtQuota_ = 0;
};

}  // namespace engine
