/*
 * Turns the active particles of a system into camera-dependent quads and queues them as one
 * indexed triangle draw. Each render call reserves GPU buffers for the whole quota, rebuilds the
 * CPU vertex and index arrays from the particle pool, uploads what the GPU lacks and hands the
 * mesh command to the renderer. The shared base owns the texture, program state, buffers and
 * command, while the quad render supplies the geometry. initRender must have run before a draw,
 * since queueMeshCommand drops the draw when the program state or the command is missing.
 */
#include "engine/particles3d/PURender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Mat4.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {
Vec3 quadCross(const Vec3& a, const Vec3& b) {
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}

// Takes its argument by value, so normalising a particle's direction here leaves the particle
// itself unchanged.
Vec3 quadNormalised(Vec3 v) {
    v.normalize();
    return v;
}

// The (x, y) factors by which the half-width and half-height vectors shift a quad.
void quadOriginFactors(PUParticle3DQuadRender::Origin origin, float& x, float& y) {
    // Rows follow the order of the Origin enum, so the two must change together. TOP_LEFT gives
    // (1, -1): the top left corner, -hw + hh, moved by hw - hh lands on zero, which puts that
    // corner exactly on the particle's position.
    static const float kFactors[9][2] = {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {0, 0},
                                         {-1, 0}, {1, 1},  {0, 1},   {-1, 1}};
    // A value outside the enum falls back to the first row, TOP_LEFT, instead of reading past the
    // table.
    const int index = origin >= 0 && origin <= 8 ? origin : 0;
    x = kFactors[index][0];
    y = kFactors[index][1];
}
}  // namespace

// --- PURender ---------------------------------------------------------------------------

void PURender::copyAttributesTo(PURender* render) {
    Particle3DRender::copyAttributesTo(render);
    if (render)
        render->renderType_ = renderType_;
}

// --- Entity render ----------------------------------------------------------------------

PUParticle3DEntityRender::~PUParticle3DEntityRender() {
    releaseBuffers();
    if (glProgramState_)
        glProgramState_->release();
    if (texture_)
        texture_->release();
}

// Also serves reset, so each member may already hold an object from an earlier run and is released
// before it is replaced. The colour program is the default; the textured one is chosen only once
// the image has loaded, so a failed load leaves an untextured render instead of an error.
bool PUParticle3DEntityRender::initRender(const std::string& texFile) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_3D_PARTICLE_COLOR);
    if (!texFile.empty()) {
        Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texFile);
        if (texture) {
            // The new texture is retained before the old one is released. On a reset both can be
            // the same object, and the other order could drop its last reference.
            texture->retain();
            program = GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_3D_PARTICLE_TEXTURE);
        }
        if (texture_)
            texture_->release();
        texture_ = texture;
    }
    // A state of its own (not the cache's shared one): it carries this render's attribute
    // layout and colour uniform.
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (state) {
        state->retain();
        // The layout must mirror VertexInfo: position at byte 0, uv at 12, colour at 20, next
        // vertex at 36. The pointers passed are byte offsets into the bound vertex buffer, not
        // addresses.
        constexpr GLsizei kStride = sizeof(VertexInfo);
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                                      reinterpret_cast<GLvoid*>(offsetof(VertexInfo, position)));
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                                      reinterpret_cast<GLvoid*>(offsetof(VertexInfo, uv)));
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_FLOAT, GL_FALSE, kStride,
                                      reinterpret_cast<GLvoid*>(offsetof(VertexInfo, color)));
    }
    if (glProgramState_)
        glProgramState_->release();
    // May be null when no program or state could be made; queueMeshCommand then skips the draw.
    glProgramState_ = state;

    // A reset replaces the command object, so a pointer obtained from getMeshCommand does not
    // outlive it.
    meshCommand_ = std::make_unique<MeshCommand>();
    meshCommand_->setTransparent(true);
    meshCommand_->setSkipBatching(true);

    stateBlock_->setDepthTest(depthTest_);
    stateBlock_->setDepthWrite(depthWrite_);
    stateBlock_->setCullFaceSide(GL_BACK);
    stateBlock_->setCullFace(true);
    return true;
}

