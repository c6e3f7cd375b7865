// The model render: every visual particle drawn as a copy of a 3D model (Sprite3D), placed at
// the particle, turned by the system's rotation and the particle's orientation, scaled so the
// model's box matches the particle's width, height and depth, and tinted with its colour. The
// render owns one model node per particle of the quota, made at the first draw and never added
// to the scene graph; each node queues its own mesh commands when visited.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Vec3.h"
#include "engine/particles3d/PURender.h"

namespace engine {

class Sprite3D;

class PUParticle3DModelRender : public PURender {
  public:
    // Every particle has a node of its own, each with its own meshes and draw commands; quotas
    // above this draw only this many particles (one log line).
    static constexpr unsigned int kMaxModelNodes = 2048;

    // Nothing is loaded until the first draw.
    static PUParticle3DModelRender* create(const std::string& modelFile, const std::string& texFile);
    ~PUParticle3DModelRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    PURender* clone() override;
    // Drops every model node; the next draw makes them again.
    void reset() override;

    const std::string& getModelFile() const { return modelFile_; }
    const std::string& getTextureFile() const { return textureFile_; }
    // The size of the model's box, known after the first draw that made a node.
    const Vec3& getSpriteSize() const { return spriteSize_; }
    const std::vector<Sprite3D*>& getSprites() const { return spriteList_; }

  private:
    PUParticle3DModelRender() : PURender(true) {}
    // Makes nodes up to count (capped); the first node sets the model's size.
    void growSprites(unsigned int count, const BlendFunc& blend);

    std::vector<Sprite3D*> spriteList_;  // retained
    std::string modelFile_;
    std::string textureFile_;
    Vec3 spriteSize_;
    Mat4 modelTransform_;        // the model's own root transform, kept under the particle's
    unsigned int builtFor_ = 0;  // the node count last asked for, so failed nodes are not retried per frame
    bool quotaClampLogged_ = false;
};

}  // namespace engine
