/*
 * Turns the active particles of a system into textured boxes or spheres and draws them together. A
 * render call first enlarges the buffers if the particle quota has outgrown them, then writes the
 * vertices of each particle on the CPU and passes the used part to drawGeometry. Indices depend
 * only on a particle's slot, so they are written when the buffers are built and not on each draw.
 * Both shapes take the particle's colour and turn their texture coordinates by its zRotation about
 * the camera's backward axis.
 */
#include "engine/particles3d/PUShapeRenders.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Mat4.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/scene/Camera.h"

namespace engine {

namespace {

// The camera's backward axis (its node-to-world third column), or +z without a camera.
Vec3 shapeCameraBackward() {
    Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        return Vec3(0.0f, 0.0f, 1.0f);
    const Mat4 m = camera->getNodeToWorldTransform();
    return Vec3(m.m[8], m.m[9], m.m[10]);
}

// Turns about the uv origin, not the middle of the texture, and drops the resulting z. A quarter
// turn about +z takes (1, 0) to (0, 1).
Vec2 shapeTurnedUV(const Mat4& turn, float u, float v) {
    const Vec3 t = turn * Vec3(u, v, 0.0f);
    return Vec2(t.x, t.y);
}

}  // namespace

// --- Box ----------------------------------------------------------------------------------

PUParticle3DBoxRender* PUParticle3DBoxRender::create(const std::string& texFile) {
    return finishCreate(new (std::nothrow) PUParticle3DBoxRender(), texFile);
}

PURender* PUParticle3DBoxRender::clone() {
    // Only attributes are copied; the clone has no buffers yet and builds its own on its first
    // draw.
    PUParticle3DBoxRender* render = create(textureFile_);
    if (render)
        PURender::copyAttributesTo(render);
    return render;
}

bool PUParticle3DBoxRender::reinit(unsigned int quota) {
    // Six faces of two triangles each. The numbers refer to the corner order in render, so
    // corners, kUV and this table must change together.
    static const uint16_t kBoxIndices[36] = {0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
                                             5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1};
    // Reserving comes first, so that on failure builtQuota_ and the arrays keep their old state
    // and a later draw can try again.
    if (!reserveBuffers(static_cast<size_t>(quota) * 8, static_cast<size_t>(quota) * 36))
        return false;
    builtQuota_ = quota;
    vertices_.assign(static_cast<size_t>(quota) * 8, VertexInfo());
    indices_.resize(static_cast<size_t>(quota) * 36);
    // Each box owns 8 vertices in a row: the first triangle is 0, 2, 3 for box 0 and 8, 10, 11 for
    // box 1. Being 16-bit, the indices reach 65536 vertices, which is 8192 boxes.
    for (unsigned int box = 0; box < quota; ++box)
        for (int i = 0; i < 36; ++i)
            indices_[box * 36 + i] = static_cast<uint16_t>(box * 8 + kBoxIndices[i]);
    return true;
}

void PUParticle3DBoxRender::render(Renderer* renderer, const Mat4& transform,
                                   ParticleSystem3D* particleSystem) {
    if (!visible_ || !particleSystem)
        return;
    const ParticlePool& pool = particleSystem->getParticlePool();
    if (pool.getActiveDataSize() == 0)
        return;
    const unsigned int quota =
        drawableQuota(particleSystem->getParticleQuota(), kMaxQuota, "PUParticle3DBoxRender");
    // The buffers grow but do not shrink; a smaller quota goes on using the larger ones.
    if ((builtQuota_ == 0 || quota > builtQuota_) && !reinit(quota))
        return;
    const Vec3 backward = shapeCameraBackward();
    static const float kUV[8][2] = {{0.0f, 0.75f}, {0.0f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.75f},
                                    {0.0f, 0.0f},  {0.0f, 1.0f},  {0.5f, 1.0f},  {0.5f, 0.0f}};
    size_t boxes = 0;
    for (Particle3D* base : pool.getActiveParticleList()) {
        // Particles beyond the built quota are not drawn, since the arrays have no room for them.
        if (boxes >= builtQuota_)
            break;
        auto* particle = static_cast<PUParticle3D*>(base);
        // Sizes are full extents, so half goes to each side of the particle's position. The box
        // stays aligned with the axes: zRotation turns only its texture.
        const float a = particle->width * 0.5f, h = particle->height * 0.5f, d = particle->depth * 0.5f;
        const Vec3 corners[8] = {{-a, -h, d}, {a, -h, d},   {a, h, d},   {-a, h, d},
                                 {a, -h, -d}, {-a, -h, -d}, {-a, h, -d}, {a, h, -d}};
        Mat4 turn;
        Mat4::createRotation(backward, particle->zRotation, &turn);
        for (int k = 0; k < 8; ++k) {
            VertexInfo& v = vertices_[boxes * 8 + k];
            v.position = particle->position + corners[k];
            v.uv = shapeTurnedUV(turn, kUV[k][0], kUV[k][1]);
            v.color = particle->colour;
        }
        ++boxes;
    }
    // Slots after the last active particle may hold vertices from an earlier draw, so only the
    // filled part is passed on.
    drawGeometry(renderer, transform, boxes * 8, boxes * 36);
}

// --- Sphere -------------------------------------------------------------------------------

PUSphereRender* PUSphereRender::create(const std::string& texFile) {
    return finishCreate(new (std::nothrow) PUSphereRender(), texFile);
}

PURender* PUSphereRender::clone() {
    PUSphereRender* render = create(textureFile_);
    if (!render)
        return nullptr;
    PURender::copyAttributesTo(render);
    // Ring and segment counts decide the buffer sizes, so they have to be in place before the
    // clone's first draw.
    render->numberOfRings_ = numberOfRings_;
    render->numberOfSegments_ = numberOfSegments_;
    return render;
}

void PUSphereRender::buildBuffers(unsigned int count) {
    const unsigned int rings = numberOfRings_, segments = numberOfSegments_;
    const float ringAngle = static_cast<float>(M_PI / rings);
    const float segmentAngle = static_cast<float>(2.0 * M_PI / segments);
    // The template is one sphere of radius 1, shared by all particles; render places a copy of it
    // for each.
    vertexTemplate_.clear();
    vertexTemplate_.reserve(verticesPerSphere());
    // Rows run from the pole at +y, where v is 1, down to the one at -y, where v is 0. Both loops
    // include their end value: the last column lies on the first but has u = 1 instead of 0, so
    // the texture closes without running backwards.
    for (unsigned int j = 0; j <= rings; ++j) {
        const float r0 = std::sin(j * ringAngle);
        const float y0 = std::cos(j * ringAngle);
        for (unsigned int k = 0; k <= segments; ++k) {
            VertexInfo v;
            v.position = Vec3(r0 * std::sin(k * segmentAngle), y0, r0 * std::cos(k * segmentAngle));
            v.uv = Vec2(static_cast<float>(k) / segments, 1.0f - static_cast<float>(j) / rings);
            v.color = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
            vertexTemplate_.push_back(v);
        }
    }
    uint16_t w = 0;
    size_t index = 0;
    const uint16_t s = static_cast<uint16_t>(segments);
    for (unsigned int particle = 0; particle < count; ++particle) {
        for (unsigned int j = 0; j <= rings; ++j) {
            for (unsigned int k = 0; k <= segments; ++k) {
                if (j != rings) {
                    // A row holds s + 1 vertices, so w + s + 1 is the vertex below w. With s = 4
                    // and w = 1 the triangles are 6, 1, 5 and 6, 2, 1. At the first and last
                    // column one of the two joins points that coincide at the seam and has no
                    // area.
                    const uint16_t six[6] = {
                        static_cast<uint16_t>(w + s + 1), w,
                        static_cast<uint16_t>(w + s),     static_cast<uint16_t>(w + s + 1),
                        static_cast<uint16_t>(w + 1),     w};
                    std::copy(six, six + 6, indices_.begin() + static_cast<std::ptrdiff_t>(index));
                    index += 6;
                }
                // Advances on the last row too, although that row starts no triangles, so the next
                // sphere begins at its own first vertex.
                ++w;
            }
        }
    }
}

void PUSphereRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (!visible_ || !particleSystem)
        return;
    const ParticlePool& pool = particleSystem->getParticlePool();
    if (pool.getActiveDataSize() == 0)
        return;
    const unsigned int quota = drawableQuota(particleSystem->getParticleQuota(), kMaxQuota, "PUSphereRender");
    if (builtQuota_ == 0 || quota > builtQuota_) {
        if (!reserveBuffers(quota * verticesPerSphere(), quota * indicesPerSphere()))
            return;  // the next draw tries again
        builtQuota_ = quota;
        vertices_.assign(builtQuota_ * verticesPerSphere(), VertexInfo());
        indices_.assign(builtQuota_ * indicesPerSphere(), 0);
        buildBuffers(builtQuota_);
    }
    const Vec3 backward = shapeCameraBackward();
    const size_t perSphere = verticesPerSphere();
    size_t spheres = 0;
    for (Particle3D* base : pool.getActiveParticleList()) {
        if (spheres >= builtQuota_)
            break;
        auto* particle = static_cast<PUParticle3D*>(base);
        Mat4 place;
        Mat4::createRotation(particle->orientation, &place);
        // The template has radius 1, so half the width makes the width the diameter. Height and
        // depth are not read.
        const float s = particle->width * 0.5f;
        Mat4 scale;
        Mat4::createScale(s, s, s, &scale);
        // Scale is applied first, then rotation. The translation is written into the last column
        // afterwards, so neither of them affects it.
        place = place * scale;
        place.m[12] = particle->position.x;
        place.m[13] = particle->position.y;
        place.m[14] = particle->position.z;
        Mat4 turn;
        Mat4::createRotation(backward, particle->zRotation, &turn);
        for (size_t i = 0; i < perSphere; ++i) {
            const VertexInfo& t = vertexTemplate_[i];
            VertexInfo& v = vertices_[spheres * perSphere + i];
            Vec3 placed;
            // Each template vertex is transformed on the CPU for each particle, so the cost grows
            // with rings times segments times particles.
            place.transformPoint(t.position, &placed);
            v.position = placed;
            v.uv = shapeTurnedUV(turn, t.uv.x, t.uv.y);
            v.color = particle->colour;
        }
        ++spheres;
    }
    drawGeometry(renderer, transform, spheres * perSphere, spheres * indicesPerSphere());
}

}  // namespace engine