// Clamps without touching the system's own quota: with a limit of 16384, a quota of 20000 yields
// 16384. The flag belongs to the render, so the message appears once per render and not on every
// frame.
unsigned int PUParticle3DEntityRender::drawableQuota(unsigned int quota, unsigned int limit,
                                                     const char* renderName) {
    if (quota <= limit)
        return quota;
    if (!quotaClampLogged_) {
        engineLog("%s: quota %u exceeds what 16-bit indices address; %u particles drawn", renderName, quota,
                  limit);
        quotaClampLogged_ = true;
    }
    return limit;
}

// The buffers only ever grow here; a smaller request keeps the larger ones. Each is checked on its
// own, and a failed creation leaves its pointer null, so the next call tries again.
bool PUParticle3DEntityRender::reserveBuffers(size_t vertexCount, size_t indexCount) {
    if (!vertexBuffer_ || static_cast<size_t>(vertexBuffer_->getVertexNumber()) < vertexCount) {
        if (vertexBuffer_)
            vertexBuffer_->release();
        vertexBuffer_ =
            VertexBuffer::create(sizeof(VertexInfo), static_cast<int>(vertexCount), GL_STATIC_DRAW);
        if (vertexBuffer_)
            vertexBuffer_->retain();
    }
    if (!indexBuffer_ || static_cast<size_t>(indexBuffer_->getIndexNumber()) < indexCount) {
        if (indexBuffer_)
            indexBuffer_->release();
        indexBuffer_ = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                           static_cast<int>(indexCount), GL_STATIC_DRAW);
        if (indexBuffer_)
            indexBuffer_->retain();
        // A new index buffer holds none of the pattern yet. Without this reset drawGeometry would
        // skip the upload and draw from unfilled indices.
        indicesInBuffer_ = 0;
    }
    return vertexBuffer_ && indexBuffer_;
}

void PUParticle3DEntityRender::releaseBuffers() {
    if (vertexBuffer_)
        vertexBuffer_->release();
    if (indexBuffer_)
        indexBuffer_->release();
    // Cleared so that a later reserveBuffers sees the buffers as missing and builds new ones, with
    // the index count back at zero to match.
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    indicesInBuffer_ = 0;
}

void PUParticle3DEntityRender::uploadVertices(size_t count) {
    // The count is capped at the CPU array's size, so the copy cannot read beyond the vector.
    if (vertexBuffer_ && count > 0)
        vertexBuffer_->updateVertices(vertices_.data(), static_cast<int>(std::min(count, vertices_.size())),
                                      0);
}

void PUParticle3DEntityRender::uploadIndices(size_t count) {
    if (indexBuffer_ && count > 0)
        indexBuffer_->updateIndices(indices_.data(), static_cast<int>(std::min(count, indices_.size())), 0);
}

