/*
 * Turns the particle arrays of the base class into textured squares and hands them to the
 * renderer. Texture coordinates are written only when the texture, its rectangle or the storage
 * changes, while writeParticleQuads rewrites corners and colours for the live particles. The quad
 * array and the particle arrays share one index, so both must have room for allocatedParticles_
 * elements, and particleCount_ must never pass that number. Both resizing paths therefore obtain
 * new quads before giving up the old ones.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/StringUtils.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"

namespace engine {

// Until autorelease is called nothing else owns the new system, so a failed load deletes it
// directly.
ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new ParticleSystemQuad();
    if (system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int n) {
    auto* system = new ParticleSystemQuad();
    if (system->initWithCapacity(n)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad* ParticleSystemQuad::create() {
    auto* system = new ParticleSystemQuad();
    if (system->init()) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad::~ParticleSystemQuad() {
    // The quads come from malloc through allocateStorage, so they go back through free, which
    // accepts null for a system that was never initialised.
    std::free(quads_);
}

bool ParticleSystemQuad::initWithCapacity(int numberOfParticles) {
    const int n = std::clamp(numberOfParticles, 0, kMaxParticles);
    // The quads first: when either allocation fails, the old arrays and quads stay as they were.
    const std::size_t bytes = sizeof(VertexQuad) * std::size_t(std::max(n, 1));
    // Room for one quad is requested even when n is 0, because malloc(0) may return null and that
    // would look like a failed allocation.
    auto* quads = static_cast<VertexQuad*>(allocateStorage(bytes));
    if (quads == nullptr)
        return false;
    if (!ParticleSystem::initWithCapacity(n)) {
        std::free(quads);
        return false;
    }
    std::memset(static_cast<void*>(quads), 0, bytes);
    std::free(quads_);
    quads_ = quads;
    setGLProgramState(GLProgramState::getOrCreateWithProgramName(
        GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // The new quads are all zero, so an already set texture needs its coordinates written again.
    refreshTexCoords();
    return true;
}

// Storage only grows here. With room for 100 particles, a call with 40 and then one with 80
// allocate nothing and just move the limit.
void ParticleSystemQuad::setTotalParticles(int n) {
    n = std::clamp(n, 0, kMaxParticles);
    if (n > allocatedParticles_) {
        const std::size_t quadBytes = sizeof(VertexQuad) * std::size_t(n);
        // Both blocks are requested before either is checked; free ignores null, so the failure
        // branch can release the pair without asking which one failed.
        void* arrays = allocateStorage(ParticleArrays::bytesFor(n));
        auto* quads = static_cast<VertexQuad*>(allocateStorage(quadBytes));
        if (arrays == nullptr || quads == nullptr) {
            // Counts, arrays and quads all keep their old sizes.
            std::free(arrays);
            std::free(quads);
            return;
        }
        particleData_.adopt(arrays, n);
        // adopt zeroes the new block, so the particles that were alive are gone and the live count
        // has to follow.
        particleCount_ = 0;
        std::memset(static_cast<void*>(quads), 0, quadBytes);
        std::free(quads_);
        quads_ = quads;
        // This must be set before refreshTexCoords, whose loop runs up to allocatedParticles_;
        // with the old value the added quads would keep zero coordinates.
        allocatedParticles_ = n;
        totalParticles_ = n;
        refreshTexCoords();
    } else {
        totalParticles_ = n;
    }
    updateEmissionRate();
    resetSystemDirect();
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    const Size size = texture != nullptr ? texture->getContentSize() : Size::ZERO;
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

// The rectangle is in points. When both textures have the same name the current one stays and only
// the coordinates change.
void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (texture_ == nullptr || texture == nullptr || texture_->getName() != texture->getName())
        ParticleSystem::setTexture(texture);
    setTexCoordsFromRect(rect);
}

void ParticleSystemQuad::refreshTexCoords() {
    if (texture_ != nullptr) {
        const Size size = texture_->getContentSize();
        setTexCoordsFromRect(Rect(0, 0, size.width, size.height));
    }
}

// Points are scaled to pixels and divided by the texture's pixel size. With a scale factor of 2
// and a texture 128 pixels wide, x 16 and width 32 become 32 and 64 pixels, giving left 0.25 and
// right 0.75.
void ParticleSystemQuad::setTexCoordsFromRect(const Rect& pointRect) {
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (texture_ != nullptr) {
        wide = static_cast<float>(texture_->getPixelsWide());
        high = static_cast<float>(texture_->getPixelsHigh());
    }
    if (quads_ == nullptr || wide == 0.0f || high == 0.0f)
        return;
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;
    // Covers the whole capacity, not just live particles, since a particle born later uses its
    // quad without setting coordinates.
    for (int i = 0; i < allocatedParticles_; ++i) {
        quads_[i].bl.texCoords = Tex2F{left, bottom};
        quads_[i].br.texCoords = Tex2F{right, bottom};
        quads_[i].tl.texCoords = Tex2F{left, top};
        quads_[i].tr.texCoords = Tex2F{right, top};
    }
}

void ParticleSystemQuad::writeParticleQuads() {
    if (particleCount_ <= 0 || quads_ == nullptr)
        return;
    const ParticleArrays& p = particleData_;
    Vec2 now;
    if (positionType_ == PositionType::FREE)
        now = convertToWorldSpace(Vec2::ZERO);
    else if (positionType_ == PositionType::RELATIVE)
        now = position_;
    // Only FREE particles need the inverse transform, as their start positions are treated as
    // world coordinates.
    const Mat4 worldToNode = positionType_ == PositionType::FREE ? getWorldToNodeTransform() : Mat4::IDENTITY;
    Vec3 emitterNow;
    worldToNode.transformPoint(Vec3(now.x, now.y, 0.0f), &emitterNow);

    for (int i = 0; i < particleCount_; ++i) {
        Vec2 centre(p.posx[i], p.posy[i]);
        if (positionType_ == PositionType::FREE) {
            Vec3 start;
            worldToNode.transformPoint(Vec3(p.startPosX[i], p.startPosY[i], 0.0f), &start);
            // Cancels the emitter's movement since the particle's birth. If an unrotated, unscaled
            // emitter goes from world x 100 to 130, the start maps to -30 and the emitter to 0, so
            // 30 is subtracted and the particle stays put in the world.
            centre.x -= emitterNow.x - start.x;
            centre.y -= emitterNow.y - start.y;
        } else if (positionType_ == PositionType::RELATIVE) {
            // The same correction in the parent's space, so movement of the parent still carries
            // the particles along. GROUPED particles get no correction and follow the emitter.
            centre.x -= now.x - p.startPosX[i];
            centre.y -= now.y - p.startPosY[i];
        }
        const float h = p.size[i] * 0.5f;
        // Degrees to radians, negated so that positive rotation turns clockwise with y pointing
        // up: at 90 degrees and h 5 the top right corner (5, 5) lands at (5, -5).
        const float t = -p.rotation[i] * 0.017453292f;
        const float c = std::cos(t);
        const float s = std::sin(t);
        auto place = [&](QuadVertex& v, float dx, float dy) {
            v.vertices.x = dx * c - dy * s + centre.x;
            v.vertices.y = dx * s + dy * c + centre.y;
        };
        VertexQuad& q = quads_[i];
        place(q.bl, -h, -h);
        place(q.br, h, -h);
        place(q.tr, h, h);
        place(q.tl, -h, h);
        const float a = p.colorA[i];
        // With opacityModifyRGB_ set, colour is multiplied by alpha here: red 0.8 at alpha 0.5 is
        // stored as 0.4, while alpha itself stays 0.5.
        const float m = opacityModifyRGB_ ? a : 1.0f;
        const Color4B colour(colorFloatToByte(p.colorR[i] * m), colorFloatToByte(p.colorG[i] * m),
                             colorFloatToByte(p.colorB[i] * m), colorFloatToByte(a));
        q.bl.colors = q.br.colors = q.tr.colors = q.tl.colors = colour;
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || particleCount_ <= 0 || quads_ == nullptr)
        return;
    // The renderer receives a pointer to the command, so it is a member that outlives this call
    // rather than a local.
    quadCommand_.init(globalZOrder_, texture_, getGLProgramState(), blendFunc_, quads_, particleCount_,
                      transform, flags);
    renderer->addCommand(&quadCommand_);
}

std::string ParticleSystemQuad::getDescription() const {
    return formatString("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", tag_, totalParticles_);
}

}  // namespace engine
