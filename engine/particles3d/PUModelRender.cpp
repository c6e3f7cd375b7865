#include "engine/particles3d/PUModelRender.h"

#include <algorithm>
#include <new>

#include "engine/3d/Sprite3D.h"
#include "engine/core/Log.h"
#include "engine/core/Quaternion.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// A colour channel as a byte; values outside 0 to 1 (affectors may overshoot) are held at the
// ends instead of wrapping round to a dark or a bright byte.
uint8_t modelRenderByte(float value) {
    return static_cast<uint8_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
}

// The scale that stretches a model extent to a particle size. A flat model (a zero extent) keeps
// its own size on that axis instead of dividing by zero.
float modelRenderScale(float size, float extent) {
    return extent > 1e-6f ? size / extent : 1.0f;
}

}  // namespace

PUParticle3DModelRender* PUParticle3DModelRender::create(const std::string& modelFile,
                                                         const std::string& texFile) {
    auto* render = new (std::nothrow) PUParticle3DModelRender();
    if (!render)
        return nullptr;
    render->modelFile_ = modelFile;
    render->textureFile_ = texFile;
    render->autorelease();
    return render;
}

PUParticle3DModelRender::~PUParticle3DModelRender() {
    for (Sprite3D* sprite : spriteList_)
        sprite->release();
}

PURender* PUParticle3DModelRender::clone() {
    PUParticle3DModelRender* render = create(modelFile_, textureFile_);
    if (render)
        PURender::copyAttributesTo(render);
    return render;
}

void PUParticle3DModelRender::reset() {
    for (Sprite3D* sprite : spriteList_)
        sprite->release();
    spriteList_.clear();
    builtFor_ = 0;
}

void PUParticle3DModelRender::growSprites(unsigned int count, const BlendFunc& blend) {
    if (count > kMaxModelNodes) {
        if (!quotaClampLogged_) {
            engineLog("PUParticle3DModelRender: quota %u exceeds %u model nodes; %u particles drawn", count,
                      kMaxModelNodes, kMaxModelNodes);
            quotaClampLogged_ = true;
        }
        count = kMaxModelNodes;
    }
    // An empty list starts over, so a model that failed to load is tried again after a restart.
    const unsigned int from = spriteList_.empty() ? 0 : builtFor_;
    builtFor_ = count;
    if (from >= count)
        return;
    Texture2D* texture = nullptr;
    if (!textureFile_.empty())
        texture = Director::getInstance()->getTextureCache()->addImage(textureFile_);
    for (unsigned int i = from; i < count; ++i) {
        Sprite3D* sprite = Sprite3D::create(modelFile_);
        if (!sprite)
            continue;
        // Without a texture of its own the node keeps the model's.
        if (texture)
            sprite->setTexture(texture);
        sprite->setBlendFunc(blend);
        sprite->setCullFaceEnabled(false);
        sprite->retain();
        if (spriteList_.empty()) {
            // A fresh node has no parent, so its box is the model's under its own root transform.
            const AABB& box = sprite->getAABB();
            spriteSize_ = box.isEmpty() ? Vec3() : box.getMax() - box.getMin();
            modelTransform_ = sprite->getNodeToParentTransform();
        }
        spriteList_.push_back(sprite);
    }
}

void PUParticle3DModelRender::render(Renderer* renderer, const Mat4& transform,
                                     ParticleSystem3D* particleSystem) {
    if (!visible_ || !particleSystem)
        return;
    const unsigned int quota = particleSystem->getParticleQuota();
    if (spriteList_.empty() || quota > builtFor_)
        growSprites(quota, particleSystem->getBlendFunc());
    if (spriteList_.empty()) {
        visible_ = false;  // hidden until the next start tries the model again
        return;
    }
    Quaternion systemRotation;
    transform.decompose(nullptr, &systemRotation, nullptr);
    const uint16_t cameraMask = particleSystem->getCameraMask();
    size_t index = 0;
    for (Particle3D* particle : particleSystem->getParticlePool().getActiveParticleList()) {
        // A quota raised after the first draw past what the nodes cover draws the first ones only.
        if (index >= spriteList_.size())
            break;
        Sprite3D* sprite = spriteList_[index++];
        Mat4 placement;
        Mat4::createRotation(systemRotation * particle->orientation, &placement);
        Mat4 scale;
        Mat4::createScale(modelRenderScale(particle->width, spriteSize_.x),
                          modelRenderScale(particle->height, spriteSize_.y),
                          modelRenderScale(particle->depth, spriteSize_.z), &scale);
        placement.multiply(scale);
        placement.m[12] = particle->position.x;
        placement.m[13] = particle->position.y;
        placement.m[14] = particle->position.z;
        if (sprite->getCameraMask() != cameraMask)
            sprite->setCameraMask(cameraMask, true);
        sprite->setColor(Color3B(modelRenderByte(particle->colour.x), modelRenderByte(particle->colour.y),
                                 modelRenderByte(particle->colour.z)));
        sprite->setOpacity(modelRenderByte(particle->colour.w));
        // The placement becomes the node's own transform (over the model's root transform)
        // rather than a parent transform, so the node's box, and with it frustum culling,
        // follows the particle.
        sprite->setNodeToParentTransform(placement * modelTransform_);
        sprite->visit(renderer, Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY);
    }
}

}  // namespace engine