// The command is refilled in place and the renderer receives a plain pointer to it. Ownership
// stays with this render, which must therefore live until the queued command has been executed.
void PUParticle3DEntityRender::queueMeshCommand(Renderer* renderer, const Mat4& transform,
                                                size_t indexCount) {
    if (!renderer || !glProgramState_ || !meshCommand_ || !vertexBuffer_ || !indexBuffer_ || indexCount == 0)
        return;
    // The blend function is read from the system on every draw, so a change there shows in the
    // next one. A render not attached to a system uses ordinary alpha blending.
    const BlendFunc blend =
        particleSystem_ ? particleSystem_->getBlendFunc() : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    stateBlock_->setBlendFunc(blend);
    // The vertices are world positions; the transform only gives the command its depth among
    // the transparent 3D commands (that of the system's node).
    meshCommand_->init(0.0f, texture_ ? texture_->getName() : 0, glProgramState_, stateBlock_,
                       vertexBuffer_->getVBO(), indexBuffer_->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       static_cast<ssize_t>(indexCount), transform, FLAGS_RENDER_AS_3D);
    meshCommand_->setTransparent(true);
    meshCommand_->setSkipBatching(true);
    glProgramState_->setUniformVec4("u_color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    renderer->addCommand(meshCommand_.get());
}

void PUParticle3DEntityRender::drawGeometry(Renderer* renderer, const Mat4& transform, size_t vertexCount,
                                            size_t indexCount) {
    if (vertexCount == 0 || indexCount == 0 || !vertexBuffer_ || !indexBuffer_)
        return;
    uploadVertices(vertexCount);
    // Vertices go up on every draw, indices only when the draw is longer than any before it in
    // this buffer. After 10 quads (60 indices), a draw of 8 sends none, and a draw of 12 sends all
    // 72. This holds only while index values depend on nothing but their position in the list.
    if (indexCount > indicesInBuffer_) {
        uploadIndices(indexCount);
        indicesInBuffer_ = indexCount;
    }
    queueMeshCommand(renderer, transform, indexCount);
}

// --- Quad render ------------------------------------------------------------------------

PUParticle3DQuadRender* PUParticle3DQuadRender::create(const std::string& texFile) {
    return finishCreate(new (std::nothrow) PUParticle3DQuadRender(), texFile);
}

// The copy is built from the same texture file and makes its own program state, command and
// buffers; only the settings are then copied. The result is autoreleased, so the caller must
// retain it to keep it, and it is null when creation failed.
PURender* PUParticle3DQuadRender::clone() {
    PUParticle3DQuadRender* render = create(textureFile_);
    copyAttributesTo(render);
    return render;
}

void PUParticle3DQuadRender::copyAttributesTo(PUParticle3DQuadRender* render) {
    if (!render)
        return;
    PURender::copyAttributesTo(render);
    // Fields are assigned directly, so setType does not run and the cull flag is not touched here.
    // The atlas steps are copied along with their counts because determineUVCoords uses both.
    render->type_ = type_;
    render->origin_ = origin_;
    render->rotateType_ = rotateType_;
    render->commonDirection_ = commonDirection_;
    render->commonUpVector_ = commonUpVector_;
    render->textureCoordsRows_ = textureCoordsRows_;
    render->textureCoordsColumns_ = textureCoordsColumns_;
    render->textureCoordsRowStep_ = textureCoordsRowStep_;
    render->textureCoordsColStep_ = textureCoordsColStep_;
}

void PUParticle3DQuadRender::setType(Type type) {
    type_ = type;
    // Perpendicular quads do not turn towards the camera and can be seen from behind, so back-face
    // culling would make them vanish from one side. The other types face the viewer as far as
    // their axis allows.
    stateBlock_->setCullFace(!(type == PERPENDICULAR_COMMON || type == PERPENDICULAR_SELF));
}

void PUParticle3DQuadRender::setTextureCoordsRows(unsigned short rows) {
    if (rows == 0)
        return;
    textureCoordsRows_ = rows;
    // The step is the height of one atlas cell in texture space and must always change together
    // with the row count: 4 rows give 0.25.
    textureCoordsRowStep_ = 1.0f / rows;
}

void PUParticle3DQuadRender::setTextureCoordsColumns(unsigned short columns) {
    if (columns == 0)
        return;
    textureCoordsColumns_ = columns;
    textureCoordsColStep_ = 1.0f / columns;
}

void PUParticle3DQuadRender::determineUVCoords(PUParticle3D* particle) {
    // With a single cell the particle keeps whatever rectangle it already has.
    if (textureCoordsRows_ == 1 && textureCoordsColumns_ == 1)
        return;
    // The cast makes the product unsigned; two large unsigned shorts would otherwise be multiplied
    // as int and could overflow. The setters refuse 0, so cells is at least 1 and cells - 1 does
    // not wrap.
    const unsigned int cells = static_cast<unsigned int>(textureCoordsRows_) * textureCoordsColumns_;
    // An index past the atlas would put the rectangle far outside the texture: last cell.
    const unsigned int index = std::min<unsigned int>(particle->textureCoordsCurrent, cells - 1);
    const unsigned int row = index / textureCoordsColumns_;
    const unsigned int column = index - textureCoordsColumns_ * row;
    // Row 0 is the top of the atlas but v grows upwards, hence the flipped row. With 2 rows and 4
    // columns, index 5 is row 1, column 1, giving (0.25, 0) to (0.5, 0.5); index 1 is in row 0 and
    // gets v from 0.5 to 1.
    particle->lowerLeftUV = Vec2(textureCoordsColStep_ * column,
                                 textureCoordsRowStep_ * static_cast<float>(textureCoordsRows_ - 1 - row));
    particle->upperRightUV = Vec2(particle->lowerLeftUV.x + textureCoordsColStep_,
                                  particle->lowerLeftUV.y + textureCoordsRowStep_);
}

void PUParticle3DQuadRender::render(Renderer* renderer, const Mat4& transform,
                                    ParticleSystem3D* particleSystem) {
    if (!visible_ || !particleSystem)
        return;
    const ParticlePool& pool = particleSystem->getParticlePool();
    if (pool.getActiveDataSize() == 0)
        return;
    Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        return;

    // Buffers are sized by the quota rather than the live count, so they are not rebuilt as
    // particles come and go.
    const unsigned int quota =
        drawableQuota(particleSystem->getParticleQuota(), kMaxQuota, "PUParticle3DQuadRender");
    if (!reserveBuffers(static_cast<size_t>(quota) * 4, static_cast<size_t>(quota) * 6))
        return;  // the next draw tries again
    // Never more particles than the buffers hold (a quota lowered after they were made).
    const size_t count =
        std::min<size_t>(pool.getActiveDataSize(), static_cast<size_t>(vertexBuffer_->getVertexNumber()) / 4);
    // The arrays are trimmed to the drawn size at the end of each call, so they may need to grow
    // again. They are resized as a pair at 4 to 6, which is why testing the vertices covers the
    // indices too.
    if (vertices_.size() < count * 4) {
        vertices_.resize(count * 4);
        indices_.resize(count * 6);
    }

    // The first three columns of the camera's world matrix are its axes. A camera looks along its
    // negative z axis, so the third column points back towards the viewer. POINT quads use these
    // axes unchanged.
    const Mat4 cameraMatrix = camera->getNodeToWorldTransform();
    Vec3 right(cameraMatrix.m[0], cameraMatrix.m[1], cameraMatrix.m[2]);
    Vec3 up(cameraMatrix.m[4], cameraMatrix.m[5], cameraMatrix.m[6]);
    Vec3 backward(cameraMatrix.m[8], cameraMatrix.m[9], cameraMatrix.m[10]);
    float originX = 0.0f;
    float originY = 0.0f;
    quadOriginFactors(origin_, originX, originY);

    // The common types have the same axes for every particle, so they are worked out once before
    // the loop. The operand order keeps the front face towards backward: up (0, 1, 0) crossed with
    // (0, 0, 1) gives right (1, 0, 0).
    if (type_ == ORIENTED_COMMON) {
        up = quadNormalised(commonDirection_);
        right = quadNormalised(quadCross(up, backward));
    } else if (type_ == PERPENDICULAR_COMMON) {
        up = quadNormalised(commonUpVector_);
        right = quadNormalised(quadCross(up, commonDirection_));
        backward = commonDirection_;
    }

    // At the full 16384 particles the last quad starts at vertex 65532 and ends at 65535. The
    // following increment wraps to 0, but the loop has no further quad to write.
    uint16_t vertex = 0;
    size_t index = 0;
    size_t drawn = 0;
    for (Particle3D* base : pool.getActiveParticleList()) {
        // Stops before writing a quad beyond count, for which the arrays have no room.
        if (drawn++ == count)
            break;
        auto* particle = static_cast<PUParticle3D*>(base);
        determineUVCoords(particle);
        if (type_ == ORIENTED_SELF) {
            up = quadNormalised(particle->direction);
            right = quadNormalised(quadCross(particle->direction, backward));
        } else if (type_ == ORIENTED_SHAPE) {
            // Only x, y and z of the orientation are used, as the axis the quad stretches along; w
            // is ignored.
            up = quadNormalised(
                Vec3(particle->orientation.x, particle->orientation.y, particle->orientation.z));
            right = quadNormalised(quadCross(up, backward));
        } else if (type_ == PERPENDICULAR_SELF) {
            const Vec3 d = quadNormalised(particle->direction);
            // The second cross product recomputes up so that it is square to both direction and
            // right, even when the common up vector is tilted. For d (0, 0, 1) and common up (0,
            // 1, 0), right is (1, 0, 0) and up is (0, 1, 0).
            right = quadNormalised(quadCross(commonUpVector_, d));
            up = quadNormalised(quadCross(d, right));
            backward = d;
        }
        const Vec3 hw = right * (particle->width * 0.5f);
        const Vec3 hh = up * (particle->height * 0.5f);
        const Vec3 offset = hw * originX + hh * originY;
        // Lower left, lower right, upper left, upper right. The uvs array uses the same order, and
        // the index pattern below relies on it.
        const Vec3 corners[4] = {-hw - hh, hw - hh, -hw + hh, hw + hh};
        const float lu = particle->lowerLeftUV.x;
        const float lv = particle->lowerLeftUV.y;
        const float ru = particle->upperRightUV.x;
        const float rv = particle->upperRightUV.y;
        const Vec2 uvs[4] = {Vec2(lu, lv), Vec2(ru, lv), Vec2(lu, rv), Vec2(ru, rv)};

        if (rotateType_ == TEXTURE_COORDS) {
            // The quad stays still and its texture coordinates turn about the centre of the
            // particle's rectangle. For the full texture and a quarter turn, c is 0 and s is -1,
            // so the lower left corner samples (0, 1) instead of (0, 0).
            const float cu = (lu + ru) * 0.5f;
            const float cv = (lv + rv) * 0.5f;
            const float c = std::cos(particle->zRotation);
            const float s = std::sin(-particle->zRotation);
            for (int k = 0; k < 4; ++k) {
                VertexInfo& v = vertices_[vertex + k];
                v.position = particle->position + offset + corners[k];
                const float du = uvs[k].x - cu;
                const float dv = uvs[k].y - cv;
                v.uv = Vec2(cu + c * du - s * dv, cv + s * du + c * dv);
                v.color = particle->colour;
            }
        } else {
            Mat4 rotation;
            // Here the geometry turns about the facing axis and the texture coordinates stay
            // fixed. The origin offset is rotated with the corners, so the quad swings about the
            // particle's position: a TOP_LEFT quad pivots on its top left corner.
            Mat4::createRotation(backward, -particle->zRotation, &rotation);
            for (int k = 0; k < 4; ++k) {
                VertexInfo& v = vertices_[vertex + k];
                Vec3 turned;
                rotation.transformVector(offset + corners[k], &turned);
                v.position = particle->position + turned;
                v.uv = uvs[k];
                v.color = particle->colour;
            }
        }
        // Two triangles, 0-1-3 and 0-3-2, both counter-clockwise when seen from the side backward
        // points to. Changing the order would turn them over for back-face culling.
        const uint16_t quad[6] = {
            vertex, static_cast<uint16_t>(vertex + 1), static_cast<uint16_t>(vertex + 3),
            vertex, static_cast<uint16_t>(vertex + 3), static_cast<uint16_t>(vertex + 2)};
        std::copy(quad, quad + 6, indices_.begin() + static_cast<std::ptrdiff_t>(index));
        vertex = static_cast<uint16_t>(vertex + 4);
        index += 6;
    }
    const size_t vertexCount = index / 6 * 4;
    // Trims leftovers of a longer earlier draw, so getVertices and getIndices report just the
    // quads of this one.
    vertices_.resize(vertexCount);
    indices_.resize(index);
    drawGeometry(renderer, transform, vertexCount, index);
}

}  // namespace engine
